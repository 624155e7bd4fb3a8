// The page in Chromium against the real talvik-sunucu: lobby, admin card, saving, reconnection.
import { test, before, after } from "node:test";
import assert from "node:assert/strict";
import { sunucuBaslat, bosPort } from "../yardimci/sunucu.mjs";
import { tarayiciAc, sekme, toastBekle, ekranGoruntusu } from "./tarayici.mjs";

let krom;
before(async () => (krom = await tarayiciAc()));
after(async () => krom && (await krom.kapat()));

const satir = (oda) => `#yOdalar .hc-room[data-oda="${oda}"]`;
const baglandi = (page) => page.waitForFunction(() => !document.querySelector("#conn").classList.contains("off"));

test("the administrator's page manages the real server, and survives its restart", async () => {
  const port = await bosPort();
  let s = await sunucuBaslat({
    port,
    ayar: { sunucuAdi: "Ev <Sunucusu>", port, odalar: [{ id: "genel", ad: "Genel Sohbet", sifre: "" }, { id: "gizli", ad: "Gizli", sifre: "1234" }] },
  });
  const page = await sekme(krom.baglam);
  page.on("dialog", (d) => d.accept());
  try {
    await page.goto(`http://127.0.0.1:${port}/`);
    await baglandi(page);
    await page.waitForSelector("#hostCard:not([hidden])");
    assert.equal(await page.textContent("#srvName"), "Ev <Sunucusu>");
    assert.deepEqual(await page.$$eval("#rooms .title", (e) => e.map((x) => x.textContent)), ["Genel Sohbet", "🔒 Gizli"]);
    assert.equal(await page.inputValue(`${satir("gizli")} .y-sifre`), "1234");
    assert.equal(await page.textContent("#yOdaBaslik"), "Odalar (2 / 10)");

    await page.fill("#yYeniAd", " Çalışma Odası ");
    await page.fill("#yYeniSifre", "çay");
    await page.click("#yEkle");
    await toastBekle(page, "Oda eklendi.", true);
    await page.waitForSelector(satir("calisma-odasi"));
    assert.equal(await page.inputValue(`${satir("calisma-odasi")} .y-sifre`), "çay");

    await page.fill("#yAd", "Yeni Ad");
    await page.press("#yAd", "Enter");
    await toastBekle(page, "Sunucu adı kaydedildi.", true);
    await page.waitForFunction(() => document.querySelector("#srvName").textContent === "Yeni Ad");

    await page.click(`${satir("genel")} [data-is="sil"]`);
    await toastBekle(page, "Oda silindi.", true);
    await page.waitForFunction(() => !document.querySelector('#rooms [data-room="genel"]'));
    const kayit = JSON.parse(s.dosya("oda.json"));
    assert.equal(kayit.sunucuAdi, "Yeni Ad");
    assert.deepEqual(kayit.odalar.map((o) => o.id), ["gizli", "calisma-odasi"]);
    await ekranGoruntusu(page, "gercek-yonetim");

    // The server goes away and comes back with what it saved.
    await s.durdur();
    await page.waitForFunction(() => document.querySelector("#conn").classList.contains("off"));
    s = await sunucuBaslat({ klasor: s.klasor, port });
    await baglandi(page);
    await page.waitForSelector(satir("calisma-odasi"));
    assert.equal(await page.textContent("#srvName"), "Yeni Ad");
    assert.deepEqual(await page.$$eval("#rooms .room", (e) => e.map((x) => x.dataset.room)), ["gizli", "calisma-odasi"]);
    assert.deepEqual(page.hatalar, []);
  } finally {
    await page.close();
    await s.durdur();
  }
});

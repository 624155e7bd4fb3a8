// What the client's page gets from the command line: the start-up link once, as it was typed;
// and the window it opens. A real server on loopback answers the links.
import { test, before, after } from "node:test";
import assert from "node:assert/strict";
import { sunucuBaslat, bosPort } from "../yardimci/sunucu.mjs";
import { readdirSync, readFileSync, existsSync } from "node:fs";
import { join } from "node:path";
import { ekranAc, bekleKi, evHazirla, istemciBaslat, istemciOrtami, calistir, pencereler, x, ISTEMCI } from "./istemci.mjs";

let s, ekran, adres;

before(async () => {
  const port = await bosPort();
  s = await sunucuBaslat({ port, ayar: { sunucuAdi: "Yerel", port, odalar: [{ id: "oda", ad: "Oda", sifre: "GizLi" }] } });
  adres = `127.0.0.1:${port}`;
  ekran = await ekranAc();
});

after(async () => {
  await ekran?.kapat();
  await s?.durdur();
});

const baglandi = () => !document.querySelector("#conn").classList.contains("off") && document.querySelector("#rooms .room");
const baglanEkrani = () => !document.querySelector("#connect").hidden;
const sonuc = () => ({ server: S.server, invite: S.invite, invited: [...document.querySelectorAll("#rooms .invited")].map((e) => e.dataset.room) });

test("links on the command line: case-blind scheme, the first of two, none without slashes or arguments, an unreadable one told", async () => {
  const durumlar = [
    { ne: "upper-case scheme, text kept", args: () => [`TALVIK://${adres}/oda?sifre=GizLi`], sifre: "GizLi" },
    { ne: "two links: the first wins", args: () => [`talvik://${adres}/oda?sifre=bir`, `talvik://${adres}/oda?sifre=iki`], sifre: "bir" },
    { ne: "an option before the link", args: () => ["--bilinmeyen", `Talvik://${adres}/oda`], sifre: "" },
    { ne: "no slashes: no link", args: () => [`talvik:${adres}/oda?sifre=GizLi`] },
    { ne: "no arguments", args: () => [] },
    { ne: "a link the page cannot read: told, connect screen", args: () => ["talvik://"], toast: "Geçerli bir adres ya da davet linki yazın." },
  ];
  for (const d of durumlar) {
    const istemci = await istemciBaslat({ ekran: ekran.ekran, args: d.args() });
    try {
      const sayfa = await istemci.sayfa();
      if (d.sifre !== undefined) {
        await sayfa.bekle(baglandi, `${d.ne}: connected`);
        await sayfa.bekle(() => document.querySelector("#rooms .invited"), `${d.ne}: invited room`);
        assert.deepEqual(await sayfa.degerlendir(sonuc), { server: adres, invite: { room: "oda", password: d.sifre }, invited: ["oda"] }, d.ne);
      } else {
        await sayfa.bekle(baglanEkrani, `${d.ne}: connect screen`);
        assert.deepEqual(await sayfa.degerlendir(sonuc), { server: null, invite: null, invited: [] }, d.ne);
        assert.equal(await sayfa.degerlendir(() => document.querySelector("#toast").textContent), d.toast ?? "", d.ne);
      }
      // The page has taken what there was: nothing is left for a second request.
      assert.equal(await sayfa.degerlendir(() => talvikKabuk.cagir("baslangic_linki")), null, d.ne);
      assert.deepEqual(sayfa.hatalar, [], d.ne);
      sayfa.kapat();
    } finally {
      await istemci.kapat();
    }
  }
});

test("a reload gets no start-up link and goes back to the stored server; the window's size and title", async () => {
  const istemci = await istemciBaslat({ ekran: ekran.ekran, args: [`talvik://${adres}/oda`] });
  try {
    const sayfa = await istemci.sayfa();
    await sayfa.bekle(() => document.querySelector("#rooms .invited"), "invited room");
    await sayfa.degerlendir(() => { window.eskiSayfa = true; location.reload(); });
    await sayfa.bekle(() => !window.eskiSayfa && !document.querySelector("#conn").classList.contains("off") && document.querySelector("#rooms .room"), "reloaded page connected");
    assert.deepEqual(await sayfa.degerlendir(sonuc), { server: adres, invite: null, invited: [] });

    // The one top-level window of the program, as X sees it.
    const [id, ...fazla] = pencereler(ekran.ekran);
    assert.deepEqual(fazla, []);
    assert.match(x(ekran.ekran, "xwininfo", "-id", id), /"Talvik"[\s\S]*Width: 900\n\s*Height: 720\n/);
    const ipuclari = x(ekran.ekran, "xprop", "-id", id, "WM_NORMAL_HINTS");
    assert.match(ipuclari, /minimum size: 420 by 520/);
    assert.deepEqual(await sayfa.degerlendir(() => [innerWidth, innerHeight]), [900, 720]);
    sayfa.kapat();
  } finally {
    await istemci.kapat();
  }
});

test("the profile in the user's data folder keeps the page's storage for the next start", async () => {
  const ev = evHazirla();
  const ilk = await istemciBaslat({ ekran: ekran.ekran, ev, args: [`talvik://${adres}/oda`] });
  const sayfa = await ilk.sayfa();
  await sayfa.bekle(baglandi, "connected");
  await sayfa.degerlendir(() => { document.querySelector("#sens").value = "61"; document.querySelector("#sens").dispatchEvent(new Event("input", { bubbles: true })); });
  sayfa.kapat();
  // The engine writes local storage to disk a little later; the next start reads it from there.
  const klasor = join(ev.ortam.XDG_DATA_HOME, "talvik-istemci", "profil", "Local Storage", "leveldb");
  const diskte = () => existsSync(klasor) && readdirSync(klasor).some((a) => {
    const v = readFileSync(join(klasor, a), "latin1");
    return v.includes(adres) && v.includes("talvik.sens");
  });
  await bekleKi(async () => diskte(), 60000, "local storage on disk");
  await ilk.kapat({ evSil: false });

  const ikinci = await istemciBaslat({ ekran: ekran.ekran, ev });
  try {
    const yeni = await ikinci.sayfa();
    await yeni.bekle(baglandi, "connected to the stored server");
    assert.deepEqual(await yeni.degerlendir(() => [S.server, document.querySelector("#sens").value]), [adres, "61"]);
    yeni.kapat();
  } finally {
    await ikinci.kapat();
  }
});

test("a client that cannot open its window says so in Turkish and ends with failure", async () => {
  const ev = evHazirla();
  try {
    // A display that no server serves.
    const { kod, cikti } = await calistir(ISTEMCI, [], istemciOrtami(":65000", ev));
    assert.equal(kod, 1);
    assert.match(cikti, /^Talvik başlatılamadı: .+/m);
  } finally {
    ev.sil();
  }
});

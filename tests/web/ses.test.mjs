// Real pages hear each other through the real talvik-sunucu. The server offers host candidates
// only on non-loopback addresses, so the server and Chromium run in a network namespace of the
// test's own, with one such address inside it; nothing leaves that namespace.
import { test, before, after } from "node:test";
import assert from "node:assert/strict";
import { createNamespace, launchChromium } from "../rtc/harness.js";
import { sunucuBaslat, bosPort, bekle } from "../yardimci/sunucu.mjs";
import { sekme, toastBekle, ekranGoruntusu, bekleKadar, sesi, kart, duyuyor, durumBekle, durumda, susarkenGelen } from "./tarayici.mjs";

const ODALAR = [
  { id: "genel", ad: "Genel Sohbet", sifre: "" },
  { id: "gizli", ad: "Gizli", sifre: "1234" },
];
// Each person opens the server under another loopback name: separate origins keep separate
// local storages, as on separate computers. All are secure contexts, so the microphone works.
const ADRES = { Ada: "localhost", Bora: "127.0.0.1", Cem: "cem.localhost" };

let ag;
let krom;
let s;
let port;

before(async () => {
  ag = createNamespace({ prefix: "tvk-ses", address: "10.77.9.1/24" });
  port = await bosPort();
  s = await sunucuBaslat({ agAlani: ag.name, port, ayar: { sunucuAdi: "Ses Sunucusu", port, odalar: ODALAR } });
  krom = await launchChromium(ag.name);
  krom.context.setDefaultTimeout(15000);
});

after(async () => {
  await krom?.close();
  await s?.durdur();
  ag?.remove();
});

const baglandi = (page) => page.waitForFunction(() => !document.querySelector("#conn").classList.contains("off"));

async function ac(ad, secenek) {
  const page = await sekme(krom.context, secenek);
  // A failed negotiation step only writes to the console: collect those, they fail the test.
  page.uyarilar = [];
  page.on("console", (m) => /^(offer|candidate)\b/.test(m.text()) && page.uyarilar.push(m.text()));
  await page.goto(`http://${ADRES[ad]}:${port}/`);
  await baglandi(page);
  await page.waitForSelector("#rooms .room");
  return page;
}

async function gir(page, ad, oda = "genel") {
  await page.fill("#name", ad);
  await page.click(`#rooms [data-room="${oda}"]`);
  await page.waitForSelector("#room:not([hidden])");
  return durumda(page, () => S.myId);
}

// The voice falls silent and stays so for longer than the fake microphone's pauses between
// beeps, while packets keep coming; the speaker's card loses its speaking mark (which outlasts
// the last loud sound a little) and shows none meanwhile.
async function susuyor(dinleyen, konusan, ne) {
  const sessiz = (x) => x && x.seviye < 0.001;
  const once = await bekleKadar(() => sesi(dinleyen, konusan), sessiz, `${ne}: silence`, 5000);
  await dinleyen.waitForSelector(`${kart(konusan)}.speaking`, { state: "detached" });
  for (let i = 0; i < 15; i++) {
    await bekle(100);
    assert.ok(sessiz(await sesi(dinleyen, konusan)), `${ne}: stays silent`);
    assert.equal(await dinleyen.$(`${kart(konusan)}.speaking`), null, `${ne}: no speaking mark`);
  }
  assert.ok((await sesi(dinleyen, konusan)).paket > once.paket, `${ne}: packets still come`);
}

async function kapat(...sayfalar) {
  for (const p of sayfalar) {
    assert.deepEqual(p.hatalar, []);
    assert.deepEqual(p.uyarilar, []);
    await p.close();
  }
}

test("two pages in one room hear each other; mute, a new microphone and leaving show on the other", async () => {
  const ada = await ac("Ada");
  const bora = await ac("Bora");
  const adaId = await gir(ada, "Ada");
  const boraId = await gir(bora, "Bora");
  await ada.waitForSelector(`${kart(boraId)} .vol:not([hidden])`);
  assert.equal(await ada.textContent(`${kart(boraId)} .pname`), "Bora");
  assert.equal(await bora.textContent(`${kart(adaId)} .pname`), "Ada");
  assert.equal(await bora.textContent(`${kart(boraId)} .pname`), "Bora (siz)");

  await duyuyor(ada, boraId, "Ada hears Bora");
  await duyuyor(bora, adaId, "Bora hears Ada");
  await ekranGoruntusu(ada, "ses-oda");

  await bora.click("#mute");
  await ada.waitForSelector(`${kart(boraId)} .pmute:not([hidden])`);
  await susuyor(ada, boraId, "Bora muted");
  // Ada still speaks to Bora meanwhile.
  await bora.waitForSelector(`${kart(adaId)}.speaking`);

  await bora.click("#mute");
  await ada.waitForSelector(`${kart(boraId)} .pmute`, { state: "hidden" });
  await duyuyor(ada, boraId, "Bora speaks again");

  // A new microphone goes out on the same connection, without a new offer.
  const teklif = await durumda(bora, () => S.pc.remoteDescription.sdp);
  const eskiIz = await durumda(bora, () => S.mic.track.id);
  await bora.$eval("#device", (el) => el.dispatchEvent(new Event("change")));
  await durumBekle(bora, (eski) => S.mic && S.mic.track.id !== eski, eskiIz);
  await duyuyor(ada, boraId, "Bora's new microphone");
  assert.equal(await durumda(bora, () => S.pc.remoteDescription.sdp), teklif);

  // Bora leaves: his card goes and his voice stops on Ada's page.
  await bora.click("#leave");
  await ada.waitForSelector(kart(boraId), { state: "detached" });
  await durumBekle(ada, () => S.remotes.size === 0);
  await kapat(ada, bora);
});

test("a third person: the two already talking get a new voice, each voice on its own card", async () => {
  const sayfa = {};
  const id = {};
  for (const ad of ["Ada", "Bora"]) {
    sayfa[ad] = await ac(ad);
    id[ad] = await gir(sayfa[ad], ad);
  }
  await duyuyor(sayfa.Ada, id.Bora, "Ada hears Bora");
  sayfa.Cem = await ac("Cem");
  id.Cem = await gir(sayfa.Cem, "Cem");
  for (const [dinleyen, konusan] of [["Ada", "Bora"], ["Ada", "Cem"], ["Bora", "Ada"], ["Bora", "Cem"], ["Cem", "Ada"], ["Cem", "Bora"]]) {
    await duyuyor(sayfa[dinleyen], id[konusan], `${dinleyen} hears ${konusan}`);
  }
  // Cem mutes: only his card and voice change, on both other pages.
  await sayfa.Cem.click("#mute");
  for (const dinleyen of ["Ada", "Bora"]) {
    await sayfa[dinleyen].waitForSelector(`${kart(id.Cem)} .pmute:not([hidden])`);
    await susuyor(sayfa[dinleyen], id.Cem, `${dinleyen}: Cem muted`);
  }
  await duyuyor(sayfa.Bora, id.Ada, "Bora still hears Ada");
  await kapat(sayfa.Ada, sayfa.Bora, sayfa.Cem);
});

test("a muted page sends only now and then, and is heard again as soon as it speaks", async () => {
  const ada = await ac("Ada");
  const bora = await ac("Bora");
  const adaId = await gir(ada, "Ada");
  const boraId = await gir(bora, "Bora");
  await duyuyor(ada, boraId, "Ada hears Bora");
  await duyuyor(bora, adaId, "Bora hears Ada");
  await bora.click("#mute");
  await susuyor(ada, boraId, "Bora muted");
  // Ada's beeping microphone is the clock: while Bora receives 200 of her packets, Ada receives
  // a few of his (his encoder's silence frames), not as many as she sends.
  const gelen = await susarkenGelen(() => sesi(ada, boraId), () => sesi(bora, adaId));
  assert.ok(gelen > 0 && gelen < 50, `muted Bora: ${gelen} packets against Ada's 200`);
  await bora.click("#mute");
  await duyuyor(ada, boraId, "Bora speaks again");
  await kapat(ada, bora);
});

test("a locked room: the dialog, the real server's refusal of a wrong password, then entry", async () => {
  const ada = await ac("Ada");
  await ada.fill("#name", "Ada");
  await ada.click('#rooms [data-room="gizli"]');
  await ada.waitForSelector("#pwDlg[open]");
  await ada.fill("#pw", "yanlis");
  await ada.press("#pw", "Enter");
  await toastBekle(ada, "Oda şifresi yanlış.");
  assert.ok(await ada.isVisible("#lobby"));
  assert.equal(await durumda(ada, () => S.pc), null, "the refused join is torn down");
  assert.equal(await ada.textContent('#rooms [data-room="gizli"] .count'), "0 kişi");

  await ada.click('#rooms [data-room="gizli"]');
  await ada.fill("#pw", "1234");
  await ada.press("#pw", "Enter");
  await ada.waitForSelector("#room:not([hidden])");
  assert.equal(await ada.textContent("#roomName"), "🔒 Gizli");
  await kapat(ada);
});

test("an invite link naming a room this server does not have gives its toast", async () => {
  const ada = await ac("Ada", { masaustuLinki: `talvik://localhost:${port}/yok-boyle` });
  await toastBekle(ada, "Davet linkindeki oda bu sunucuda yok.");
  assert.equal(await ada.$("#rooms .invited"), null);
  await kapat(ada);
});

test("volumes by name, the name and the threshold survive reloads of either page", async () => {
  const ada = await ac("Ada");
  const bora = await ac("Bora");
  await gir(ada, "Ada");
  let boraId = await gir(bora, "Bora");
  const surgu = () => `${kart(boraId)} .vol`;
  await ada.waitForSelector(surgu());
  for (const [secici, deger] of [[surgu(), "40"], ["#sens", "70"]]) {
    await ada.$eval(secici, (el, v) => {
      el.value = v;
      el.dispatchEvent(new Event("input", { bubbles: true }));
    }, deger);
  }
  const ses = (id) => durumda(ada, (k) => S.remotes.get(k)?.audio.volume, id);
  await bekleKadar(() => ses(boraId), (v) => v === 0.4, "Bora's voice at 40");

  await ada.reload();
  await ada.waitForSelector("#rooms .room");
  assert.equal(await ada.inputValue("#name"), "Ada");
  assert.equal(await ada.inputValue("#sens"), "70");
  await ada.click('#rooms [data-room="genel"]');
  await ada.waitForSelector("#room:not([hidden])");
  assert.equal(await ada.inputValue(surgu()), "40");
  assert.equal(await durumda(ada, () => S.mic.gate.parameters.get("threshold").value.toFixed(5)), (10 ** (-3.3 + 2.3 * 0.7)).toFixed(5));
  await bekleKadar(() => ses(boraId), (v) => v === 0.4, "Bora's voice at 40 after Ada's reload");

  // Bora comes back as a new session: the volume follows his name.
  await bora.reload();
  await bora.waitForSelector("#rooms .room");
  boraId = await gir(bora, await bora.inputValue("#name"));
  await ada.waitForSelector(surgu());
  assert.equal(await ada.inputValue(surgu()), "40");
  await bekleKadar(() => ses(boraId), (v) => v === 0.4, "Bora's new voice at 40");
  await duyuyor(ada, boraId, "Ada hears Bora's new session");
  await kapat(ada, bora);
});

test("the server restarted under a page in a room: toast, red dot, back in the lobby", async () => {
  const ada = await ac("Ada");
  await gir(ada, "Ada");
  await durumBekle(ada, () => S.pc && S.pc.connectionState === "connected");
  await s.durdur();
  await toastBekle(ada, "Sunucu bağlantısı koptu.");
  assert.ok(await ada.$eval("#conn", (c) => c.classList.contains("off")));
  assert.ok(await ada.isVisible("#lobby"));
  assert.deepEqual(await durumda(ada, () => [S.pc, S.mic, S.roomId, S.remotes.size]), [null, null, null, 0]);

  s = await sunucuBaslat({ agAlani: ag.name, klasor: s.klasor, port });
  await baglandi(ada);
  await ada.waitForSelector('#rooms [data-room="genel"]');
  assert.ok(await ada.isVisible("#lobby"), "no automatic rejoin");
  assert.equal(await ada.textContent('#rooms [data-room="genel"] .count'), "0 kişi");
  await kapat(ada);
});

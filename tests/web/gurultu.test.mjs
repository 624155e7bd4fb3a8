// Noise suppression, measured: a real page speaks recorded words with a fan and a keyboard around
// them through the real server, and another page measures what it receives, with the switch off
// and then on: the level of the words against the level of the pauses between them. Server and
// Chromium run in a network namespace of the test's own (the server offers no loopback candidates).
import { test, before, after } from "node:test";
import assert from "node:assert/strict";
import { mkdtempSync, rmSync, writeFileSync, mkdirSync } from "node:fs";
import { tmpdir } from "node:os";
import path from "node:path";
import { createNamespace, launchChromium } from "../rtc/harness.js";
import { sunucuBaslat, bosPort } from "../yardimci/sunucu.mjs";
import { gurultuluKonusma, snr, HZ, KARE } from "../yardimci/gurultuluKonusma.mjs";
import { CIKTI, sekme, bekleKadar, kart, duyuyor, durumda, ekranGoruntusu } from "./tarayici.mjs";

// RNNoise takes 15 dB and more off keyboards and fans while keeping the voice; the browser's own
// suppression, on in both runs, already takes the steady part of the fan. Twice the noise's
// amplitude off (6 dB) is plainly audible, and far above the spread between runs (about 1 dB).
const EN_AZ_KAZANC_DB = 6;
// The voice itself may lose a little, not half its loudness.
const EN_COK_SES_KAYBI_DB = 3;
// Measured over two loops of the file, after the suppressor and the browser's gain control have
// settled for two seconds.
const DONGU = 1250;
const ATLA = Math.round((2 * HZ) / KARE);

let klasor;
let kayit;
let ag;
let s;
let port;
let krom;

before(async () => {
  klasor = mkdtempSync(path.join(tmpdir(), "talvik-gurultu-"));
  kayit = gurultuluKonusma(klasor);
  ag = createNamespace({ prefix: "tvk-grl", address: "10.77.12.1/24" });
  port = await bosPort();
  s = await sunucuBaslat({ agAlani: ag.name, port, ayar: { sunucuAdi: "Gürültü", port, odalar: [{ id: "genel", ad: "Genel", sifre: "" }] } });
  krom = await launchChromium(ag.name, { args: [`--use-file-for-fake-audio-capture=${kayit.dosya}`] });
  krom.context.setDefaultTimeout(30000);
});

after(async () => {
  await krom?.close();
  await s?.durdur();
  ag?.remove();
  if (klasor) rmSync(klasor, { recursive: true, force: true });
});

// Separate loopback names keep separate local storages, as on separate computers.
async function ac(host) {
  const page = await sekme(krom.context);
  await page.goto(`http://${host}:${port}/`);
  // Once seen: the first page's lobby stayed empty; what the page showed then says why.
  await page.waitForSelector("#rooms .room").catch(async (e) => {
    const durum = await page.evaluate(() => [document.querySelector("#srvName").textContent, document.querySelector("#conn").className]);
    throw new Error(`${e.message}; page errors ${JSON.stringify(page.hatalar.map(String))}, header ${JSON.stringify(durum)}`);
  });
  return page;
}

async function gir(page, ad) {
  await page.fill("#name", ad);
  await page.click('#rooms [data-room="genel"]');
  await page.waitForSelector("#room:not([hidden])");
  return durumda(page, () => S.myId);
}

// Runs in the listening page: the energy of every 8 ms of one person's received voice, in order,
// collected by a worklet on the audio thread so that no frame is missed.
async function olcerKur({ kimden, kare }) {
  const kod = `registerProcessor("talvik-olcer", class extends AudioWorkletProcessor {
    constructor() { super(); this.t = 0; this.n = 0; this.kareler = []; }
    process(girisler) {
      const x = girisler[0] && girisler[0][0];
      if (x) for (let i = 0; i < x.length; i++) this.t += x[i] * x[i];
      this.n += 128;
      if (this.n === ${kare}) { this.kareler.push(this.t / ${kare}); this.t = 0; this.n = 0; }
      if (this.kareler.length === 25) { this.port.postMessage(this.kareler); this.kareler = []; }
      return true;
    }
  });`;
  await S.ctx.audioWorklet.addModule(URL.createObjectURL(new Blob([kod], { type: "text/javascript" })));
  const olcer = new AudioWorkletNode(S.ctx, "talvik-olcer");
  window.olculen = [];
  olcer.port.onmessage = (e) => window.olculen.push(...e.data);
  S.remotes.get(kimden).kaynak.connect(olcer);
  const sessiz = S.ctx.createGain();
  sessiz.gain.value = 0;
  olcer.connect(sessiz).connect(S.ctx.destination);
  return S.ctx.sampleRate;
}

// The next two loops after the settling time, as frame energies.
async function dinle(page) {
  const bas = (await page.evaluate(() => window.olculen.length)) + ATLA;
  await bekleKadar(() => page.evaluate(() => window.olculen.length), (n) => n >= bas + 2 * DONGU, "two loops received", 180000);
  return page.evaluate(([b, n]) => window.olculen.slice(b, b + n), [bas, 2 * DONGU]);
}

test("the switch: on by default, kept over a reload; on, it clears keyboard and fan from the voice between words", async () => {
  const ada = await ac("localhost");
  await gir(ada, "Ada");
  assert.ok(await ada.isChecked("#gurultu"), "on by default");
  assert.ok(await ada.isEnabled("#gurultu"), "the suppressor loaded from the embedded files");
  await ada.uncheck("#gurultu");
  await ada.reload();
  await ada.waitForSelector("#rooms .room");
  const adaId = await gir(ada, "Ada");
  assert.equal(await ada.isChecked("#gurultu"), false, "the choice survives a reload");
  // The gate held open: what is measured is the suppressor alone.
  await ada.$eval("#sens", (el) => {
    el.value = "0";
    el.dispatchEvent(new Event("input", { bubbles: true }));
  });
  const bora = await ac("127.0.0.1");
  await gir(bora, "Bora");
  // Bora's microphone plays the same file: muted, it cannot come back to Ada as an echo.
  await bora.click("#mute");
  await duyuyor(bora, adaId, "Bora hears Ada");
  assert.equal(await durumda(bora, olcerKur, { kimden: adaId, kare: KARE }), HZ);
  await bora.waitForSelector(`${kart(adaId)}.speaking`);

  const kapali = snr(await dinle(bora), kayit.temizKare);
  await ada.check("#gurultu");
  await ekranGoruntusu(ada, "mikrofon-gurultu");
  assert.equal(await ada.evaluate(() => localStorage.getItem("talvik.gurultu")), "true");
  const acik = snr(await dinle(bora), kayit.temizKare);

  const sonuc = {
    kapali: { snrDb: +kapali.db.toFixed(1), sesDbfs: +(10 * Math.log10(kapali.sesGucu)).toFixed(1), araDbfs: +(10 * Math.log10(kapali.araGucu)).toFixed(1) },
    acik: { snrDb: +acik.db.toFixed(1), sesDbfs: +(10 * Math.log10(acik.sesGucu)).toFixed(1), araDbfs: +(10 * Math.log10(acik.araGucu)).toFixed(1) },
  };
  console.log("gürültü engelleme:", JSON.stringify(sonuc));
  mkdirSync(CIKTI, { recursive: true });
  writeFileSync(path.join(CIKTI, "gurultu-snr.json"), JSON.stringify(sonuc, null, 2));
  assert.ok(acik.db - kapali.db >= EN_AZ_KAZANC_DB, `SNR off ${kapali.db.toFixed(1)} dB, on ${acik.db.toFixed(1)} dB`);
  assert.ok(10 * Math.log10(acik.sesGucu / kapali.sesGucu) > -EN_COK_SES_KAYBI_DB, `the voice kept: ${JSON.stringify(sonuc)}`);

  // Off again: the raw microphone goes out on the same call.
  await ada.uncheck("#gurultu");
  const yine = snr(await dinle(bora), kayit.temizKare);
  assert.ok(acik.db - yine.db >= EN_AZ_KAZANC_DB, `off again: ${yine.db.toFixed(1)} dB`);
  assert.deepEqual(ada.hatalar, []);
  assert.deepEqual(bora.hatalar, []);
  await ada.close();
  await bora.close();
});

// A friend on another computer joins from a browser: two network namespaces of the test's own,
// joined by a veth pair. The host copies the browser invite; the friend's Chromium opens it over HTTPS at the server's address, accepts the self-signed certificate as a
// person clicking through would, gets the microphone and talks with the host.
import { test, before, after } from "node:test";
import assert from "node:assert/strict";
import { execFileSync } from "node:child_process";
import { mkdtempSync, writeFileSync, chmodSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import path from "node:path";
import { chromium } from "playwright-core";
import { chromiumFlags } from "../rtc/harness.js";
import { sunucuBaslat } from "../yardimci/sunucu.mjs";
import { toastBekle, ekranGoruntusu, duyuyor, durumda } from "./tarayici.mjs";

const SUNUCU_IP = "10.77.13.1";
const ARKADAS_IP = "10.77.13.2";
const PORT = 7400; // the namespaces have ports of their own
const SIFRE = "ş i&f#re+?";
const ODALAR = [
  { id: "genel", ad: "Genel Sohbet", sifre: "" },
  { id: "takım a", ad: "Takım A", sifre: SIFRE },
];

// Two namespaces, each with loopback up and one end of a veth pair between them.
function agCiftiKur() {
  const ek = `${process.pid}-${Math.floor(Math.random() * 1e6)}`;
  const adlar = [`tvk-dv-s-${ek}`, `tvk-dv-a-${ek}`];
  const sil = () => {
    for (const ad of adlar) {
      try { execFileSync("ip", ["netns", "del", ad], { stdio: "ignore" }); } catch { /* already gone */ }
    }
  };
  process.once("exit", sil);
  const ip = (...args) => execFileSync("ip", args);
  try {
    for (const ad of adlar) {
      ip("netns", "add", ad);
      ip("-n", ad, "link", "set", "lo", "up");
    }
    ip("-n", adlar[0], "link", "add", "dv0", "type", "veth", "peer", "name", "dv1", "netns", adlar[1]);
    ip("-n", adlar[0], "addr", "add", `${SUNUCU_IP}/24`, "dev", "dv0");
    ip("-n", adlar[1], "addr", "add", `${ARKADAS_IP}/24`, "dev", "dv1");
    ip("-n", adlar[0], "link", "set", "dv0", "up");
    ip("-n", adlar[1], "link", "set", "dv1", "up");
  } catch (e) {
    sil();
    throw e;
  }
  return { sunucu: adlar[0], arkadas: adlar[1], sil };
}

// A Chromium of its own inside a namespace; `secenek` go to its context.
async function krom(ns, secenek = {}) {
  const dir = mkdtempSync(path.join(tmpdir(), "talvik-davet-krom-"));
  const sarici = path.join(dir, "chromium-ns");
  writeFileSync(sarici, `#!/bin/sh\nexec ip netns exec ${ns} /usr/bin/chromium "$@"\n`);
  chmodSync(sarici, 0o755);
  const baglam = await chromium.launchPersistentContext(path.join(dir, "profil"), {
    executablePath: sarici, headless: true, args: chromiumFlags, viewport: { width: 1280, height: 800 }, ...secenek,
  });
  baglam.setDefaultTimeout(30000);
  return {
    baglam,
    async kapat() {
      await baglam.close().catch(() => {});
      rmSync(dir, { recursive: true, force: true });
    },
  };
}

let ag, s, evSahibiKrom, arkadasKrom;

before(async () => {
  ag = agCiftiKur();
  s = await sunucuBaslat({ agAlani: ag.sunucu, port: PORT, ayar: { sunucuAdi: "Ev", port: PORT, odalar: ODALAR } });
  // Both take the certificate warning, as a person clicking through would.
  evSahibiKrom = await krom(ag.sunucu, { ignoreHTTPSErrors: true, permissions: ["clipboard-read", "clipboard-write"] });
  arkadasKrom = await krom(ag.arkadas, { ignoreHTTPSErrors: true });
});

after(async () => {
  await arkadasKrom?.kapat();
  await evSahibiKrom?.kapat();
  await s?.durdur();
  ag?.sil();
});

function hataTopla(page) {
  page.hatalar = [];
  page.on("pageerror", (e) => page.hatalar.push(e.message));
  return page;
}

const NOT = "Arkadaşınız bir kez sertifika uyarısı görecek; «Gelişmiş» → «Devam et» diyebilir.";

test("the admin card shows the fingerprint of the certificate the server logged", async () => {
  const yonetici = hataTopla(await evSahibiKrom.baglam.newPage());
  await yonetici.goto(`http://localhost:${PORT}/`);
  await yonetici.waitForSelector("#hostCard:not([hidden]) .y-sertifika:not([hidden])").catch(async (e) => {
    // What the page knew, for the failure report.
    console.log(yonetici.url(), JSON.stringify(await durumda(yonetici, () => ({ y: S.yonetici, ag: S.ag, v: S.yonetim, ws: S.ws && S.ws.readyState, h: document.querySelector("#hostCard").hidden }))), yonetici.hatalar);
    throw e;
  });
  const logdaki = s.log().match(/HTTPS sertifikası SHA-256: ([0-9A-F:]+)/)[1].split(":");
  assert.equal(await yonetici.textContent("#hostCard .y-sertifika b"), `${logdaki.slice(0, 4).join(":")} … ${logdaki.slice(-4).join(":")}`);
  assert.deepEqual(yonetici.hatalar, []);
  await yonetici.close();
});

// The host's page here uses the server's network address over HTTPS, as a friend's would, so that
// its invite carries that address.
test("a friend in another namespace opens the browser invite, joins with its password and talks", async () => {
  const ev = hataTopla(await evSahibiKrom.baglam.newPage());
  await ev.goto(`https://${SUNUCU_IP}:${PORT}/`);
  await ev.fill("#name", "Ev Sahibi");
  await ev.click(`#rooms [data-room="${ODALAR[1].id}"]`);
  await ev.fill("#pw", SIFRE);
  await ev.press("#pw", "Enter");
  await ev.waitForSelector("#room:not([hidden])");
  const evId = await durumda(ev, () => S.myId);
  await ev.click("#tarayiciDavet");
  const beklenen = `https://${SUNUCU_IP}:${PORT}/#${encodeURIComponent(ODALAR[1].id)}?sifre=${encodeURIComponent(SIFRE)}`;
  await toastBekle(ev, `Tarayıcı daveti kopyalandı: ${beklenen} ${NOT}`, true);
  const link = await ev.evaluate(() => navigator.clipboard.readText());
  assert.equal(link, beklenen);

  const arkadas = hataTopla(await arkadasKrom.baglam.newPage());
  const cevap = await arkadas.goto(link);
  assert.equal(cevap.status(), 200);
  assert.equal((await cevap.securityDetails())?.protocol, "TLS 1.3");
  // The invite is taken and gone from the address bar; the room is marked, its password known.
  await arkadas.waitForSelector(`#rooms .room.invited[data-room="${ODALAR[1].id}"]`);
  assert.equal(arkadas.url(), `https://${SUNUCU_IP}:${PORT}/`);
  assert.equal(await arkadas.evaluate(() => window.isSecureContext), true);
  assert.equal(await durumda(arkadas, () => S.yonetici), false);
  // No password dialog: the link carried it.
  await arkadas.fill("#name", "Arkadaş");
  await arkadas.click(`#rooms [data-room="${ODALAR[1].id}"]`);
  await arkadas.waitForSelector("#room:not([hidden])");
  const arkadasId = await durumda(arkadas, () => S.myId);
  assert.equal(await durumda(arkadas, () => S.ws.url), `wss://${SUNUCU_IP}:${PORT}/ws`);

  await duyuyor(arkadas, evId, "the friend hears the host");
  await duyuyor(ev, arkadasId, "the host hears the friend");
  await ekranGoruntusu(arkadas, "tarayici-daveti-arkadas");
  assert.deepEqual(ev.hatalar, []);
  assert.deepEqual(arkadas.hatalar, []);
});

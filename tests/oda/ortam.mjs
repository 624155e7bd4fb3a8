// The browser tests' surroundings: a network namespace of their own (loopback plus a veth pair
// whose one end carries 10.77.9.1, the server's host candidate), the real server inside it serving the
// test page from its ./web folder, and Chromium inside it opening http://localhost:PORT.
import { mkdtempSync, mkdirSync, writeFileSync, readFileSync, copyFileSync, chmodSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { chromiumFlags, createNamespace } from '../rtc/harness.js';
import { sunucuBaslat as sunucuBaslat_, klasorHazirla } from '../yardimci/sunucu.mjs';

const here = path.dirname(fileURLToPath(import.meta.url));
export const ADRES = '10.77.9.1';
export const bekle = (ms) => new Promise((r) => setTimeout(r, ms));

// Polls check until it returns something truthy; fails with `what` after ms.
export async function bekleKi(check, ms, what) {
  const son = Date.now() + ms;
  for (;;) {
    const v = await check();
    if (v) return v;
    if (Date.now() > son) throw new Error(`süre doldu: ${what}`);
    await bekle(250);
  }
}

export function agKur() {
  const ag = createNamespace({ prefix: 'tvk-oda', address: `${ADRES}/24` });
  process.once('exit', ag.remove);
  return { ad: ag.name, sil: ag.remove };
}

// The real server in the namespace, in a temporary folder holding oda.json and the test page.
// The namespace is new, so any port is free in it.
export async function sunucuBaslat(ns, odalar = [{ id: 'oda', ad: 'Oda', sifre: '' }]) {
  const port = 20000 + Math.floor(Math.random() * 20000);
  const klasor = klasorHazirla({ sunucuAdi: 'Test', port, odalar });
  mkdirSync(path.join(klasor, 'web'));
  copyFileSync(path.join(here, 'sayfa.js'), path.join(klasor, 'web', 'sayfa.js'));
  writeFileSync(path.join(klasor, 'web', 'index.html'),
    '<!doctype html><meta charset="utf-8"><title>oda</title><script src="sayfa.js"></script>\n');
  const s = await sunucuBaslat_({ klasor, port, agAlani: ns });
  return {
    port, klasor, pid: s.surec.pid,
    log: s.log,
    logBekle: s.logBekle,
    url: `http://localhost:${port}/`,
    async durdur() {
      await s.durdur();
      rmSync(klasor, { recursive: true, force: true });
    },
  };
}

// A Chromium of its own in the namespace (playwright gives it a fresh profile folder).
export async function tarayiciAc(ns) {
  const { chromium } = await import('playwright-core');
  const dir = mkdtempSync(path.join(tmpdir(), 'talvik-oda-chromium-'));
  const sarici = path.join(dir, 'chromium-ns');
  const pidDosyasi = path.join(dir, 'pid');
  // exec keeps the shell's pid, so the file names the browser's main process.
  writeFileSync(sarici, `#!/bin/sh\necho $$ > ${pidDosyasi}\nexec ip netns exec ${ns} /usr/bin/chromium "$@"\n`);
  chmodSync(sarici, 0o755);
  const tarayici = await chromium.launch({ executablePath: sarici, headless: true, args: chromiumFlags });
  const baglam = await tarayici.newContext();
  return {
    tarayici, baglam,
    // Ends the whole browser at once, as a crash would: nothing in it gets to close anything.
    oldur() {
      const pid = Number(readFileSync(pidDosyasi, 'utf8'));
      try { process.kill(-pid, 'SIGKILL'); } catch { process.kill(pid, 'SIGKILL'); }
    },
    async kapat() {
      await tarayici.close().catch(() => {});
      rmSync(dir, { recursive: true, force: true });
    },
  };
}

// A member page: connected to the server, its session id known.
export async function uyeAc(baglam, sunucu) {
  const sayfa = await baglam.newPage();
  sayfa.on('pageerror', (e) => console.error('sayfa hatası:', e.message));
  await sayfa.goto(sunucu.url);
  const id = await sayfa.evaluate(() => window.oda.baglan());
  const uye = {
    sayfa, id,
    katil: (oda = 'oda', ad = 'Kişi') => sayfa.evaluate(([o, a]) => window.oda.katil(o, a), [oda, ad]),
    ayril: () => sayfa.evaluate(() => window.oda.ayril()),
    tut: () => sayfa.evaluate(() => window.oda.tut()),
    birak: () => sayfa.evaluate(() => window.oda.birak()),
    mesajlar: () => sayfa.evaluate(() => window.oda.mesajlar()),
    medya: () => sayfa.evaluate(() => window.oda.medya()),
    ihlal: () => sayfa.evaluate(() => window.oda.ihlal()),
    izOlaylari: () => sayfa.evaluate(() => window.oda.izOlaylari()),
    async teklifler() { return (await uye.mesajlar()).filter((m) => m.type === 'offer'); },
    // Waits for a message of this type beyond the first `from` messages.
    async bekleMesaj(tur, from = 0, ms = 15000) {
      return bekleKi(async () => (await uye.mesajlar()).slice(from).find((m) => m.type === tur), ms, `${tur} (${id})`);
    },
  };
  return uye;
}

// The stream ids that a member's connection is being sent, from its last offer.
export function gelenAkislar(medya) {
  return medya.bolumler.flatMap((b) => b.akislar).sort();
}

// Inbound audio of the section that carries `akis`, or undefined.
export function akisGirisi(medya, akis) {
  const b = medya.bolumler.find((x) => x.akislar.includes(akis));
  return b && medya.gelen.find((g) => g.mid === b.mid && (!b.ssrc || g.ssrc === b.ssrc));
}

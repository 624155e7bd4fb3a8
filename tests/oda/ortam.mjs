// The browser tests' surroundings: a network namespace of their own (loopback plus a veth pair
// whose one end carries 10.77.9.1, the server's host candidate), the real server inside it serving the
// test page from its ./web folder, and Chromium inside it opening http://localhost:PORT.
import { spawn, execFileSync } from 'node:child_process';
import { mkdtempSync, mkdirSync, writeFileSync, readFileSync, copyFileSync, chmodSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { chromiumFlags } from '../rtc/harness.js';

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

const ip = (...args) => execFileSync('ip', args, { stdio: ['ignore', 'ignore', 'pipe'] });

export function agKur() {
  const ad = `tvk-oda-${process.pid}-${Math.floor(Math.random() * 1e6)}`;
  ip('netns', 'add', ad);
  const sil = () => { try { ip('netns', 'del', ad); } catch { /* already gone */ } };
  process.once('exit', sil);
  try {
    ip('netns', 'exec', ad, 'ip', 'link', 'set', 'lo', 'up');
    ip('netns', 'exec', ad, 'ip', 'link', 'add', 'v0', 'type', 'veth', 'peer', 'name', 'v1');
    ip('netns', 'exec', ad, 'ip', 'addr', 'add', `${ADRES}/24`, 'dev', 'v0');
    ip('netns', 'exec', ad, 'ip', 'link', 'set', 'v0', 'up');
    ip('netns', 'exec', ad, 'ip', 'link', 'set', 'v1', 'up');
  } catch (e) {
    sil();
    throw e;
  }
  return { ad, sil };
}

// The real server in the namespace, in a temporary folder holding oda.json and the test page.
// The namespace is new, so any port is free in it.
export async function sunucuBaslat(ns, odalar = [{ id: 'oda', ad: 'Oda', sifre: '' }]) {
  const program = process.env.TALVIK_SUNUCU;
  if (!program) throw new Error('TALVIK_SUNUCU is not set (run the tests through ctest)');
  const port = 20000 + Math.floor(Math.random() * 20000);
  const klasor = mkdtempSync(path.join(tmpdir(), 'talvik-oda-'));
  writeFileSync(path.join(klasor, 'oda.json'), JSON.stringify({ sunucuAdi: 'Test', port, odalar }, null, 2));
  mkdirSync(path.join(klasor, 'web'));
  copyFileSync(path.join(here, 'sayfa.js'), path.join(klasor, 'web', 'sayfa.js'));
  writeFileSync(path.join(klasor, 'web', 'index.html'),
    '<!doctype html><meta charset="utf-8"><title>oda</title><script src="sayfa.js"></script>\n');
  const surec = spawn('ip', ['netns', 'exec', ns, path.resolve(program), '-konsol', '-arkaplan', '-upnp-kapali'],
    { cwd: klasor, stdio: ['ignore', 'ignore', 'pipe'] });
  let log = '';
  surec.stderr.on('data', (d) => { log += d; });
  const bitti = new Promise((r) => surec.on('exit', r));
  process.once('exit', () => surec.kill('SIGKILL'));
  await bekleKi(() => log.includes('Bu bilgisayardan:') || surec.exitCode !== null, 15000, 'sunucu açılışı');
  if (surec.exitCode !== null) throw new Error(`sunucu açılmadı: ${log}`);
  return {
    port, klasor, pid: surec.pid,
    log: () => log,
    url: `http://localhost:${port}/`,
    async durdur() {
      if (surec.exitCode === null) surec.kill('SIGKILL');
      await bitti;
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

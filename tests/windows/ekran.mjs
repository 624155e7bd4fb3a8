// A screen for the tests that need one (the tray and the error window): Xvfb on a free display,
// screenshots as PNG files, and windows found and used through xdotool.
import { spawn, execFile } from 'node:child_process';
import { mkdirSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { promisify } from 'node:util';
import zlib from 'node:zlib';
import { before, after } from 'node:test';
import { kendiWine, tarayiciKaydi } from './wine.mjs';

const komut = promisify(execFile);
export const CIKTI = process.env.TALVIK_CIKTI || new URL('../../build-windows/test-ciktisi/', import.meta.url).pathname;

// Resolves to { ekran: ":N", kapat() } once Xvfb has said which display it took.
export function xvfbBaslat() {
  return new Promise((resolve, reject) => {
    const x = spawn('Xvfb', ['-displayfd', '3', '-screen', '0', '1024x768x24', '-nolisten', 'tcp'],
      { stdio: ['ignore', 'ignore', 'ignore', 'pipe'] });
    let cikti = '';
    x.once('error', reject);
    x.once('exit', (kod) => reject(new Error(`Xvfb ended with ${kod}`)));
    x.stdio[3].on('data', (d) => {
      cikti += d;
      if (!cikti.includes('\n')) return;
      const ekran = `:${cikti.trim()}`;
      resolve({
        ekran,
        kapat: () => new Promise((r) => { x.removeAllListeners('exit'); x.once('exit', r); x.kill(); }),
      });
    });
  });
}

// xdotool on that display; resolves to its output lines (none when nothing matched).
export async function xdotool(ekran, ...args) {
  try {
    const { stdout } = await komut('xdotool', args, { env: { ...process.env, DISPLAY: ekran }, timeout: 30000 });
    return stdout.split('\n').filter(Boolean);
  } catch (e) {
    if (e.code === 1) return [];
    throw e;
  }
}

// The whole screen as <CIKTI>/<ad>.png; returns the pixels too ({ en, boy, piksel(x, y) → [r, g, b] }).
export async function ekranGoruntusu(ekran, ad) {
  const { stdout } = await komut('xwd', ['-root', '-silent', '-display', ekran],
    { encoding: 'buffer', maxBuffer: 64 << 20, timeout: 30000 });
  const resim = xwdOku(stdout);
  mkdirSync(CIKTI, { recursive: true });
  writeFileSync(join(CIKTI, `${ad}.png`), png(resim));
  return resim;
}

// xwd's ZPixmap of a TrueColor screen (Xvfb's), 24 or 32 bits per pixel.
function xwdOku(b) {
  const alan = (i) => b.readUInt32BE(i * 4);
  const [basBoyu, bicim, en, boy, siralama, bitBasina, satir, renkSayisi] = [0, 2, 4, 5, 7, 11, 12, 19].map(alan);
  if (bicim !== 2 || (bitBasina !== 24 && bitBasina !== 32)) throw new Error(`unexpected xwd image (format ${bicim}, ${bitBasina} bits)`);
  const veri = basBoyu + renkSayisi * 12;
  const bayt = bitBasina / 8;
  const maske = [14, 15, 16].map(alan);
  const kayma = maske.map((m) => Math.log2(m & -m));
  const piksel = (x, y) => {
    const i = veri + y * satir + x * bayt;
    const p = siralama === 0 ? b.readUIntLE(i, bayt) : b.readUIntBE(i, bayt);
    return maske.map((m, k) => ((p & m) >>> kayma[k]) & 0xff);
  };
  return { en, boy, piksel };
}

function png({ en, boy, piksel }) {
  const ham = Buffer.alloc((en * 3 + 1) * boy);
  for (let y = 0; y < boy; y++) {
    for (let x = 0; x < en; x++) ham.set(piksel(x, y), y * (en * 3 + 1) + 1 + x * 3);
  }
  const parca = (tur, icerik) => {
    const uzunluk = Buffer.alloc(4);
    uzunluk.writeUInt32BE(icerik.length);
    const govde = Buffer.concat([Buffer.from(tur, 'latin1'), icerik]);
    const crc = Buffer.alloc(4);
    crc.writeUInt32BE(zlib.crc32(govde));
    return Buffer.concat([uzunluk, govde, crc]);
  };
  const baslik = Buffer.alloc(13);
  baslik.writeUInt32BE(en, 0);
  baslik.writeUInt32BE(boy, 4);
  baslik.set([8, 2, 0, 0, 0], 8);  // 8 bits, RGB
  return Buffer.concat([Buffer.from([137, 80, 78, 71, 13, 10, 26, 10]), parca('IHDR', baslik),
    parca('IDAT', zlib.deflateSync(ham)), parca('IEND', Buffer.alloc(0))]);
}

// A screen and a Wine prefix of the calling test file's own, with the browser it may open
// recorded: made before the file's tests, closed after them. `ekran` and `wine` are set once the
// tests start.
export function ekranliWine() {
  const e = { tarayici: tarayiciKaydi() };
  before(async () => {
    e.x = await xvfbBaslat();
    e.ekran = e.x.ekran;
    e.wine = await kendiWine({ ekran: e.ekran, ekEnv: { PATH: e.tarayici.PATH } });
  });
  after(async () => {
    await e.wine?.kapat();
    await e.x?.kapat();
  });
  return e;
}

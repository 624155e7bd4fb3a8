// A microphone with a voice and the noise of a desk around it: recorded words (the speaker-test
// voice of Debian's alsa-utils, 48 kHz) with pauses between them, a fan's hum and rush under
// everything, and keyboard clicks between and under the words. Built by a seeded generator, so
// every run plays the same file; Chromium loops it.
import { readFileSync } from "node:fs";
import path from "node:path";
import { wavYaz } from "./wav.mjs";

export const HZ = 48000;
// Frames for the level measurement: 8 ms, three render quanta of 128 samples.
export const KARE = 384;
const SESLER = "/usr/share/sounds/alsa";
const KELIMELER = ["Front_Center", "Rear_Left", "Side_Right", "Front_Left"];
const ARA_SN = 1.0;
// The loop lasts a whole number of frames, so that its frame pattern repeats exactly.
const DONGU_KARE = 1250;

function wavOku(dosya) {
  const b = readFileSync(dosya);
  let i = 12;
  while (i + 8 <= b.length) {
    const ad = b.toString("ascii", i, i + 4);
    const boy = b.readUInt32LE(i + 4);
    if (ad === "data") {
      const x = new Float32Array(boy / 2);
      for (let k = 0; k < x.length; k++) x[k] = b.readInt16LE(i + 8 + 2 * k) / 32768;
      return x;
    }
    i += 8 + boy + (boy & 1);
  }
  throw new Error(`${dosya}: no data chunk`);
}

// The voiced part of a recording: from the first to the last sample above 2 % of its peak.
function kirp(x) {
  const tepe = x.reduce((m, v) => Math.max(m, Math.abs(v)), 0);
  let bas = x.findIndex((v) => Math.abs(v) > 0.02 * tepe);
  let son = x.length - 1;
  while (son > bas && Math.abs(x[son]) <= 0.02 * tepe) son--;
  return x.slice(bas, son + 1);
}

function rastgele(tohum) {
  let s = tohum >>> 0;
  return () => {
    s = (s * 1664525 + 1013904223) >>> 0;
    return s / 2 ** 32;
  };
}

// Writes the file; answers its path and the clean voice's energy per frame over one loop.
export function gurultuluKonusma(klasor) {
  const n = DONGU_KARE * KARE;
  const ses = new Float32Array(n);
  let yer = Math.round(ARA_SN * HZ * 0.5);
  for (const k of KELIMELER) {
    const w = kirp(wavOku(path.join(SESLER, `${k}.wav`)));
    const tepe = w.reduce((m, v) => Math.max(m, Math.abs(v)), 0);
    for (let i = 0; i < w.length && yer + i < n; i++) ses[yer + i] = (w[i] / tepe) * 0.5;
    yer += w.length + Math.round(ARA_SN * HZ);
  }
  if (yer - Math.round(ARA_SN * HZ * 0.5) > n) throw new Error("the words do not fit the loop");

  const r = rastgele(20261218);
  const gurultu = new Float32Array(n);
  // Fan: brown rush through a gentle low-pass, plus the motor's hum at 100 Hz and its harmonics.
  let kahve = 0;
  let alcak = 0;
  for (let i = 0; i < n; i++) {
    kahve = 0.995 * kahve + (r() * 2 - 1) * 0.1;
    alcak += 0.2 * (kahve - alcak);
    const t = i / HZ;
    const ugultu = 0.3 * Math.sin(2 * Math.PI * 100 * t) + 0.15 * Math.sin(2 * Math.PI * 200 * t + 1) + 0.08 * Math.sin(2 * Math.PI * 300 * t + 2);
    gurultu[i] = 0.05 * alcak + 0.01 * ugultu + 0.004 * (r() * 2 - 1);
  }
  // Keys: a sharp broadband tick with a short ring, 4 to 10 a second, a typist's rhythm.
  for (let i = Math.round(0.05 * HZ); i < n; i += Math.round((0.1 + 0.15 * r()) * HZ)) {
    const guc = 0.15 + 0.2 * r();
    const cinlama = 2000 + 3000 * r();
    for (let k = 0; k < 0.012 * HZ && i + k < n; k++) {
      const zarf = Math.exp(-k / (0.0025 * HZ));
      gurultu[i + k] += guc * zarf * (0.6 * (r() * 2 - 1) + 0.4 * Math.sin((2 * Math.PI * cinlama * k) / HZ));
    }
  }

  const dosya = wavYaz(path.join(klasor, "gurultulu-konusma.wav"), HZ, n, (i) => ses[i] + gurultu[i]);

  const temizKare = new Float64Array(DONGU_KARE);
  for (let f = 0; f < DONGU_KARE; f++) {
    let t = 0;
    for (let i = f * KARE; i < (f + 1) * KARE; i++) t += ses[i] * ses[i];
    temizKare[f] = t / KARE;
  }
  return { dosya, temizKare };
}

// Signal to noise of a received recording (energies per frame, as the clean voice's), in dB: the
// voice's frames against the frames in the pauses, more than 150 ms from any word, once the loop
// is found in the recording by where the voice's energy falls.
export function snr(alinan, temizKare) {
  const d = temizKare.length;
  const tepe = temizKare.reduce((m, v) => Math.max(m, v), 0);
  const konusma = [...temizKare].map((v) => v > tepe * 0.01);
  const pay = Math.ceil(0.15 * HZ / KARE);
  const ara = konusma.map((_, f) => {
    for (let k = -pay; k <= pay; k++) if (temizKare[(f + k + d) % d] > tepe * 1e-6) return false;
    return true;
  });
  let enIyi = { kayma: 0, puan: -Infinity };
  for (let kayma = 0; kayma < d; kayma++) {
    let puan = 0;
    for (let f = 0; f < alinan.length; f++) if (konusma[(f + kayma) % d]) puan += alinan[f];
    if (puan > enIyi.puan) enIyi = { kayma, puan };
  }
  const ortalama = (secili) => {
    let t = 0;
    let s = 0;
    for (let f = 0; f < alinan.length; f++) {
      if (secili[(f + enIyi.kayma) % d]) {
        t += alinan[f];
        s++;
      }
    }
    return t / s;
  };
  const sesGucu = ortalama(konusma);
  const araGucu = ortalama(ara);
  return { db: 10 * Math.log10(sesGucu / Math.max(araGucu, 1e-12)), sesGucu, araGucu };
}

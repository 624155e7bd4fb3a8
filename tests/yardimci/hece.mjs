// A microphone for tests and benchmarks that sounds like speech rather than a beep: voiced
// syllables (a 140 Hz buzz with harmonics, 200 ms each with 40 ms gaps), then a pause. Chromium
// loops the file. Unlike its built-in beep, this is not mistaken for an echo of another fake
// microphone's beep, nor learnt as steady noise, by the engine's audio processing.
import { writeFileSync } from "node:fs";
import path from "node:path";

// 48 kHz mono PCM: 1.2 s of five syllables, then `sessizSn` of silence.
export function heceDosyasi(klasor, { sessizSn = 1.8 } = {}) {
  const hz = 48000;
  const n = Math.round((1.2 + sessizSn) * hz);
  const veri = Buffer.alloc(44 + 2 * n);
  for (let i = 0; i < n; i++) {
    const t = i / hz;
    const hece = t < 1.2 && t % 0.24 < 0.2 ? Math.sin((Math.PI * (t % 0.24)) / 0.2) : 0;
    let x = 0;
    for (let k = 1; k <= 8; k++) x += Math.sin(2 * Math.PI * 140 * k * t) / k;
    veri.writeInt16LE(Math.round(hece * x * 6000), 44 + 2 * i);
  }
  veri.write("RIFF", 0); veri.writeUInt32LE(36 + 2 * n, 4); veri.write("WAVEfmt ", 8);
  veri.writeUInt32LE(16, 16); veri.writeUInt16LE(1, 20); veri.writeUInt16LE(1, 22);
  veri.writeUInt32LE(hz, 24); veri.writeUInt32LE(2 * hz, 28); veri.writeUInt16LE(2, 32); veri.writeUInt16LE(16, 34);
  veri.write("data", 36); veri.writeUInt32LE(2 * n, 40);
  const dosya = path.join(klasor, "hece.wav");
  writeFileSync(dosya, veri);
  return dosya;
}

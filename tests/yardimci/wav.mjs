// A 16-bit mono PCM WAV file, as Chromium's fake microphone reads it.
import { writeFileSync } from "node:fs";

// `ornek(i)` gives sample i in [-1, 1]; louder values are clipped.
export function wavYaz(dosya, hz, n, ornek) {
  const veri = Buffer.alloc(44 + 2 * n);
  for (let i = 0; i < n; i++) veri.writeInt16LE(Math.round(Math.max(-1, Math.min(1, ornek(i))) * 32767), 44 + 2 * i);
  veri.write("RIFF", 0); veri.writeUInt32LE(36 + 2 * n, 4); veri.write("WAVEfmt ", 8);
  veri.writeUInt32LE(16, 16); veri.writeUInt16LE(1, 20); veri.writeUInt16LE(1, 22);
  veri.writeUInt32LE(hz, 24); veri.writeUInt32LE(2 * hz, 28); veri.writeUInt16LE(2, 32); veri.writeUInt16LE(16, 34);
  veri.write("data", 36); veri.writeUInt32LE(2 * n, 40);
  writeFileSync(dosya, veri);
  return dosya;
}

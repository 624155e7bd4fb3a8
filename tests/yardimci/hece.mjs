// A microphone for tests and benchmarks that sounds like speech rather than a beep: voiced
// syllables (a 140 Hz buzz with harmonics, 200 ms each with 40 ms gaps), then a pause. Chromium
// loops the file. Unlike its built-in beep, this is not mistaken for an echo of another fake
// microphone's beep, nor learnt as steady noise, by the engine's audio processing.
import path from "node:path";
import { wavYaz } from "./wav.mjs";

// 48 kHz mono PCM: 1.2 s of five syllables, then `sessizSn` of silence.
export function heceDosyasi(klasor, { sessizSn = 1.8 } = {}) {
  const hz = 48000;
  const n = Math.round((1.2 + sessizSn) * hz);
  return wavYaz(path.join(klasor, "hece.wav"), hz, n, (i) => {
    const t = i / hz;
    const hece = t < 1.2 && t % 0.24 < 0.2 ? Math.sin((Math.PI * (t % 0.24)) / 0.2) : 0;
    let x = 0;
    for (let k = 1; k <= 8; k++) x += Math.sin(2 * Math.PI * 140 * k * t) / k;
    return (hece * x * 6000) / 32767;
  });
}

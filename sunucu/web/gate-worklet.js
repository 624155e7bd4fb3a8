// Microphone noise gate. Runs on the audio rendering thread so that gating keeps its full rate
// while the page is in the background. "acik" holds it open whatever the level (a push-to-talk key
// held); "enabled" at 0 closes it within one block (mute, or the key released), so nothing more
// of the voice reaches the encoder's next frame.
"use strict";

const TUTMA_SN = 0.4; // the gate stays open this long after the last loud block
const RAPOR_SN = 0.05;
const ACILMA_KATSAYI = 0.02;
const KAPANMA_KATSAYI = 0.003;

class TalvikGate extends AudioWorkletProcessor {
  static get parameterDescriptors() {
    return [
      { name: "threshold", defaultValue: 0.01, minValue: 0, maxValue: 1, automationRate: "k-rate" },
      { name: "enabled", defaultValue: 1, minValue: 0, maxValue: 1, automationRate: "k-rate" },
      { name: "acik", defaultValue: 0, minValue: 0, maxValue: 1, automationRate: "k-rate" },
    ];
  }

  constructor() {
    super();
    this.g = 0;
    this.hold = 0;
    this.peak = 0;
    this.count = 0;
  }

  process(inputs, outputs, parameters) {
    const giris = inputs[0] && inputs[0][0];
    if (!giris) return true;
    const n = giris.length;

    let kareler = 0;
    for (let i = 0; i < n; i++) kareler += giris[i] * giris[i];
    const level = Math.sqrt(kareler / n);

    if (level > parameters.threshold[0]) this.hold = TUTMA_SN * sampleRate;
    else this.hold = Math.max(0, this.hold - n);
    const enabled = parameters.enabled[0] > 0.5;
    const open = enabled && (parameters.acik[0] > 0.5 || this.hold > 0);

    const cikis = outputs[0] && outputs[0][0];
    let g = this.g;
    if (!enabled) {
      // Straight down to silence across this block: fast, yet no click.
      for (let i = 0; cikis && i < n; i++) cikis[i] = giris[i] * g * (1 - (i + 1) / n);
      g = 0;
    } else {
      const hedef = open ? 1 : 0;
      const k = hedef > g ? ACILMA_KATSAYI : KAPANMA_KATSAYI;
      for (let i = 0; i < n; i++) {
        g += (hedef - g) * k;
        if (cikis) cikis[i] = giris[i] * g;
      }
    }
    this.g = g;

    if (level > this.peak) this.peak = level;
    this.count += n;
    if (this.count >= RAPOR_SN * sampleRate) {
      this.port.postMessage({ level: this.peak, open });
      this.peak = 0;
      this.count = 0;
    }
    return true;
  }
}

registerProcessor("talvik-gate", TalvikGate);

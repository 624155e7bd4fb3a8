// Microphone noise gate. Runs on the audio rendering thread so that gating keeps its full rate
// while the page is in the background.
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
    const open = parameters.enabled[0] > 0.5 && this.hold > 0;

    const hedef = open ? 1 : 0;
    const k = hedef > this.g ? ACILMA_KATSAYI : KAPANMA_KATSAYI;
    const cikis = outputs[0] && outputs[0][0];
    let g = this.g;
    for (let i = 0; i < n; i++) {
      g += (hedef - g) * k;
      if (cikis) cikis[i] = giris[i] * g;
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

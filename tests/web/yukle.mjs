// Loads the page's files into this process: the ES modules by importing them, the audio worklet
// into a fresh VM context as the audio thread would, so tests call the real functions.
import { readFileSync } from "node:fs";
import vm from "node:vm";

export const WEB = new URL("../../sunucu/web/", import.meta.url);
// The third-party files the build adds to the web folder (the noise suppressor).
export const WEB_EK = process.env.TALVIK_WEB_EK
  ? new URL(`file://${process.env.TALVIK_WEB_EK}/`)
  : new URL("../../build/webkaynagi/web-ek/", import.meta.url);

// The modules read `location` once when loaded and `localStorage` at each use; Node has neither,
// so they get stand-ins (a test may replace the storage with its own).
export async function modulYukle(dosya) {
  globalThis.location ??= new URL("http://localhost:7400/");
  globalThis.localStorage ??= depo(new Map());
  return import(new URL(dosya, WEB));
}

// A local storage over a map.
export function depo(harita) {
  return {
    getItem: (k) => (harita.has(k) ? harita.get(k) : null),
    setItem: (k, v) => harita.set(k, String(v)),
  };
}

export function betikYukle(dosya, globaller = {}) {
  const ctx = vm.createContext({ console, ...globaller });
  vm.runInContext(readFileSync(new URL(dosya, WEB), "utf8"), ctx, { filename: dosya });
  return (ifade) => vm.runInContext(ifade, ctx);
}

// Loads the page's scripts into a fresh VM context, the way a page or the audio thread would,
// so tests call the real functions by their names.
import { readFileSync } from "node:fs";
import vm from "node:vm";

export const WEB = new URL("../../sunucu/web/", import.meta.url);

export function betikYukle(dosya, globaller = {}) {
  const ctx = vm.createContext({ console, URLSearchParams, ...globaller });
  vm.runInContext(readFileSync(new URL(dosya, WEB), "utf8"), ctx, { filename: dosya });
  return (ifade) => vm.runInContext(ifade, ctx);
}

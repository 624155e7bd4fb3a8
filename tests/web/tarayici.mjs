// Chromium for the page tests: a fresh profile, a fake microphone, loopback only.
import { mkdtemp, rm, mkdir } from "node:fs/promises";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { chromium } from "playwright-core";

export const CIKTI = process.env.TALVIK_CIKTI || new URL("../../build/test-ciktisi/", import.meta.url).pathname;
const BEKLEME_MS = 10000;

export async function tarayiciAc() {
  const profil = await mkdtemp(join(tmpdir(), "talvik-krom-"));
  const baglam = await chromium.launchPersistentContext(profil, {
    executablePath: process.env.TALVIK_CHROMIUM || "/usr/bin/chromium",
    headless: true,
    viewport: { width: 1280, height: 800 },
    args: [
      "--no-sandbox",
      "--disable-gpu",
      "--disable-background-networking",
      "--disable-component-update",
      "--disable-sync",
      "--no-first-run",
      "--disable-quic",
      "--use-fake-ui-for-media-stream",
      "--use-fake-device-for-media-stream",
    ],
  });
  baglam.setDefaultTimeout(BEKLEME_MS);
  return {
    baglam,
    async kapat() {
      await baglam.close();
      await rm(profil, { recursive: true, force: true });
    },
  };
}

// A new tab that fails the test on any page error.
export async function sekme(baglam, { masaustuLinki } = {}) {
  const page = await baglam.newPage();
  page.hatalar = [];
  page.on("pageerror", (e) => page.hatalar.push(e));
  if (masaustuLinki !== undefined) {
    // Stands in for the desktop shell: its command object and the link it was started with.
    await page.addInitScript((link) => {
      window.talvikKabuk = { cagir: async (komut) => (komut === "baslangic_linki" ? link : null) };
    }, masaustuLinki);
  }
  return page;
}

export async function toastBekle(page, metin, iyi = false) {
  await page.waitForFunction(
    ([m, ok]) => {
      const t = document.querySelector("#toast");
      return !t.hidden && t.textContent === m && t.classList.contains("ok") === ok;
    },
    [metin, iyi],
  );
}

export async function ekranGoruntusu(page, ad) {
  await mkdir(CIKTI, { recursive: true });
  for (const [w, h] of [[1280, 800], [420, 720]]) {
    await page.setViewportSize({ width: w, height: h });
    await page.screenshot({ path: join(CIKTI, `${ad}-${w}x${h}.png`) });
  }
  await page.setViewportSize({ width: 1280, height: 800 });
}

// Chromium for the page tests: a fresh profile, a fake microphone, loopback only.
import { mkdtemp, rm, mkdir } from "node:fs/promises";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { chromium } from "playwright-core";

const bekle = (ms) => new Promise((r) => setTimeout(r, ms));

export const CIKTI = process.env.TALVIK_CIKTI || new URL("../../build/test-ciktisi/", import.meta.url).pathname;
// Generous: on a machine busy with builds a page can take many seconds to react.
const BEKLEME_MS = 30000;

// `args`: more browser flags, such as a fake microphone of the test's own.
export async function tarayiciAc({ args = [] } = {}) {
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
      ...args,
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
    // Nothing shown may reach past the window's right edge (a phone cannot scroll to it).
    const tasan = await page.evaluate(() => [...document.querySelectorAll("body *")]
      .filter((e) => e.getClientRects().length && e.getBoundingClientRect().right > innerWidth + 0.5)
      .map((e) => `${e.tagName.toLowerCase()}${e.id ? "#" + e.id : ""}.${e.className}`));
    if (tasan.length) throw new Error(`${ad} ${w}x${h}: sağ kenarı taşan: ${tasan.join(", ")}`);
  }
  await page.setViewportSize({ width: 1280, height: 800 });
}

// Polls `olc` until `kosul` holds for its value; a bounded wait.
export async function bekleKadar(olc, kosul, ne, ms = 20000) {
  const son = Date.now() + ms;
  let deger;
  while (Date.now() < son) {
    deger = await olc();
    if (kosul(deger)) return deger;
    await bekle(100);
  }
  throw new Error(`timed out: ${ne} (last: ${JSON.stringify(deger)})`);
}

// The page's modules keep their state out of the global scope. These run `fn(arg)` in the page
// with the state module's S and Y in scope: importing that module gives the page's own instance.
export const durumIfadesi = (fn, arg) =>
  `import("/durum.js").then(({ S, Y }) => (${fn})(${JSON.stringify(arg) ?? ""}))`;
export const durumda = (page, fn, arg) => page.evaluate(durumIfadesi(fn, arg));
export const durumBekle = (page, fn, arg) => bekleKadar(() => durumda(page, fn, arg), Boolean, String(fn), BEKLEME_MS);

// Runs in the page (with S in scope): what it receives from one person, from its own peer connection's statistics.
export async function gelenSes(kimden) {
  const iz = S.remotes.get(kimden)?.stream.getAudioTracks()[0];
  if (!iz || !S.pc) return null;
  const rapor = await S.pc.getStats();
  for (const x of rapor.values()) {
    // Older engines (the desktop client's) name the track in a separate "track" record.
    const izKimligi = x.trackIdentifier ?? rapor.get(x.trackId)?.trackIdentifier;
    if (x.type === "inbound-rtp" && izKimligi === iz.id) return { paket: x.packetsReceived, seviye: x.audioLevel ?? 0 };
  }
  return null;
}

export const sesi = (page, kimden) => durumda(page, gelenSes, kimden);

export const kart = (id) => `#people [data-id="${id}"]`;

// A voice comes in, as `olc` measures it: packets keep arriving and the level rises above silence.
export async function sesGeliyor(olc, ne, ms = 20000) {
  const ilk = await bekleKadar(olc, (x) => x && x.paket > 25, `${ne}: packets`, ms);
  await bekleKadar(olc, (x) => x && x.paket > ilk.paket + 25 && x.seviye > 0.01, `${ne}: level`, ms);
}

// How many packets `olcSessiz` (a muted voice) gains while `olcSaat` (a voice still speaking, the
// clock) gains `kac`: a gated encoder sends only its silence frames, a few a second.
export async function susarkenGelen(olcSessiz, olcSaat, kac = 200) {
  const [s0, k0] = [await olcSessiz(), await olcSaat()];
  await bekleKadar(olcSaat, (x) => x && x.paket >= k0.paket + kac, `${kac} packets of the speaking voice`, 60000);
  return (await olcSessiz()).paket - s0.paket;
}

export async function duyuyor(dinleyen, konusan, ne) {
  await sesGeliyor(() => sesi(dinleyen, konusan), ne);
  await dinleyen.waitForSelector(`${kart(konusan)}.speaking`);
}

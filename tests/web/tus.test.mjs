// Sending by a key, in Chromium against the small signalling server: the microphone speaks without
// pauses, so what leaves the gate says at once whether the page sends.
import { test, before, after } from "node:test";
import assert from "node:assert/strict";
import { mkdtempSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import path from "node:path";
import { SahteSunucu, sahteSunuculariDurdur } from "./sahteSunucu.mjs";
import { tarayiciAc, sekme, ekranGoruntusu, bekleKadar, durumda } from "./tarayici.mjs";
import { heceDosyasi } from "../yardimci/hece.mjs";

const NOT_TARAYICI = "Tuş yalnızca bu sekme öndeyken çalışır (tarayıcı daha fazlasına izin vermez).";
const NOT_GENEL = "Tuş, başka bir program öndeyken de çalışır.";
const NOT_PENCERE = "Tuş yalnızca Talvik penceresi öndeyken çalışır: bu masaüstü genel kısayol sunmuyor.";
const NOT_PORTAL =
  "Tuş, masaüstünün genel kısayolu olarak başka bir program öndeyken de çalışır; masaüstü bunu bir kez onaylamanızı isteyebilir.";

let krom;
let klasor;
before(async () => {
  klasor = mkdtempSync(path.join(tmpdir(), "talvik-tus-"));
  const ses = heceDosyasi(klasor, { sessizSn: 0 });
  krom = await tarayiciAc({ args: [`--use-file-for-fake-audio-capture=${ses}`] });
});
after(async () => {
  await sahteSunuculariDurdur();
  if (krom) await krom.kapat();
  rmSync(klasor, { recursive: true, force: true });
});

// `kabuk`: the desktop shell's answer to "genel_tus:<code>", or undefined for a browser page.
async function odada({ kabuk } = {}) {
  const sunucu = await new SahteSunucu().baslat();
  const page = await sekme(krom.baglam);
  if (kabuk !== undefined) {
    await page.addInitScript(([link, yol]) => {
      window.istenenTuslar = [];
      window.talvikKabuk = {
        cagir: async (komut) => {
          if (komut === "baslangic_linki") return link;
          if (komut.startsWith("genel_tus:")) {
            window.istenenTuslar.push(komut.slice(10));
            return yol;
          }
          return null;
        },
      };
    }, [`talvik://127.0.0.1:${sunucu.port}`, kabuk]);
    await page.goto(`http://127.0.0.1:${sunucu.port}/`);
  } else {
    await page.goto(`http://127.0.0.1:${sunucu.port}/`);
  }
  await page.waitForSelector("#rooms .room");
  await page.fill("#name", "Tuna");
  await page.click('#rooms [data-room="genel"]');
  await page.waitForSelector("#room:not([hidden])");
  // A listener on the gate's output beside the encoder's path.
  await durumda(page, () => {
    const a = S.ctx.createAnalyser();
    a.fftSize = 4096;
    S.mic.gate.connect(a);
    window.gateCikisi = a;
  });
  return { sunucu, page };
}

// Whether the gate lets the voice through: the loudest sample of its last 85 ms.
const cikis = (page) =>
  page.evaluate(() => {
    const b = new Float32Array(window.gateCikisi.fftSize);
    window.gateCikisi.getFloatTimeDomainData(b);
    return b.reduce((m, x) => Math.max(m, Math.abs(x)), 0);
  });

async function gonderiyor(page, beklenen, ne) {
  const kosul = beklenen ? (x) => x > 0.01 : (x) => x === 0;
  await bekleKadar(() => cikis(page), kosul, ne);
  // and stays so over several windows
  for (let i = 0; i < 5; i++) {
    await new Promise((r) => setTimeout(r, 60));
    assert.ok(kosul(await cikis(page)), `${ne}: stays`);
  }
  const acik = await page.$eval("#level", (e) => e.classList.contains("open"));
  await bekleKadar(() => page.$eval("#level", (e) => e.classList.contains("open")), (x) => x === beklenen, `${ne}: the bar (was ${acik})`);
}

async function kipSec(page, kip) {
  await page.check(`input[name="kip"][value="${kip}"]`);
}

test("the mode table: gate, key held and released, mute, in each mode", async () => {
  const { sunucu, page } = await odada();
  assert.ok(await page.isHidden("#tusSatiri"), "no key in gate mode");
  // [mode, key held, muted, sends]
  const tablo = [
    ["esik", false, false, true],
    ["esik", true, false, true],
    ["esik", false, true, false],
    ["bas-konus", false, false, false],
    ["bas-konus", true, false, true],
    ["bas-konus", false, false, false],
    ["bas-konus", true, true, false],
    ["bas-sustur", false, false, true],
    ["bas-sustur", true, false, false],
    ["bas-sustur", false, false, true],
    ["bas-sustur", false, true, false],
  ];
  let basili = false;
  let susuk = false;
  for (const [kip, tus, mute, sends] of tablo) {
    await kipSec(page, kip);
    if (mute !== susuk) {
      await page.click("#mute");
      susuk = mute;
    }
    if (tus !== basili) {
      await (tus ? page.keyboard.down("v") : page.keyboard.up("v"));
      basili = tus;
    }
    await gonderiyor(page, sends, `${kip} key ${tus ? "held" : "up"}${mute ? " muted" : ""}`);
    if (kip !== "esik") {
      await page.waitForSelector("#people .person.speaking", { state: sends ? "attached" : "detached" });
    }
  }
  // Muting goes to the others, the key does not: others see a talker, not a muted person.
  assert.deepEqual(sunucu.gelenler.filter((m) => m.type === "mute").map((m) => m.muted), [true, false, true, false, true]);
  assert.deepEqual(page.hatalar, []);
  await page.close();
  await sunucu.durdur();
});

test("choosing the key: pressed in the page, named on the card, kept with the mode over a reload", async () => {
  const { sunucu, page } = await odada();
  await kipSec(page, "bas-konus");
  assert.equal(await page.textContent("#tusAdi"), "V");
  assert.equal(await page.textContent("#tusNotu"), NOT_TARAYICI);
  await ekranGoruntusu(page, "mikrofon-bas-konus");
  await page.click("#tusSec");
  assert.equal(await page.textContent("#tusAdi"), "bir tuşa basın…");
  await page.keyboard.press("Escape");
  assert.equal(await page.textContent("#tusAdi"), "V", "Escape keeps the old key");
  await page.click("#tusSec");
  await page.keyboard.press("ControlRight");
  assert.equal(await page.textContent("#tusAdi"), "Sağ Ctrl");
  assert.deepEqual(await page.evaluate(() => [localStorage.getItem("talvik.kip"), JSON.parse(localStorage.getItem("talvik.tus"))]), [
    '"bas-konus"',
    { kod: "ControlRight", ad: "Sağ Ctrl" },
  ]);
  // The old key no longer opens the microphone; the new one does, and a repeat changes nothing.
  await page.keyboard.down("v");
  await gonderiyor(page, false, "old key");
  await page.keyboard.up("v");
  await page.keyboard.down("ControlRight");
  await gonderiyor(page, true, "new key");
  // Losing the focus: a browser hears no release, so the key counts as let go.
  await page.evaluate(() => window.dispatchEvent(new Event("blur")));
  await gonderiyor(page, false, "page lost the focus");
  await page.keyboard.up("ControlRight");

  await page.reload();
  await page.waitForSelector("#rooms .room");
  await page.click('#rooms [data-room="genel"]');
  await page.waitForSelector("#room:not([hidden])");
  assert.ok(await page.isChecked('input[name="kip"][value="bas-konus"]'));
  assert.equal(await page.textContent("#tusAdi"), "Sağ Ctrl");
  assert.deepEqual(page.hatalar, []);
  await page.close();
  await sunucu.durdur();
});

test("in the desktop shell: the key is asked for, its reports open the gate, and the card says how", async () => {
  const { sunucu, page } = await odada({ kabuk: "x11" });
  await kipSec(page, "bas-sustur");
  assert.equal(await page.textContent("#tusNotu"), NOT_GENEL);
  await ekranGoruntusu(page, "mikrofon-bas-sustur");
  await kipSec(page, "bas-konus");
  const kabuktan = (kod, basili) => page.evaluate(([k, b]) => window.dispatchEvent(new CustomEvent("talvik-tus", { detail: { kod: k, basili: b } })), [kod, basili]);
  await page.evaluate(() => window.dispatchEvent(new Event("blur")));
  await kabuktan("KeyV", true);
  await gonderiyor(page, true, "the shell's press while another program has the focus");
  await kabuktan("KeyB", false);
  await gonderiyor(page, true, "another key's release changes nothing");
  await kabuktan("KeyV", false);
  await gonderiyor(page, false, "the shell's release");
  await kipSec(page, "esik");
  // The shell was asked for the key in each key mode and told to stop in gate mode.
  assert.deepEqual(await page.evaluate(() => window.istenenTuslar), ["", "KeyV", "KeyV", ""]);
  await ekranGoruntusu(page, "mikrofon-esik");
  await page.close();
  await sunucu.durdur();

  // Wayland: through the desktop's shortcut portal, or, without one, the page's own key alone.
  for (const [kabuk, not] of [["portal", NOT_PORTAL], [null, NOT_PENCERE]]) {
    const ikinci = await odada({ kabuk });
    await kipSec(ikinci.page, "bas-konus");
    await ikinci.page.waitForFunction((n) => document.querySelector("#tusNotu").textContent === n, not);
    await ikinci.page.close();
    await ikinci.sunucu.durdur();
  }
});

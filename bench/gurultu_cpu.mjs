// What noise suppression costs: CPU seconds per minute of a page in a room with its microphone
// running, the switch off and then on, the same page. The page's own process (where the audio
// worklets run) and the whole browser are measured from /proc.
//   cd tests && node ../bench/gurultu_cpu.mjs [seconds per run, 60]
// Needs a build (the suppressor's files in build/webkaynagi/web-ek); no root.
import { readFileSync, readdirSync, mkdtempSync, rmSync } from "node:fs";
import { execFileSync } from "node:child_process";
import { tmpdir } from "node:os";
import path from "node:path";
import { SahteSunucu, sahteSunuculariDurdur } from "../tests/web/sahteSunucu.mjs";
import { tarayiciAc, sekme } from "../tests/web/tarayici.mjs";
import { gurultuluKonusma } from "../tests/yardimci/gurultuluKonusma.mjs";

const saniye = Number(process.argv[2] ?? 60);
const tik = Number(execFileSync("getconf", ["CLK_TCK"], { encoding: "utf8" }));
const bekle = (ms) => new Promise((r) => setTimeout(r, ms));

// Every process under this one (the browser and its helpers): CPU seconds, and which are renderers.
function surecler() {
  const hepsi = new Map();
  for (const ad of readdirSync("/proc")) {
    if (!/^\d+$/.test(ad)) continue;
    try {
      const alanlar = readFileSync(`/proc/${ad}/stat`, "utf8").split(") ")[1].split(" ");
      const satir = readFileSync(`/proc/${ad}/cmdline`, "utf8");
      hepsi.set(Number(ad), { ust: Number(alanlar[1]), cpu: (Number(alanlar[11]) + Number(alanlar[12])) / tik, renderer: satir.includes("--type=renderer") });
    } catch {
      // ended meanwhile
    }
  }
  const altta = (pid) => {
    for (let p = hepsi.get(pid)?.ust; p; p = hepsi.get(p)?.ust) if (p === process.pid) return true;
    return false;
  };
  let tum = 0;
  let sayfa = 0;
  for (const [pid, s] of hepsi) {
    if (!altta(pid)) continue;
    tum += s.cpu;
    if (s.renderer) sayfa += s.cpu;
  }
  return { tum, sayfa };
}

async function olc() {
  const once = surecler();
  await bekle(saniye * 1000);
  const sonra = surecler();
  return { sayfa: ((sonra.sayfa - once.sayfa) * 60) / saniye, tum: ((sonra.tum - once.tum) * 60) / saniye };
}

const klasor = mkdtempSync(path.join(tmpdir(), "talvik-gurultu-bench-"));
const { dosya } = gurultuluKonusma(klasor);
const krom = await tarayiciAc({ args: [`--use-file-for-fake-audio-capture=${dosya}`] });
try {
  const sunucu = await new SahteSunucu().baslat();
  const page = await sekme(krom.baglam);
  await page.goto(`http://127.0.0.1:${sunucu.port}/`);
  await page.waitForSelector("#rooms .room");
  await page.fill("#name", "Tuna");
  await page.click('#rooms [data-room="genel"]');
  await page.waitForSelector("#room:not([hidden])");
  if (!(await page.isEnabled("#gurultu"))) throw new Error("the suppressor did not load (build first)");
  await page.uncheck("#gurultu");
  await bekle(3000);
  const kapali = await olc();
  await page.check("#gurultu");
  await bekle(3000);
  const acik = await olc();
  const f = (x) => x.toFixed(2);
  console.log(`CPU seconds per minute, ${saniye} s each, switch off → on:`);
  console.log(`  page (renderer): ${f(kapali.sayfa)} → ${f(acik.sayfa)} (+${f(acik.sayfa - kapali.sayfa)}, ${f(((acik.sayfa - kapali.sayfa) / 60) * 100)} % of one core)`);
  console.log(`  whole browser:   ${f(kapali.tum)} → ${f(acik.tum)} (+${f(acik.tum - kapali.tum)})`);
  if (page.hatalar.length) throw new Error(`page errors: ${page.hatalar.join("; ")}`);
} finally {
  await krom.kapat();
  await sahteSunuculariDurdur();
  rmSync(klasor, { recursive: true, force: true });
}

// Four real pages in one room: one speaks, three are muted (their microphone gate passes silence).
// What each page sends, what the server forwards and its CPU time, and the speaking marks the
// pages show: false marks on muted members, and how long after the speaker's gate opens the
// others mark it (a clipped first syllable would show as a later mark and less energy).
//   cd tests && TALVIK_SUNUCU=../build/sunucu/talvik-sunucu node ../bench/oda_dtx.mjs [seconds] [rounds] [server...]
// Several servers (say, builds before and after a change) run in turns, round after round. Needs
// root (network namespace). The microphone plays bursts of voiced syllables with pauses.
import { readFileSync, mkdtempSync, rmSync } from 'node:fs';
import { execFileSync } from 'node:child_process';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { createNamespace, launchChromium } from '../tests/rtc/harness.js';
import { sunucuBaslat, bosPort, bekle, PROGRAM } from '../tests/yardimci/sunucu.mjs';
import { heceDosyasi } from '../tests/yardimci/hece.mjs';

const saniye = Number(process.argv[2] ?? 30);
const turlar = Number(process.argv[3] ?? 1);
const sunucular = process.argv.length > 4 ? process.argv.slice(4).map((p) => path.resolve(p)) : [PROGRAM];
const tik = Number(execFileSync('getconf', ['CLK_TCK'], { encoding: 'utf8' }));
const cpu = (pid) => {
  const alanlar = readFileSync(`/proc/${pid}/stat`, 'utf8').split(') ')[1].split(' ');
  return (Number(alanlar[11]) + Number(alanlar[12])) / tik;
};
const yuk = () => readFileSync('/proc/loadavg', 'utf8').split(' ').slice(0, 3).join(' ');
const ADLAR = ['Ada', 'Bora', 'Cem', 'Deniz'];
const ADRES = ['localhost', '127.0.0.1', 'cem.localhost', 'deniz.localhost'];

// Runs in a page: every 20 ms, which cards carry the speaking mark, with the time of each change.
function isaretIzle() {
  window.isaretler = [];
  const son = new Map();
  setInterval(() => {
    for (const kart of document.querySelectorAll('#people [data-id]')) {
      const v = kart.classList.contains('speaking');
      if (son.get(kart.dataset.id) !== v) {
        son.set(kart.dataset.id, v);
        window.isaretler.push({ t: Date.now(), id: kart.dataset.id, v });
      }
    }
  }, 20);
}

// Runs in a page (S in scope): what it sent, and per person what it received.
async function sayac() {
  const r = await S.pc.getStats();
  let giden = 0;
  const gelen = {};
  const kimin = new Map([...S.remotes].map(([id, x]) => [x.stream.getAudioTracks()[0]?.id, id]));
  for (const x of r.values()) {
    if (x.type === 'outbound-rtp' && x.kind === 'audio') giden += x.packetsSent;
    if (x.type === 'inbound-rtp' && x.kind === 'audio') {
      const id = kimin.get(x.trackIdentifier);
      if (id) gelen[id] = { paket: x.packetsReceived, enerji: x.totalAudioEnergy ?? 0, seviye: x.audioLevel ?? 0 };
    }
  }
  return { giden, gelen };
}

const durumda = (page, fn) => page.evaluate(`import("/durum.js").then(({ S }) => (${fn})())`);

async function olc(program, sesYolu, ag) {
  const port = await bosPort();
  const s = await sunucuBaslat({ agAlani: ag.name, port, program, ayar: { sunucuAdi: 'Ölçüm', port, odalar: [{ id: 'genel', ad: 'Genel', sifre: '' }] } });
  const krom = await launchChromium(ag.name, { args: [`--use-file-for-fake-audio-capture=${sesYolu}`] });
  const baglam = krom.context;
  baglam.setDefaultTimeout(60000);
  try {
    const sayfalar = [];
    const idler = [];
    for (let i = 0; i < 4; i++) {
      const p = await baglam.newPage();
      await p.goto(`http://${ADRES[i]}:${port}/`);
      await p.waitForSelector('#rooms .room');
      await p.fill('#name', ADLAR[i]);
      await p.click('#rooms [data-room="genel"]');
      await p.waitForSelector('#room:not([hidden])');
      if (i > 0) await p.click('#mute');
      idler.push(await durumda(p, () => S.myId));
      sayfalar.push(p);
    }
    // Everybody receives the three others.
    for (const p of sayfalar) {
      await p.waitForFunction(async () => {
        const { S } = await import('/durum.js');
        return S.remotes.size === 3 && S.pc?.connectionState === 'connected';
      }, null, { polling: 250 });
    }
    await bekle(3000);
    for (const p of sayfalar) await p.evaluate(isaretIzle);
    const once = await Promise.all(sayfalar.map((p) => durumda(p, sayac)));
    const [c0, t0, y0] = [cpu(s.surec.pid), Date.now(), yuk()];
    await bekle(saniye * 1000);
    const sonra = await Promise.all(sayfalar.map((p) => durumda(p, sayac)));
    const [c1, t1] = [cpu(s.surec.pid), Date.now()];
    const sn = (t1 - t0) / 1000;
    const izler = await Promise.all(sayfalar.map((p) => p.evaluate(() => window.isaretler)));

    const giden = sonra.map((x, i) => (x.giden - once[i].giden) / sn);
    let iletilen = 0;
    let enerjiKonusan = 0;
    let enerjiSessiz = 0;
    let seviyeSessiz = 0;
    for (let i = 0; i < 4; i++) {
      for (const [id, g] of Object.entries(sonra[i].gelen)) {
        const o = once[i].gelen[id] ?? { paket: 0, enerji: 0 };
        iletilen += g.paket - o.paket;
        if (id === idler[0]) enerjiKonusan += (g.enerji - o.enerji) / 3 / sn;
        else {
          enerjiSessiz += (g.enerji - o.enerji) / 9 / sn;
          seviyeSessiz = Math.max(seviyeSessiz, g.seviye);
        }
      }
    }
    // Marks: on a muted member's card (false), and the delay from the speaker's own mark (its
    // gate opening) to the others' marks of it, per talk-spurt.
    const acilislar = izler[0].filter((e) => e.id === idler[0] && e.v).map((e) => e.t);
    let yanlis = 0;
    const gecikmeler = [];
    let kacan = 0;
    for (let i = 1; i < 4; i++) {
      yanlis += izler[i].filter((e) => e.v && e.id !== idler[0] && e.id !== idler[i]).length;
      const isaret = izler[i].filter((e) => e.id === idler[0] && e.v).map((e) => e.t);
      for (const a of acilislar) {
        const ilk = isaret.find((t) => t >= a - 50);
        if (ilk === undefined || ilk - a > 1500) kacan++;
        else gecikmeler.push(ilk - a);
      }
    }
    gecikmeler.sort((a, b) => a - b);
    const orta = gecikmeler[Math.floor(gecikmeler.length / 2)] ?? NaN;
    const enCok = gecikmeler.at(-1) ?? NaN;
    return {
      program, yuk: y0, giden, iletilen: iletilen / sn, cpuSn: (c1 - c0) / sn,
      cpuPaket: ((c1 - c0) / iletilen) * 1e6, enerjiKonusan, enerjiSessiz, seviyeSessiz,
      yanlis, spurt: acilislar.length, orta, enCok, kacan,
    };
  } finally {
    await krom.close();
    await s.durdur();
  }
}

const ag = createNamespace({ prefix: 'tvk-dtx', address: '10.77.9.1/24' });
process.once('exit', ag.remove);
const klasor = mkdtempSync(path.join(tmpdir(), 'talvik-dtx-'));
try {
  const sesYolu = heceDosyasi(klasor);
  for (let tur = 0; tur < turlar; tur++) {
    for (const program of sunucular) {
      const r = await olc(program, sesYolu, ag);
      console.log(`${r.program} (load ${r.yuk}, ${saniye} s)`);
      console.log(`  packets sent/s: speaker ${r.giden[0].toFixed(1)}, muted ${r.giden.slice(1).map((x) => x.toFixed(1)).join(', ')}`);
      console.log(`  forwarded packets/s ${r.iletilen.toFixed(0)}; server CPU ${(r.cpuSn * 1000).toFixed(1)} ms/s, ${r.cpuPaket.toFixed(1)} µs per forwarded packet`);
      console.log(`  energy/s heard: of the speaker ${r.enerjiKonusan.toExponential(3)}, of a muted member ${r.enerjiSessiz.toExponential(3)} (audio level at most ${r.seviyeSessiz.toFixed(5)})`);
      console.log(`  marks: ${r.yanlis} on muted members; ${r.spurt} talk-spurts, marked by the others after p50 ${r.orta} ms, at most ${r.enCok} ms, missed ${r.kacan}`);
    }
  }
} finally {
  rmSync(klasor, { recursive: true, force: true });
  ag.remove();
}

// Push-to-talk timing through the real server: two real pages in one room, the speaker in
// "Bas-konuş" with a microphone that never pauses. Per press: key down in the speaker's page to the
// first packet of the voice arriving at the listener (forwarded by the server), and key up to the
// last one, and to the last sound played (the encoder goes on with silent frames for a while before
// it falls back to its sparse DTX frames). The listener's own statistics are read every few
// milliseconds in the page.
//   cd tests && TALVIK_SUNUCU=../build/sunucu/talvik-sunucu node ../bench/tus_gecikme.mjs [presses]
// Needs root (network namespace).
import { mkdtempSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { createNamespace, launchChromium } from '../tests/rtc/harness.js';
import { sunucuBaslat, bosPort, bekle } from '../tests/yardimci/sunucu.mjs';
import { heceDosyasi } from '../tests/yardimci/hece.mjs';

const basma = Number(process.argv[2] ?? 12);
const durumda = (page, fn, arg) => page.evaluate(`import("/durum.js").then(({ S }) => (${fn})(${JSON.stringify(arg) ?? ''}))`);

// Runs in the listener (S in scope): the arrival time of every packet from `kimden`, as far as
// polling the statistics every few milliseconds can place it.
async function paketleriIzle(kimden) {
  window.varislar = [];
  let son = null;
  const iz = S.remotes.get(kimden).stream.getAudioTracks()[0].id;
  const dongu = async () => {
    while (!window.dur) {
      for (const x of (await S.pc.getStats()).values()) {
        if (x.type !== 'inbound-rtp' || x.trackIdentifier !== iz) continue;
        const t = performance.timeOrigin + performance.now();
        const e = x.totalAudioEnergy ?? 0;
        if (son !== null && (x.packetsReceived > son.n || e > son.e + 1e-7)) window.varislar.push({ t, n: x.packetsReceived - son.n, ses: e > son.e + 1e-7 });
        son = { n: x.packetsReceived, e };
      }
      await new Promise((r) => setTimeout(r, 2));
    }
  };
  dongu();
}

const ortanca = (a) => [...a].sort((x, y) => x - y)[Math.floor(a.length / 2)];

const klasor = mkdtempSync(path.join(tmpdir(), 'talvik-tus-bench-'));
const ag = createNamespace({ prefix: 'tvk-tusb', address: '10.77.11.1/24' });
let s;
let krom;
try {
  const port = await bosPort();
  s = await sunucuBaslat({ agAlani: ag.name, port, ayar: { sunucuAdi: 'Tuş', port, odalar: [{ id: 'genel', ad: 'Genel', sifre: '' }] } });
  krom = await launchChromium(ag.name, { args: [`--use-file-for-fake-audio-capture=${heceDosyasi(klasor, { sessizSn: 0 })}`] });
  krom.context.setDefaultTimeout(30000);
  const ac = async (host, ad) => {
    const p = await krom.context.newPage();
    await p.goto(`http://${host}:${port}/`);
    await p.waitForSelector('#rooms .room');
    await p.fill('#name', ad);
    await p.click('#rooms [data-room="genel"]');
    await p.waitForSelector('#room:not([hidden])');
    await p.waitForFunction(() => import('/durum.js').then(({ S }) => S.pc && S.pc.connectionState === 'connected'));
    return p;
  };
  const konusan = await ac('localhost', 'Konuşan');
  const dinleyen = await ac('127.0.0.1', 'Dinleyen');
  await konusan.check('input[name="kip"][value="bas-konus"]');
  const konusanId = await durumda(konusan, () => S.myId);
  await dinleyen.waitForFunction((id) => import('/durum.js').then(({ S }) => S.remotes.has(id)), konusanId);
  await durumda(dinleyen, paketleriIzle, konusanId);
  await konusan.evaluate(() => {
    window.tuslar = [];
    for (const tur of ['keydown', 'keyup']) addEventListener(tur, (e) => !e.repeat && tuslar.push({ tur, t: performance.timeOrigin + performance.now() }), true);
  });
  await bekle(1500);

  const basis = [];
  const birakis = [];
  const sessiz = [];
  for (let i = 0; i < basma; i++) {
    await konusan.keyboard.down('v');
    await bekle(1000);
    await konusan.keyboard.up('v');
    await bekle(1500);
    const [asagi, yukari] = (await konusan.evaluate(() => tuslar.splice(0))).map((x) => x.t);
    const v = await dinleyen.evaluate(() => varislar.splice(0));
    // The voice: arrivals from key down on that come 60 ms or less after the one before (DTX
    // keep-alives are 400 ms apart).
    const ses = v.filter((x) => x.t > asagi && x.n > 0);
    let ilk = -1;
    for (let j = 0; j + 2 < ses.length; j++) {
      if (ses[j + 2].t - ses[j].t < 120) { ilk = j; break; }
    }
    if (ilk < 0) { console.log(`basış ${i + 1}: ses gelmedi`); continue; }
    let son = ilk;
    while (son + 1 < ses.length && ses[son + 1].t - ses[son].t <= 150) son++;
    const duyulan = v.filter((x) => x.ses && x.t > asagi && x.t < yukari + 1000).at(-1);
    basis.push(ses[ilk].t - asagi);
    birakis.push(ses[son].t - yukari);
    sessiz.push(duyulan.t - yukari);
    console.log(`basış ${i + 1}: ilk paket +${(ses[ilk].t - asagi).toFixed(1)} ms; bırakınca son paket +${(ses[son].t - yukari).toFixed(1)} ms, son çalınan ses +${(duyulan.t - yukari).toFixed(1)} ms`);
  }
  const ozet = (a) => `ortanca ${ortanca(a).toFixed(1)} ms, en az ${Math.min(...a).toFixed(1)}, en çok ${Math.max(...a).toFixed(1)}`;
  console.log(`tuşa basış → ilk iletilen paket: ${ozet(basis)}`);
  console.log(`tuş bırakılışı → son iletilen paket: ${ozet(birakis)}`);
  console.log(`tuş bırakılışı → dinleyende son çalınan ses: ${ozet(sessiz)}`);
} finally {
  await krom?.close();
  await s?.durdur();
  ag.remove();
  rmSync(klasor, { recursive: true, force: true });
}

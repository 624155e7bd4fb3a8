// How the real server holds up against a message flood, slow and silent connections, and a burst
// of joins. Prints figures; asserts nothing.
//   TALVIK_SUNUCU=build/sunucu/talvik-sunucu node bench/dayaniklilik.mjs [sel|yavas|patlama]...
//   (PATLAMA=1500 for a burst of 1,500 joins)
import net from 'node:net';
import { readFileSync, readdirSync, statSync } from 'node:fs';
import { join } from 'node:path';
import WebSocket from '../tests/node_modules/ws/wrapper.mjs';
import { sunucuBaslat, baglan, selamlasma, oturumlarAc, bekle, bosPort } from '../tests/yardimci/sunucu.mjs';

const BASKA_SITE = 'http://example.com';
const rssKiB = (pid, alan = 'VmRSS') => Number(new RegExp(`${alan}:\\s+(\\d+)`).exec(readFileSync(`/proc/${pid}/status`, 'utf8'))[1]);
const tanimlayicilar = (pid) => readdirSync(`/proc/${pid}/fd`).length;
const logBayti = (s) => { try { return statSync(join(s.klasor, 'talvik.log')).size; } catch { return 0; } };

// The time of one request/answer pair: a join of a missing room.
async function gidisDonus(c, ms = 30000) {
  const bas = process.hrtime.bigint();
  c.gonder({ type: 'join', room: 'yok', name: 'olcum' });
  for (;;) {
    const m = await c.sonraki(ms);
    if (m.type === 'error') return Number(process.hrtime.bigint() - bas) / 1e6;
  }
}

// A member that only counts what it receives and notes "error" replies (keeps no messages).
async function hafifUye(port, ad) {
  const ws = new WebSocket(`ws://127.0.0.1:${port}/ws`, { headers: { Origin: BASKA_SITE }, maxPayload: 0 });
  const u = { ws, bayt: 0, hatalar: 0 };
  ws.on('message', (veri) => { u.bayt += veri.length; if (veri.toString('utf8', 0, 16) === '{"type":"error",') u.hatalar++; });
  await new Promise((resolve, reject) => { ws.once('open', resolve); ws.once('error', reject); });
  ws.send(JSON.stringify({ type: 'join', room: 'genel', name: ad }));
  return u;
}

// Ten members in a room, an eleventh sends 50,000 mute toggles.
async function sel() {
  const s = await sunucuBaslat();
  try {
    const uyeler = [];
    for (let i = 0; i < 10; i++) uyeler.push(await hafifUye(s.port, `uye${i}`));
    const selci = await baglan(s.port, { origin: BASKA_SITE });
    await selamlasma(selci);
    selci.gonder({ type: 'join', room: 'genel', name: 'selci' });
    await bekle(1000);
    const logOnce = logBayti(s);
    const bas = Date.now();
    for (let i = 0; i < 50000 && selci.ws.readyState === 1; i++) {
      selci.ws.send(JSON.stringify({ type: 'mute', muted: i % 2 === 0 }));
      if (selci.ws.bufferedAmount > 1 << 20) await bekle(1);
    }
    const gonderimMs = Date.now() - bas;
    await Promise.race([selci.kapandi, bekle(10000)]);
    // What counts afterwards is whether the members still get answers.
    const bas2 = Date.now();
    for (const u of uyeler) if (u.ws.readyState === 1) u.ws.send(JSON.stringify({ type: 'join', room: 'yok', name: 'x' }));
    while (uyeler.some((u) => u.hatalar === 0) && Date.now() - bas2 < 15000) await bekle(50);
    const cevaplayan = uyeler.filter((u) => u.hatalar > 0).length;
    await bekle(1000);
    console.log(`flood: 50,000 mutes sent in ${gonderimMs} ms; flooder closed by server: ${selci.ws.readyState >= 2}`);
    console.log(`flood: members answering a join afterwards: ${cevaplayan}/10 within ${Date.now() - bas2 - 1000} ms; bytes each member received: max ${Math.max(...uyeler.map((u) => u.bayt))}`);
    console.log(`flood: log grew by ${logBayti(s) - logOnce} bytes (${s.log().split('\n').length} lines on stderr); RSS peak ${rssKiB(s.surec.pid, 'VmHWM')} KiB`);
    for (const u of uyeler) u.ws.terminate();
    selci.ws.terminate();
  } finally {
    await s.durdur();
  }
}

// Half-sent requests, silent connections and WebSocket peers that never answer pings.
async function yavas() {
  const s = await sunucuBaslat();
  const pid = s.surec.pid;
  const soketler = [];
  const ac = (ilk) => new Promise((resolve) => {
    const k = net.connect(s.port, '127.0.0.1', () => { if (ilk) k.write(ilk); resolve(k); });
    k.on('error', () => {});
    k.acik = true;
    k.on('close', () => { k.acik = false; });
    soketler.push(k);
  });
  try {
    const taban = tanimlayicilar(pid);
    const N = 100;
    const yarim = [], sessiz = [], pongsuz = [], govde = [];
    for (let i = 0; i < N; i++) yarim.push(await ac('GET / HTTP/1.1\r\nHost: x\r\n'));
    for (let i = 0; i < N; i++) sessiz.push(await ac());
    for (let i = 0; i < N; i++) govde.push(await ac('POST / HTTP/1.1\r\nHost: x\r\nContent-Length: 1000000\r\n\r\nabc'));
    for (let i = 0; i < N; i++) {
      const k = await ac(`GET /ws HTTP/1.1\r\nHost: x\r\nUpgrade: websocket\r\nConnection: Upgrade\r\nSec-WebSocket-Version: 13\r\nSec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==\r\nOrigin: ${BASKA_SITE}\r\n\r\n`);
      pongsuz.push(k);  // never reads a frame, never answers a ping
    }
    // The half-sent requests drip one more header byte now and then.
    const damla = setInterval(() => { for (const k of yarim) if (k.acik) k.write('X'); }, 2000);
    const normal = await baglan(s.port, { origin: BASKA_SITE });
    await selamlasma(normal);
    const acikSay = (liste) => liste.filter((k) => k.acik).length;
    const bas = Date.now();
    for (const t of [5, 15, 35, 60]) {
      await bekle(bas + t * 1000 - Date.now());
      const rt = await gidisDonus(normal);
      console.log(`slow: t=${t}s open: dripping ${acikSay(yarim)}/${N}, silent ${acikSay(sessiz)}/${N}, held body ${acikSay(govde)}/${N}, no-pong ws ${acikSay(pongsuz)}/${N}; descriptors ${tanimlayicilar(pid)} (baseline ${taban}); round trip ${rt.toFixed(1)} ms`);
    }
    clearInterval(damla);
    normal.ws.terminate();
  } finally {
    for (const k of soketler) k.destroy();
    await s.durdur();
  }
}

// PATLAMA (300 unless given) sessions join ten rooms in turn at once; every session counts the
// room-list bytes it gets. Joins that a full room refuses are counted apart.
async function patlama() {
  const odalar = Array.from({ length: 10 }, (_, i) => ({ id: `oda${i}`, ad: `Oda ${i}`, sifre: '' }));
  const s = await sunucuBaslat({ ayar: { sunucuAdi: 'Patlama', port: await bosPort(), odalar } });
  try {
    const N = Number(process.env.PATLAMA ?? 300);
    const istemciler = await oturumlarAc(s.port, N, { origin: BASKA_SITE });
    const bayt = () => istemciler.reduce((t, c) => t + c.ham.reduce((a, m) => a + (m.startsWith('{"type":"state"') ? m.length : 0), 0), 0);
    const once = bayt();
    const bas = Date.now();
    for (const [i, c] of istemciler.entries()) c.gonder({ type: 'join', room: `oda${i % 10}`, name: `kisi${i}` });
    // Done when every join has its answer and every session has seen a list with everybody seated.
    const yanit = (c) => c.ham.find((m) => /^\{"type":"(joined|error)"/.test(m));
    const oturan = () => istemciler.filter((c) => yanit(c)?.startsWith('{"type":"joined"')).length;
    const sonListe = (c) => c.ham.findLast((m) => m.startsWith('{"type":"state"')) ?? '';
    const tamam = (n) => (c) => (sonListe(c).match(/"muted"/g) ?? []).length === n;
    while (!(istemciler.every(yanit) && istemciler.every(tamam(oturan()))) && Date.now() - bas < 300000) await bekle(100);
    const sure = Date.now() - bas;
    const listeSayisi = istemciler.reduce((t, c) => t + c.ham.filter((m) => m.startsWith('{"type":"state"')).length, 0) - N;
    console.log(`burst: ${N} joins (${oturan()} seated) done in ${sure} ms; room-list bytes received ${bayt() - once} in ${listeSayisi} lists; server RSS peak ${rssKiB(s.surec.pid, 'VmHWM')} KiB`);
    for (const c of istemciler) c.ws.terminate();
    // The server's own time from reading "join" to writing the first offer, logged once every room is empty.
    const ozet = /Katılmalar:[^\n]*/.exec(await s.logBekle(/Katılmalar:/, 60000));
    console.log(`burst: server ${ozet ? ozet[0] : '(no join summary)'}`);
  } finally {
    await s.durdur();
  }
}

const olcumler = { sel, yavas, patlama };
for (const ad of process.argv.length > 2 ? process.argv.slice(2) : Object.keys(olcumler)) await olcumler[ad]();
process.exit(0);

// A session from another address than loopback is never an administrator, whatever its Origin
// says; the connection caps leave room for LAN users. Runs the server and the clients in a
// network namespace of the test's own.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { writeFileSync, rmSync } from 'node:fs';
import { join } from 'node:path';
import { sunucuBaslat, klasorHazirla } from '../yardimci/sunucu.mjs';
import { createNamespace } from '../rtc/harness.js';

const ADRES = '10.77.9.1';
const PORT = 7400;  // the namespace has ports of its own
let ag;
let sunucu;
// The client script lives beside the tests so that it finds their node_modules.
const betikDosyasi = join(process.cwd(), `.uzak-${process.pid}.mjs`);

before(async () => {
  ag = createNamespace({ prefix: 'tvk-uzak', address: `${ADRES}/24` });
  sunucu = await sunucuBaslat({ klasor: klasorHazirla({ port: PORT }), port: PORT, agAlani: ag.name });
  // The address lines follow the start-up line, possibly in a later read of the pipe.
  const agdan = new RegExp(`Ağdan: {12}http://${ADRES.replaceAll('.', '\\.')}:${PORT}`);
  assert.match(await sunucu.logBekle(agdan), agdan);
});

after(async () => {
  rmSync(betikDosyasi, { force: true });
  await sunucu?.durdur();
  ag?.remove();
});

// The greeting as one client inside the namespace sees it.
function selam(adres, origin) {
  writeFileSync(betikDosyasi, `
    import WebSocket from 'ws';
    const ws = new WebSocket('ws://${adres}:${PORT}/ws', { headers: ${JSON.stringify(origin ? { Origin: origin } : {})} });
    const gelen = [];
    ws.on('message', (m) => { gelen.push(JSON.parse(m)); if (gelen.some((x) => x.type === 'state')) { console.log(JSON.stringify(gelen)); process.exit(0); } });
    setTimeout(() => process.exit(1), 10000);`);
  return JSON.parse(execFileSync('ip', ['netns', 'exec', ag.name, 'node', betikDosyasi]).toString());
}

test('the administrator flag comes from the connection address first', () => {
  for (const [adres, origin, yonetici] of [
    ['127.0.0.1', undefined, true],
    ['127.0.0.1', 'http://localhost:7400', true],
    [ADRES, undefined, false],
    [ADRES, 'http://localhost:7400', false],
  ]) {
    const gelen = selam(adres, origin);
    assert.equal(gelen[0].yonetici === true, yonetici, `${adres} ${origin}`);
    assert.equal(gelen.some((m) => m.type === 'yonetim'), yonetici, `${adres} ${origin}`);
  }
});

test('connections from one address are capped: the next is refused, a loopback administrator passes, a freed place is taken again', async () => {
  writeFileSync(betikDosyasi, `
    import WebSocket from 'ws';
    const ac = (adres) => new Promise((resolve) => {
      const ws = new WebSocket('ws://' + adres + ':${PORT}/ws');
      ws.on('message', () => resolve(ws));
      ws.on('error', () => resolve(null));
    });
    const tutulan = [];
    for (let i = 0; i < 64; i++) tutulan.push(await ac('${ADRES}'));
    const sonuc = { tutulan: tutulan.filter(Boolean).length };
    sonuc.fazla = (await ac('${ADRES}')) !== null;
    sonuc.yerel = (await ac('127.0.0.1')) !== null;
    tutulan[0].terminate();
    sonuc.yeniden = false;
    for (let i = 0; i < 200 && !sonuc.yeniden; i++) sonuc.yeniden = (await ac('${ADRES}')) !== null;
    console.log(JSON.stringify(sonuc));
    process.exit(0);`);
  const sonuc = JSON.parse(execFileSync('ip', ['netns', 'exec', ag.name, 'node', betikDosyasi], { timeout: 120000 }).toString());
  assert.deepEqual(sonuc, { tutulan: 64, fazla: false, yerel: true, yeniden: true });
  const satir = `Bağlantı sınırı: ${ADRES.replaceAll('.', '\\.')} adresinden 64 bağlantı açık`;
  assert.equal((await sunucu.logBekle(new RegExp(satir))).match(new RegExp(satir, 'g'))?.length, 1);
});

test('one address holds at most a quarter of a room\'s seats', async () => {
  writeFileSync(betikDosyasi, `
    import WebSocket from 'ws';
    // Joins one after another; each session's answer to its join: "joined" or the error's text.
    const katil = () => new Promise((resolve) => {
      const ws = new WebSocket('ws://${ADRES}:${PORT}/ws');
      ws.on('open', () => ws.send(JSON.stringify({ type: 'join', room: 'genel', name: 'x' })));
      ws.on('message', (m) => {
        const x = JSON.parse(m);
        if (x.type === 'joined') resolve({ ws, cevap: 'joined' });
        if (x.type === 'error') resolve({ ws, cevap: x.text, oda: x.room });
      });
      ws.on('error', () => resolve({ ws, cevap: 'hata' }));
    });
    const oturumlar = [];
    for (let i = 0; i < 21; i++) oturumlar.push(await katil());
    const cevaplar = oturumlar.map((o) => o.cevap);
    const son = oturumlar.at(-1);
    const yerel = await new Promise((resolve) => {
      const ws = new WebSocket('ws://127.0.0.1:${PORT}/ws');
      ws.on('open', () => ws.send(JSON.stringify({ type: 'join', room: 'genel', name: 'y' })));
      ws.on('message', (m) => { const x = JSON.parse(m); if (x.type === 'joined' || x.type === 'error') resolve(x.type); });
    });
    console.log(JSON.stringify({ katilan: cevaplar.filter((c) => c === 'joined').length, son: son.cevap, oda: son.oda ?? null, yerel }));
    process.exit(0);`);
  const sonuc = JSON.parse(execFileSync('ip', ['netns', 'exec', ag.name, 'node', betikDosyasi], { timeout: 120000 }).toString());
  assert.deepEqual(sonuc, { katilan: 20, son: 'Oda dolu: bir adresten bir odada en çok 20 kişi olabilir.', oda: null, yerel: 'joined' });
});

// Twelve browsers of one household load the page at once (six keep-alive connections each, as
// browsers open), then each opens its WebSocket: the idle connections make room for them.
test('a household of twelve browsers behind one address all get their sessions', async () => {
  writeFileSync(betikDosyasi, `
    import WebSocket from 'ws';
    import http from 'node:http';
    const DOSYALAR = ['/', '/app.js', '/baglanti.js', '/cizim.js', '/durum.js', '/odalar.js', '/sayfa.js', '/ses.js',
      '/style.css', '/yardimci.js', '/yonetim.js', '/gate-worklet.js'];
    const tarayici = async () => {
      const agent = new http.Agent({ keepAlive: true, maxSockets: 6 });
      // A request on a connection that the server closed meanwhile is sent again, as browsers do.
      const al = (yol, kalan = 3) => new Promise((resolve) => {
        http.get({ host: '${ADRES}', port: ${PORT}, path: yol, agent }, (c) => { c.resume(); c.on('end', () => resolve(c.statusCode)); })
          .on('error', () => resolve(kalan > 0 ? al(yol, kalan - 1) : 0));
      });
      const durumlar = await Promise.all(DOSYALAR.map((yol) => al(yol)));
      return { durumlar, agent };
    };
    const tarayicilar = await Promise.all(Array.from({ length: 12 }, tarayici));
    const oturumlar = await Promise.all(tarayicilar.map(() => new Promise((resolve) => {
      const ws = new WebSocket('ws://${ADRES}:${PORT}/ws');
      ws.on('message', () => resolve(ws));
      ws.on('error', () => resolve(null));
      ws.on('close', () => resolve(null));
    })));
    const sonuc = { dosyalar: tarayicilar.every((t) => t.durumlar.every((d) => d === 200)), oturum: oturumlar.filter(Boolean).length };
    console.log(JSON.stringify(sonuc));
    process.exit(0);`);
  const sonuc = JSON.parse(execFileSync('ip', ['netns', 'exec', ag.name, 'node', betikDosyasi], { timeout: 120000 }).toString());
  assert.deepEqual(sonuc, { dosyalar: true, oturum: 12 });
});

// Twenty IPv4 addresses (the LAN user's own /24), twenty IPv6 addresses of one /64 and this
// computer each try to take every place of a server with 1,024 descriptors; a LAN user, by IPv4
// and by IPv6, still gets the page.
test('floods spread over many addresses, one /64 or this computer leave room for a LAN user', async () => {
  const PORT2 = PORT + 1;
  const v4 = Array.from({ length: 20 }, (_, i) => `10.77.9.${10 + i}`);
  const v6 = Array.from({ length: 20 }, (_, i) => `fd77::${(0x10 + i).toString(16)}`);
  // The namespace, and these addresses with it, goes when the file's tests end.
  const ekle = (...a) => execFileSync('ip', ['netns', 'exec', ag.name, 'ip', ...a, 'dev', 'v0']);
  for (const a of ['10.77.9.2', ...v4]) ekle('addr', 'add', `${a}/24`);
  for (const a of ['fd77::1', 'fd78::2', ...v6]) ekle('-6', 'addr', 'add', `${a}/64`, 'nodad');
  const s = await sunucuBaslat({ klasor: klasorHazirla({ port: PORT2 }), port: PORT2, agAlani: ag.name, tanimlayici: 1024 });
  try {
    writeFileSync(betikDosyasi, `
      import WebSocket from 'ws';
      import http from 'node:http';
      // A session counts as held once its greeting has come.
      const ac = (hedef, kaynak) => new Promise((resolve) => {
        const ws = new WebSocket('ws://' + (hedef.includes(':') ? '[' + hedef + ']' : hedef) + ':${PORT2}/ws', { localAddress: kaynak });
        ws.on('message', () => resolve(ws));
        ws.on('error', () => resolve(null));
        ws.on('close', () => resolve(null));
      });
      const sel = async (hedef, kaynaklar, adet) =>
        (await Promise.all(kaynaklar.flatMap((k) => Array.from({ length: adet }, () => ac(hedef, k))))).filter(Boolean);
      const sayfa = (hedef, kaynak) => new Promise((resolve) => {
        http.get({ host: hedef, port: ${PORT2}, path: '/', localAddress: kaynak, agent: false }, (c) => { c.resume(); resolve(c.statusCode); })
          .on('error', () => resolve(0));
      });
      const lan = async () => [await sayfa('${ADRES}', '10.77.9.2'), await sayfa('fd77::1', 'fd78::2')];
      const v6 = await sel('fd77::1', ${JSON.stringify(v6)}, 64);
      const v4 = await sel('${ADRES}', ${JSON.stringify(v4)}, 64);
      const sonuc = { v6: v6.length, v4: v4.length, lan: await lan() };
      for (const ws of [...v4, ...v6]) ws.terminate();
      const yerel = await sel('127.0.0.1', [undefined], 1024);
      Object.assign(sonuc, { yerel: yerel.length, lanYerelSelde: await lan() });
      console.log(JSON.stringify(sonuc));
      process.exit(0);`);
    const sonuc = JSON.parse(execFileSync('ip', ['netns', 'exec', ag.name, 'node', betikDosyasi], { timeout: 120000 }).toString());
    assert.equal(sonuc.v6, 64, JSON.stringify(sonuc));
    assert.ok(sonuc.v4 < 20 * 64 && sonuc.v4 >= 64, JSON.stringify(sonuc));
    assert.ok(sonuc.yerel <= 1024 / 2, JSON.stringify(sonuc));
    assert.deepEqual([sonuc.lan, sonuc.lanYerelSelde], [[200, 200], [200, 200]], JSON.stringify(sonuc));
  } finally {
    await s.durdur();
  }
});

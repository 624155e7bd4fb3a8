// The real server against floods, deep input, password guessing and bursts: the one who misbehaves
// is ended, everybody else goes on, and the log stays small.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { readdirSync, readFileSync, statSync } from 'node:fs';
import net from 'node:net';
import { join } from 'node:path';
import { sunucuBaslat, baglan, selamlasma, oturumlarAc, bosPort, bekle, DENEME } from '../yardimci/sunucu.mjs';
import { clientHello } from '../yardimci/tls.mjs';

const BASKA_SITE = 'http://example.com';

async function uye(s, ad, oda = 'genel') {
  const c = await baglan(s.port, { origin: BASKA_SITE });
  await selamlasma(c);
  c.gonder({ type: 'join', room: oda, name: ad });
  return c;
}

// The next message of a type, skipping others.
async function turBekle(c, tur, ms = 30000) {
  for (;;) {
    const m = await c.sonraki(ms);
    if (m.type === tur) return m;
  }
}

test('a session flooding mutes is ended; the other members keep getting answers; the log stays small', async () => {
  const s = await sunucuBaslat();
  try {
    const uyeler = [];
    for (let i = 0; i < 10; i++) uyeler.push(await uye(s, `uye${i}`));
    const selci = await uye(s, 'selci');
    await turBekle(selci, 'joined');
    for (let i = 0; i < 50000 && selci.ws.readyState === 1; i++) {
      selci.ws.send(JSON.stringify({ type: 'mute', muted: i % 2 === 0 }));
      if (selci.ws.bufferedAmount > 1 << 20) await bekle(1);
    }
    await selci.kapandi;
    await s.logBekle(/çok hızlı mesaj gönderdi/, 30000);
    for (const c of uyeler) {
      c.gonder({ type: 'join', room: 'yok', name: 'x' });
      assert.equal((await turBekle(c, 'error')).text, 'Oda bulunamadı.');
    }
    assert.equal(s.log().match(/çok hızlı mesaj gönderdi \(127\.0\.0\.1:\d+\), oturum kapatıldı/g).length, 1);
    assert.ok(!s.log().includes('yazma hatası'), s.log().slice(-2000));
    assert.ok(statSync(join(s.klasor, 'talvik.log')).size < 20000);
    for (const c of uyeler) c.ws.terminate();
  } finally {
    await s.durdur();
  }
});

test('a message nested 30,000 levels deep ends its session; the server lives on a 1 MiB stack', async () => {
  const s = await sunucuBaslat({ yiginKiB: 1024 });
  try {
    const c = await uye(s, 'derin');
    await turBekle(c, 'joined');
    c.gonder(`{"type":"candidate","candidate":${'['.repeat(30000)}${']'.repeat(30000)}}`);
    await c.kapandi;
    const yeni = await baglan(s.port, { origin: BASKA_SITE });
    assert.equal((await selamlasma(yeni)).hello.type, 'hello');
    await yeni.kapat();
    assert.equal(s.surec.exitCode, null);
  } finally {
    await s.durdur();
  }
});

test('wrong room passwords slow down and then end the session, logged once without the password', async () => {
  const port = await bosPort();
  const s = await sunucuBaslat({ ayar: { port, odalar: [{ id: 'gizli', ad: 'Gizli', sifre: 'dogru' }] } });
  try {
    const c = await baglan(s.port, { origin: BASKA_SITE });
    await selamlasma(c);
    const bas = Date.now();
    let cevap = 0;
    for (let i = 0; c.ws.readyState === 1 && i < 20; i++) {
      c.gonder({ type: 'join', room: 'gizli', password: `tahmin${i}`, name: 'x' });
      const m = await Promise.race([turBekle(c, 'error'), c.kapandi]);
      if (m?.text === 'Oda şifresi yanlış.') cevap++;
    }
    await c.kapandi;
    assert.equal(cevap, 10);
    // Seven of the ten waited a second each before their answer.
    assert.ok(Date.now() - bas >= 6500, `${Date.now() - bas} ms`);
    await s.logBekle(/çok fazla yanlış oda şifresi/);
    assert.match(s.log(), /çok fazla yanlış oda şifresi \(127\.0\.0\.1:\d+\), oturum kapatıldı/);
    assert.ok(!/tahmin/.test(s.log()), s.log());
    // A right password after a typo still works.
    const d = await baglan(s.port, { origin: BASKA_SITE });
    await selamlasma(d);
    d.gonder({ type: 'join', room: 'gizli', password: 'yanlis', name: 'x' });
    await turBekle(d, 'error');
    d.gonder({ type: 'join', room: 'gizli', password: 'dogru', name: 'x' });
    await turBekle(d, 'joined');
    await d.kapat();
  } finally {
    await s.durdur();
  }
});

test('300 joins in a burst send far fewer than 300 room lists to each session; the last one is whole; a full room refuses', async () => {
  const odalar = [0, 1, 2, 3].map((i) => ({ id: `oda${i}`, ad: `Oda ${i}`, sifre: '' }));
  const port = await bosPort();
  // Its sessions never connect their voice; on a busy machine the steps below can outlast the
  // program's deadline for that, which would take them all back to the lobby.
  const s = await sunucuBaslat({ ayar: { sunucuAdi: 'Patlama', port, odalar }, program: DENEME });
  try {
    const N = 300, SINIR = 80;
    const istemciler = await oturumlarAc(s.port, N, { origin: BASKA_SITE });
    const listeler = () => istemciler.map((c) => c.ham.filter((m) => m.startsWith('{"type":"state"')));
    // Every session's newest list: `hepsi` members in all, `ilkOda` of them in oda0.
    const sonListe = (hepsi, ilkOda) => (l) => {
      if (l.length === 0) return false;
      const { rooms } = JSON.parse(l.at(-1));
      return rooms.reduce((t, r) => t + (r.peers ?? []).length, 0) === hepsi && (rooms[0].peers ?? []).length === ilkOda;
    };
    const bekleHepsi = async (tamam) => {
      for (const son = Date.now() + 300000; !listeler().every(tamam) && Date.now() < son;) await bekle(100);
      assert.ok(listeler().every(tamam), 'every session ends with the newest list');
    };
    for (const [i, c] of istemciler.entries()) c.gonder({ type: 'join', room: `oda${i % 4}`, name: `kisi${i}` });
    await bekleHepsi(sonListe(N, N / 4));
    const toplam = listeler().reduce((t, l) => t + l.length - 1, 0);
    assert.ok(toplam < (N * N) / 4, `${toplam} lists`);

    // Five more fill oda0 to its cap; the sixth is refused and left its own room for the lobby.
    const gelenler = istemciler.filter((c, i) => i % 4 !== 0).slice(0, SINIR - N / 4 + 1);
    for (const c of gelenler) await c.sessizlik(0);  // the burst's messages
    for (const c of gelenler.slice(0, -1)) {
      c.gonder({ type: 'join', room: 'oda0', name: 'gelen' });
      await turBekle(c, 'joined');
    }
    gelenler.at(-1).gonder({ type: 'join', room: 'oda0', name: 'fazla' });
    assert.deepEqual(await turBekle(gelenler.at(-1), 'error'),
      { type: 'error', text: `Oda dolu: bir odada en çok ${SINIR} kişi olabilir.` });
    await bekleHepsi(sonListe(N - 1, SINIR));
    for (const c of istemciler) c.ws.terminate();
  } finally {
    await s.durdur();
  }
});

test('a name with a line feed or controls gives one clean log line; a leaving session logs no write error', async () => {
  const s = await sunucuBaslat();
  try {
    const c = await uye(s, 'Ali\n2026/01/01 00:00:00 sahte\u202e\u200b');
    const { rooms } = await turBekle(c, 'state');
    assert.equal(rooms[0].peers[0].name, 'Ali2026/01/01 00:00:00 s');
    await c.kapat();
    await s.logBekle(/ ← Genel Sohbet/);
    assert.match(s.log(), /\] Ali2026\/01\/01 00:00:00 s → Genel Sohbet\n/);
    assert.ok(!/^2026\/01\/01 00:00:00 sahte/m.test(s.log()), s.log());
    assert.ok(!s.log().includes('yazma hatası'), s.log());
  } finally {
    await s.durdur();
  }
});

test('a join flood is cut to a budget of lines and leaves the log its history', async () => {
  const s = await sunucuBaslat();
  try {
    const oturumlar = await oturumlarAc(s.port, 10, { origin: BASKA_SITE });
    const TUR = 25;
    // Under the message limit: each session sends its joins and leaves in one burst.
    await Promise.all(oturumlar.map(async (c, i) => {
      for (let k = 0; k < TUR; k++) {
        c.gonder({ type: 'join', room: 'genel', name: `selci${i}` });
        c.gonder({ type: 'leave' });
      }
      c.gonder({ type: 'join', room: 'yok', name: 'x' });
      assert.equal((await turBekle(c, 'error')).text, 'Oda bulunamadı.');
    }));
    const log = readFileSync(join(s.klasor, 'talvik.log'), 'utf8');
    assert.match(log, /Bu bilgisayardan: http:\/\/localhost:\d+\n/);
    assert.ok(!s.varMi('talvik.log.eski'));
    const katilma = (log.match(/\] selci\d+ → Genel Sohbet\n/g) ?? []).length;
    assert.ok(katilma >= 1 && katilma < oturumlar.length * TUR, `${katilma} join lines`);
    assert.match(log, /kez daha yazılmadı/);
    for (const c of oturumlar) c.ws.terminate();
  } finally {
    await s.durdur();
  }
});

// One masked text frame, as a client sends it (short texts only).
test('guesses from many sessions of one address take turns, logged per address', async () => {
  const port = await bosPort();
  const s = await sunucuBaslat({ ayar: { port, odalar: [{ id: 'gizli', ad: 'Gizli', sifre: 'dogru' }] } });
  try {
    const oturumlar = [];
    for (let i = 0; i < 12; i++) {
      const c = await baglan(s.port, { origin: BASKA_SITE });
      await selamlasma(c);
      oturumlar.push(c);
    }
    // All at once, each session its one guess: the address's turns are 0, 0, 0, 1, ..., 7, 9, 13 s.
    const bas = Date.now();
    const cevaplar = await Promise.all(oturumlar.map((c, i) => {
      c.gonder({ type: 'join', room: 'gizli', password: `tahmin${i}`, name: 'x' });
      return turBekle(c, 'error', 120000).then(() => Date.now() - bas);
    }));
    cevaplar.sort((a, b) => a - b);
    assert.ok(cevaplar[11] >= 12500, `${cevaplar}`);
    await s.logBekle(/127\.0\.0\.1 adresinden \d+ yanlış oda şifresi/);
    assert.ok(!/tahmin/.test(s.log()), s.log());
    await Promise.all(oturumlar.map((c) => c.kapat()));
  } finally {
    await s.durdur();
  }
});

function istemciCercevesi(metin) {
  const veri = Buffer.from(metin);
  const c = Buffer.alloc(6 + veri.length);
  c[0] = 0x81;
  c[1] = 0x80 | veri.length;
  for (let i = 0; i < veri.length; i++) c[6 + i] = veri[i] ^ c[2 + (i % 4)];
  return c;
}

const UPGRADE = 'GET /ws HTTP/1.1\r\nHost: x\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n' +
  `Sec-WebSocket-Version: 13\r\nSec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==\r\nOrigin: ${BASKA_SITE}\r\n\r\n`;

test('slow, silent and pong-less connections are closed at their deadlines; a normal session goes on', { timeout: 180000 }, async () => {
  const s = await sunucuBaslat();
  const tanimlayicilar = () => readdirSync(`/proc/${s.surec.pid}/fd`).length;
  const soketler = [];
  const ac = (ilk) => new Promise((resolve) => {
    const k = net.connect(s.port, '127.0.0.1', () => { if (ilk) k.write(ilk); resolve(k); });
    k.on('error', () => {});
    k.kapandi = new Promise((r) => k.on('close', r));
    soketler.push(k);
  });
  try {
    const normal = await uye(s, 'normal');
    await turBekle(normal, 'joined');
    const taban = tanimlayicilar();
    const damlayan = await ac('GET / HTTP/1.1\r\nHost: x\r\n');
    const damla = setInterval(() => damlayan.write('X'), 500);
    const sessiz = await ac();
    const govdeli = await ac('POST / HTTP/1.1\r\nHost: x\r\nContent-Length: 1000000\r\n\r\nabc');
    const pongsuz = await ac(UPGRADE);
    pongsuz.write(istemciCercevesi('{"type":"join","room":"genel","name":"pongsuz"}'));
    // Reads (and drops) what comes, so that the end of the connection is seen; never answers a ping.
    pongsuz.resume();
    await s.logBekle(/pongsuz → Genel Sohbet/);
    await Promise.all([damlayan.kapandi, sessiz.kapandi, govdeli.kapandi]);
    clearInterval(damla);
    // The normal session still answers at once, and sees the pong-less member leave.
    normal.gonder({ type: 'join', room: 'yok', name: 'x' });
    await turBekle(normal, 'error');
    normal.gonder({ type: 'join', room: 'genel', name: 'normal' });
    await turBekle(normal, 'joined');
    await pongsuz.kapandi;
    await s.logBekle(/pongsuz ← Genel Sohbet/, 30000);
    for (;;) {
      const m = await turBekle(normal, 'state', 60000);
      if (m.rooms[0].peers.every((p) => p.name !== 'pongsuz')) break;
    }
    await s.logDogrula(/ping yanıtsız kaldı, bağlantı kapatıldı/);
    for (let i = 0; i < 1500 && tanimlayicilar() > taban; i++) await bekle(20);
    assert.ok(tanimlayicilar() <= taban, `${tanimlayicilar()} descriptors, ${taban} before`);
    normal.ws.terminate();
  } finally {
    for (const k of soketler) k.destroy();
    await s.durdur();
  }
});

test('a malformed WebSocket key is refused; a frame that does not decode gets a close frame', async () => {
  const s = await sunucuBaslat();
  try {
    const cevap = await new Promise((resolve) => {
      const k = net.connect(s.port, '127.0.0.1', () => k.write(UPGRADE.replace('dGhlIHNhbXBsZSBub25jZQ==', 'kisa')));
      let gelen = '';
      k.on('data', (d) => { gelen += d; if (gelen.includes('\r\n\r\n')) { k.destroy(); resolve(gelen); } });
    });
    assert.match(cevap, /^HTTP\/1\.1 400 /);
    const c = await baglan(s.port, { origin: BASKA_SITE });
    await selamlasma(c);
    c.gonder('bozuk');
    assert.equal(await c.kapandi, 1007);
  } finally {
    await s.durdur();
  }
});

test('pings count against the message limit; a message left unfinished is closed, one sent in fragments is read', async () => {
  const s = await sunucuBaslat();
  try {
    const pingci = await baglan(s.port, { origin: BASKA_SITE });
    await selamlasma(pingci);
    for (let i = 0; i < 200 && pingci.kapanis === null; i++) {
      for (let j = 0; j < 500 && pingci.ws.readyState === 1; j++) pingci.ws.ping();
      await new Promise((r) => setImmediate(r));
    }
    assert.equal(await pingci.kapandi, 1008);
    await s.logDogrula(/çok hızlı mesaj gönderdi/);

    const parcali = await baglan(s.port, { origin: BASKA_SITE });
    await selamlasma(parcali);
    const join = Buffer.from(JSON.stringify({ type: 'join', room: 'genel', name: 'parçalı' }));
    parcali.ws.send(join.subarray(0, 10), { fin: false });
    parcali.ws.send(join.subarray(10, 20), { fin: false });
    parcali.ws.send(join.subarray(20), { fin: true });
    await turBekle(parcali, 'joined');

    const yarim = await baglan(s.port, { origin: BASKA_SITE });
    await selamlasma(yarim);
    for (let i = 0; i < 64; i++) yarim.ws.send(Buffer.alloc(1024, 0x61), { fin: false, binary: false });
    assert.equal(await yarim.kapandi, 1008);
    await s.logDogrula(/yarım mesaj 10 saniyede tamamlanmadı/);
    // The member who sent its join in pieces is still served.
    parcali.gonder({ type: 'leave' });
    await turBekle(parcali, 'state');
    parcali.ws.terminate();
  } finally {
    await s.durdur();
  }
});

test('the memory of unfinished TLS handshakes is given back once they are closed', async () => {
  const s = await sunucuBaslat();
  const rss = () => Number(/VmRSS:\s+(\d+)/.exec(readFileSync(`/proc/${s.surec.pid}/status`, 'utf8'))[1]);
  try {
    const hello = await clientHello();
    const taban = rss();
    // Each is held after the server has answered its ClientHello, under the cap for this computer.
    const soketler = await Promise.all(Array.from({ length: 400 }, () => new Promise((resolve, reject) => {
      const k = net.connect(s.port, '127.0.0.1', () => k.write(hello));
      k.on('error', reject);
      k.once('data', () => resolve(k));
    })));
    const tepe = rss();
    assert.ok(tepe - taban > 8000, `${taban} kB before, ${tepe} kB with 400 handshakes`);
    for (const k of soketler) k.destroy();
    const hedef = taban + (tepe - taban) / 4;
    for (let i = 0; i < 600 && rss() > hedef; i++) await bekle(50);
    assert.ok(rss() <= hedef, `${rss()} kB after closing; ${taban} kB before, ${tepe} kB at the top`);
  } finally {
    await s.durdur();
  }
});

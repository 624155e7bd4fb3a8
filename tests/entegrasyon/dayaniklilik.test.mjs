// The real server against floods, deep input, password guessing and bursts: the one who misbehaves
// is ended, everybody else goes on, and the log stays small.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { statSync } from 'node:fs';
import { join } from 'node:path';
import { sunucuBaslat, baglan, selamlasma, bosPort, bekle } from '../yardimci/sunucu.mjs';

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

test('300 joins in a burst send far fewer than 300 room lists to each session; the last one is whole', async () => {
  const s = await sunucuBaslat();
  try {
    const N = 300;
    const istemciler = [];
    for (let i = 0; i < N; i++) {
      const c = await baglan(s.port, { origin: BASKA_SITE });
      await selamlasma(c);
      istemciler.push(c);
    }
    const listeler = () => istemciler.map((c) => c.ham.filter((m) => m.startsWith('{"type":"state"')));
    for (const [i, c] of istemciler.entries()) c.gonder({ type: 'join', room: 'genel', name: `kisi${i}` });
    const tamam = (l) => l.length > 0 && (l.at(-1).match(/"muted"/g) ?? []).length === N;
    for (const son = Date.now() + 300000; !listeler().every(tamam) && Date.now() < son;) await bekle(100);
    const hepsi = listeler();
    assert.ok(hepsi.every(tamam), 'every session ends with the list of all members');
    const toplam = hepsi.reduce((t, l) => t + l.length - 1, 0);
    assert.ok(toplam < (N * N) / 4, `${toplam} lists`);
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

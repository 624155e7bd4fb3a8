// Joins that wait for their password turn, and members that hold seats: what a household behind
// one address and the people around a guesser see.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { sunucuBaslat, baglan, selamlasma, bosPort } from '../yardimci/sunucu.mjs';
import { cevapci } from '../yardimci/cevap.mjs';

const BASKA_SITE = 'http://example.com';
const GIZLI = { id: 'gizli', ad: 'Gizli', sifre: 'dogru' };

// The next message of a type, skipping others.
async function turBekle(c, tur, ms = 30000) {
  for (;;) {
    const m = await c.sonraki(ms);
    if (m.type === tur) return m;
  }
}

async function oturum(s) {
  const c = await baglan(s.port, { origin: BASKA_SITE });
  c.kimlik = (await selamlasma(c)).hello.id;
  return c;
}

// Three typos from this address: the joins after them take turns.
async function ucYanlis(s) {
  const c = await oturum(s);
  for (let i = 0; i < 3; i++) {
    c.gonder({ type: 'join', room: 'gizli', password: `yazim${i}`, name: 'x' });
    await turBekle(c, 'error');
  }
  return c;
}

test('a join waiting for its turn: the session is read meanwhile, a hung-up one never joins, a right one lets the household in', async () => {
  const port = await bosPort();
  const s = await sunucuBaslat({ ayar: { port, odalar: [GIZLI] } });
  try {
    await ucYanlis(s);
    // Four guesses at once: whatever comes next from the address waits behind them.
    const ondekiler = await Promise.all([0, 1, 2, 3].map(() => oturum(s)));
    for (const o of ondekiler) o.gonder({ type: 'join', room: 'gizli', password: 'tahmin', name: 'x' });
    await Promise.all(ondekiler.map((o) => turBekle(o, 'bekle')));

    // The waiting session is told, and its pings and other messages are answered before the turn.
    const b = await oturum(s);
    const olaylar = [];
    b.ws.on('pong', () => olaylar.push('pong'));
    b.ws.on('message', (v) => olaylar.push(JSON.parse(v).type));
    b.gonder({ type: 'join', room: 'gizli', password: 'tahmin', name: 'b' });
    const sira = await b.sonraki();
    assert.equal(sira.type, 'bekle');
    assert.match(sira.text, /^Şifre denemesi sırada: \d+ saniye sonra denenecek\.$/);
    b.ws.ping();
    b.gonder({ type: 'admin', op: 'sunucu-adi', name: 'x' });
    assert.equal((await b.sonraki()).text, 'Bu işlem sadece sunucunun kurulu olduğu bilgisayardan yapılabilir.');
    assert.equal((await turBekle(b, 'error', 60000)).text, 'Oda şifresi yanlış.');
    assert.ok(olaylar.indexOf('pong') >= 0 && olaylar.indexOf('pong') < olaylar.lastIndexOf('error'), `${olaylar}`);

    // A session that hangs up while its join waits never joins.
    const kapanan = await oturum(s);
    kapanan.gonder({ type: 'join', room: 'gizli', password: 'dogru', name: 'kapanan' });
    assert.equal((await kapanan.sonraki()).type, 'bekle');
    await kapanan.kapat();

    // A right join takes its turn like a guess; once it is in, the address's next ones take none.
    const d = await oturum(s);
    d.gonder({ type: 'join', room: 'gizli', password: 'dogru', name: 'd' });
    assert.equal((await d.sonraki()).type, 'bekle');
    await turBekle(d, 'joined', 60000);
    const f = await oturum(s);
    f.gonder({ type: 'join', room: 'gizli', password: 'dogru', name: 'f' });
    for (let m = await f.sonraki(); m.type !== 'joined'; m = await f.sonraki()) assert.notEqual(m.type, 'bekle');
    await s.logBekle(/\] f → Gizli/);
    assert.doesNotMatch(s.log(), /kapanan → Gizli/);
  } finally {
    await s.durdur();
  }
});

test('a member whose connection does not come up goes back to the lobby, told why', { timeout: 120000 }, async () => {
  const s = await sunucuBaslat();
  try {
    const kalan = await oturum(s);
    const [sessiz, cevapsiz] = [await oturum(s), await oturum(s)];
    // One never answers its offer; the other answers, but no connection ever comes up.
    const cevap = cevapci();
    cevapsiz.gonder({ type: 'join', room: 'genel', name: 'cevapsiz' });
    const teklif = await turBekle(cevapsiz, 'offer');
    cevapsiz.gonder({ type: 'answer', sdp: cevap(teklif.sdp) });
    sessiz.gonder({ type: 'join', room: 'genel', name: 'sessiz' });
    await turBekle(sessiz, 'joined');
    for (const c of [sessiz, cevapsiz]) {
      const m = await turBekle(c, 'left', 60000);
      assert.equal(m.text, 'Ses bağlantısı kurulamadı, odadan çıkarıldınız. Yeniden katılmayı deneyin.');
    }
    // The others see the seats free again.
    for (let m = await turBekle(kalan, 'state'); m.rooms[0].peers.length; m = await turBekle(kalan, 'state'));
    await s.logDogrula(/ses bağlantısı 20 saniyede kurulmadı, lobiye alındı/);
  } finally {
    await s.durdur();
  }
});

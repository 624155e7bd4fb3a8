// Joining and leaving rooms through real WebSocket sessions (no media: offers stay unanswered).
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { sunucuBaslat, baglan, selamlasma, bosPort } from '../yardimci/sunucu.mjs';
import { cevapci } from '../yardimci/cevap.mjs';

let s;
before(async () => {
  const port = await bosPort();
  s = await sunucuBaslat({
    port,
    ayar: {
      sunucuAdi: 'Ev', port,
      odalar: [{ id: 'acik', ad: 'Açık', sifre: '' }, { id: 'kilitli', ad: 'Kilitli', sifre: 'Gizli' }, { id: 'diger', ad: 'Diğer', sifre: '' },
        { id: 'ses', ad: 'Ses', sifre: '' }],
    },
  });
});
after(async () => { await s?.durdur(); });

// A session whose reads skip the server's ICE candidates, which may come at any point.
async function kisi(yonetici = false) {
  const c = await baglan(s.port, yonetici ? {} : { origin: 'http://example.com' });
  const { hello } = await selamlasma(c);
  c.id = hello.id;
  const ham = c.sonraki.bind(c);
  c.adaylar = [];
  c.sonraki = async (ms) => {
    for (;;) {
      const m = await ham(ms);
      if (m.type !== 'candidate') return m;
      c.adaylar.push(m);
    }
  };
  const sessiz = c.sessizlik.bind(c);
  c.sessizlik = async (ms) => {
    const hepsi = await sessiz(ms);
    c.adaylar.push(...hepsi.filter((m) => m.type === 'candidate'));
    return hepsi.filter((m) => m.type !== 'candidate');
  };
  return c;
}

// Reads messages up to the first of the given type; candidates may come between the others.
async function bekleTur(c, tur) {
  for (;;) {
    const m = await c.sonraki();
    if (m.type === tur) return m;
  }
}

// Joins and reads the joining session's "joined", "offer", "state" in that order.
async function katil(c, room, ekler = {}) {
  c.gonder({ type: 'join', room, name: c.ad ?? 'Kişi', ...ekler });
  const sira = [];
  let offer, state;
  while (!state) {
    const m = await c.sonraki();
    sira.push(m.type);
    if (m.type === 'offer') offer = m;
    if (m.type === 'state' && sira.includes('joined')) state = m;
  }
  assert.deepEqual(sira.slice(sira.indexOf('joined')), ['joined', 'offer', 'state']);
  return { offer, state };
}

const uyeler = (state, oda) => state.rooms.find((r) => r.id === oda).peers;

test('a first offer carries one receive-only Opus section', async () => {
  const a = await kisi();
  const { offer } = await katil(a, 'acik');
  const sdp = offer.sdp;
  assert.equal(sdp.match(/^m=audio /gm).length, 1);
  assert.match(sdp, /^a=recvonly\r?$/m);
  assert.match(sdp, /^a=rtpmap:111 opus\/48000\/2\r?$/m);
  assert.match(sdp, /^a=fmtp:111 minptime=10;useinbandfec=1;usedtx=1\r?$/m);
  assert.match(sdp, /^a=ice-lite\r?$/m);
  assert.doesNotMatch(sdp, /^a=rtpmap:(?!111)/m);
  assert.deepEqual(await a.sessizlik(300), [], 'no further offers while alone');
  const aday = a.adaylar[0];
  assert.ok(aday, 'a candidate follows the offer');
  assert.match(aday.candidate.candidate, /^candidate:.* udp .* typ host/i);
  assert.equal(aday.candidate.usernameFragment, null);
  assert.equal(aday.candidate.sdpMLineIndex, 0);
  await a.kapat();
});

test('order in the list, one "state" per change, names cleaned', async () => {
  const [a, b, c, gozcu] = [await kisi(), await kisi(), await kisi(), await kisi()];
  a.ad = '  Ayşe  ';
  b.ad = '';
  c.ad = 'x'.repeat(30);
  await katil(a, 'acik');
  await katil(b, 'acik');
  await katil(c, 'acik');
  await b.sessizlik(200);
  await a.sessizlik(0);
  for (let i = 0; i < 3; i++) assert.equal((await gozcu.sonraki()).type, 'state');

  // B rejoins: it leaves (one state) and joins again (one more), and moves to the end.
  b.gonder({ type: 'join', room: 'acik', name: 'Ali' });
  const gorulen = [await gozcu.sonraki(), await gozcu.sonraki()];
  assert.deepEqual(uyeler(gorulen[0], 'acik').map((p) => p.id), [a.id, c.id]);
  const son = uyeler(gorulen[1], 'acik');
  assert.deepEqual(son.map((p) => p.id), [a.id, c.id, b.id]);
  assert.deepEqual(son.map((p) => p.name), ['Ayşe', 'x'.repeat(24), 'Ali']);
  assert.deepEqual(await gozcu.sessizlik(300), []);

  // Moving to another room: two states; a mute inside a room: one, with the flag.
  a.gonder({ type: 'join', room: 'diger', name: 'Ayşe', muted: true });
  const [ayrilma, katilma] = [await gozcu.sonraki(), await gozcu.sonraki()];
  assert.deepEqual(uyeler(ayrilma, 'diger'), []);
  assert.deepEqual(uyeler(katilma, 'diger'), [{ id: a.id, name: 'Ayşe', muted: true }]);
  c.gonder({ type: 'mute', muted: true });
  assert.equal(uyeler(await gozcu.sonraki(), 'acik').find((p) => p.id === c.id).muted, true);

  // "leave": one state; a second "leave" in the lobby: nothing at all.
  c.gonder({ type: 'leave' });
  assert.deepEqual(uyeler(await gozcu.sonraki(), 'acik').map((p) => p.id), [b.id]);
  c.gonder({ type: 'leave' });
  assert.deepEqual(await gozcu.sessizlik(300), []);

  // A session that ends while in a room: one state without it, and the log line.
  await b.kapat();
  assert.deepEqual(uyeler(await gozcu.sonraki(), 'acik'), []);
  const ayrilis = new RegExp(`\\[${b.id}\\] Ali ← Açık`);
  assert.match(await s.logBekle(ayrilis), ayrilis);
  for (const k of [a, c, gozcu]) await k.kapat();
});

// The tracks an offer sends ("a-" and the speaker's session), in order.
const izler = (sdp) => [...sdp.matchAll(/^a=msid:\S+ (a-\S+)\r?$/gm)].map((m) => m[1]).sort();
const teklifler = (mesajlar) => mesajlar.filter((m) => m.type === 'offer');

test('a join offers every other member the joiner\'s track once; changes while an offer is out come in one offer', async () => {
  const [a, b, c, d] = [await kisi(), await kisi(), await kisi(), await kisi()];
  a.cevap = cevapci();
  const ilk = await katil(a, 'ses');
  a.gonder({ type: 'answer', sdp: a.cevap(ilk.offer.sdp) });
  const bGiris = await katil(b, 'ses');
  assert.deepEqual(izler(bGiris.offer.sdp), [`a-${a.id}`], "the joiner's first offer carries the room's voices");
  b.gonder({ type: 'answer', sdp: cevapci()(bGiris.offer.sdp) });
  const aya = teklifler(await a.sessizlik(400));
  assert.equal(aya.length, 1, 'one offer for the join, before any voice arrives');
  assert.deepEqual(izler(aya[0].sdp), [`a-${b.id}`]);
  assert.deepEqual(teklifler(await b.sessizlik(0)), []);

  // A leaves its offer unanswered: two joins and a leave meanwhile reach it as one offer after its answer.
  await katil(c, 'ses');
  await katil(d, 'ses');
  b.gonder({ type: 'leave' });
  assert.deepEqual(teklifler(await a.sessizlik(400)), [], 'no second offer while one is out');
  a.gonder({ type: 'answer', sdp: a.cevap(aya[0].sdp) });
  const sonra = teklifler(await a.sessizlik(400));
  assert.equal(sonra.length, 1);
  assert.deepEqual(izler(sonra[0].sdp), [`a-${c.id}`, `a-${d.id}`].sort());
  for (const k of [a, b, c, d]) await k.kapat();
});

test('refused joins: unknown room, wrong passwords, and the order when already in a room', async () => {
  const [k, gozcu] = [await kisi(), await kisi()];
  for (const [istek, hata] of [
    [{ room: 'yok' }, { type: 'error', text: 'Oda bulunamadı.' }],
    [{ room: 'kilitli', password: 'gizli' }, { type: 'error', room: 'kilitli', text: 'Oda şifresi yanlış.' }],
    [{ room: 'kilitli', password: 'Gizli ' }, { type: 'error', room: 'kilitli', text: 'Oda şifresi yanlış.' }],
    [{ room: 'kilitli' }, { type: 'error', room: 'kilitli', text: 'Oda şifresi yanlış.' }],
  ]) {
    k.gonder({ type: 'join', ...istek });
    assert.deepEqual(await k.sonraki(), hata);
  }
  assert.deepEqual(await gozcu.sessizlik(200), [], 'a refused join from the lobby changes nothing');

  await katil(k, 'kilitli', { password: 'Gizli' });
  await katil(k, 'acik', { password: 'fazladan' });
  await gozcu.sessizlik(200);
  // Wrong password while in a room: the room list without the session first, then the error. This
  // sender's fourth wrong guess waits for its turn, and is told so first.
  k.gonder({ type: 'join', room: 'kilitli', password: 'yanlış' });
  const sira = await k.sonraki();
  assert.equal(sira.type, 'bekle');
  assert.match(sira.text, /^Şifre denemesi sırada: \d+ saniye sonra denenecek\.$/);
  const state = await k.sonraki(60000);
  assert.equal(state.type, 'state');
  assert.deepEqual(uyeler(state, 'acik'), []);
  assert.deepEqual(await k.sonraki(), { type: 'error', room: 'kilitli', text: 'Oda şifresi yanlış.' });
  assert.equal((await gozcu.sonraki(60000)).type, 'state');
  assert.deepEqual(await gozcu.sessizlik(200), []);
  await k.kapat();
  await gozcu.kapat();
});

test('the administrator removes a person and deletes a room with people in it', async () => {
  const yonetici = await kisi(true);
  const [a, b] = [await kisi(), await kisi()];
  await katil(a, 'diger');
  await katil(b, 'diger');
  await a.sessizlik(200);
  await yonetici.sessizlik(0);

  yonetici.gonder({ type: 'admin', op: 'cikar', id: a.id });
  const state = await a.sonraki();
  assert.deepEqual(uyeler(state, 'diger').map((p) => p.id), [b.id]);
  assert.deepEqual(await a.sonraki(), { type: 'left', text: 'Sunucu yöneticisi sizi odadan çıkardı.' });
  await b.sessizlik(200);

  yonetici.gonder({ type: 'admin', op: 'oda-sil', room: 'diger' });
  const b1 = await b.sonraki();
  assert.equal(b1.type, 'state');
  assert.deepEqual(await b.sonraki(), { type: 'left', text: 'Bulunduğunuz oda silindi.' });
  const b3 = await b.sonraki();
  assert.deepEqual(b3.rooms.map((r) => r.id), ['acik', 'kilitli', 'ses']);
  let m;
  do { m = await yonetici.sonraki(); } while (m.type !== 'yonetim');
  assert.equal(m.yonetim.odaSayisi, 3);
  await s.logDogrula(/Yönetim: 'Diğer' odası silindi/);
  for (const k of [yonetici, a, b]) await k.kapat();
});

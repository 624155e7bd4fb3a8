// Real Chromium pages in one room of the real server: who is sent what, who hears whom, and what
// leaving, rejoining and a vanished page do. Everything runs in a namespace of the test's own.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import {
  agKur, sunucuBaslat, tarayiciAc, uyeAc, bekle, bekleKi, gelenAkislar, akisGirisi,
} from './ortam.mjs';

let ag;
let sunucu;
let tarayici;
const uyeler = {};

before(async () => {
  ag = agKur();
  sunucu = await sunucuBaslat(ag.ad);
  tarayici = await tarayiciAc(ag.ad);
});

after(async () => {
  await tarayici?.kapat();
  await sunucu?.durdur();
  ag?.sil();
});

// The messages that membership is about (a page on the server's own computer also gets the
// administrator's view, and candidates come at any point).
const olaylar = (mesajlar) => mesajlar.filter((m) => ['hello', 'state', 'joined', 'offer', 'left', 'error'].includes(m.type));
const digerleri = (kim) => Object.keys(uyeler).filter((k) => k !== kim).map((k) => uyeler[k].id).sort();

// Waits until `dinleyen` is sent exactly `akislar` and hears each of them: packets and audio
// energy rising between two looks.
async function duyar(dinleyen, akislar, ms = 30000) {
  const ilk = await bekleKi(async () => {
    const m = await dinleyen.medya();
    const tamam = m.durum === 'connected' && JSON.stringify(gelenAkislar(m)) === JSON.stringify([...akislar].sort())
      && akislar.every((a) => akisGirisi(m, a)?.paket > 0);
    return tamam && m;
  }, ms, `${dinleyen.id} duyar ${akislar}`);
  await bekleKi(async () => {
    const m = await dinleyen.medya();
    return akislar.every((a) => {
      const once = akisGirisi(ilk, a);
      const simdi = akisGirisi(m, a);
      return simdi && simdi.ssrc === once.ssrc && simdi.paket > once.paket + 20 && simdi.enerji > once.enerji;
    });
  }, ms, `${dinleyen.id}: ses artıyor ${akislar}`);
  return ilk;
}

test('a member alone gets one offer, with only its receive-only section', { timeout: 60000 }, async () => {
  const a = uyeler.A = await uyeAc(tarayici.baglam, sunucu);
  await a.katil();
  await bekleKi(async () => {
    const t = olaylar(await a.mesajlar()).map((m) => m.type);
    return t.includes('joined') && t.indexOf('state', t.indexOf('joined')) > 0;
  }, 15000, 'A katıldı');
  await bekleKi(async () => (await a.medya()).durum === 'connected', 20000, 'A bağlandı');
  await bekle(3000);  // its own microphone has reached the server by now
  const tipler = olaylar(await a.mesajlar()).map((m) => m.type);
  assert.deepEqual(tipler, ['hello', 'state', 'joined', 'offer', 'state']);
  const m = await a.medya();
  assert.equal(m.bolumler.length, 1);
  assert.equal(m.bolumler[0].yon, 'recvonly');
  assert.deepEqual(gelenAkislar(m), []);
});

test('three members: each is sent the two others, never itself, and hears both', { timeout: 90000 }, async () => {
  uyeler.B = await uyeAc(tarayici.baglam, sunucu);
  uyeler.C = await uyeAc(tarayici.baglam, sunucu);
  await uyeler.B.katil();
  await uyeler.C.katil();
  await Promise.all(['A', 'B', 'C'].map((k) => duyar(uyeler[k], digerleri(k))));
  for (const k of ['A', 'B', 'C']) {
    const m = await uyeler[k].medya();
    assert.deepEqual(gelenAkislar(m), digerleri(k), `${k} carries exactly the two others`);
    assert.equal(await uyeler[k].ihlal(), 0, `${k} never had two offers outstanding`);
  }
});

test('leaving stops the voice, rejoining brings the new track to the others', { timeout: 90000 }, async () => {
  const { A, B, C } = uyeler;
  const onceA = await A.medya();
  const eskiB = akisGirisi(onceA, B.id);
  const [isaretA, isaretC] = [(await A.mesajlar()).length, (await C.mesajlar()).length];
  await B.ayril();
  await A.bekleMesaj('offer', isaretA);
  await C.bekleMesaj('offer', isaretC);
  await bekleKi(async () => JSON.stringify(gelenAkislar(await A.medya())) === JSON.stringify([C.id]), 15000, 'A: B gitti');
  await bekleKi(async () => JSON.stringify(gelenAkislar(await C.medya())) === JSON.stringify([A.id]), 15000, 'C: B gitti');
  const paket = async () => (await A.medya()).gelen.find((g) => g.ssrc === eskiB.ssrc)?.paket ?? 0;
  const durdu = await paket();
  await bekle(2000);
  assert.ok(await paket() <= durdu + 5, 'no audio from B after it left');

  await B.katil();
  await Promise.all([duyar(A, [B.id, C.id]), duyar(C, [A.id, B.id]), duyar(B, [A.id, C.id])]);
  assert.notEqual(akisGirisi(await A.medya(), B.id).ssrc, eskiB.ssrc, 'a new forwarding track');
});

// `tutan` holds its answers; `ayrilan` leaves, and the offer that tells `tutan` so stays unanswered.
async function tutarkenAyril(tutan, ayrilan) {
  await tutan.tut();
  const isaret = (await tutan.teklifler()).length;
  await ayrilan.ayril();
  await bekleKi(async () => (await tutan.teklifler()).length === isaret + 1, 15000, `${tutan.id}: giden teklif`);
  return { isaret, olayIsareti: (await tutan.izOlaylari()).length };
}

test('a member with an unanswered offer gets both halves of a rejoin in one offer', { timeout: 90000 }, async () => {
  const { A, B, C } = uyeler;
  const eskiB = akisGirisi(await A.medya(), B.id).ssrc;
  const { isaret, olayIsareti } = await tutarkenAyril(A, C);
  await B.ayril();
  await C.katil();
  await B.katil();
  await Promise.all([duyar(C, [A.id, B.id]), duyar(B, [A.id, C.id])]);  // both new tracks are in the room
  assert.equal((await A.teklifler()).length, isaret + 1, 'no offer to A while its offer is outstanding');
  const tutulan = (await A.teklifler())[isaret].sdp;
  assert.match(tutulan, new RegExp(`a=ssrc:${eskiB} `), 'the held offer still carries the old track of B');

  await A.birak();
  await duyar(A, [B.id, C.id]);
  await bekle(1500);
  const teklifler = await A.teklifler();
  assert.equal(teklifler.length, isaret + 2, 'one offer after the answer carries every change');
  assert.doesNotMatch(teklifler.at(-1).sdp, new RegExp(`a=ssrc:${eskiB} `));
  assert.notEqual(akisGirisi(await A.medya(), B.id).ssrc, eskiB);
  assert.deepEqual((await A.izOlaylari()).slice(olayIsareti).sort(), [B.id, C.id].sort(),
    'both new voices announce themselves with a track event');
  assert.equal(await A.ihlal(), 0);
});

test('one member leaves while another arrives, within one unanswered offer', { timeout: 90000 }, async () => {
  const { A, B, C } = uyeler;
  const { isaret, olayIsareti } = await tutarkenAyril(A, C);
  await B.ayril();
  await C.katil();
  await duyar(C, [A.id]);
  await A.birak();
  await duyar(A, [C.id]);
  assert.deepEqual((await A.izOlaylari()).slice(olayIsareti), [C.id], 'the arriving voice announces itself');
  await B.katil();
  await Promise.all([duyar(A, [B.id, C.id]), duyar(B, [A.id, C.id]), duyar(C, [A.id, B.id])]);
  assert.equal(await A.ihlal(), 0);
});

test('a page that vanishes is taken out of the room when its connection fails', { timeout: 120000 }, async () => {
  const { A } = uyeler;
  // The session's socket lives in one page, its peer connection in a browser of its own that is
  // then killed: the socket stays open to receive what the server says about the failure.
  const D = uyeler.D = await uyeAc(tarayici.baglam, sunucu);
  const ikinci = await tarayiciAc(ag.ad);
  try {
    const medya = await ikinci.baglam.newPage();
    await medya.goto(sunucu.url);
    await medya.exposeFunction('odaMedyaAdayCikti', (c) => D.sayfa.evaluate((x) => window.oda.gonder({ type: 'candidate', candidate: x }), c));
    await D.sayfa.exposeFunction('odaMedyaCevap', (sdp) => medya.evaluate((s) => window.odaMedya.cevap(s), sdp));
    await D.sayfa.exposeFunction('odaMedyaAday', (c) => medya.evaluate((x) => window.odaMedya.aday(x), c));
    await D.sayfa.evaluate(() => { window.odaMedyaDisarida = true; });
    await D.katil('oda', 'Kaybolan');
    await duyar(A, digerleri('A'));

    const isaret = (await D.mesajlar()).length;
    const isaretA = (await A.mesajlar()).length;
    const olumAni = Date.now();
    ikinci.oldur();
    const ayrildi = await D.bekleMesaj('left', isaret, 70000);
    const sure = Date.now() - olumAni;
    assert.equal(ayrildi.text, 'Ses bağlantısı koptu.');
    const sonra = olaylar((await D.mesajlar()).slice(isaret));
    assert.deepEqual(sonra.map((m) => m.type), ['state', 'left'], 'the room list first, then the reason');
    assert.ok(!sonra[0].rooms[0].peers.some((p) => p.id === D.id));
    const basarisiz = new RegExp(`\\[${D.id}\\] Kaybolan: bağlantı failed`);
    assert.match(await sunucu.logBekle(basarisiz), basarisiz);
    await A.bekleMesaj('offer', isaretA);
    delete uyeler.D;
    await duyar(A, digerleri('A'));
    console.log(`# connection failed ${(sure / 1000).toFixed(1)} s after the browser was killed`);
  } finally {
    await ikinci.kapat();
  }
});

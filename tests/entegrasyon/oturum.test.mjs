// WebSocket sessions against the real server: greeting, limits, decoding, administrator rights.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { sunucuBaslat, baglan, selamlasma } from '../yardimci/sunucu.mjs';

let s;
before(async () => { s = await sunucuBaslat(); });
after(async () => { await s?.durdur(); });

const BASKA_SITE = 'http://example.com';
const YETKI_YOK = 'Bu işlem sadece sunucunun kurulu olduğu bilgisayardan yapılabilir.';

test('an administrator session is greeted with hello, yonetim, state', async () => {
  const c = await baglan(s.port);
  const { hello, yonetim, state } = await selamlasma(c);
  assert.match(hello.id, /^[0-9a-f]{12}$/);
  assert.equal(hello.server, 'Talvik Sunucusu');
  assert.equal(hello.yonetici, true);
  // The network check runs from the start on, so the greeting may already carry its result.
  if (hello.ag.upnp === 'bekliyor') {
    assert.deepEqual(hello.ag, { port: s.port, lan: null, public: '', upnp: 'bekliyor', detay: 'Ağ kontrol ediliyor…', cgnat: false, elleAdr: false });
  } else {
    assert.equal(hello.ag.upnp, 'kapali');
    assert.equal(hello.ag.port, s.port);
  }
  const { sertifika, ...gorunum } = yonetim.yonetim;
  assert.deepEqual(gorunum, { sunucuAdi: 'Talvik Sunucusu', maxOda: 10, odaSayisi: 1, sifreler: {}, otomatik: false, otomatikDestegi: true,
                              surum: process.env.TALVIK_SURUM, sistem: 'linux' });
  assert.match(sertifika, /^([0-9A-F]{2}:){31}[0-9A-F]{2}$/);
  assert.equal(c.ham[2], '{"type":"state","rooms":[{"id":"genel","name":"Genel Sohbet","locked":false,"peers":[]}]}\n');
  await c.kapat();
});

test('a session from a page of another site is no administrator and cannot send admin operations', async () => {
  const c = await baglan(s.port, { origin: BASKA_SITE });
  const { hello, yonetim, state } = await selamlasma(c);
  assert.equal(yonetim, undefined);
  assert.equal(state.type, 'state');
  assert.ok(!c.ham[0].includes('"yonetici"'), c.ham[0]);
  c.gonder({ type: 'admin', op: 'oda-ekle', name: 'X' });
  assert.deepEqual(await c.sonraki(), { type: 'error', text: YETKI_YOK });
  assert.equal(hello.type, 'hello');
  await c.kapat();
});

test('every session gets its own 12-digit lowercase hex identifier', async () => {
  const ids = new Set();
  for (let i = 0; i < 5; i++) {
    const c = await baglan(s.port, { origin: BASKA_SITE });
    ids.add((await c.sonraki()).id);
    await c.kapat();
  }
  assert.equal(ids.size, 5);
  for (const id of ids) assert.match(id, /^[0-9a-f]{12}$/);
});

// An "admin" frame padded to an exact byte length; the non-administrator gets an error back,
// which proves that the frame was read and handled.
function adminCercevesi(bayt) {
  const bos = JSON.stringify({ type: 'admin', name: '' });
  return JSON.stringify({ type: 'admin', name: 'a'.repeat(bayt - bos.length) });
}

test('a message of 65,536 bytes is handled; one of 65,537 closes the session with 1009', async () => {
  const c = await baglan(s.port, { origin: BASKA_SITE });
  await selamlasma(c);
  const tam = adminCercevesi(65536);
  assert.equal(Buffer.byteLength(tam), 65536);
  c.gonder(tam);
  assert.equal((await c.sonraki()).text, YETKI_YOK);
  c.gonder(adminCercevesi(65537));
  assert.equal(await c.kapandi, 1009);
});

test('decoding: what is ignored and what ends the session', async (t) => {
  const kalir = [
    ['unknown type', '{"type":"bilinmeyen"}'],
    ['missing type', '{"room":"genel"}'],
    ['top-level null', 'null'],
    ['unknown keys', '{"type":"nope","foo":[1,2,{"x":null}]}'],
    ['candidate that is a number', '{"type":"candidate","candidate":5}'],
    ['answer outside a room', '{"type":"answer","sdp":"v=0"}'],
    ['leave in the lobby', '{"type":"leave"}'],
  ];
  for (const [ad, cerceve] of kalir) {
    await t.test(`stays open: ${ad}`, async () => {
      const c = await baglan(s.port, { origin: BASKA_SITE });
      await selamlasma(c);
      c.gonder(cerceve);
      c.gonder({ type: 'admin' });  // still answered: the session lives
      assert.equal((await c.sonraki()).text, YETKI_YOK);
      await c.kapat();
    });
  }
  const biter = [
    ['muted as text', '{"type":"join","room":"genel","muted":"true"}'],
    ['number for room', '{"type":"join","room":5}'],
    ['not an object', '[1,2]'],
    ['a bare number', '42'],
    ['not JSON', 'merhaba'],
    ['empty frame', ''],
    ['wrong type in a server-only key', '{"type":"mute","rooms":"x"}'],
  ];
  for (const [ad, cerceve] of biter) {
    await t.test(`ends: ${ad}`, async () => {
      const c = await baglan(s.port, { origin: BASKA_SITE });
      await selamlasma(c);
      c.gonder(cerceve);
      await c.kapandi;
      assert.deepEqual(await c.sessizlik(50), []);
    });
  }
});

test('keys are case-blind, binary frames count, text after the first value is ignored', async () => {
  const c = await baglan(s.port, { origin: BASKA_SITE });
  await selamlasma(c);
  c.gonder('{"TYPE":"Admin"}');  // the type's value is case-sensitive: ignored
  c.gonder('{"TYPE":"admin"}');
  assert.equal((await c.sonraki()).text, YETKI_YOK);
  c.gonder(Buffer.from('{"type":"admin"}'));
  assert.equal((await c.sonraki()).text, YETKI_YOK);
  c.gonder('{"type":"admin"} sonra çöp {');
  assert.equal((await c.sonraki()).text, YETKI_YOK);
  assert.deepEqual(await c.sessizlik(200), []);
  await c.kapat();
});

test('"mute" outside a room changes nothing and broadcasts nothing', async () => {
  const a = await baglan(s.port);
  const b = await baglan(s.port, { origin: BASKA_SITE });
  await selamlasma(a);
  await selamlasma(b);
  a.gonder({ type: 'mute', muted: true });
  assert.deepEqual(await a.sessizlik(), []);
  assert.deepEqual(await b.sessizlik(0), []);
  await a.kapat();
  await b.kapat();
});

test('every frame from the server ends with a line feed', async () => {
  const c = await baglan(s.port);
  await selamlasma(c);
  for (const ham of c.ham) assert.ok(ham.endsWith('}\n'), JSON.stringify(ham));
  await c.kapat();
});

test('an idle session is pinged after 25 seconds', { timeout: 40000 }, async () => {
  const c = await baglan(s.port, { origin: BASKA_SITE });
  await selamlasma(c);
  const bas = Date.now();
  await new Promise((resolve) => c.ws.once('ping', resolve));
  const gecen = Date.now() - bas;
  assert.ok(gecen > 23000 && gecen < 30000, `${gecen} ms`);
  await c.kapat();
});

// Administrator operations through real WebSocket sessions, and what they write to oda.json.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { mkdirSync, existsSync } from 'node:fs';
import { join } from 'node:path';
import { sunucuBaslat, baglan, selamlasma, bosPort, klasorHazirla } from '../yardimci/sunucu.mjs';

const oda = (id, ad, sifre = '') => ({ id, ad, sifre });

// A server with an administrator and a visitor, both greeted.
async function kur(ayar = {}, secenek = {}) {
  const port = secenek.port ?? await bosPort();
  const s = await sunucuBaslat({ ayar: { sunucuAdi: 'Ev', port, odalar: [oda('genel', 'Genel Sohbet')], ...ayar }, port, ...secenek });
  const yonetici = await baglan(port);
  const ziyaretci = await baglan(port, { origin: 'http://example.com' });
  await selamlasma(yonetici);
  await selamlasma(ziyaretci);
  const islem = (m) => yonetici.gonder({ type: 'admin', ...m });
  const kapat = async () => { await yonetici.kapat(); await ziyaretci.kapat(); await s.durdur(); };
  return { s, yonetici, ziyaretci, islem, kapat, ayar: () => JSON.parse(s.dosya('oda.json')) };
}

// After a change: the visitor gets the room list, the administrator the list and the view.
async function degisiklik(k) {
  const state = await k.ziyaretci.sonraki();
  assert.equal(state.type, 'state');
  assert.equal((await k.yonetici.sonraki()).type, 'state');
  const view = await k.yonetici.sonraki();
  assert.equal(view.type, 'yonetim');
  return { rooms: state.rooms, view: view.yonetim };
}

test('oda-ekle: identifiers, limits, trimming, saving', async () => {
  const k = await kur({ odalar: [oda('genel', 'Genel Sohbet')] }, {});
  try {
    const eklenenler = [
      [{ name: '  Çalışma Odası  ', password: '  gizli  ' }, 'calisma-odasi', 'Çalışma Odası', true],
      [{ name: 'Genel Sohbet' }, 'genel-sohbet', 'Genel Sohbet', false],
      [{ name: 'Genel Sohbet' }, 'genel-sohbet-2', 'Genel Sohbet', false],
      [{ name: '!!!' }, 'oda', '!!!', false],
      [{ name: 'a'.repeat(31) }, 'a'.repeat(24), 'a'.repeat(30), false],
    ];
    for (const [istek, id, ad, kilitli] of eklenenler) {
      k.islem({ op: 'oda-ekle', ...istek });
      const { rooms, view } = await degisiklik(k);
      assert.deepEqual(rooms.at(-1), { id, name: ad, locked: kilitli, peers: [] });
      assert.equal(view.odaSayisi, rooms.length);
    }
    k.islem({ op: 'oda-duzenle', room: 'oda' });
    const { view } = await degisiklik(k);
    assert.deepEqual(view.sifreler, { 'calisma-odasi': 'gizli' });
    assert.deepEqual(k.ayar().odalar.map((o) => o.id), ['genel', 'calisma-odasi', 'genel-sohbet', 'genel-sohbet-2', 'oda', 'a'.repeat(24)]);
    assert.match(await k.s.logBekle(/Yönetim: 'Çalışma Odası' odası eklendi/), /Yönetim: 'Çalışma Odası' odası eklendi/);
    assert.ok(!k.s.log().includes('gizli'), 'passwords never reach the log');

    k.islem({ op: 'oda-ekle', name: '   ' });
    assert.deepEqual(await k.yonetici.sonraki(), { type: 'error', text: 'Oda adı yazın.' });
  } finally {
    await k.kapat();
  }
});

test('ten open rooms refuse another until one is deleted', async () => {
  const odalar = Array.from({ length: 10 }, (_, i) => oda(`o${i}`, `Oda ${i}`));
  const k = await kur({ odalar });
  try {
    k.islem({ op: 'oda-ekle', name: 'Fazla' });
    const hata = await k.yonetici.sonraki();
    assert.equal(hata.type, 'error');
    assert.match(hata.text, /10 oda/);
    assert.deepEqual(await k.ziyaretci.sessizlik(200), []);
    k.islem({ op: 'oda-sil', room: 'o3' });
    assert.equal((await degisiklik(k)).rooms.length, 9);
    k.islem({ op: 'oda-ekle', name: 'Fazla' });
    assert.equal((await degisiklik(k)).rooms.at(-1).id, 'fazla');
  } finally {
    await k.kapat();
  }
});

test('oda-duzenle changes what it is asked to, and always saves and announces', async () => {
  const k = await kur({ odalar: [oda('a', 'A', 'eski'), oda('b', 'B')] });
  try {
    const durumlar = [
      [{ name: '', sifreDegis: true, password: ' yeni ' }, 'A', { a: 'yeni' }],
      [{ name: ' Yeni Ad ', password: 'yoksayılır' }, 'Yeni Ad', { a: 'yeni' }],
      [{}, 'Yeni Ad', { a: 'yeni' }],
      [{ sifreDegis: true }, 'Yeni Ad', {}],
    ];
    for (const [istek, ad, sifreler] of durumlar) {
      k.islem({ op: 'oda-duzenle', room: 'a', ...istek });
      const { rooms, view } = await degisiklik(k);
      assert.equal(rooms[0].name, ad);
      assert.equal(rooms[0].id, 'a');
      assert.deepEqual(view.sifreler, sifreler);
      assert.deepEqual(k.ayar().odalar[0], { id: 'a', ad, sifre: sifreler.a ?? '' });
    }
  } finally {
    await k.kapat();
  }
});

test('refused operations answer only the sender', async (t) => {
  const k = await kur({ odalar: [oda('tek', 'Tek')] });
  try {
    const durumlar = [
      [{ op: 'oda-duzenle', room: 'yok' }, 'Oda bulunamadı.'],
      [{ op: 'oda-sil', room: 'yok' }, 'Oda bulunamadı.'],
      [{ op: 'oda-sil', room: 'tek' }, 'En az bir oda kalmalı.'],
      [{ op: 'cikar', id: '000000000000' }, 'Kişi bulunamadı.'],
      [{ op: 'sunucu-adi', name: '  ' }, 'Sunucu adı boş olamaz.'],
      [{ op: 'sil-her-seyi' }, 'Bilinmeyen işlem.'],
      [{}, 'Bilinmeyen işlem.'],
    ];
    for (const [istek, metin] of durumlar) {
      await t.test(`${istek.op}: ${metin}`, async () => {
        k.islem(istek);
        assert.deepEqual(await k.yonetici.sonraki(), { type: 'error', text: metin });
        assert.deepEqual(await k.ziyaretci.sessizlik(100), []);
      });
    }
  } finally {
    await k.kapat();
  }
});

test('cikar for a person in the lobby logs and sends nothing', async () => {
  const k = await kur();
  try {
    const ziyaretciId = k.ziyaretci.ham[0] && JSON.parse(k.ziyaretci.ham[0]).id;
    k.islem({ op: 'cikar', id: ziyaretciId });
    assert.deepEqual(await k.ziyaretci.sessizlik(300), []);
    assert.deepEqual(await k.yonetici.sessizlik(0), []);
    assert.match(await k.s.logBekle(/Yönetim:  odadan çıkarıldı/), /Yönetim:  odadan çıkarıldı/);
  } finally {
    await k.kapat();
  }
});

test('sunucu-adi reaches every session; closed rooms are written back after the open ones', async () => {
  const odalar = Array.from({ length: 12 }, (_, i) => oda(`o${i}`, `Oda ${i}`, i >= 10 ? `s${i}` : ''));
  const k = await kur({ odalar });
  try {
    k.islem({ op: 'sunucu-adi', name: ` ${'Ç'.repeat(41)} ` });
    const ad = 'Ç'.repeat(40);
    assert.deepEqual(await k.ziyaretci.sonraki(), { type: 'sunucu', server: ad });
    assert.deepEqual(await k.yonetici.sonraki(), { type: 'sunucu', server: ad });
    assert.equal((await k.yonetici.sonraki()).yonetim.sunucuAdi, ad);
    const ayar = k.ayar();
    assert.equal(ayar.sunucuAdi, ad);
    assert.deepEqual(ayar.odalar, odalar);
  } finally {
    await k.kapat();
  }
});

test('a save that fails is reported after the change is announced', async () => {
  const port = await bosPort();
  const klasor = klasorHazirla({ sunucuAdi: 'Ev', port, odalar: [oda('genel', 'Genel')] });
  mkdirSync(join(klasor, 'oda.json.tmp'));  // the temporary file cannot be written, even by root
  const k = await kur(undefined, { klasor, port });
  try {
    const once = k.s.dosya('oda.json');
    k.islem({ op: 'oda-ekle', name: 'Yeni' });
    const { rooms } = await degisiklik(k);
    assert.equal(rooms.at(-1).id, 'yeni');
    const hata = await k.yonetici.sonraki();
    assert.equal(hata.type, 'error');
    assert.match(hata.text, /^ayar kaydedilemedi: /);
    assert.equal(k.s.dosya('oda.json'), once);
  } finally {
    await k.kapat();
  }
});

test('otomatik switches the autostart entry and the view shows it', async () => {
  const port = await bosPort();
  const klasor = klasorHazirla({ sunucuAdi: 'Ev', port, odalar: [oda('genel', 'Genel')] });
  const ev = join(klasor, 'ev');
  mkdirSync(ev);
  const k = await kur(undefined, { klasor, port, env: { HOME: ev, XDG_CONFIG_HOME: join(ev, '.config') } });
  const girdi = join(ev, '.config', 'autostart', 'talvik-sunucu.desktop');
  try {
    for (const [istek, acik] of [[{ on: true }, true], [{ on: true }, true], [{}, false], [{ on: false }, false]]) {
      k.islem({ op: 'otomatik', ...istek });
      assert.equal((await k.yonetici.sonraki()).yonetim.otomatik, acik);
      assert.equal(existsSync(girdi), acik);
    }
    assert.deepEqual(await k.ziyaretci.sessizlik(100), []);
  } finally {
    await k.kapat();
  }
});

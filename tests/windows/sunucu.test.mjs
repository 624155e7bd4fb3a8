// talvik-sunucu.exe under Wine: start from a folder with Turkish letters, pages, sessions, saves,
// log rotation, the taken port and start at logon.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { writeFileSync, statSync, readFileSync } from 'node:fs';
import { join } from 'node:path';
import { baglan, selamlasma, bosPort } from '../yardimci/sunucu.mjs';
import { klasorHazirla, baslat, sonunaKadar, durdur, wineKomutu, RUN_ANAHTARI } from './wine.mjs';

// Headless: no tray, the program runs as with -konsol.
const ARGS = ['-konsol', '-arkaplan', '-upnp-kapali'];

const oda = (id, ad) => ({ id, ad, sifre: '' });

test('serves the page, greets a session, saves oda.json over the old one, rotates the log', async () => {
  const port = await bosPort();
  const klasor = klasorHazirla({ sunucuAdi: 'Ev', port, odalar: [oda('genel', 'Genel Sohbet')] });
  const eskiLog = 'a'.repeat(2 * 1024 * 1024 + 1);
  writeFileSync(join(klasor, 'talvik.log'), eskiLog);
  writeFileSync(join(klasor, 'talvik.log.eski'), 'daha eski');
  const s = await baslat(klasor, ARGS);
  try {
    assert.equal(readFileSync(join(klasor, 'talvik.log.eski'), 'utf8'), eskiLog);
    assert.match(s.dosya('talvik.log'), /^\d{4}\/\d{2}\/\d{2} \d{2}:\d{2}:\d{2} /);
    assert.ok(!s.dosya('talvik.log').includes('\r'), 'log lines end in a line feed alone');

    const sayfa = await fetch(`http://127.0.0.1:${port}/`);
    assert.equal(sayfa.status, 200);
    assert.equal(sayfa.headers.get('cache-control'), 'no-cache');
    assert.match(await sayfa.text(), /<html/i);
    assert.equal((await fetch(`http://127.0.0.1:${port}/%5C..%5Coda.json`)).status, 404);

    const yonetici = await baglan(port);
    const { hello, yonetim } = await selamlasma(yonetici);
    assert.match(hello.id, /^[0-9a-f]{12}$/);
    assert.ok(yonetim, 'a session from this computer is an administrator');

    yonetici.gonder({ type: 'admin', op: 'oda-ekle', name: 'Çalışma Odası' });
    for (let m = await yonetici.sonraki(); m.type !== 'yonetim'; m = await yonetici.sonraki());
    const ayar = JSON.parse(s.dosya('oda.json'));
    assert.deepEqual(ayar.odalar.map((o) => o.ad), ['Genel Sohbet', 'Çalışma Odası']);
    assert.ok(!s.varMi('oda.json.tmp'));
    assert.ok(!s.dosya('oda.json').includes('\r'), 'written in binary mode');
    await yonetici.kapat();
  } finally {
    await durdur(s);
  }
  assert.ok(statSync(join(klasor, 'talvik.log')).size < 100000);
});

test('a second copy on the taken port logs it and ends with status 0', async () => {
  const port = await bosPort();
  const ayar = { sunucuAdi: 'Ev', port, odalar: [oda('genel', 'Genel')] };
  const birinci = await baslat(klasorHazirla(ayar), ARGS);
  try {
    const ikinci = await sonunaKadar(klasorHazirla(ayar), ARGS);
    assert.equal(ikinci.kod, 0, ikinci.stderr);
    assert.match(ikinci.stderr, new RegExp(`Port ${port} kullanımda \\(sunucu zaten açık olabilir\\): `));
  } finally {
    await durdur(birinci);
  }
});

test('the start-at-logon switch writes, reads and removes the Run value', async () => {
  const port = await bosPort();
  const klasor = klasorHazirla({ sunucuAdi: 'Ev', port, odalar: [oda('genel', 'Genel')] });
  const s = await baslat(klasor, ARGS);
  const sorgu = () => wineKomutu('reg', 'query', RUN_ANAHTARI, '/v', 'TalvikSunucu');
  try {
    const yonetici = await baglan(port);
    const { yonetim } = await selamlasma(yonetici);
    assert.equal(yonetim.otomatik, false);
    assert.equal(yonetim.otomatikDestegi, true);
    for (const [istek, acik] of [[{ on: true }, true], [{ on: true }, true], [{ on: false }, false], [{ on: false }, false]]) {
      yonetici.gonder({ type: 'admin', op: 'otomatik', ...istek });
      assert.equal((await yonetici.sonraki()).yonetim.otomatik, acik);
      const { kod, stdout } = await sorgu();
      if (acik) {
        assert.equal(kod, 0);
        assert.match(stdout, /TalvikSunucu\s+REG_SZ\s+"[A-Z]:\\.*\\Talvik Sunucu Ğüşİ\\talvik-sunucu\.exe" -arkaplan/);
      } else {
        assert.notEqual(kod, 0, stdout);
      }
    }
    // Written by hand without the quotes: reads as off.
    const yol = (await wineKomutu('winepath', '-w', join(klasor, 'talvik-sunucu.exe'))).stdout.trim();
    await wineKomutu('reg', 'add', RUN_ANAHTARI, '/v', 'TalvikSunucu', '/t', 'REG_SZ', '/d', `${yol} -arkaplan`, '/f');
    yonetici.gonder({ type: 'admin', op: 'oda-ekle', name: 'Yeni' });
    for (let m = await yonetici.sonraki(); ; m = await yonetici.sonraki()) {
      if (m.type === 'yonetim') { assert.equal(m.yonetim.otomatik, false); break; }
    }
    await yonetici.kapat();
  } finally {
    await wineKomutu('reg', 'delete', RUN_ANAHTARI, '/v', 'TalvikSunucu', '/f');
    await durdur(s);
  }
});

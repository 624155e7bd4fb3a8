// talvik-sunucu.exe under Wine: start from a folder with Turkish letters, pages, sessions, saves,
// log rotation, the taken port and start at logon.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { writeFileSync, statSync, readFileSync, mkdtempSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { execFileSync } from 'node:child_process';
import https from 'node:https';
import { baglan, selamlasma, bosPort } from '../yardimci/sunucu.mjs';
import { bekleKadar } from '../web/tarayici.mjs';
import { klasorHazirla, baslat, sonunaKadar, durdur, wineKomutu, RUN_ANAHTARI, tarayiciKaydi } from './wine.mjs';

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

test('a second copy on the taken port opens the panel, logs it and ends with status 0', async () => {
  const port = await bosPort();
  const ayar = { sunucuAdi: 'Ev', port, odalar: [oda('genel', 'Genel')] };
  const birinci = await baslat(klasorHazirla(ayar), ARGS);
  const tarayici = tarayiciKaydi();
  try {
    const ikinci = await sonunaKadar(klasorHazirla(ayar), ARGS, { env: { PATH: tarayici.PATH } });
    assert.equal(ikinci.kod, 0, ikinci.stderr);
    assert.match(ikinci.stderr, new RegExp(`Port ${port} kullanımda \\(sunucu zaten açık olabilir\\): `));
    await bekleKadar(tarayici.acilanlar, (l) => l.length === 1, 'the panel');
    assert.deepEqual(tarayici.acilanlar(), [`http://localhost:${port}/`]);
  } finally {
    await durdur(birinci);
  }
});

// The Run value as stored, through a .reg file: reg's console output is in the console's code page,
// which has no room for the folder's Turkish letters, while .reg files are UTF-16.
const regDosyasi = join(mkdtempSync(join(tmpdir(), 'talvik-reg-')), 'run.reg');
const winYolu = (yol) => `Z:${yol.replaceAll('/', '\\')}`;

async function runDegeri() {
  rmSync(regDosyasi, { force: true });
  await wineKomutu('reg', 'export', RUN_ANAHTARI, winYolu(regDosyasi), '/y');
  const eslesme = /"TalvikSunucu"="((?:[^"\\]|\\.)*)"/.exec(readFileSync(regDosyasi).toString('utf16le'));
  return eslesme && eslesme[1].replace(/\\(.)/g, '$1');
}

async function runDegeriYaz(deger) {
  const kacis = deger.replace(/[\\"]/g, '\\$&');
  const metin = `Windows Registry Editor Version 5.00\r\n\r\n[HKEY_CURRENT_USER\\${RUN_ANAHTARI.slice(5)}]\r\n"TalvikSunucu"="${kacis}"\r\n`;
  writeFileSync(regDosyasi, Buffer.concat([Buffer.from([0xff, 0xfe]), Buffer.from(metin, 'utf16le')]));
  assert.equal((await wineKomutu('reg', 'import', winYolu(regDosyasi))).kod, 0);
}

test('the start-at-logon switch writes, reads and removes the Run value', async () => {
  const port = await bosPort();
  const klasor = klasorHazirla({ sunucuAdi: 'Ev', port, odalar: [oda('genel', 'Genel')] });
  const s = await baslat(klasor, ARGS);
  const beklenen = `"${winYolu(join(klasor, 'talvik-sunucu.exe'))}" -arkaplan`;
  try {
    const yonetici = await baglan(port);
    const { yonetim } = await selamlasma(yonetici);
    assert.equal(yonetim.yonetim.otomatik, false);
    assert.equal(yonetim.yonetim.otomatikDestegi, true);
    assert.equal(yonetim.yonetim.sistem, 'windows');
    // On twice, off twice: each succeeds, and the view shows what the registry now holds.
    for (const acik of [true, true, false, false]) {
      yonetici.gonder({ type: 'admin', op: 'otomatik', on: acik });
      assert.equal((await yonetici.sonraki()).yonetim.otomatik, acik);
      const sorgu = await wineKomutu('reg', 'query', RUN_ANAHTARI, '/v', 'TalvikSunucu');
      assert.equal(sorgu.kod === 0, acik, sorgu.stdout);
      assert.equal(await runDegeri(), acik ? beklenen : null);
    }
    // Written by hand without the quotes around the path: reads as off.
    await runDegeriYaz(beklenen.replaceAll('"', ''));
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

// The certificate authority's TLS is checked against Windows' ROOT store: with the store read, a
// directory on a certificate that no root vouches for fails its handshake (and says nothing of
// the store).
test('the trusted certificate checks the authority against the ROOT store', async () => {
  const dizin = mkdtempSync(join(tmpdir(), 'talvik-wine-ca-'));
  execFileSync('openssl', ['req', '-x509', '-newkey', 'ec', '-pkeyopt', 'ec_paramgen_curve:P-256', '-nodes',
    '-subj', '/CN=yabanci', '-addext', 'subjectAltName=IP:127.0.0.1', '-days', '1',
    '-keyout', join(dizin, 'anahtar.pem'), '-out', join(dizin, 'sertifika.pem')], { stdio: 'ignore' });
  const sunucu = https.createServer({ key: readFileSync(join(dizin, 'anahtar.pem')), cert: readFileSync(join(dizin, 'sertifika.pem')) },
    (req, res) => res.end('{}'));
  await new Promise((r) => sunucu.listen(0, '127.0.0.1', r));
  const port = await bosPort();
  const klasor = klasorHazirla({
    sunucuAdi: 'Ev', port, disAdres: '203.0.113.2', odalar: [oda('genel', 'Genel')],
    guvenilirSertifika: { acik: true, dizin: `https://127.0.0.1:${sunucu.address().port}/dir`, port80ElleYonlendirildi: true },
  });
  const s = await baslat(klasor, ARGS);
  try {
    // ASCII parts only: the console's code page is not the test's concern here.
    const log = await bekleKadar(async () => s.log(), (l) => /sertifika al.namad.: /.test(l), 'the failed order', 60000);
    assert.match(log, /sertifika al.namad.: 127\.0\.0\.1 ile TLS kurulamad/);
    assert.doesNotMatch(log, /sertifika deposu/);
  } finally {
    await durdur(s);
    sunucu.close();
    rmSync(dizin, { recursive: true, force: true });
  }
});

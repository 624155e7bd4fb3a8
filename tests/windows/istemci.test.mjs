// talvik-istemci.exe under Wine, on a screen (Xvfb, a Wine prefix of this file's own): the error
// window with its way in through the browser, for the real loader without a runtime and for every
// way the stand-in runtime can fail to make the web view; the link scheme in the registry; and the
// single-copy facility on its own (a test program built from the same files).
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { readFileSync, copyFileSync } from 'node:fs';
import { basename, join } from 'node:path';
import { bekleKadar } from '../web/tarayici.mjs';
import { baslat, sonunaKadar, programKlasoru, wineKomutuIle } from './wine.mjs';
import { ekranliWine } from './ekran.mjs';
import {
  ISTEMCI, TEKKOPYA, YUKLEYICI_32, istemciKlasoru, sahteKlasoru, kayit, hataPenceresiyleBitir as bitir,
} from './istemci.mjs';

const e = ekranliWine();
const hataPenceresiyleBitir = (...a) => bitir(e, ...a);

test('without the web view runtime: one error window, the browser invite of the link on "Evet", failure after it', async () => {
  const klasor = istemciKlasoru();
  const once = e.tarayici.acilanlar().length;
  const { kod, log } = await hataPenceresiyleBitir(klasor, ['talvik://10.77.9.1:7400/oda?sifre=x'], 'wine-istemci-davet');
  assert.notEqual(kod, 0);
  assert.match(log, /^Talvik başlatılamadı: Microsoft Edge WebView2 Çalışma Zamanı bu bilgisayarda kurulu değil$/m);
  const acilan = await bekleKadar(() => e.tarayici.acilanlar().slice(once), (l) => l.length > 0, 'the browser invite', 60000);
  assert.deepEqual(acilan, ['https://10.77.9.1:7400/#oda?sifre=x']);

  // Every start writes the scheme for the current user, whatever happens to the window after.
  const { kod: regKodu, stdout } = await wineKomutuIle(e.wine, 'reg', 'query', 'HKCU\\Software\\Classes\\talvik', '/s');
  assert.equal(regKodu, 0, stdout);
  // "reg query /s": a key's full name on a line of its own, then its values as "ad    REG_SZ    değer".
  const degerler = {};
  let anahtar = '';
  for (const satir of stdout.split(/\r?\n/)) {
    if (satir.startsWith('HKEY_')) anahtar = satir.trim();
    const d = /^\s+(.+?) {4}REG_SZ {4}(.*)$/.exec(satir);
    if (d) degerler[`${anahtar}|${d[1]}`] = d[2];
  }
  const deger = (alt, ad) => degerler[`HKEY_CURRENT_USER\\Software\\Classes\\talvik${alt}|${ad}`];
  assert.equal(deger('', '(Default)'), 'URL:Talvik');
  assert.equal(deger('', 'URL Protocol'), '');
  assert.match(deger('\\shell\\open\\command', '(Default)'), /^"Z:\\.*\\talvik-istemci\.exe" "%1"$/);
  // reg query prints in the console's code page; its export file is UTF-16 and keeps every letter.
  const dosya = join(klasor, 'sema.reg');
  assert.equal((await wineKomutuIle(e.wine, 'reg', 'export', 'HKCU\\Software\\Classes\\talvik', dosya, '/y')).kod, 0);
  const disari = readFileSync(dosya, 'utf16le');
  const komut = `"Z:${klasor.replaceAll('/', '\\')}\\talvik-istemci.exe" "%1"`;
  // A .reg file writes backslashes and quotes escaped.
  assert.ok(disari.includes(`@="${komut.replaceAll('\\', '\\\\').replaceAll('"', '\\"')}"`), disari);
});

test('without the web view runtime and without a link: the error window alone, nothing opened', async () => {
  const once = e.tarayici.acilanlar().length;
  const { kod, log } = await hataPenceresiyleBitir(istemciKlasoru(), [], 'wine-istemci-hata');
  assert.notEqual(kod, 0);
  assert.match(log, /Talvik başlatılamadı: Microsoft Edge WebView2/);
  assert.deepEqual(e.tarayici.acilanlar().slice(once), []);
});

test('without its loader beside it: the error window names WebView2Loader.dll', async () => {
  const { kod, log } = await hataPenceresiyleBitir(programKlasoru('Yalnız Program', [ISTEMCI]), [], 'wine-istemci-yukleyici');
  assert.notEqual(kod, 0);
  assert.match(log, /^Talvik başlatılamadı: WebView2Loader\.dll programın yanında bulunamadı: /m);
});

test('a 32-bit loader beside it: named as the wrong kind, not as missing', async () => {
  const klasor = programKlasoru('Yanlış Yükleyici', [ISTEMCI]);
  copyFileSync(YUKLEYICI_32, join(klasor, 'WebView2Loader.dll'));
  const { kod, log } = await hataPenceresiyleBitir(klasor, [], 'wine-istemci-yukleyici-32');
  assert.notEqual(kod, 0);
  assert.match(log, /^Talvik başlatılamadı: programın yanındaki WebView2Loader\.dll bu programa uygun değil \(64 bit x64 sürümü gerekir\)$/m);
});

// Every step of making the web view, failing at once or later (its completion), on the stand-in
// runtime: the error window with the invite offered, and a failure status. Where the runtime never
// answers, the window gives up after its bound. (Wine has no text for some codes: the code alone.)
const OLUSTURMA = [
  [['surum 0x80070002'], /Microsoft Edge WebView2 Çalışma Zamanı bu bilgisayarda kurulu değil$/],
  [['ortam 0x80070002'], /Microsoft Edge WebView2 Çalışma Zamanı bu bilgisayarda kurulu değil$/],
  [['ortam 0x80004005'], /web görünümü oluşturulamadı: .*0x80004005\)?$/],
  [['ortam-sonuc 0x80070005'], /web görünümü oluşturulamadı: .*0x80070005\)?$/],
  [['ortam-sonuc 0x80070002'], /Microsoft Edge WebView2 Çalışma Zamanı bu bilgisayarda kurulu değil$/],
  [['denetleyici 0x80004005'], /web görünümü oluşturulamadı: .*0x80004005\)?$/],
  [['denetleyici-sonuc 0x8007139f'], /web görünümü oluşturulamadı: .*0x8007139f\)?$/],
  [['gorunum 0x80004002'], /web görünümü oluşturulamadı: .*0x80004002\)?$/],
  [['yanit 0x8007000e'], /web görünümü oluşturulamadı: .*0x8007000e\)?$/],
  [['betik-sonuc 0x80004005'], /web görünümü oluşturulamadı: .*0x80004005\)?$/],
  [['ortam-sonuc asla'], /web görünümü 60 saniyede hazır olmadı$/],
  [['denetleyici-sonuc asla'], /web görünümü 60 saniyede hazır olmadı$/],
];

for (const [ayar, beklenen] of OLUSTURMA) {
  test(`making the web view fails (${ayar.join(', ')}): the error window, the invite offered, failure`, async () => {
    const klasor = sahteKlasoru(ayar);
    const once = e.tarayici.acilanlar().length;
    const { kod, log } = await hataPenceresiyleBitir(klasor, ['talvik://10.77.9.2:7400/oda'], `wine-istemci-${ayar[0].replace(/\W+/g, '-')}`);
    assert.notEqual(kod, 0);
    const satir = log.split('\n').find((l) => l.startsWith('Talvik başlatılamadı: '));
    assert.match(satir ?? log, beklenen);
    const acilan = await bekleKadar(() => e.tarayici.acilanlar().slice(once), (l) => l.length > 0, 'the browser invite', 60000);
    assert.deepEqual(acilan, ['https://10.77.9.2:7400/#oda']);
    // Nothing was navigated to once a step had failed.
    assert.equal(kayit(klasor).filter((k) => k.cagri === 'Navigate').length, 0);
  });
}

test('single copy: a later start hands its arguments and working folder over and ends with 0; a killed copy blocks nothing', async () => {
  const klasor = programKlasoru('Tek Kopya Ğ', [TEKKOPYA]);
  const calisma = programKlasoru('Çalışma Ü', []);
  const exe = basename(TEKKOPYA);
  const anahtar = `talvik-deneme-${process.pid}`;
  const ilk = await baslat(klasor, [anahtar], { wine: e.wine, exe, hazir: /^ilk$/m });

  const link = 'TALVIK://10.0.0.5:7400/Oda?sifre=ş ğ"\\';
  const ikinci = await sonunaKadar(klasor, [anahtar, link, 'talvik://b/iki'], { wine: e.wine, exe, cwd: calisma });
  assert.deepEqual([ikinci.kod, ikinci.stderr.trim()], [0, 'devredildi']);
  const satir = await bekleKadar(() => ilk.log().split('\n').find((l) => l.startsWith('ikinci\t')), Boolean, 'the handed start');
  const [, gelenKlasor, ...gelenler] = satir.split('\t');
  assert.deepEqual(gelenler, [link, 'talvik://b/iki']);
  assert.match(gelenKlasor, /\\Çalışma Ü$/);

  // Ended without a word (as a crash would): the next start becomes the running copy at once.
  await wineKomutuIle(e.wine, 'taskkill', '/f', '/im', exe);
  await ilk.bitis;
  const yeni = await baslat(klasor, [anahtar], { wine: e.wine, exe, hazir: /^ilk$/m });
  assert.equal((await sonunaKadar(klasor, [anahtar, 'bitir'], { wine: e.wine, exe })).kod, 0);
  assert.equal(await yeni.bitis, 0);
});

test('single copy: a hostile message, a caller that says nothing and one that never reads its answer block no later start', async () => {
  const klasor = programKlasoru('Tek Kopya Kötü', [TEKKOPYA]);
  const exe = basename(TEKKOPYA);
  const anahtar = `talvik-kotu-${process.pid}`;
  const ilk = await baslat(klasor, [anahtar], { wine: e.wine, exe, hazir: /^ilk$/m });

  // Two billion arguments announced in twelve bytes: cut off, never a start.
  const kotu = await sonunaKadar(klasor, ['kotu', anahtar], { wine: e.wine, exe });
  assert.deepEqual([kotu.kod, kotu.stderr.trim()], [0, 'yanit yok']);
  // These two hold their end of the pipe until they are ended.
  const sessiz = await baslat(klasor, ['sessiz', anahtar], { wine: e.wine, exe, hazir: /^sessiz$/m });
  const okumayan = await baslat(klasor, ['okumayan', anahtar], { wine: e.wine, exe, hazir: /^okumayan$/m });
  const sonraki = await sonunaKadar(klasor, [anahtar, 'talvik://h/son'], { wine: e.wine, exe });
  assert.deepEqual([sonraki.kod, sonraki.stderr.trim()], [0, 'devredildi']);
  const gelenler = () => ilk.log().split('\n').filter((l) => l.startsWith('ikinci\t')).map((l) => l.split('\t').at(-1));
  await bekleKadar(gelenler, (l) => l.includes('talvik://h/son'), 'the later start');
  assert.deepEqual(gelenler(), ['okumayan', 'talvik://h/son']);

  sessiz.surec.kill('SIGKILL');
  okumayan.surec.kill('SIGKILL');
  assert.equal((await sonunaKadar(klasor, [anahtar, 'bitir'], { wine: e.wine, exe })).kod, 0);
  assert.equal(await ilk.bitis, 0);
});

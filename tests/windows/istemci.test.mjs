// talvik-istemci.exe under Wine, on a screen (Xvfb, a Wine prefix of this file's own). Wine has no
// WebView2 runtime, so the window itself cannot be built here: these tests cover the error window
// with its way in through the browser, the link scheme in the registry, and the single-copy
// facility on its own (a test program built from the same files).
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import { basename, dirname, join } from 'node:path';
import { bekleKadar } from '../web/tarayici.mjs';
import { baslat, sonunaKadar, programKlasoru, wineKomutuIle } from './wine.mjs';
import { ekranliWine, xdotool, ekranGoruntusu } from './ekran.mjs';

const ISTEMCI = process.env.TALVIK_ISTEMCI;
const TEKKOPYA = process.env.TALVIK_TEKKOPYA;

const e = ekranliWine();

// The program with its loader, in a folder whose name needs quoting and UTF-16.
const istemciKlasoru = () => programKlasoru('Talvik İstemci Ğüş', [ISTEMCI, join(dirname(ISTEMCI), 'WebView2Loader.dll')]);

// Starts the client, waits for its one error window, photographs it and answers it with Return
// (its default button); resolves to the exit status and standard error.
async function hataPenceresiyleBitir(klasor, args, resim) {
  const s = await baslat(klasor, args, { wine: e.wine, exe: 'talvik-istemci.exe', hazir: /Talvik başlatılamadı/ });
  const pencereler = () => xdotool(e.ekran, 'search', '--onlyvisible', '--name', '^Talvik$');
  const [kutu, ...fazla] = await bekleKadar(pencereler, (l) => l.length > 0, 'the error window', 60000);
  assert.deepEqual(fazla, [], 'one window');
  await ekranGoruntusu(e.ekran, resim);
  assert.equal(s.surec.exitCode, null, 'still running while the window is open');
  await xdotool(e.ekran, 'windowfocus', '--sync', kutu);
  await xdotool(e.ekran, 'key', 'Return');
  return { kod: await s.bitis, log: s.log() };
}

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

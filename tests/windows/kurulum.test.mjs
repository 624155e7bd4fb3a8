// The Windows installer under Wine: a silent install into a fresh prefix, what it registers, the
// installed server serving the page, and a silent uninstall that leaves only the user's files.
import { test, after } from 'node:test';
import assert from 'node:assert/strict';
import { existsSync, readdirSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { bekle, bosPort } from '../yardimci/sunucu.mjs';
import { kendiWine, wineKomutuIle, baslat, durdur } from './wine.mjs';

const KURULUM = process.env.TALVIK_KURULUM;
const SURUM = process.env.TALVIK_SURUM;
const w = await kendiWine();
after(() => w.kapat());

const kullanici = () => join(w.env.WINEPREFIX, 'drive_c/users', readdirSync(join(w.env.WINEPREFIX, 'drive_c/users')).find((u) => u !== 'Public'));
const kurulumKlasoru = () => join(kullanici(), 'AppData/Local/Programs/Talvik');
const baslatMenusu = () => join(kullanici(), 'AppData/Roaming/Microsoft/Windows/Start Menu/Programs/Talvik');
const DOSYALAR = ['WebView2Loader.dll', 'kaldir.exe', 'talvik-istemci.exe', 'talvik-sunucu.exe'];

async function deger(anahtar, ad) {
  const r = await wineKomutuIle(w, 'reg', 'query', anahtar, ...(ad === undefined ? ['/ve'] : ['/v', ad]));
  if (r.kod !== 0) return null;
  const satir = r.stdout.split(/\r?\n/).find((s) => /\sREG_(SZ|DWORD)\s/.test(s));
  return satir ? satir.replace(/^\s*\S.*?\s+REG_(SZ|DWORD)\s+/, '').replace(/^\s*\(Default\)\s+REG_SZ\s+/, '') : '';
}

const KALDIRMA = 'HKCU\\Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Talvik';
const SEMA = 'HKCU\\Software\\Classes\\talvik';

test('silent install, the installed server, silent uninstall', async () => {
  const kurulum = await wineKomutuIle(w, KURULUM, '/S');
  assert.equal(kurulum.kod, 0);
  const klasor = kurulumKlasoru();
  const winKlasor = 'C:\\users\\' + kullanici().split('/').pop() + '\\AppData\\Local\\Programs\\Talvik';
  assert.deepEqual(readdirSync(klasor).sort(), DOSYALAR);
  assert.deepEqual(readdirSync(baslatMenusu()).sort(), ['Talvik Sunucusu.lnk', 'Talvik.lnk']);

  assert.equal(await deger(`${SEMA}\\shell\\open\\command`), `"${winKlasor}\\talvik-istemci.exe" "%1"`);
  assert.equal(await deger(SEMA, 'URL Protocol'), '');
  assert.equal(await deger(KALDIRMA, 'DisplayVersion'), SURUM);
  assert.equal(await deger(KALDIRMA, 'UninstallString'), `"${winKlasor}\\kaldir.exe"`);
  assert.equal(await deger(KALDIRMA, 'QuietUninstallString'), `"${winKlasor}\\kaldir.exe" /S`);

  // The installed server keeps its settings beside it and serves the page.
  const port = await bosPort();
  writeFileSync(join(klasor, 'oda.json'), JSON.stringify({ sunucuAdi: 'Kurulu', port, upnp: false }));
  const s = await baslat(klasor, ['-konsol', '-arkaplan'], { wine: w });
  try {
    const sayfa = await fetch(`http://127.0.0.1:${port}/`).then((r) => r.text());
    assert.match(sayfa, /<html/i);
  } finally {
    await durdur(s, { wine: w });
  }
  const kullaniciDosyalari = readdirSync(klasor).filter((d) => !DOSYALAR.includes(d)).sort();
  assert.ok(kullaniciDosyalari.includes('talvik.log'), kullaniciDosyalari.join(','));

  // The uninstaller copies itself away and returns at once; it removes its own key last.
  assert.equal((await wineKomutuIle(w, join(klasor, 'kaldir.exe'), '/S')).kod, 0);
  for (let i = 0; i < 300 && (await deger(KALDIRMA, 'DisplayName')) !== null; i++) await bekle(100);
  assert.deepEqual(readdirSync(klasor).sort(), kullaniciDosyalari);
  assert.ok(!existsSync(baslatMenusu()));
  assert.equal(await deger(KALDIRMA, 'DisplayName'), null);
  assert.equal(await deger(SEMA), null);
});

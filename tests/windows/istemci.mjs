// talvik-istemci.exe under Wine: copies of it in fresh folders, with the stand-in web view runtime
// beside it when a test wants the window itself, and its error window answered on the screen.
import assert from 'node:assert/strict';
import { existsSync, readFileSync, writeFileSync } from 'node:fs';
import { dirname, join } from 'node:path';
import { bekleKadar } from '../web/tarayici.mjs';
import { baslat, programKlasoru } from './wine.mjs';
import { xdotool, ekranGoruntusu } from './ekran.mjs';

export const ISTEMCI = process.env.TALVIK_ISTEMCI;
export const TEKKOPYA = process.env.TALVIK_TEKKOPYA;
// Another program that takes the focus and sends keys (TusDeneme.cpp).
export const TUS_DENEME = process.env.TALVIK_TUS_DENEME;
// The stand-in runtime (a WebView2Loader.dll built for the tests) and the SDK's 32-bit loader.
export const SAHTE = process.env.TALVIK_SAHTE_WEBVIEW2;
export const YUKLEYICI_32 = process.env.TALVIK_YUKLEYICI_32;

export const SAYFA = 'http://talvik.localhost/';

// The program with its loader, in a folder whose name needs quoting and UTF-16.
export const istemciKlasoru = () => programKlasoru('Talvik İstemci Ğüş', [ISTEMCI, join(dirname(ISTEMCI), 'WebView2Loader.dll')]);

// The program with the stand-in runtime, set up by the lines given (see SahteWebView2.cpp).
export function sahteKlasoru(satirlar = []) {
  const klasor = programKlasoru('Talvik Sahte Ğ', [ISTEMCI, SAHTE]);
  writeFileSync(join(klasor, 'sahte-webview2.txt'), satirlar.map((s) => `${s}\n`).join(''));
  return klasor;
}

// What the stand-in recorded so far: one object per call or event.
export function kayit(klasor) {
  const dosya = join(klasor, 'sahte-webview2.log');
  return existsSync(dosya) ? readFileSync(dosya, 'utf8').split('\n').filter(Boolean).map((s) => JSON.parse(s)) : [];
}

export const kayitBekle = (klasor, kosul, ne, ms = 60000) => bekleKadar(() => kayit(klasor), kosul, ne, ms);
export const var_ = (cagri, deger) => (k) => k.some((s) => s.cagri === cagri && (deger === undefined || s.deger === deger));

// Starts the client and waits for its one error window, photographs it and answers it with Return
// (its default button); resolves to the exit status and standard error.
export async function hataPenceresiyleBitir(e, klasor, args, resim) {
  const s = await baslat(klasor, args, { wine: e.wine, exe: 'talvik-istemci.exe', hazir: /Talvik başlatılamadı/, ms: 120000 });
  const pencereler = () => xdotool(e.ekran, 'search', '--onlyvisible', '--name', '^Talvik$');
  // The main window, where there was one, is gone by then.
  const [kutu] = await bekleKadar(pencereler, (l) => l.length === 1, 'the error window alone', 60000);
  await ekranGoruntusu(e.ekran, resim);
  assert.equal(s.surec.exitCode, null, 'still running while the window is open');
  await xdotool(e.ekran, 'windowfocus', '--sync', kutu);
  await xdotool(e.ekran, 'key', 'Return');
  return { kod: await s.bitis, log: s.log() };
}

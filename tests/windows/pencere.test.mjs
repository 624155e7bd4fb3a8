// talvik-istemci.exe's window under Wine on the stand-in web view runtime (SahteWebView2.cpp): what
// the program asks of the runtime, in which order, and what it answers to the runtime's events
// (the page's requests, permissions, navigations, new windows, the page's messages, links handed
// over, processes that end, the push-to-talk key pressed in another program). Each run is one copy
// of the program in a folder of its own.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { readFileSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { bekleKadar } from '../web/tarayici.mjs';
import { baslat, programKlasoru, sonunaKadar, wineKomutuIle } from './wine.mjs';
import { ekranliWine, xdotool, ekranGoruntusu } from './ekran.mjs';
import { SAYFA, TUS_DENEME, sahteKlasoru, kayit, kayitBekle, var_, hataPenceresiyleBitir } from './istemci.mjs';

const e = ekranliWine();
const WEB = new URL('../../sunucu/web/', import.meta.url).pathname;

const istemciBaslat = (klasor, args = []) =>
  baslat(klasor, args, { wine: e.wine, exe: 'talvik-istemci.exe', hazir: /(?:)/ });

// Closes the window as the user would (WM_CLOSE); resolves to the exit status.
async function kapat(s) {
  await wineKomutuIle(e.wine, 'taskkill', '/im', 'talvik-istemci.exe');
  return s.bitis;
}

// The hand-over scripts the program ran, each run in node against a page that records what its
// talvikLinkAc received.
function verilenLinkler(k) {
  return k.filter((s) => s.cagri === 'ExecuteScript').map((s) => {
    const alinan = [];
    new Function('window', s.deger)({ talvikLinkAc: (l) => alinan.push(l) });
    assert.equal(alinan.length, 1, s.deger);
    return alinan[0];
  });
}

const HJS = 'text/javascript; charset=utf-8';
// Request → status, content type and the file of the web folder it must carry.
const ISTEKLER = [
  ['', 200, 'text/html; charset=utf-8', 'index.html'],
  ['index.html', 200, 'text/html; charset=utf-8', 'index.html'],
  ['index.html?oda=1', 200, 'text/html; charset=utf-8', 'index.html'],
  ...['app.js', 'baglanti.js', 'cizim.js', 'durum.js', 'odalar.js', 'sayfa.js', 'ses.js', 'yardimci.js', 'yonetim.js',
    'gate-worklet.js'].map((f) => [f, 200, HJS, f]),
  ['style.css', 200, 'text/css; charset=utf-8', 'style.css'],
  ['a/../app.js', 200, HJS, 'app.js'],
  ['yok.js', 404, 'text/plain; charset=utf-8', null],
  ['../../sunucu/web/app.js', 404, 'text/plain; charset=utf-8', null],
  ['%2e%2e/%2e%2e/etc/passwd', 404, 'text/plain; charset=utf-8', null],
  ['..\\..\\Windows\\win.ini', 404, 'text/plain; charset=utf-8', null],
];

// Kind (the runtime's number) × origin → allowed; nothing is kept in the profile.
const MIKROFON = 1;
const KAMERA = 2;
const KONUM = 3;
const BILDIRIM = 4;
const PANO = 6;
const OTOMATIK_OYNATMA = 9;
const YEREL_YAZI_TIPLERI = 10;
const IZINLER = [
  [MIKROFON, `${SAYFA}index.html`, true],
  [OTOMATIK_OYNATMA, `${SAYFA}index.html`, true],
  [MIKROFON, 'http://talvik.localhost', true],
  [KAMERA, `${SAYFA}index.html`, false],
  [KONUM, `${SAYFA}index.html`, false],
  [BILDIRIM, `${SAYFA}index.html`, false],
  [PANO, `${SAYFA}index.html`, false],
  [YEREL_YAZI_TIPLERI, `${SAYFA}index.html`, false],
  [MIKROFON, 'https://talvik.localhost/', false],
  [MIKROFON, 'http://talvik.localhost.example/', false],
  [OTOMATIK_OYNATMA, 'https://10.0.0.5:7400/', false],
];

const GEZINTILER = [
  [`${SAYFA}index.html`, false],
  ['https://evil.example/', true],
  ['http://talvik.localhostx/', true],
  ['file:///C:/Windows/win.ini', true],
  ['about:blank', true],
];

const START = 'talvik://10.0.0.5:7400/ilk?sifre=a';
// Origin × message → the answer posted, or none.
const MESAJLAR = [
  ['mesaj https://evil.example/ 1:baslangic_linki', null],
  ['mesaj http://talvik.localhost.example/ 2:baslangic_linki', null],
  [`mesaj-json ${SAYFA}index.html {"no":3}`, null],
  [`mesaj ${SAYFA}index.html çöp`, null],
  [`mesaj ${SAYFA}index.html 4`, null],
  [`mesaj ${SAYFA}index.html -5:baslangic_linki`, null],
  [`mesaj ${SAYFA}index.html 6:bilinmeyen`, '{"no":6,"yanit":null}'],
  [`mesaj ${SAYFA}index.html 7:baslangic_linki`, `{"no":7,"yanit":${JSON.stringify(START)}}`],
  [`mesaj ${SAYFA}index.html 8:baslangic_linki`, '{"no":8,"yanit":null}'],
];

// Links clicked inside the page, the awkward ones among them.
const TIKLANAN = [
  'TALVIK://10.0.0.9:7400/Oda',
  'talvik://10.0.0.9:7400/oda?sifre=a"b\'c\\d',
  'talvik://h:1/</script><script>alert(1)</script>',
  'talvik://h:1/satır\u2028ayraç\u2029son',
  'talvik://ğüşİıöç.example:7400/Çalışma Odası?sifre=ŞĞ',
];

test('the window on the stand-in runtime: order, pages, permissions, navigation, the bridge and links clicked in it', async () => {
  const ayar = [
    ...ISTEKLER.map(([yol]) => `olay istek ${SAYFA}${yol}`),
    ...IZINLER.map(([tur, koken]) => `olay izin ${tur} ${koken}`),
    ...GEZINTILER.map(([adres]) => `olay gezinti ${adres}`),
    'olay yeni-pencere https://evil.example/',
    ...MESAJLAR.map(([satir]) => `olay ${satir}`),
    `olay gezinti ${TIKLANAN[0]}`,
    ...TIKLANAN.slice(1, 3).map((l) => `olay yeni-pencere ${l}`),
    ...TIKLANAN.slice(3).map((l) => `olay gezinti ${l}`),
    'olay dpi 72',
  ];
  const klasor = sahteKlasoru(ayar);
  const s = await istemciBaslat(klasor, [START]);
  const k = await kayitBekle(klasor, var_('olaylar-bitti'), 'the scenario');
  const [pencere] = await bekleKadar(() => xdotool(e.ekran, 'search', '--onlyvisible', '--name', '^Talvik$'),
    (l) => l.length === 1, 'the window shown');
  assert.ok(pencere);
  await ekranGoruntusu(e.ekran, 'wine-istemci-sahte-pencere');
  assert.equal(await kapat(s), 0);

  // Made on the window's own thread (single-threaded apartment), with the profile in the user's data
  // and the page's host kept off the network.
  const ortam = k.find((x) => x.cagri === 'CreateCoreWebView2EnvironmentWithOptions');
  assert.equal(ortam.sta, true);
  assert.match(ortam.veri, /\\Talvik\\WebView2$/);
  assert.match(ortam.argumanlar, /--autoplay-policy=no-user-gesture-required/);
  assert.match(ortam.argumanlar, /--host-resolver-rules="MAP talvik\.localhost ~NOTFOUND"/);

  // The order the runtime asks for: the bridge's script in place and the filter set before Navigate.
  const sira = (cagri) => k.findIndex((x) => x.cagri === cagri);
  const navigate = sira('Navigate');
  assert.equal(k[navigate].deger, `${SAYFA}index.html`);
  assert.equal(k.filter((x) => x.cagri === 'Navigate').length, 1);
  for (const once of ['AddScriptToExecuteOnDocumentCreated.tamam', 'add_WebResourceRequested', 'add_PermissionRequested',
    'add_NavigationStarting', 'add_WebMessageReceived', 'add_ProcessFailed']) {
    assert.ok(sira(once) >= 0 && sira(once) < navigate, `${once} before Navigate`);
  }
  assert.ok(sira('AddWebResourceRequestedFilterWithRequestSourceKinds') < navigate);
  assert.match(k[sira('AddScriptToExecuteOnDocumentCreated')].deger, /talvikKabuk/);
  // The release build: neither the browser's keys (F5, Ctrl+R) nor its developer tools.
  const ayarlar = Object.fromEntries(k.filter((x) => x.cagri.startsWith('Settings.')).map((x) => [x.cagri, x.deger]));
  assert.deepEqual(ayarlar, {
    'Settings.IsStatusBarEnabled': '0', 'Settings.AreHostObjectsAllowed': '0', 'Settings.IsWebMessageEnabled': '1',
    'Settings.AreDevToolsEnabled': '0', 'Settings.AreBrowserAcceleratorKeysEnabled': '0',
  });
  assert.deepEqual(k.filter((x) => x.cagri === 'yok'), [], 'only methods the stand-in has');

  const istekler = k.filter((x) => x.cagri === 'istek');
  assert.equal(istekler.length, ISTEKLER.length);
  ISTEKLER.forEach(([yol, durum, tur, dosya], i) => {
    const x = istekler[i];
    assert.equal(x.deger, `${SAYFA}${yol}`);
    assert.equal(x.durum, durum, yol);
    assert.match(x.basliklar, new RegExp(`^Content-Type: ${tur.replace(/[.*+?^${}()|[\]\\]/g, '\\$&')}(\r\n|$)`), yol);
    if (dosya) assert.ok(readFileSync(join(klasor, x.dosya)).equals(readFileSync(join(WEB, dosya))), yol);
  });

  const izinler = k.filter((x) => x.cagri === 'izin');
  assert.deepEqual(izinler.map((x) => [x.tur, x.deger, x.durum, x.profildeSakla]),
    IZINLER.map(([tur, koken, izin]) => [tur, koken, izin ? 1 : 2, false]));

  const gezintiler = k.filter((x) => x.cagri === 'gezinti');
  // The first is the program's own Navigate.
  assert.deepEqual(gezintiler.slice(0, 1 + GEZINTILER.length).map((x) => [x.deger, x.iptal]),
    [[`${SAYFA}index.html`, false], ...GEZINTILER]);
  assert.ok(gezintiler.slice(1 + GEZINTILER.length).every((x) => x.iptal), 'links never load in the window');
  assert.ok(k.filter((x) => x.cagri === 'yeniPencere').every((x) => x.islendi), 'no window of its own');

  // The bridge: each message answered or not (the answer follows at once); only the page's first
  // ask gets the link.
  const yanitlar = k.flatMap((x, i) => (x.cagri !== 'mesaj' ? []
    : [k[i + 1]?.cagri === 'PostWebMessageAsJson' ? k[i + 1].deger : null]));
  assert.deepEqual(yanitlar, MESAJLAR.map(([, y]) => y));

  // Links clicked in the page reach it through its talvikLinkAc, exactly as written.
  assert.deepEqual(verilenLinkler(k), TIKLANAN);
  // A monitor of another scale (three quarters): the window takes the size the system suggests,
  // and the view follows it.
  const boyutlar = k.filter((x) => x.cagri === 'put_Bounds').map((x) => x.deger.split('x').map(Number));
  const [ilk, sonBoyut] = [boyutlar[0], boyutlar.at(-1)];
  const oran = [sonBoyut[0] / ilk[0], sonBoyut[1] / ilk[1]];
  assert.ok(oran.every((o) => o > 0.6 && o < 0.85), JSON.stringify(boyutlar));
});

test('a page whose response cannot be built: the prepared refusal, never the network', async () => {
  const klasor = sahteKlasoru(['yanit 0x8007000e', 'yanit-once 1', `olay istek ${SAYFA}app.js`]);
  const s = await istemciBaslat(klasor);
  const [istek] = (await kayitBekle(klasor, var_('istek'), 'the request')).filter((x) => x.cagri === 'istek');
  assert.equal(await kapat(s), 0);
  assert.equal(istek.durum, 503);
  assert.equal(istek.dosya, '');
});

test('a later start while the first is still being made: its link waits and reaches the page once the page asks for its own', async () => {
  const ilkLink = 'talvik://10.0.0.5:7400/ilk';
  const sonraki = 'talvik://10.0.0.6:7400/sonraki?sifre=ş';
  const klasor = sahteKlasoru(['kapi ac', `olay mesaj ${SAYFA}index.html 1:baslangic_linki`]);
  const s = await istemciBaslat(klasor, [ilkLink]);
  await kayitBekle(klasor, var_('CreateCoreWebView2EnvironmentWithOptions'), 'the environment asked for');
  const ikinci = await sonunaKadar(klasor, [sonraki], { wine: e.wine, exe: 'talvik-istemci.exe' });
  assert.equal(ikinci.kod, 0, ikinci.stderr);
  // The runtime answers only now.
  writeFileSync(join(klasor, 'ac'), '');
  const k = await kayitBekle(klasor, var_('ExecuteScript'), 'the later link handed to the page');
  const yanit = k.findIndex((x) => x.cagri === 'PostWebMessageAsJson');
  assert.equal(k[yanit].deger, `{"no":1,"yanit":${JSON.stringify(ilkLink)}}`);
  assert.ok(yanit < k.findIndex((x) => x.cagri === 'ExecuteScript'), 'after the start-up link');
  assert.deepEqual(verilenLinkler(k), [sonraki]);
  assert.equal(await kapat(s), 0);
});

test('a renderer that ends: the page loads again; the browser process that ends: the error window', async () => {
  const klasor = sahteKlasoru(['olay surec 1', 'olay bekle yeniden', 'olay surec 0']);
  const bitis = hataPenceresiyleBitir(e, klasor, [], 'wine-istemci-tarayici-kapandi');
  await kayitBekle(klasor, (k) => k.filter((x) => x.cagri === 'gezinti').length === 2, 'the page loaded again');
  assert.ok(var_('Reload')(kayit(klasor)));
  writeFileSync(join(klasor, 'yeniden'), '');
  const { kod, log } = await bitis;
  assert.notEqual(kod, 0);
  assert.match(log, /^Talvik başlatılamadı: web görünümünün tarayıcı süreci beklenmedik biçimde kapandı$/m);
});

// The bridge's script as the program gave it to the runtime, run in node against a stub page: what
// the page posts is kept in `giden`, `ver(json)` hands it a message the program posted, and the
// events it raises on the page are kept in `olaylar`.
function kopru(k) {
  const dinleyiciler = [];
  const giden = [];
  const olaylar = [];
  const window = {
    chrome: { webview: { addEventListener: (ad, f) => ad === 'message' && dinleyiciler.push(f), postMessage: (m) => giden.push(m) } },
    dispatchEvent: (o) => olaylar.push([o.type, o.detail]),
  };
  window.top = window;
  new Function('window', k.find((x) => x.cagri === 'AddScriptToExecuteOnDocumentCreated').deger)(window);
  return { kabuk: window.talvikKabuk, giden, olaylar, ver: (json) => dinleyiciler.forEach((f) => f({ data: JSON.parse(json) })) };
}

// talvik-tus-deneme.exe's report: the events sent with their times, and per scan code the downs
// and ups its own window received.
function tusRaporu({ kod, stderr }) {
  assert.equal(kod, 0, stderr);
  const satirlar = stderr.split(/\r?\n/).map((s) => s.split(' '));
  return {
    gonderilen: satirlar.filter(([ad]) => ad === 'gonderildi').map(([, olay, us]) => [olay, Number(us)]),
    alinan: Object.fromEntries(satirlar.filter(([ad]) => ad === 'alindi').map(([, t, b, k]) => [t, [Number(b), Number(k)]])),
  };
}

// The key's events come from another program of the same Wine, sent with SendInput: Wine's X11
// driver hands the screen's real key events only to a focused window of Wine's own, so a second
// Wine program with the focus is what stands in here for a game that has it on Windows.
test('the push-to-talk key pressed in another program: down and up reach the page once each, that program still gets every key, and none after the page stops', async (t) => {
  const [izle, birak] = ['1:genel_tus:KeyV', '2:genel_tus:'];
  const klasor = sahteKlasoru([`olay mesaj ${SAYFA}index.html ${izle}`, 'olay bekle basildi',
    `olay mesaj ${SAYFA}index.html ${birak}`, 'olay bekle yine-basildi']);
  const s = await istemciBaslat(klasor);
  const deneme = programKlasoru('Tuş Deneme', [TUS_DENEME]);
  const tuslar = (...olaylar) => sonunaKadar(deneme, olaylar, { wine: e.wine, exe: 'talvik-tus-deneme.exe' }).then(tusRaporu);

  await kayitBekle(klasor, var_('PostWebMessageAsJson', '{"no":1,"yanit":"windows"}'), 'the key watched');
  // V (scan code 2f) down, held (a repeat), up; B (30) down and up.
  const ilk = await tuslar('2f+', '2f+', '2f-', '30+', '30-');
  // The hook only looks: the focused program got each of them.
  assert.deepEqual(ilk.alinan, { '2f': [2, 1], '30': [1, 1] });
  writeFileSync(join(klasor, 'basildi'), '');
  await kayitBekle(klasor, var_('PostWebMessageAsJson', '{"no":2,"yanit":null}'), 'the key let go');
  // Hooks run before the focused program gets the key, so a message, had there been one, would be
  // in the record by the time this ends.
  const sonra = await tuslar('2f+', '2f-');
  assert.deepEqual(sonra.alinan, { '2f': [1, 1] });
  writeFileSync(join(klasor, 'yine-basildi'), '');
  const k = await kayitBekle(klasor, var_('olaylar-bitti'), 'the scenario');
  assert.equal(await kapat(s), 0);

  const gonderilen = k.filter((x) => x.cagri === 'PostWebMessageAsJson');
  assert.deepEqual(gonderilen.map((x) => x.deger), ['{"no":1,"yanit":"windows"}', '{"tus":"KeyV","basili":true}',
    '{"tus":"KeyV","basili":false}', '{"no":2,"yanit":null}']);

  // The page's side: its calls are the messages the scenario gave, and what the program posted
  // answers them and becomes its "talvik-tus" events.
  const sayfa = kopru(k);
  const izleniyor = sayfa.kabuk.cagir('genel_tus:KeyV');
  for (const x of gonderilen.slice(0, 3)) sayfa.ver(x.deger);
  const birakildi = sayfa.kabuk.cagir('genel_tus:');
  sayfa.ver(gonderilen[3].deger);
  assert.deepEqual(sayfa.giden, [izle, birak]);
  assert.equal(await izleniyor, 'windows');
  assert.equal(await birakildi, null);
  assert.deepEqual(sayfa.olaylar, [['talvik-tus', { kod: 'KeyV', basili: true }], ['talvik-tus', { kod: 'KeyV', basili: false }]]);

  // From the key sent to the message posted, for the note (not a bound).
  const gecikme = [[ilk.gonderilen[0], gonderilen[1]], [ilk.gonderilen[2], gonderilen[2]]]
    .map(([[olay, us], x]) => `${olay} ${((x.mikrosaniye - us) / 1000).toFixed(2)} ms`);
  t.diagnostic(`key sent → message posted: ${gecikme.join(', ')}`);
});

// Chromium pages and aiortc peers join a room on talvik-sunucu.exe and hear each other: the media
// path of the Windows program. Wine's server and helpers run inside a network namespace of the test's own, so
// the program sees only that namespace's addresses; nothing leaves it.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { spawn } from 'node:child_process';
import { createNamespace, launchChromium } from '../rtc/harness.js';
import { bosPort } from '../yardimci/sunucu.mjs';
import { sekme, duyuyor, kart, durumda } from '../web/tarayici.mjs';
import { klasorHazirla, baslat, durdur, kendiWine } from './wine.mjs';

const oda = (id, ad) => ({ id, ad, sifre: '' });

let ag;
let wine;
let s;
let krom;
let port;

before(async () => {
  ag = createNamespace({ prefix: 'tvk-wine', address: '10.77.14.1/24' });
  wine = await kendiWine({ agAlani: ag.name });
  port = await bosPort();
  s = await baslat(klasorHazirla({ sunucuAdi: 'Ev', port, odalar: [oda('genel', 'Genel Sohbet'), oda('aiortc', 'Aiortc')] }),
    ['-konsol', '-arkaplan', '-upnp-kapali'], { wine });
  krom = await launchChromium(ag.name);
  krom.context.setDefaultTimeout(30000);
});

after(async () => {
  await krom?.close();
  if (s) await durdur(s, { wine });
  await wine?.kapat();
  ag?.remove();
});

async function gir(ad, adres) {
  const page = await sekme(krom.context);
  await page.goto(`http://${adres}:${port}/`);
  await page.waitForSelector('#rooms .room');
  await page.fill('#name', ad);
  await page.click('#rooms [data-room="genel"]');
  await page.waitForSelector('#room:not([hidden])');
  return { page, id: await durumda(page, () => S.myId) };
}

test('two pages in one room on the Windows program hear each other', async () => {
  assert.match(s.log(), /Ağdan: +http:\/\/10\.77\.14\.1:/);
  // Separate loopback names keep the two pages' storages apart, as on two computers.
  const ada = await gir('Ada', 'localhost');
  const bora = await gir('Bora', '127.0.0.1');
  await ada.page.waitForSelector(`${kart(bora.id)} .vol:not([hidden])`);
  await duyuyor(ada.page, bora.id, 'Ada hears Bora');
  await duyuyor(bora.page, ada.id, 'Bora hears Ada');
  assert.deepEqual([...ada.page.hatalar, ...bora.page.hatalar], []);
  await ada.page.close();
  await bora.page.close();
});

test('an aiortc tone reaches a second aiortc peer through the Windows program', async () => {
  const py = spawn('ip', ['netns', 'exec', ag.name, '/usr/bin/python3', new URL('./aiortc_uyeler.py', import.meta.url).pathname,
    '10.77.14.1', String(port), 'aiortc']);
  let cikti = '';
  py.stdout.on('data', (d) => { cikti += d; });
  py.stderr.on('data', (d) => { cikti += d; });
  const zamanAsimi = setTimeout(() => py.kill('SIGKILL'), 120000);
  const kod = await new Promise((resolve) => py.on('close', resolve));
  clearTimeout(zamanAsimi);
  assert.equal(kod, 0, cikti);
  assert.match(cikti, /tone received/);
});

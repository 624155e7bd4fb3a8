// A friend's browser trusts the server with nothing to click through: pebble (a test authority)
// issues the server's certificate, and the friend's Chromium, in the authority's namespace (outside
// the server's LAN), knows pebble's root from its own certificate database, as a browser knows
// the public authorities, with no certificate flag. The host copies the browser invite from its
// page on this computer; the friend opens it, joins and hears the host.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { mkdtempSync, mkdirSync, writeFileSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { launchChromium } from '../rtc/harness.js';
import { acmeOrtami, SUNUCU_IP } from './ortam.mjs';
import { toastBekle, ekranGoruntusu, duyuyor, durumda, bekleKadar } from '../web/tarayici.mjs';

const PORT = 7400 + Math.floor(Math.random() * 1000);
const ODA = { id: 'genel', ad: 'Genel Sohbet', sifre: '' };

let o, s, ev, arkadas, evDizini;

// A home folder whose NSS database (where Chromium on Linux looks for roots a user added) trusts
// `kokPem` for servers.
function guvenenEv(kokPem) {
  const dizin = mkdtempSync(path.join(tmpdir(), 'talvik-acme-ev-'));
  const nss = path.join(dizin, '.pki', 'nssdb');
  mkdirSync(nss, { recursive: true });
  execFileSync('certutil', ['-d', `sql:${nss}`, '-N', '--empty-password']);
  writeFileSync(path.join(dizin, 'kok.pem'), kokPem);
  execFileSync('certutil', ['-d', `sql:${nss}`, '-A', '-t', 'C,,', '-n', 'pebble-kok', '-i', path.join(dizin, 'kok.pem')]);
  return dizin;
}

before(async () => {
  o = await acmeOrtami();
  await o.pebble({ httpPort: PORT, gecerlilikSn: 3600 });
  s = await o.sunucu({ port: PORT, ek: { odalar: [ODA] } });
  await s.logBekle(/Güvenilir sertifika alındı/, 90000);
  evDizini = guvenenEv(o.kok());
  ev = await launchChromium(o.S, { viewport: { width: 1280, height: 800 }, permissions: ['clipboard-read', 'clipboard-write'] });
  arkadas = await launchChromium(o.C, { viewport: { width: 1280, height: 800 }, env: { ...process.env, HOME: evDizini } });
  for (const b of [ev, arkadas]) b.context.setDefaultTimeout(30000);
});

after(async () => {
  await arkadas?.close();
  await ev?.close();
  await s?.durdur();
  o?.kapat();
  if (evDizini) rmSync(evDizini, { recursive: true, force: true });
});

function hataTopla(page) {
  page.hatalar = [];
  page.on('pageerror', (e) => page.hatalar.push(e.message));
  return page;
}

test('the browser invite opens with no certificate warning, and the friend hears the host', async () => {
  // The host on this computer: its card names the trusted certificate, and the invite carries the
  // public address with no note about a warning.
  const evSayfa = hataTopla(await ev.context.newPage());
  await evSayfa.goto(`http://localhost:${PORT}/`);
  await evSayfa.waitForFunction((ip) => document.querySelector('#yGuvenilirDurum')?.textContent.includes(`${ip} için güvenilir sertifika alır`), SUNUCU_IP);
  await ekranGoruntusu(evSayfa, 'acme-yonetim-guvenilir');
  await evSayfa.fill('#name', 'Ev Sahibi');
  await evSayfa.click(`#rooms [data-room="${ODA.id}"]`);
  await evSayfa.waitForSelector('#room:not([hidden])');
  const evId = await durumda(evSayfa, () => S.myId);
  await evSayfa.click('#tarayiciDavet');
  const davet = `https://${SUNUCU_IP}:${PORT}/#${ODA.id}`;
  await toastBekle(evSayfa, `Tarayıcı daveti kopyalandı: ${davet}`, true);
  assert.equal(await evSayfa.evaluate(() => navigator.clipboard.readText()), davet);

  // The friend: the page loads (a certificate error would fail the navigation), its context is
  // secure, and the browser's own security state says so.
  const sayfa = hataTopla(await arkadas.context.newPage());
  const cdp = await arkadas.context.newCDPSession(sayfa);
  let guvenlik = null;
  cdp.on('Security.visibleSecurityStateChanged', (e) => { guvenlik = e.visibleSecurityState; });
  await cdp.send('Security.enable');
  const cevap = await sayfa.goto(davet);
  assert.equal(cevap.status(), 200);
  const ayrinti = await cevap.securityDetails();
  assert.match(ayrinti.issuer, /Pebble Intermediate/);
  assert.equal(await sayfa.evaluate(() => window.isSecureContext), true);
  const durum = await bekleKadar(async () => guvenlik, (g) => g && g.securityState === 'secure', 'a secure security state');
  assert.match(durum.certificateSecurityState.issuer, /Pebble Intermediate/);
  await ekranGoruntusu(sayfa, 'acme-arkadas');

  await sayfa.waitForSelector(`#rooms .room.invited[data-room="${ODA.id}"]`);
  await sayfa.fill('#name', 'Arkadaş');
  await sayfa.click(`#rooms [data-room="${ODA.id}"]`);
  await sayfa.waitForSelector('#room:not([hidden])');
  assert.equal(await durumda(sayfa, () => S.ws.url), `wss://${SUNUCU_IP}:${PORT}/ws`);
  await duyuyor(sayfa, evId, 'the friend hears the host');
  assert.deepEqual(evSayfa.hatalar, []);
  assert.deepEqual(sayfa.hatalar, []);
});

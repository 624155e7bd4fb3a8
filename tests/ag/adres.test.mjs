// The server's network changes under it: DHCP gives it another address, later a second network
// comes up. The server runs with its own 20-minute check interval, so only the system's notice of
// the change can bring its monitor in within the test's bounds. Home-network members are a
// Chromium in the router's namespace that reaches the server only at its new address.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { agOrtami, servis, SUNUCU_IP } from './ortam.mjs';
import { PROGRAM, selamlasma } from '../yardimci/sunucu.mjs';
import { launchChromium } from '../rtc/harness.js';
import { sekme, durumda, duyuyor } from '../web/tarayici.mjs';

const YENI_IP = '10.88.7.2';
const YENI_MODEM = '10.88.7.1';
const UCUNCU_IP = '10.88.8.2';

// The host addresses a join is offered; the public address's candidate comes last.
async function hostAdaylari(s) {
  const uye = await s.baglan();
  await selamlasma(uye);
  uye.gonder({ type: 'join', room: 'genel', name: 'Deneme' });
  const adresler = [];
  for (;;) {
    const m = await uye.sonraki(15000);
    if (m.type !== 'candidate') continue;
    const [, adres, tur] = m.candidate.candidate.match(/ udp \d+ (\S+) \d+ typ (\w+)/);
    if (tur === 'srflx') break;
    adresler.push(adres);
  }
  await uye.kapat();
  return adresler;
}

// Milliseconds from bas until the server's log matches desen; fails after a generous bound.
async function logaKadar(s, desen, bas) {
  const log = await s.logBekle(desen, 60000);
  assert.match(log, desen);
  return Date.now() - bas;
}

test('a changed address reaches the monitor within seconds, later joins and home-network voice', async (t) => {
  const o = await agOrtami({ cihazlar: [{ port: 5000, yol: '/igd.xml', servisler: [servis('WANIPConnection:1')] }] });
  t.after(() => o.kapat());
  const s = await o.sunucu({ program: PROGRAM });
  t.after(() => s.durdur());
  await logaKadar(s, /UPnP: port açıldı/, Date.now());
  assert.deepEqual(await hostAdaylari(s), [SUNUCU_IP]);

  await t.test('DHCP moves the server to another address', async (tt) => {
    const bas = Date.now();
    const olay = o.modem.olaylar.length;
    o.ip(o.R, 'addr', 'add', `${YENI_MODEM}/24`, 'dev', 'v1');
    o.ip(o.S, 'addr', 'add', `${YENI_IP}/24`, 'dev', 'v0');
    o.ip(o.S, 'addr', 'del', `${SUNUCU_IP}/24`, 'dev', 'v0');
    o.ip(o.S, 'route', 'replace', 'default', 'via', YENI_MODEM);
    // The test's multicast route would otherwise send the router search from the link-local
    // address, which the router cannot answer.
    o.ip(o.S, 'route', 'replace', '239.0.0.0/8', 'dev', 'v0', 'src', YENI_IP);
    const tepki = await logaKadar(s, new RegExp(`ağ adresleri değişti\\n.*Ağdan: +http://${YENI_IP.replaceAll('.', '\\.')}:${s.port}\\n`), bas);
    // The router is searched for again from the new address, and the port mapped to it.
    const esleme = await o.modem.bekle((e) => e.olay === 'soap' && e.eylem === 'AddPortMapping', 60000, 'a new mapping', olay);
    assert.equal(esleme.args.NewInternalClient, YENI_IP);
    assert.ok(o.modem.olaylar.slice(olay).some((e) => e.olay === 'msearch' && e.kimden === YENI_IP));
    tt.diagnostic(`from the address change to the monitor's log line: ${tepki} ms (within 10 s of the previous check); to the new mapping: ${esleme.t - bas} ms`);
    assert.deepEqual(await hostAdaylari(s), [YENI_IP]);
  });

  await t.test('two members in the other namespace hear each other at the new address', async () => {
    const krom = await launchChromium(o.R, { ignoreHTTPSErrors: true });
    t.after(() => krom.close());
    krom.context.setDefaultTimeout(30000);
    const sayfalar = [];
    for (const ad of ['Ada', 'Bora']) {
      const p = await sekme(krom.context);
      await p.goto(`https://${YENI_IP}:${s.port}/`);
      await p.fill('#name', ad);
      await p.click('#rooms [data-room="genel"]');
      await p.waitForSelector('#room:not([hidden])');
      p.id = await durumda(p, () => S.myId);
      sayfalar.push(p);
    }
    const [ada, bora] = sayfalar;
    await duyuyor(ada, bora.id, 'Ada hears Bora');
    await duyuyor(bora, ada.id, 'Bora hears Ada');
    for (const p of sayfalar) assert.deepEqual(p.hatalar, []);
  });

  await t.test('a second network coming up long after the last check', async (tt) => {
    const bas = Date.now();
    o.ip(o.S, 'addr', 'add', `${UCUNCU_IP}/24`, 'dev', 'v0');
    const tepki = await logaKadar(s, new RegExp(`Ağdan: +http://${UCUNCU_IP.replaceAll('.', '\\.')}:`), bas);
    tt.diagnostic(`from the address change to the monitor's log line: ${tepki} ms`);
    assert.deepEqual((await hostAdaylari(s)).sort(), [YENI_IP, UCUNCU_IP]);
  });
});

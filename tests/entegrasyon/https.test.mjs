// HTTPS on the same port as HTTP: the first byte decides, the routes and answers are the same.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import https from 'node:https';
import http from 'node:http';
import net from 'node:net';
import tls from 'node:tls';
import { sunucuBaslat, baglan, selamlasma } from '../yardimci/sunucu.mjs';
import { tlsIstemcisi, ikiKayit } from '../yardimci/tls.mjs';

let s;
before(async () => { s = await sunucuBaslat(); });
after(async () => { await s?.durdur(); });

// One request on a fresh connection; the self-signed certificate is accepted as a person would.
function iste(modul, port, yol, secenek = {}) {
  return new Promise((resolve, reject) => {
    const istek = modul.request({ host: '127.0.0.1', port, path: yol, agent: false, rejectUnauthorized: false, ...secenek }, (cevap) => {
      let govde = '';
      cevap.setEncoding('utf8');
      cevap.on('data', (d) => { govde += d; });
      cevap.on('end', () => resolve({ durum: cevap.statusCode, basliklar: cevap.headers, govde, soket: cevap.socket }));
    });
    istek.on('error', reject);
    istek.end();
  });
}

// The headers that do not depend on the moment of asking.
const kalici = ({ date, ...geri }) => geri;

function tlsBaglan(port, secenek = {}) {
  return new Promise((resolve, reject) => {
    const soket = tls.connect({ host: '127.0.0.1', port, rejectUnauthorized: false, ...secenek }, () => resolve(soket));
    soket.once('error', reject);
  });
}

// Reads and drops what arrives (an alert), so that the end of the stream is seen.
function kapanisBekle(soket) {
  return new Promise((resolve) => {
    if (soket.destroyed) resolve();
    soket.once('close', resolve);
    soket.resume();
  });
}

test('the same files, statuses and headers over HTTP and HTTPS', async () => {
  for (const [yol, yontem] of [['/', 'GET'], ['/app.js', 'GET'], ['/yonetim.js', 'HEAD'], ['/yok.js', 'GET'], ['/ws', 'GET']]) {
    const duz = await iste(http, s.port, yol, { method: yontem });
    const guvenli = await iste(https, s.port, yol, { method: yontem });
    assert.equal(guvenli.durum, duz.durum, yol);
    assert.deepEqual(kalici(guvenli.basliklar), kalici(duz.basliklar), yol);
    assert.equal(guvenli.govde, duz.govde, yol);
    assert.ok(guvenli.soket.encrypted && !duz.soket.encrypted, yol);
  }
});

test('the certificate is the one whose fingerprint the server logged; TLS 1.2 and 1.3 only', async () => {
  const logdaki = s.log().match(/HTTPS sertifikası SHA-256: ([0-9A-F:]+)/);
  assert.ok(logdaki, s.log());
  const soket = await tlsBaglan(s.port);
  const sertifika = soket.getPeerCertificate();
  assert.equal(sertifika.fingerprint256, logdaki[1]);
  assert.equal(sertifika.pubkey.length, 65); // an uncompressed P-256 point
  assert.equal(soket.getProtocol(), 'TLSv1.3');
  soket.destroy();

  const tls12 = await tlsBaglan(s.port, { maxVersion: 'TLSv1.2' });
  assert.equal(tls12.getProtocol(), 'TLSv1.2');
  tls12.destroy();
  // The client side allows the old version here, so a refusal is the server's.
  await assert.rejects(tlsBaglan(s.port, { minVersion: 'TLSv1', maxVersion: 'TLSv1.1', ciphers: 'DEFAULT@SECLEVEL=0' }));
});

test('a WebSocket over TLS gets the same greeting; only this computer\'s pages are administrators', async () => {
  const duz = await selamlasma(await baglan(s.port));
  for (const origin of [undefined, `https://localhost:${s.port}`, `https://127.0.0.1:${s.port}`, 'http://talvik.localhost',
    'talvik-istemci://talvik.localhost']) {
    const c = await baglan(s.port, { tls: true, origin });
    const { hello, yonetim, state } = await selamlasma(c);
    assert.equal(hello.yonetici, true, origin);
    assert.deepEqual(yonetim, duz.yonetim, origin);
    assert.deepEqual(state, duz.state, origin);
    assert.deepEqual({ ...hello, id: '' }, { ...duz.hello, id: '' }, origin);
    await c.kapat();
  }
  // Other web applications of this computer are not this server's pages.
  for (const origin of ['https://example.com', `https://192.168.1.5:${s.port}`, 'https://localhost.example.com',
    'http://localhost:1', 'ws://localhost', `https://localhost:${s.port + 1}`]) {
    const c = await baglan(s.port, { tls: true, origin });
    const { hello, yonetim } = await selamlasma(c);
    assert.equal(yonetim, undefined, origin);
    assert.equal(hello.yonetici, undefined, origin);
    await c.kapat();
  }
});

test('a TLS start followed by garbage, or a stalled handshake, is closed and disturbs nobody', async () => {
  const cop = net.connect(s.port, '127.0.0.1');
  cop.on('error', () => {});
  cop.write(Buffer.concat([Buffer.from([0x16, 0x03, 0x01, 0x00, 0x40, 0x01, 0x00, 0x00, 0x3c]), Buffer.alloc(60, 0xee)]));
  const yarim = net.connect(s.port, '127.0.0.1');
  yarim.on('error', () => {});
  yarim.write(Buffer.from([0x16, 0x03, 0x01]));

  await kapanisBekle(cop);
  // While one handshake hangs, both ways in still answer.
  assert.equal((await iste(http, s.port, '/')).durum, 200);
  assert.equal((await iste(https, s.port, '/')).durum, 200);
  await kapanisBekle(yarim);
  const c = await baglan(s.port, { tls: true });
  assert.equal((await selamlasma(c)).hello.yonetici, true);
  await c.kapat();
});

// TLS lets a ClientHello come in several records; the first may be shorter than a ClientHello's
// fixed part, or end inside its extensions.
test('a ClientHello split over two records completes the handshake and gets the page', async () => {
  for (const [kesim, surum] of [[20, 'TLSv1.3'], [200, 'TLSv1.3'], [20, 'TLSv1.2']]) {
    const soket = net.connect(s.port, '127.0.0.1');
    soket.on('error', () => {});
    let ilk = true;
    const istemci = tlsIstemcisi((parca) => {
      if (!ilk) return soket.write(parca);
      ilk = false;
      for (const kayit of ikiKayit(Buffer.from(parca), kesim)) soket.write(kayit);
    }, { maxVersion: surum });
    soket.on('data', istemci.gelen);
    const cevap = await new Promise((resolve) => {
      let gelen = '';
      istemci.soket.once('secureConnect', () => istemci.soket.write('GET / HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n'));
      istemci.soket.on('data', (d) => { gelen += d; });
      istemci.soket.on('end', () => resolve(gelen));
      soket.on('close', () => resolve(gelen));
    });
    soket.destroy();
    assert.match(cevap, /^HTTP\/1\.1 200 /, `${kesim} ${surum}`);
  }
});

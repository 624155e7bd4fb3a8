// The trusted certificate by ACME against pebble, a test authority, in namespaces of the test's
// own: issuance by http-01 and by tls-alpn-01, the stored files, a restart that reuses the
// certificate, renewal while a session stays, the weekly limit across a restart, and failures that
// leave the self-signed certificate with a reason and back off.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { statSync, writeFileSync, readFileSync } from 'node:fs';
import { execFileSync } from 'node:child_process';
import path from 'node:path';
import { acmeOrtami, gorunumBekle, sunulan, SUNUCU_IP, CA_IP } from './ortam.mjs';
import { selamlasma, klasorHazirla } from '../yardimci/sunucu.mjs';

// Short enough for renewal (at two thirds) to come within the test.
const GECERLILIK_SN = 45;
const PORT = 7400 + Math.floor(Math.random() * 1000);

let o;
before(async () => {
  o = await acmeOrtami();
  await o.pebble({ httpPort: PORT, gecerlilikSn: GECERLILIK_SN });
});
after(() => o?.kapat());

// The first admin view after the greeting, and the session.
async function yonetici(s) {
  const c = await s.baglan();
  const { yonetim } = await selamlasma(c);
  return { c, yonetim };
}

test('issuance, stored files, restart, renewal while a session stays', async () => {
  const s = await o.sunucu({ port: PORT });
  const klasor = s.klasor;
  let ilkSeri;
  try {
    const { c } = await yonetici(s);
    const v = await gorunumBekle(c, (y) => !!y.guvenilirAdres);
    assert.equal(v.guvenilir, true);
    assert.equal(v.guvenilirAdres, SUNUCU_IP);
    assert.ok(v.guvenilirBitis * 1000 > Date.now());
    const log = await s.logBekle(/Güvenilir sertifika alındı: .*, (\d+) ms/);
    assert.match(log, /Güvenilir sertifika isteniyor: .*http-01/);
    console.log('issuance (http-01):', log.match(/Güvenilir sertifika alındı: .*/)[0]);

    // Outside the LAN: pebble's certificate with its chain, which its root verifies.
    const uzak = sunulan(o.C, PORT);
    ilkSeri = uzak.seri;
    assert.match(uzak.veren, /Pebble Intermediate/);
    const kok = path.join(o.dir, 'kok.pem');
    writeFileSync(kok, o.kok());
    const zincir = path.join(o.dir, 'zincir.pem');
    writeFileSync(zincir, uzak.pem);
    execFileSync('openssl', ['verify', '-CAfile', kok, '-untrusted', zincir, '-verify_ip', SUNUCU_IP, zincir]);
    // On the LAN (here: the computer itself) the self-signed certificate stays.
    const yerel = execFileSync('ip', ['netns', 'exec', o.S, 'openssl', 's_client', '-connect', `127.0.0.1:${PORT}`],
      { input: '', stdio: ['pipe', 'pipe', 'ignore'] }).toString();
    assert.doesNotMatch(yerel, /Pebble/);

    for (const ad of ['talvik-acme-hesap.pem', 'talvik-acme-sertifika.pem', 'talvik-acme-anahtar.pem', 'talvik-acme-verilen.json']) {
      assert.equal(statSync(path.join(klasor, ad)).mode & 0o777, 0o600, ad);
    }
    c.kapat();
  } finally {
    await s.durdur();
  }

  // A restart uses the stored certificate, with no new order.
  const s2 = await o.sunucu({ klasor, port: PORT });
  try {
    await s2.logBekle(/Güvenilir sertifika kullanılıyor/, 15000);
    assert.doesNotMatch(s2.log(), /Güvenilir sertifika isteniyor/);
    const oturum = await o.uzakOturum(PORT);
    assert.equal(oturum.seri, ilkSeri);

    // Renewal at two thirds of the lifetime: new handshakes get the new certificate; the
    // session that started with the old one goes on.
    await s2.logBekle(/Güvenilir sertifika alındı/, GECERLILIK_SN * 1000 + 30000);
    assert.match(s2.log(), /Güvenilir sertifika alındı/);
    const yeni = sunulan(o.C, PORT).seri;
    assert.notEqual(yeni, ilkSeri);
    assert.equal(await oturum.acikMi(), true);
    oturum.kapat();
    // Both issues are counted for the week, in the file.
    const verilen = JSON.parse(readFileSync(path.join(klasor, 'talvik-acme-verilen.json'), 'utf8'));
    assert.equal(verilen[SUNUCU_IP].length, 2);
  } finally {
    await s2.durdur();
  }
});

// Only 443 forwarded: the authority's TLS handshake with ALPN "acme-tls/1" and the address's
// reverse name gets the challenge certificate. Afterwards the same hello gets the usual one.
test('tls-alpn-01 issues where only port 443 leads here', async () => {
  const s = await o.sunucu({ port: PORT, guvenilir: { port80ElleYonlendirildi: false, port443ElleYonlendirildi: true } });
  try {
    const log = await s.logBekle(/Güvenilir sertifika alındı: .*, (\d+) ms/, 60000);
    assert.match(log, /Güvenilir sertifika isteniyor: .*tls-alpn-01/);
    console.log('issuance (tls-alpn-01):', log.match(/Güvenilir sertifika alındı: .*/)[0]);
    const tersAd = SUNUCU_IP.split('.').reverse().join('.') + '.in-addr.arpa';
    const sonra = sunulan(o.C, PORT, ['-alpn', 'acme-tls/1', '-servername', tersAd]);
    assert.match(sonra.veren, /Pebble Intermediate/);
    assert.equal(sonra.alpn, null);
  } finally {
    await s.durdur();
  }
});

// Five certificates this week, counted before a restart: no sixth order.
test('the weekly limit holds across a restart', async () => {
  const port = PORT + 3000;
  const klasor = klasorHazirla(o.ayar(port));
  const simdi = Math.floor(Date.now() / 1000);
  const zamanlar = [5, 4, 3, 2, 1].map((saat) => simdi - saat * 3600);
  writeFileSync(path.join(klasor, 'talvik-acme-verilen.json'), JSON.stringify({ [SUNUCU_IP]: zamanlar }));
  const s = await o.sunucu({ klasor, port });
  try {
    const { c } = await yonetici(s);
    const v = await gorunumBekle(c, (y) => !!y.guvenilirNeden);
    assert.equal(v.guvenilirNeden, 'Bu adres için bu hafta yeterince sertifika alındı.');
    assert.equal(v.guvenilirSonraki, zamanlar[0] + 7 * 24 * 3600);
    assert.doesNotMatch(s.log(), /Güvenilir sertifika isteniyor/);
    c.kapat();
  } finally {
    await s.durdur();
  }
});

test('failures leave the self-signed certificate, say why, and back off', async () => {
  const tablo = [
    // Nothing listens at the directory.
    { guvenilir: { dizin: `https://${CA_IP}:14999/dir`, ilkBeklemeSn: 2 }, neden: 'Sertifika makamına ulaşılamadı.' },
    // The authority validates on the test's port, where this server is not.
    { guvenilir: { ilkBeklemeSn: 2 }, port: PORT + 1000, neden: 'Sertifika makamı bu adrese 80 portundan ulaşamadı.' },
    // The same by tls-alpn-01, where only 443 is forwarded.
    { guvenilir: { ilkBeklemeSn: 2, port80ElleYonlendirildi: false, port443ElleYonlendirildi: true }, port: PORT + 1000,
      neden: 'Sertifika makamı bu adrese 443 portundan ulaşamadı.' },
  ];
  for (const d of tablo) {
    const s = await o.sunucu({ port: d.port, guvenilir: d.guvenilir });
    try {
      const { c } = await yonetici(s);
      // The planned waits double: 2 s, 4 s, 8 s after each failure.
      const bekleme = [];
      let once = 0;
      while (bekleme.length < 3) {
        const v = await gorunumBekle(c, (y) => !!y.guvenilirSonraki && y.guvenilirSonraki !== once);
        assert.equal(v.guvenilirNeden, d.neden);
        assert.equal(v.guvenilirAdres, undefined);
        bekleme.push(v.guvenilirSonraki - Math.round(Date.now() / 1000));
        once = v.guvenilirSonraki;
      }
      assert.ok(bekleme[1] > bekleme[0] && bekleme[2] > bekleme[1], `waits ${bekleme}`);
      assert.doesNotMatch(sunulan(o.C, s.port).veren, /Pebble/);
      c.kapat();
    } finally {
      await s.durdur();
    }
  }
});

test('switched off by default, and switched on from the admin card', async () => {
  const port = PORT + 2000;
  const klasor = klasorHazirla({ sunucuAdi: 'Sertifika', port, disAdres: SUNUCU_IP });
  const s = await o.sunucu({ klasor, port });
  try {
    const { c, yonetim } = await yonetici(s);
    assert.ok(!yonetim.guvenilir);
    c.gonder({ type: 'admin', op: 'guvenilir-sertifika', on: true });
    const v = await gorunumBekle(c, (y) => y.guvenilir === true);
    assert.equal(v.guvenilir, true);
    // Without a forwarded port 80 or a router, it says so instead of ordering.
    const neden = await gorunumBekle(c, (y) => !!y.guvenilirNeden);
    assert.match(neden.guvenilirNeden, /80 ya da 443 portunu elle/);
    assert.match(s.dosya('oda.json'), /"acik": true/);
    c.kapat();
  } finally {
    await s.durdur();
  }
});

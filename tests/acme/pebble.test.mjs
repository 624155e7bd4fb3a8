// The trusted certificate by ACME against pebble, a test authority, in namespaces of the test's
// own: issuance by http-01, the stored files, a restart that reuses the certificate, renewal while
// a session stays, and failures that leave the self-signed certificate with a reason and back off.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { statSync, writeFileSync } from 'node:fs';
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
    console.log('issuance:', log.match(/Güvenilir sertifika alındı: .*/)[0]);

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

    for (const ad of ['talvik-acme-hesap.pem', 'talvik-acme-sertifika.pem', 'talvik-acme-anahtar.pem']) {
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
  } finally {
    await s2.durdur();
  }
});

test('failures leave the self-signed certificate, say why, and back off', async () => {
  const tablo = [
    // Nothing listens at the directory.
    { guvenilir: { dizin: `https://${CA_IP}:14999/dir`, ilkBeklemeSn: 2 }, neden: 'Sertifika makamına ulaşılamadı.' },
    // The authority validates on the test's port, where this server is not.
    { guvenilir: { ilkBeklemeSn: 2 }, port: PORT + 1000, neden: 'Sertifika makamı bu adrese 80 portundan ulaşamadı.' },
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
    assert.match(neden.guvenilirNeden, /80 portunu elle/);
    assert.match(s.dosya('oda.json'), /"acik": true/);
    c.kapat();
  } finally {
    await s.durdur();
  }
});

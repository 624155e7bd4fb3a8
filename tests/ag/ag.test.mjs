// Reachability against a fake router and a fake STUN server in network namespaces of the test's
// own: discovery, the mappings and their arguments, the monitor's status messages and log lines,
// the public address in offers, shutdown and the removal mode.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { agOrtami, servis, SUNUCU_IP, bekle } from './ortam.mjs';
import { selamlasma } from '../yardimci/sunucu.mjs';

const IP1 = servis('WANIPConnection:1');
const IP2 = servis('WANIPConnection:2');
const PPP = servis('WANPPPConnection:1');
const modem = (servisler, port = 5000, yol = '/aciklama.xml') => ({ port, yol, servisler });

// The next "ag" message that satisfies kosul.
async function agBekle(istemci, kosul = () => true, ms = 20000) {
  const son = Date.now() + ms;
  for (;;) {
    const m = await istemci.sonraki(Math.max(1, son - Date.now()));
    if (m.type === 'ag' && kosul(m.ag)) return m.ag;
  }
}

const CGNAT_METNI = /ortak IP \(CGNAT\) kullanıyor/;

test('the monitor reports, maps through the preferred service, follows changes and cleans up', async (t) => {
  // The router keeps the first check waiting, so the greeting surely comes before its end.
  const o = await agOrtami({ cihazlar: [modem([PPP, IP1, IP2])], disIP: '203.0.113.7', stunIP: '203.0.113.7', sessiz: true });
  t.after(() => o.kapat());
  const s = await o.sunucu();
  t.after(() => s.durdur());
  const port = s.port;
  const yonetici = await s.baglan();
  const { hello } = await selamlasma(yonetici);
  assert.deepEqual(hello.ag, { port, lan: null, public: '', upnp: 'bekliyor', detay: 'Ağ kontrol ediliyor…', cgnat: false, elleAdr: false });

  await t.test('a check that the router stalls ends at its deadline', async () => {
    await o.modem.bekle((e) => e.olay === 'soap', 15000, 'the first mapping request');
    await o.modem.ayarla({ sessiz: false });
    const ag = await agBekle(yonetici);
    assert.equal(ag.upnp, 'hata');
    await s.logDogrula(/UPnP: TCP \d+ açılamadı: AddPortMapping: modem zamanında cevap vermedi/);
  });

  await t.test('all clear', async (tt) => {
    const bas = o.modem.olaylar.length;
    const ag = await agBekle(yonetici);
    const gecis = o.modem.olaylar.slice(bas);
    const arama = gecis.find((e) => e.olay === 'msearch');
    const stun = gecis.find((e) => e.olay === 'stun');
    tt.diagnostic(`one check with discovery: ${stun.t - arama.t} ms from the first search to the STUN request, ${gecis.filter((e) => e.olay === 'msearch').length} M-SEARCH requests`);
    assert.deepEqual(ag, {
      port, lan: [`${SUNUCU_IP}:${port}`], public: `203.0.113.7:${port}`, upnp: 'acik',
      detay: `Modemde port otomatik açıldı (TCP+UDP ${port}). İnternetteki arkadaşlarınız davet linkiyle bağlanabilir.`,
      cgnat: false, elleAdr: false,
    });
    const eklemeler = o.modem.soaplar(bas).filter((e) => e.eylem === 'AddPortMapping');
    assert.ok(eklemeler.length >= 2);
    assert.ok(eklemeler.every((e) => e.servis === IP2), 'the :2 service is used');
    for (const [i, proto] of ['TCP', 'UDP'].entries()) {
      assert.deepEqual(eklemeler[i].args, {
        NewRemoteHost: '', NewExternalPort: String(port), NewProtocol: proto, NewInternalPort: String(port),
        NewInternalClient: SUNUCU_IP, NewEnabled: '1', NewPortMappingDescription: `Talvik ${proto}`, NewLeaseDuration: '3600',
      });
    }
    const log = await s.logBekle(/İnternetten: {6}203\.0\.113\.7/);
    assert.match(log, /UPnP: port açıldı\n/);
    assert.match(log, new RegExp(`İnternetten: {6}203\\.0\\.113\\.7:${port}\\n`));
    assert.doesNotMatch(log, /Ağdan: .*(169\.254|fd00|127\.0\.0\.1)/);
  });

  await t.test('a cached router costs three SOAP requests and no search', async (tt) => {
    await agBekle(yonetici);
    const bas = o.modem.olaylar.length;
    await agBekle(yonetici);
    const yeni = o.modem.olaylar.slice(bas);
    tt.diagnostic(`one check with a cached router: ${yeni.find((e) => e.olay === 'stun').t - yeni[0].t} ms from the first SOAP request to the STUN request`);
    assert.deepEqual(yeni.filter((e) => e.olay === 'soap').map((e) => `${e.eylem} ${e.args.NewProtocol ?? ''}`),
      ['AddPortMapping TCP', 'AddPortMapping UDP', 'GetExternalIPAddress ']);
    assert.equal(yeni.filter((e) => e.olay === 'msearch').length, 0);
    // The same status again: nothing new in the log.
    assert.equal(s.log().match(/UPnP: port açıldı/g).length, 1);
  });

  await t.test('a router with a shared address means CGNAT', async () => {
    await o.modem.ayarla({ disIP: '100.72.1.5', stunIP: '100.72.1.5' });
    const ag = await agBekle(yonetici, (a) => a.cgnat);
    assert.equal(ag.public, `100.72.1.5:${port}`);
    assert.match(ag.detay, CGNAT_METNI);
    await s.logBekle(/CGNAT/);
  });

  await t.test('STUN seeing another address means CGNAT; public is what STUN saw', async () => {
    await o.modem.ayarla({ disIP: '203.0.113.7', stunIP: '198.51.100.9' });
    const ag = await agBekle(yonetici, (a) => a.public === `198.51.100.9:${port}`);
    assert.equal(ag.cgnat, true);
    assert.equal(ag.upnp, 'acik');
  });

  await t.test('a new public address reaches the offers of later joins', async () => {
    await o.modem.ayarla({ disIP: '203.0.113.99', stunIP: '203.0.113.99' });
    await agBekle(yonetici, (a) => a.public === `203.0.113.99:${port}` && !a.cgnat);
    // The engine is swapped before the message goes out.
    const uye = await s.baglan();
    await selamlasma(uye);
    uye.gonder({ type: 'join', room: 'genel', name: 'Ayşe' });
    let aday;
    while (!aday) {
      const m = await uye.sonraki(10000);
      if (m.type === 'candidate' && / 203\.0\.113\.99 \d+ typ srflx/.test(m.candidate.candidate)) aday = m;
    }
    await uye.kapat();
  });

  await t.test('a silent router delays no join', async () => {
    await o.modem.ayarla({ sessiz: true });
    const bas = o.modem.olaylar.length;
    await o.modem.bekle((e) => e.olay === 'soap', 15000, 'a SOAP request to the silent router', bas);
    const iki = [await s.baglan(), await s.baglan()];
    for (const [i, u] of iki.entries()) {
      await selamlasma(u);
      u.gonder({ type: 'join', room: 'genel', name: `Kişi ${i}` });
    }
    for (const u of iki) {
      let tamam = false;
      while (!tamam) { const m = await u.sonraki(5000); tamam = m.type === 'offer'; }
    }
    for (const u of iki) await u.kapat();
  });

  await t.test('shutdown removes the mappings, also from a router that no longer answers', async () => {
    s.surec.kill('SIGTERM');
    const { kod } = await s.bitis;
    assert.equal(kod, 0);
    assert.match(s.log(), new RegExp(`Modemdeki ${port} port yönlendirmesi kaldırıldı`));
    const silinen = o.modem.soaplar().filter((e) => e.eylem === 'DeletePortMapping');
    assert.ok(silinen.some((e) => e.args.NewProtocol === 'TCP'));
  });
});

test('router behaviours across checks', async (t) => {
  const o = await agOrtami({ cihazlar: [modem([IP1], 80, '/igd.xml')] });
  t.after(() => o.kapat());
  const s = await o.sunucu();
  t.after(() => s.durdur());
  const u = await s.baglan();
  await selamlasma(u);

  await t.test('a description address without a port still finds the router', async () => {
    const ag = await agBekle(u);
    assert.equal(ag.upnp, 'acik');
  });

  await t.test('a router that only takes leases without time limit gets them at every check', async () => {
    await o.modem.ayarla({ kira0: true });
    await agBekle(u);
    const bas = o.modem.olaylar.length;
    await agBekle(u);
    assert.deepEqual(o.modem.soaplar(bas).filter((e) => e.eylem === 'AddPortMapping')
      .map((e) => `${e.args.NewProtocol} ${e.args.NewLeaseDuration}`), ['TCP 3600', 'TCP 0', 'UDP 3600', 'UDP 0']);
    await o.modem.ayarla({ kira0: false });
  });

  await t.test('UDP refused: the error names UDP and the port, and the next check searches again', async () => {
    await o.modem.ayarla({ ret: ['UDP'] });
    const ag = await agBekle(u, (a) => a.upnp === 'hata');
    assert.match(ag.detay, /Modem otomatik port açmayı \(UPnP\) desteklemiyor/);
    await s.logBekle(new RegExp(`UPnP: UDP ${s.port} açılamadı: `));
    const bas = o.modem.olaylar.length;
    await agBekle(u);
    assert.ok(o.modem.olaylar.slice(bas).some((e) => e.olay === 'msearch'));
    await o.modem.ayarla({ ret: [] });
  });

  await t.test('external address failure keeps the router', async () => {
    await o.modem.ayarla({ disHata: true });
    await agBekle(u, (a) => a.upnp === 'hata');
    const bas = o.modem.olaylar.length;
    await agBekle(u, (a) => a.upnp === 'hata');
    const yeni = o.modem.olaylar.slice(bas);
    assert.equal(yeni.filter((e) => e.olay === 'msearch').length, 0);
    assert.equal(yeni.filter((e) => e.olay === 'soap').length, 3);
    await s.logBekle(/UPnP: dış IP alınamadı: /);
  });
});

test('two routers: the preferred service type wins over the order of answers', async (t) => {
  const o = await agOrtami({ cihazlar: [modem([IP1], 5000), modem([IP2], 5001)] });
  t.after(() => o.kapat());
  const s = await o.sunucu();
  t.after(() => s.durdur());
  const u = await s.baglan();
  await selamlasma(u);
  assert.equal((await agBekle(u)).upnp, 'acik');
  const eklemeler = o.modem.soaplar().filter((e) => e.eylem === 'AddPortMapping');
  assert.ok(eklemeler.length > 0 && eklemeler.every((e) => e.port === 5001));
});

test('no router, UPnP off and a manual address', async (t) => {
  const o = await agOrtami({ cihazlar: [], stunIP: '203.0.113.7' });
  t.after(() => o.kapat());

  await t.test('no router: "yok"; a manual address with its own port wins', async () => {
    const s = await o.sunucu({ ayar: { disAdres: '203.0.113.50:9000' } });
    const u = await s.baglan();
    await selamlasma(u);
    const ag = await agBekle(u);
    assert.equal(ag.upnp, 'yok');
    assert.equal(ag.public, '203.0.113.50:9000');
    assert.equal(ag.elleAdr, true);
    await s.logDogrula(/UPnP: modem desteklemiyor/);
    await s.durdur();
  });

  await t.test('UPnP switched off', async () => {
    const s = await o.sunucu({ ayar: { upnp: false } });
    const u = await s.baglan();
    await selamlasma(u);
    const ag = await agBekle(u);
    assert.equal(ag.upnp, 'kapali');
    assert.equal(ag.public, `203.0.113.7:${s.port}`);
    assert.match(ag.detay, /Otomatik port açma kapalı/);
    await s.durdur();
  });

  await t.test('the removal mode without a router ends with status 1', async () => {
    const { kod, stderr } = await o.calistir(['-port-kapat']);
    assert.equal(kod, 1);
    assert.match(stderr, /UPnP destekli modem bulunamadı/);
  });
});

// The trusted certificate's challenge port: 80 when the router maps it, else 443 (tls-alpn-01);
// neither is said on the card. The mapping goes at exit with the others. The authority here is a
// closed port, so each order ends at once.
test('the certificate authority is let in on port 443 where 80 cannot be mapped', async (t) => {
  const o = await agOrtami({ cihazlar: [modem([IP1])], retDisPort: [80, 443] });
  t.after(() => o.kapat());
  const s = await o.sunucu({ ayar: { guvenilirSertifika: { acik: true, dizin: 'https://10.88.0.1:9/dir', ilkBeklemeSn: 1 } } });
  t.after(() => s.durdur());
  const c = await s.baglan();
  await selamlasma(c);
  const gorunum = async (kosul) => {
    for (const son = Date.now() + 30000; ;) {
      const m = await c.sonraki(Math.max(1, son - Date.now()));
      if (m.type === 'yonetim' && kosul(m.yonetim)) return m.yonetim;
    }
  };
  await gorunum((y) => y.guvenilirNeden === 'Modemde 80 ve 443 portları bu bilgisayara açılamadı.');
  const bas = o.modem.olaylar.length;
  await o.modem.ayarla({ retDisPort: [80] });
  await gorunum((y) => y.guvenilirNeden === 'Sertifika makamına ulaşılamadı.');
  const eklenen = o.modem.soaplar(bas).filter((e) => e.eylem === 'AddPortMapping' && e.args.NewPortMappingDescription === 'Talvik sertifika');
  // Each port is asked with a lease, then without one.
  const sira = [...new Set(eklenen.map((e) => `${e.args.NewExternalPort}>${e.args.NewInternalPort}`))];
  assert.deepEqual(sira, ['80>' + s.port, '443>' + s.port]);
  await s.logDogrula(/Güvenilir sertifika isteniyor: 203\.0\.113\.7 \(.*, tls-alpn-01\)/);
  c.kapat();

  s.surec.kill('SIGTERM');
  assert.equal((await s.bitis).kod, 0);
  const silinen = o.modem.soaplar().filter((e) => e.eylem === 'DeletePortMapping').map((e) => `${e.args.NewProtocol} ${e.args.NewExternalPort}`);
  assert.ok(silinen.includes('TCP 443'), silinen.join(', '));
  assert.ok(!silinen.includes('TCP 80'), silinen.join(', '));
});

test('the removal mode removes both mappings and ends with status 0', async (t) => {
  const o = await agOrtami({ cihazlar: [modem([IP1])] });
  t.after(() => o.kapat());
  const { kod, stderr } = await o.calistir(['-port-kapat']);
  assert.equal(kod, 0, stderr);
  assert.match(stderr, /Modemdeki 7400 port yönlendirmesi kaldırıldı/);
  assert.deepEqual(o.modem.soaplar().map((e) => `${e.eylem} ${e.args.NewProtocol} ${e.args.NewExternalPort}`),
    ['DeletePortMapping TCP 7400', 'DeletePortMapping UDP 7400']);
});

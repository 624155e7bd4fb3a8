// Soak: 30 members joining, switching and leaving rooms at random for a while, then counts of
// what is left behind, offers that came while one was outstanding, and the server's memory.
//   cd tests && TALVIK_SUNUCU=../build/sunucu/talvik-sunucu node ../bench/oda_soak.mjs [seconds]
// Needs root (network namespace). 6 members are Chromium pages with real audio; 24 are scripted
// WebSocket members (in one page of the same browser) that answer with a made-up answer after a
// random delay: they never connect, so their connections fail after about 30 s.
import { readFileSync } from 'node:fs';
import { agKur, sunucuBaslat, tarayiciAc, uyeAc, bekle } from '../tests/oda/ortam.mjs';

const sure = Number(process.argv[2] ?? 300) * 1000;
const ODALAR = ['bir', 'iki', 'uc'];
const rssMiB = (pid) => Number(/VmRSS:\s+(\d+)/.exec(readFileSync(`/proc/${pid}/status`, 'utf8'))[1]) / 1024;
const rastgele = (a, b) => a + Math.random() * (b - a);
const sec = (dizi) => dizi[Math.floor(Math.random() * dizi.length)];

// Scripted members, run inside the page: the protocol without media.
function robotlar(sayi) {
  const hex = (n) => [...crypto.getRandomValues(new Uint8Array(n))].map((b) => b.toString(16).padStart(2, '0'));
  function cevapYaz(teklif, kimlik) {
    const bolumler = teklif.split(/\r?\nm=/).slice(1);
    const midler = bolumler.map((b) => /^a=mid:(\S+)/m.exec(b)[1]);
    const satirlar = ['v=0', 'o=- 1 2 IN IP4 127.0.0.1', 's=-', 't=0 0', `a=group:BUNDLE ${midler.join(' ')}`,
      ...kimlik, 'a=setup:active'];
    bolumler.forEach((b, i) => {
      const port = /^audio (\d+)/.exec(b)[1];
      const yon = /^a=recvonly/m.test(b) ? 'sendonly' : /^a=inactive/m.test(b) ? 'inactive' : 'recvonly';
      satirlar.push(`m=audio ${port === '0' ? 0 : 9} UDP/TLS/RTP/SAVPF 111`, 'c=IN IP4 0.0.0.0', `a=mid:${midler[i]}`,
        `a=${yon}`, 'a=rtcp-mux', 'a=rtpmap:111 opus/48000/2');
    });
    return satirlar.join('\r\n') + '\r\n';
  }
  window.robotlar = [];
  for (let i = 0; i < sayi; i++) {
    const r = { teklif: 0, ihlal: 0, ayrildi: 0, bekleyen: false, odada: false, katilim: 0 };
    r.ws = new WebSocket(`ws://${location.host}/ws`);
    r.gonder = (m) => r.ws.readyState === 1 && r.ws.send(JSON.stringify(m));
    r.ws.onmessage = (e) => {
      const m = JSON.parse(e.data);
      if (m.type === 'joined') {
        // Like a browser: one set of ICE and DTLS credentials per connection.
        r.kimlik = [`a=ice-ufrag:${hex(4).join('')}`, `a=ice-pwd:${hex(12).join('')}`,
          `a=fingerprint:sha-256 ${hex(32).join(':').toUpperCase()}`];
        r.bekleyen = false; r.odada = true; r.katilim++;
      }
      if (m.type === 'left') { r.ayrildi++; r.odada = false; r.bekleyen = false; }
      if (m.type !== 'offer') return;
      r.teklif++;
      if (r.bekleyen) r.ihlal++;
      r.bekleyen = true;
      const sdp = m.sdp;
      const katilim = r.katilim;  // an answer never goes to a later join's connection
      setTimeout(() => { if (r.odada && r.katilim === katilim) { r.bekleyen = false; r.gonder({ type: 'answer', sdp: cevapYaz(sdp, r.kimlik) }); } }, Math.random() * 1500);
    };
    window.robotlar.push(r);
  }
  window.robotKatil = (i, oda) => { window.robotlar[i].gonder({ type: 'join', room: oda, name: `robot${i}` }); };
  window.robotAyril = (i) => { const r = window.robotlar[i]; r.odada = false; r.bekleyen = false; r.gonder({ type: 'leave' }); };
  window.robotOzet = () => window.robotlar.map(({ teklif, ihlal, ayrildi }) => ({ teklif, ihlal, ayrildi }));
}

const ag = agKur();
let sunucu;
let tarayici;
try {
  sunucu = await sunucuBaslat(ag.ad, ODALAR.map((id) => ({ id, ad: id, sifre: '' })));
  tarayici = await tarayiciAc(ag.ad);
  const sayfalar = [];
  for (let i = 0; i < 6; i++) sayfalar.push(await uyeAc(tarayici.baglam, sunucu));
  const robotSayfasi = await tarayici.baglam.newPage();
  await robotSayfasi.goto(sunucu.url);
  await robotSayfasi.evaluate(robotlar, 24);
  await bekle(1000);

  // Every member: a join, a switch of room or a leave every 2 to 15 seconds (pages) or 2 to 40
  // seconds (scripted ones, so that some of their connections stay long enough to fail).
  const uyeler = [
    ...sayfalar.map((s) => ({ odada: false, enCok: 15000, katil: (o) => s.katil(o), ayril: () => s.ayril() })),
    ...Array.from({ length: 24 }, (_, i) => ({
      odada: false,
      enCok: 40000,
      katil: (o) => robotSayfasi.evaluate(([k, x]) => window.robotKatil(k, x), [i, o]),
      ayril: () => robotSayfasi.evaluate((k) => window.robotAyril(k), i),
    })),
  ];
  const bas = Date.now();
  const rss = [[0, rssMiB(sunucu.pid)]];
  const olcer = setInterval(() => {
    try { rss.push([Math.round((Date.now() - bas) / 1000), rssMiB(sunucu.pid)]); } catch { console.log(`server gone:\n${sunucu.log().slice(-2000)}`); process.exit(1); }
  }, 10000);
  let islem = 0;
  await Promise.all(uyeler.map(async (u) => {
    while (Date.now() - bas < sure) {
      await bekle(rastgele(2000, u.enCok));
      if (Date.now() - bas >= sure) break;
      if (u.odada && Math.random() < 0.5) { await u.ayril(); u.odada = false; } else { await u.katil(sec(ODALAR)); u.odada = true; }
      islem++;
    }
  }));
  clearInterval(olcer);
  for (const u of uyeler) if (u.odada) await u.ayril();
  await bekle(3000);

  // A member that joins each empty room must be sent nothing: a forwarding track left in a room
  // would show up in its first offer.
  const yoklayici = await uyeAc(tarayici.baglam, sunucu);
  const kalanIz = [];
  for (const oda of ODALAR) {
    const isaret = (await yoklayici.mesajlar()).length;
    await yoklayici.katil(oda);
    const t = await yoklayici.bekleMesaj('offer', isaret);
    await bekle(1000);
    kalanIz.push((t?.sdp.match(/^a=msid:/gm) || []).length);
    await yoklayici.ayril();
    await bekle(500);
  }
  await bekle(2000);
  rss.push([Math.round((Date.now() - bas) / 1000), rssMiB(sunucu.pid)]);

  const log = sunucu.log();
  const say = (re) => (log.match(re) || []).length;
  const girdi = say(/\] .* → /g);
  const cikti = say(/\] .* ← /g);
  const kapandi = say(/: bağlantı closed/g);
  const koptu = say(/: bağlantı failed/g);
  const cevapHatasi = say(/cevap hatası/g);
  const robot = await robotSayfasi.evaluate(() => window.robotOzet());
  let sayfaIhlal = 0;
  for (const s of sayfalar) sayfaIhlal += await s.ihlal();
  const teklifler = robot.reduce((a, r) => a + r.teklif, 0) + (await Promise.all(sayfalar.map(async (s) => (await s.teklifler()).length))).reduce((a, b) => a + b, 0);
  console.log(`ran ${(sure / 1000).toFixed(0)} s: ${islem} member actions, ${girdi} joins, ${cikti} leaves, ${koptu} connections failed, ${cevapHatasi} answers refused`);
  console.log(`peer connections closed ${kapandi} of ${girdi} made (not closed: ${girdi - kapandi})`);
  console.log(`forwarding tracks left in the empty rooms: ${kalanIz.join(', ')}`);
  console.log(`offers received ${teklifler}; offers while one was outstanding: pages ${sayfaIhlal}, scripted ${robot.reduce((a, r) => a + r.ihlal, 0)}`);
  console.log(`server RSS MiB over time (s: MiB): ${rss.map(([t, m]) => `${t}:${m.toFixed(1)}`).join(' ')}`);
} finally {
  await tarayici?.kapat();
  await sunucu?.durdur();
  ag.sil();
}

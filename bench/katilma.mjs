// Join latency and what a join costs the other sessions, with 1, 10 and 30 members in the room.
//   cd tests && TALVIK_SUNUCU=../build/sunucu/talvik-sunucu node ../bench/katilma.mjs [joins per size]
// Members answer every offer with a made-up answer, so their connections are stable (as in a real
// room) for the few seconds this runs. A probe session meanwhile asks for a missing room every
// millisecond; its round trip while joins happen shows how long a join keeps others waiting.
import { sunucuBaslat, baglan, selamlasma, bekle, bosPort } from '../tests/yardimci/sunucu.mjs';
import { cevapci } from '../tests/yardimci/cevap.mjs';

const KATILMA = Number(process.argv[2] ?? 100);

// A session that answers every offer at once; returns once its first offer is answered.
async function uye(port, ad) {
  const c = await baglan(port);
  await selamlasma(c);
  const cevapYaz = cevapci();
  let cevaplandi;
  const ilkCevap = new Promise((r) => { cevaplandi = r; });
  c.ws.on('message', (v) => {
    const m = JSON.parse(v.toString());
    if (m.type !== 'offer') return;
    c.gonder({ type: 'answer', sdp: cevapYaz(m.sdp) });
    cevaplandi();
  });
  c.gonder({ type: 'join', room: 'oda', name: ad });
  await ilkCevap;
  return c;
}

// Reads until the room list no longer holds the measuring session.
async function ayrildiBekle(c) {
  for (;;) {
    const m = await c.sonraki(10000);
    if (m.type === 'state' && !m.rooms.some((o) => (o.peers ?? []).some((p) => p.name === 'olcen'))) return;
  }
}

const yuzdelik = (d, p) => d[Math.min(d.length - 1, Math.floor(p * d.length))];
const ms = (ns) => (Number(ns) / 1e6).toFixed(2);

async function olc(uyeSayisi) {
  const s = await sunucuBaslat({ ayar: { sunucuAdi: 'Bench', port: await bosPort(), odalar: [{ id: 'oda', ad: 'Oda', sifre: '' }] } });
  try {
    const uyeler = [];
    for (let i = 0; i < uyeSayisi; i++) uyeler.push(await uye(s.port, `uye${i}`));

    // The probe: one request in flight at a time, its round trips recorded by when they started.
    const sonda = await baglan(s.port);
    await selamlasma(sonda);
    const turlar = [];
    let calis = true;
    const sondaBitti = (async () => {
      while (calis) {
        const t0 = process.hrtime.bigint();
        sonda.gonder({ type: 'join', room: 'yok' });
        await sonda.sonraki(10000);
        turlar.push(process.hrtime.bigint() - t0);
        await bekle(1);
      }
    })();

    const olcen = await baglan(s.port);
    await selamlasma(olcen);
    const sureler = [];
    for (let i = 0; i < KATILMA; i++) {
      const t0 = process.hrtime.bigint();
      olcen.gonder({ type: 'join', room: 'oda', name: 'olcen' });
      let katildi = false, teklif = null;
      while (!katildi || !teklif) {
        const m = await olcen.sonraki(10000);
        if (m.type === 'joined') katildi = true;
        if (m.type === 'offer') teklif = m.sdp;
      }
      sureler.push(process.hrtime.bigint() - t0);
      olcen.gonder({ type: 'answer', sdp: cevapci()(teklif) });
      olcen.gonder({ type: 'leave' });
      await ayrildiBekle(olcen);
    }
    calis = false;
    await sondaBitti;
    sureler.sort((a, b) => (a < b ? -1 : 1));
    turlar.sort((a, b) => (a < b ? -1 : 1));
    console.log(`${String(uyeSayisi).padStart(2)} members: join→joined+offer p50 ${ms(yuzdelik(sureler, 0.5))} ms, ` +
      `p99 ${ms(yuzdelik(sureler, 0.99))} ms, max ${ms(sureler.at(-1))} ms | other session's round trip ` +
      `p50 ${ms(yuzdelik(turlar, 0.5))} ms, p99 ${ms(yuzdelik(turlar, 0.99))} ms, max ${ms(turlar.at(-1))} ms ` +
      `(${turlar.length} probes)`);
    for (const u of uyeler) u.ws.terminate();
    sonda.ws.terminate();
    olcen.ws.terminate();
  } finally {
    await s.durdur();
  }
}

for (const n of [1, 10, 30]) await olc(n);

// Greeting latency and memory per idle session of the real server.
//   TALVIK_SUNUCU=build/sunucu/talvik-sunucu node bench/oturumlar.mjs [sessions]
import { readFileSync } from 'node:fs';
import { sunucuBaslat, baglan, selamlasma, bekle } from '../tests/yardimci/sunucu.mjs';

const oturumSayisi = Number(process.argv[2] ?? 500);
const rssKiB = (pid) => Number(/VmRSS:\s+(\d+)/.exec(readFileSync(`/proc/${pid}/status`, 'utf8'))[1]);
const yuzdelik = (dizi, p) => [...dizi].sort((a, b) => a - b)[Math.min(dizi.length - 1, Math.floor(dizi.length * p))];

const s = await sunucuBaslat();
try {
  // Warm up the threads and allocator with a few sessions first.
  for (let i = 0; i < 20; i++) { const c = await baglan(s.port); await selamlasma(c); await c.kapat(); }
  await bekle(200);
  const once = rssKiB(s.surec.pid);

  const gecikmeler = [];
  const istemciler = [];
  for (let i = 0; i < oturumSayisi; i++) {
    const bas = process.hrtime.bigint();
    const c = await baglan(s.port, { origin: 'http://example.com' });
    await selamlasma(c);
    gecikmeler.push(Number(process.hrtime.bigint() - bas) / 1e6);
    istemciler.push(c);
  }
  await bekle(500);
  const sonra = rssKiB(s.surec.pid);
  console.log(`sessions: ${oturumSayisi}`);
  console.log(`greeting (connect + upgrade + hello + state) ms: p50 ${yuzdelik(gecikmeler, 0.5).toFixed(2)} p99 ${yuzdelik(gecikmeler, 0.99).toFixed(2)}`);
  console.log(`server RSS KiB: before ${once}, with sessions ${sonra}, per idle session ${((sonra - once) / oturumSayisi).toFixed(1)}`);
  for (const c of istemciler) c.ws.terminate();
} finally {
  await s.durdur();
}

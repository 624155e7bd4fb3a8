// What TLS on the shared port costs: connection setup latency and the server's CPU time per new
// connection, plain HTTP beside HTTPS (TLS 1.3 and 1.2), each ending with one GET of "/".
//   TALVIK_SUNUCU=build/sunucu/talvik-sunucu node bench/tls_el_sikisma.mjs [connections]
import { readFileSync } from 'node:fs';
import http from 'node:http';
import https from 'node:https';
import { sunucuBaslat } from '../tests/yardimci/sunucu.mjs';

const adet = Number(process.argv[2] ?? 500);
const yuzdelik = (dizi, p) => [...dizi].sort((a, b) => a - b)[Math.min(dizi.length - 1, Math.floor(dizi.length * p))];
// utime + stime of the server process, in clock ticks (100 per second on Linux).
const cpuTik = (pid) => readFileSync(`/proc/${pid}/stat`, 'utf8').split(') ')[1].split(' ').slice(11, 13).reduce((a, b) => a + Number(b), 0);

function al(modul, port, secenek) {
  return new Promise((resolve, reject) => {
    const istek = modul.get({ host: '127.0.0.1', port, path: '/', agent: false, rejectUnauthorized: false, ...secenek }, (c) => {
      c.resume();
      c.on('end', resolve);
    });
    istek.on('error', reject);
  });
}

async function olc(ad, modul, port, secenek, pid) {
  for (let i = 0; i < 20; i++) await al(modul, port, secenek);
  const sureler = [];
  const tik = cpuTik(pid);
  const bas = process.hrtime.bigint();
  for (let i = 0; i < adet; i++) {
    const t = process.hrtime.bigint();
    await al(modul, port, secenek);
    sureler.push(Number(process.hrtime.bigint() - t) / 1e6);
  }
  const toplamMs = Number(process.hrtime.bigint() - bas) / 1e6;
  const cpuMs = ((cpuTik(pid) - tik) * 10) / adet;
  console.log(`${ad.padEnd(8)} connect+GET ms: p50 ${yuzdelik(sureler, 0.5).toFixed(2)} p99 ${yuzdelik(sureler, 0.99).toFixed(2)}` +
    `  server CPU per connection ms: ${cpuMs.toFixed(3)}  connections/s (one at a time): ${((adet * 1000) / toplamMs).toFixed(0)}`);
}

const s = await sunucuBaslat();
try {
  console.log(`connections per case: ${adet}`);
  await olc('http', http, s.port, {}, s.surec.pid);
  await olc('tls1.3', https, s.port, {}, s.surec.pid);
  await olc('tls1.2', https, s.port, { maxVersion: 'TLSv1.2' }, s.surec.pid);
} finally {
  await s.durdur();
}

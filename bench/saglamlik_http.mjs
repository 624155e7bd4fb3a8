// What the HTTP layer holds under four attacks on loopback, for the notes:
//   tls   – resident memory while N unfinished TLS handshakes wait, and 3 s after all are closed
//   ping  – pings one WebSocket session may send before it is closed (bounded at 11 s)
//   yarim – sessions still open 15 s after each began a fragmented message it never finishes
//   yerel – descriptors one local program can take from a server that has 1,024
//   TALVIK_SUNUCU=build/sunucu/talvik-sunucu node bench/saglamlik_http.mjs [tls|ping|yarim|yerel ...]
import { readFileSync, readdirSync } from 'node:fs';
import net from 'node:net';
import WebSocket from '../tests/node_modules/ws/index.js';
import { sunucuBaslat, baglan, selamlasma, bekle } from '../tests/yardimci/sunucu.mjs';
import { clientHello } from '../tests/yardimci/tls.mjs';

const rssMiB = (pid) => Number(/VmRSS:\s+(\d+)/.exec(readFileSync(`/proc/${pid}/status`, 'utf8'))[1]) / 1024;

async function tlsOlc(s, adet = 2000) {
  const hello = await clientHello();
  const taban = rssMiB(s.surec.pid);
  const soketler = await Promise.all(Array.from({ length: adet }, () => new Promise((resolve) => {
    const k = net.connect(s.port, '127.0.0.1', () => k.write(hello));
    k.on('error', () => resolve(k));
    k.once('data', () => resolve(k));
  })));
  const tepe = rssMiB(s.surec.pid);
  for (const k of soketler) k.destroy();
  await bekle(3000);
  console.log(`tls: ${adet} unfinished handshakes, RSS MiB before ${taban.toFixed(1)}, holding ${tepe.toFixed(1)}, 3 s after closing ${rssMiB(s.surec.pid).toFixed(1)}`);
}

async function pingOlc(s) {
  const c = await baglan(s.port, { origin: 'http://example.com' });
  await selamlasma(c);
  let gonderilen = 0;
  const son = Date.now() + 11000;
  while (c.ws.readyState === WebSocket.OPEN && Date.now() < son) {
    for (let i = 0; i < 1000; i++) { c.ws.ping(); gonderilen++; }
    await new Promise((r) => setImmediate(r));
  }
  const kapali = c.ws.readyState !== WebSocket.OPEN;
  console.log(`ping: ${gonderilen} pings sent, ${kapali ? `closed (${await c.kapandi})` : 'still open after 11 s'}`);
  c.ws.terminate();
}

async function yarimOlc(s, adet = 200) {
  const parca = Buffer.alloc(1024, 0x61);
  const oturumlar = await Promise.all(Array.from({ length: adet }, async () => {
    const c = await baglan(s.port, { origin: 'http://example.com' });
    await selamlasma(c);
    for (let i = 0; i < 64; i++) c.ws.send(parca, { fin: false, binary: false });
    return c;
  }));
  await bekle(15000);
  console.log(`yarim: ${oturumlar.filter((c) => c.ws.readyState === WebSocket.OPEN).length} of ${adet} sessions with an unfinished 64 KB message open after 15 s`);
  for (const c of oturumlar) c.ws.terminate();
}

async function yerelOlc(s, adet = 1024) {
  const soketler = [];
  for (let i = 0; i < adet; i++) {
    soketler.push(await new Promise((resolve) => {
      const k = net.connect(s.port, '127.0.0.1', () => resolve(k));
      k.on('error', () => resolve(k));
    }));
  }
  await bekle(2000);
  const acik = readdirSync(`/proc/${s.surec.pid}/fd`).length;
  console.log(`yerel: ${adet} loopback connections opened; the server has ${acik} of its 1,024 descriptors open`);
  for (const k of soketler) k.destroy();
}

const olcumler = { tls: tlsOlc, ping: pingOlc, yarim: yarimOlc, yerel: yerelOlc };
for (const ad of process.argv.slice(2).length ? process.argv.slice(2) : Object.keys(olcumler)) {
  const s = await sunucuBaslat(ad === 'yerel' ? { tanimlayici: 1024 } : {});
  try {
    await olcumler[ad](s);
  } finally {
    await s.durdur();
  }
}

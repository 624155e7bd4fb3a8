// A TLS client whose bytes the test carries itself: its ClientHello can be sent as it is, split,
// or many times over raw sockets.
import tls from 'node:tls';
import { Duplex } from 'node:stream';

// A Node TLS client over a stream of our own; `giden` receives every byte it writes.
export function tlsIstemcisi(giden, secenek = {}) {
  const tasiyici = new Duplex({
    read() {},
    write(parca, _kod, bitti) { giden(parca); bitti(); },
  });
  const soket = tls.connect({ socket: tasiyici, rejectUnauthorized: false, servername: 'localhost', ...secenek });
  soket.on('error', () => {});
  return { soket, gelen: (veri) => tasiyici.push(veri) };
}

// The first record of a handshake: a whole ClientHello.
export function clientHello(secenek) {
  return new Promise((resolve) => {
    const istemci = tlsIstemcisi((parca) => { resolve(Buffer.from(parca)); setImmediate(() => istemci.soket.destroy()); }, secenek);
  });
}

// One handshake record cut into two records after `kesim` bytes of its body.
export function ikiKayit(kayit, kesim) {
  const govde = kayit.subarray(5);
  const baslik = (n) => Buffer.from([kayit[0], kayit[1], kayit[2], n >> 8, n & 0xff]);
  return [Buffer.concat([baslik(kesim), govde.subarray(0, kesim)]),
    Buffer.concat([baslik(govde.length - kesim), govde.subarray(kesim)])];
}

// The network of the certificate tests: the server's namespace and the authority's namespace,
// joined by a veth pair with documentation addresses, so the server's address counts as public.
// Pebble (a test ACME authority) runs in the authority's namespace with a certificate the test
// makes, and validates on the server's port.
import { spawn, execFileSync } from 'node:child_process';
import { mkdtempSync, writeFileSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import path from 'node:path';
import readline from 'node:readline';
import { fileURLToPath } from 'node:url';
import { sunucuBaslat, klasorHazirla, baglan } from '../yardimci/sunucu.mjs';
import { agCiftiKur } from '../yardimci/agCifti.mjs';

const here = path.dirname(fileURLToPath(import.meta.url));
export const SUNUCU_IP = '203.0.113.2';
export const CA_IP = '203.0.113.1';
export const bekle = (ms) => new Promise((r) => setTimeout(r, ms));

function alanKur() {
  const { A: S, B: C, sil } = agCiftiKur('tvk-acme', [SUNUCU_IP, CA_IP]);
  return { S, C, sil };
}

// A command's output, run in a namespace.
export function icinde(ns, komut, args, girdi = '') {
  return execFileSync('ip', ['netns', 'exec', ns, komut, ...args], { input: girdi, stdio: ['pipe', 'pipe', 'ignore'] }).toString();
}

// The certificate a TLS peer in `ns` gets from the server: serial and issuer, and the protocol
// agreed by ALPN (null: none). `ekArgs` go to openssl s_client (a server name, protocols to offer).
export function sunulan(ns, port, ekArgs = []) {
  const pem = icinde(ns, 'openssl', ['s_client', '-connect', `${SUNUCU_IP}:${port}`, '-showcerts', ...ekArgs], '');
  const yaprak = pem.match(/-----BEGIN CERTIFICATE-----[\s\S]+?-----END CERTIFICATE-----/)[0];
  const bilgi = execFileSync('openssl', ['x509', '-noout', '-serial', '-issuer'], { input: yaprak }).toString();
  return {
    seri: bilgi.match(/serial=(\S+)/)[1].toUpperCase(), veren: bilgi.match(/issuer=(.*)/)[1], pem,
    alpn: pem.match(/ALPN protocol: (\S+)/)?.[1] ?? null,
  };
}

// Both challenges are validated on the server's own port (`tlsPort` defaults to `httpPort`).
class Pebble {
  constructor(ns, dir, { httpPort, tlsPort = httpPort, gecerlilikSn }) {
    this.dir = dir;
    this.log = '';
    const ayar = {
      pebble: {
        listenAddress: `${CA_IP}:14000`, managementListenAddress: `${CA_IP}:15000`,
        certificate: path.join(dir, 'ca-cert.pem'), privateKey: path.join(dir, 'ca-key.pem'),
        httpPort, tlsPort, ocspResponderURL: '', externalAccountBindingRequired: false,
        certificateValidityPeriod: gecerlilikSn,
      },
    };
    writeFileSync(path.join(dir, 'pebble.json'), JSON.stringify(ayar));
    this.p = spawn('ip', ['netns', 'exec', ns, 'pebble', '-config', path.join(dir, 'pebble.json')],
      { env: { ...process.env, PEBBLE_VA_NOSLEEP: '1' }, stdio: ['ignore', 'pipe', 'pipe'] });
    for (const akis of [this.p.stdout, this.p.stderr]) {
      readline.createInterface({ input: akis }).on('line', (s) => { this.log += s + '\n'; });
    }
  }
  async hazir() {
    for (const son = Date.now() + 20000; !this.log.includes('Listening on'); await bekle(50)) {
      if (Date.now() > son || this.p.exitCode !== null) throw new Error(`pebble did not start: ${this.log}`);
    }
  }
  kapat() { this.p.kill(); }
}

// The namespaces, the authority's TLS certificate (the server's extra root) and pebble.
export async function acmeOrtami() {
  const alan = alanKur();
  const dir = mkdtempSync(path.join(tmpdir(), 'talvik-acme-'));
  execFileSync('openssl', ['req', '-x509', '-newkey', 'ec', '-pkeyopt', 'ec_paramgen_curve:P-256', '-nodes',
    '-subj', '/CN=pebble', '-addext', `subjectAltName=IP:${CA_IP}`, '-days', '2',
    '-keyout', path.join(dir, 'ca-key.pem'), '-out', path.join(dir, 'ca-cert.pem')], { stdio: 'ignore' });
  const pebbleler = [];
  return {
    ...alan, dir,
    dizin: `https://${CA_IP}:14000/dir`,
    ekKok: path.join(dir, 'ca-cert.pem'),
    async pebble(secenek) {
      const p = new Pebble(alan.C, dir, secenek);
      pebbleler.push(p);
      await p.hazir();
      return p;
    },
    // The authority's root of this run, for checking the chain.
    kok() {
      const betik = `require('https').get('https://${CA_IP}:15000/roots/0', { rejectUnauthorized: false }, (r) => r.pipe(process.stdout))`;
      return icinde(alan.C, process.execPath, ['-e', betik]);
    },
    // The settings of a server whose trusted certificate is switched on, `guvenilir` over the
    // defaults (port 80 forwarded by hand) and `ek` over the rest.
    ayar(port, guvenilir = {}, ek = {}) {
      return {
        sunucuAdi: 'Sertifika', port, disAdres: SUNUCU_IP, ...ek,
        guvenilirSertifika: { acik: true, dizin: `https://${CA_IP}:14000/dir`, ekKok: path.join(dir, 'ca-cert.pem'),
          port80ElleYonlendirildi: true, ...guvenilir },
      };
    },
    // The server in its namespace with those settings (or a folder of its own), and a session to its
    // admin view through a Unix socket (a connection from the computer itself).
    async sunucu({ klasor, port, guvenilir = {}, ek = {} } = {}) {
      port ??= 7400 + Math.floor(Math.random() * 1000);
      klasor ??= klasorHazirla(this.ayar(port, guvenilir, ek));
      const s = await sunucuBaslat({ klasor, port, agAlani: alan.S });
      const soket = path.join(mkdtempSync(path.join(tmpdir(), 'talvik-acme-ws-')), 'ws.sock');
      const kopru = spawn('ip', ['netns', 'exec', alan.S, process.execPath, path.join(here, '../ag/kopru.mjs'), soket, String(port)],
        { stdio: ['ignore', 'pipe', 'inherit'] });
      await new Promise((r) => kopru.stdout.once('data', r));
      return {
        ...s,
        baglan: () => baglan(port, { soket }),
        async durdur() { kopru.kill(); await s.durdur(); },
      };
    },
    // A WebSocket session over TLS from the authority's side (a peer outside the LAN), held open.
    async uzakOturum(port) {
      const p = spawn('ip', ['netns', 'exec', alan.C, process.execPath, path.join(here, 'tut.mjs'), `${SUNUCU_IP}:${port}`],
        { stdio: ['pipe', 'pipe', 'inherit'] });
      const satirlar = [];
      readline.createInterface({ input: p.stdout }).on('line', (s) => satirlar.push(s));
      const satir = async () => {
        for (const son = Date.now() + 15000; !satirlar.length; await bekle(20)) {
          if (Date.now() > son) throw new Error('no answer from the held session');
        }
        return satirlar.shift();
      };
      const seri = await satir();
      return {
        seri,
        async acikMi() { p.stdin.write('\n'); return (await satir()) === 'acik'; },
        kapat() { p.kill(); },
      };
    },
    kapat() {
      for (const p of pebbleler) p.kapat();
      alan.sil();
      rmSync(dir, { recursive: true, force: true });
    },
  };
}

// The admin view once `kosul` holds for it; views come as the certificate's status changes.
export async function gorunumBekle(istemci, kosul, ms = 60000) {
  for (const son = Date.now() + ms; ;) {
    const m = await istemci.sonraki(Math.max(1, son - Date.now()));
    if (m.type === 'yonetim' && kosul(m.yonetim)) return m.yonetim;
  }
}

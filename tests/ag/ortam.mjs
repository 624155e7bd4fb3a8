// The network of the reachability tests: the server's namespace and the router's namespace,
// joined by a veth pair. The server's default route goes through the router, where a fake
// router and a fake public STUN server answer (the STUN host resolves to them only for runs
// started here). The test talks to the server through a Unix socket.
import { spawn } from 'node:child_process';
import { mkdtempSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import path from 'node:path';
import readline from 'node:readline';
import { fileURLToPath } from 'node:url';
import { sunucuBaslat, klasorHazirla, calistir, baglan, STUN_HOST, DENEME } from '../yardimci/sunucu.mjs';
import { agCiftiKur } from '../yardimci/agCifti.mjs';

const here = path.dirname(fileURLToPath(import.meta.url));
export const SUNUCU_IP = '10.88.0.2';
export const MODEM_IP = '10.88.0.1';
export const bekle = (ms) => new Promise((r) => setTimeout(r, ms));

export const servis = (ad) => `urn:schemas-upnp-org:service:${ad}`;

function alanKur() {
  const { A: S, B: R, sil, ip } = agCiftiKur('tvk-ag', [SUNUCU_IP, MODEM_IP], (ip, S) => {
    // Addresses that must never be listed as the server's own.
    ip(S, 'addr', 'add', '169.254.10.10/16', 'dev', 'v0');
    ip(S, '-6', 'addr', 'add', 'fd00::2/64', 'dev', 'v0', 'nodad');
    ip(S, 'route', 'add', 'default', 'via', MODEM_IP);
    ip(S, 'route', 'add', '239.0.0.0/8', 'dev', 'v0');
  });
  return { S, R, sil, ip };
}

class Modem {
  constructor(ns) {
    this.olaylar = [];
    this.bekleyenler = [];
    this.p = spawn('ip', ['netns', 'exec', ns, process.execPath, path.join(here, 'sahteModem.mjs'), MODEM_IP],
      { stdio: ['pipe', 'pipe', 'inherit'] });
    readline.createInterface({ input: this.p.stdout }).on('line', (s) => {
      this.olaylar.push(JSON.parse(s));
      for (const b of [...this.bekleyenler]) b();
    });
  }
  // The first event from `bas` on that matches.
  async bekle(kosul, ms = 15000, ne = 'modem olayı', bas = 0) {
    const son = Date.now() + ms;
    for (;;) {
      const o = this.olaylar.slice(bas).find(kosul);
      if (o) return o;
      if (Date.now() > son) throw new Error(`süre doldu: ${ne}`);
      await new Promise((r) => { const t = setTimeout(r, 200); this.bekleyenler.push(() => { clearTimeout(t); r(); }); });
    }
  }
  async ayarla(d) {
    const bas = this.olaylar.length;
    this.p.stdin.write(JSON.stringify(d) + '\n');
    await this.bekle((o) => o.olay === 'tamam', 5000, 'ayar', bas);
  }
  soaplar(bas = 0) { return this.olaylar.slice(bas).filter((o) => o.olay === 'soap'); }
  kapat() { this.p.stdin.end(); this.p.kill(); }
}

// Both namespaces, the fake router (configured with `modem`) and its STUN server.
export async function agOrtami(modem = {}) {
  const alan = alanKur();
  const m = new Modem(alan.R);
  await m.bekle((o) => o.olay === 'hazir', 10000, 'sahte modem');
  await m.ayarla(modem);
  const hosts = { [STUN_HOST]: MODEM_IP };
  return {
    ...alan, modem: m, hosts,
    // The server (the build with a short check interval unless `program` names another) in the
    // server's namespace, and a way to reach it.
    async sunucu({ ayar = {}, ekArgs = [], program = DENEME } = {}) {
      const port = 7400 + Math.floor(Math.random() * 1000);
      const klasor = klasorHazirla({ sunucuAdi: 'Ağ', port, ...ayar });
      const s = await sunucuBaslat({ klasor, port, agAlani: alan.S, upnp: true, program, hosts, ekArgs });
      const dir = mkdtempSync(path.join(tmpdir(), 'talvik-ag-'));
      const soket = path.join(dir, 'ws.sock');
      const kopru = spawn('ip', ['netns', 'exec', alan.S, process.execPath, path.join(here, 'kopru.mjs'), soket, String(port)],
        { stdio: ['ignore', 'pipe', 'inherit'] });
      await new Promise((r) => kopru.stdout.once('data', r));
      return {
        ...s, soket,
        baglan: () => baglan(port, { soket, ag: true }),
        async durdur() {
          kopru.kill();
          await s.durdur();
          rmSync(dir, { recursive: true, force: true });
        },
      };
    },
    // The program run to its end in the server's namespace (the removal mode).
    calistir(args, ayar = {}) {
      const klasor = klasorHazirla({ sunucuAdi: 'Ağ', port: 7400, ...ayar });
      return calistir(klasor, args, { agAlani: alan.S, hosts, zamanAsimi: 30000 });
    },
    kapat() { m.kapat(); alan.sil(); },
  };
}

// Starts the real talvik-sunucu in a temporary folder on a free port, and talks to it.
import assert from 'node:assert/strict';
import { spawn } from 'node:child_process';
import { mkdtempSync, writeFileSync, readFileSync, existsSync, chmodSync, mkdirSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join, resolve } from 'node:path';
import net from 'node:net';
import dgram from 'node:dgram';
import WebSocket from 'ws';

export const PROGRAM = process.env.TALVIK_SUNUCU && resolve(process.env.TALVIK_SUNUCU);
if (!PROGRAM) throw new Error('TALVIK_SUNUCU is not set (run the tests through ctest)');
// The same program with the tests' timings: a network check every 2 seconds, and 10 minutes for
// a member's voice to connect, for tests whose sessions never connect it.
export const DENEME = process.env.TALVIK_SUNUCU_DENEME && resolve(process.env.TALVIK_SUNUCU_DENEME);

// Servers still running when a test file ends (a failed assertion skipped its clean-up).
const calisanlar = new Set();
process.on('exit', () => { for (const p of calisanlar) p.kill('SIGKILL'); });

export const bekle = (ms) => new Promise((r) => setTimeout(r, ms));

// The program's public STUN server. Every run here sees it at an address the test chooses
// (loopback unless told otherwise) through a hosts file of its own, so no test asks the real one.
export const STUN_HOST = 'stun.l.google.com';

// The command that runs `program` with `args` in its own mount namespace, where /etc/hosts is
// `hosts` (name -> IPv4 address) over the machine's, inside the network namespace `agAlani` if given,
// with threads of `yiginKiB` KiB of stack and at most `tanimlayici` descriptors if given.
export function komut(program, args, { agAlani, hosts = {}, klasor, yiginKiB, tanimlayici }) {
  const satirlar = { localhost: '127.0.0.1', [STUN_HOST]: '127.0.0.1', ...hosts };
  const dosya = join(klasor, 'hosts');
  writeFileSync(dosya, Object.entries(satirlar).map(([ad, ip]) => `${ip} ${ad}\n`).join(''));
  const sinirlar = [yiginKiB && `ulimit -s ${yiginKiB}`, tanimlayici && `ulimit -n ${tanimlayici}`].filter(Boolean);
  const sinir = sinirlar.length ? ['sh', '-c', `${sinirlar.join(' && ')} && exec "$0" "$@"`] : [];
  const ic = [...(agAlani ? ['ip', 'netns', 'exec', agAlani] : []), ...sinir, program];
  return ['unshare', ['--mount', '--propagation', 'private', 'sh', '-c', 'mount --bind "$0" /etc/hosts && exec "$@"',
    dosya, ...ic, ...args]];
}

function udpBosMu(port) {
  return new Promise((resolve) => {
    const s = dgram.createSocket('udp4');
    s.once('error', () => { s.close(); resolve(false); });
    s.bind(port, '0.0.0.0', () => { s.close(() => resolve(true)); });
  });
}

// A port that is free for TCP and UDP at the moment of asking.
export async function bosPort() {
  for (let deneme = 0; deneme < 50; deneme++) {
    const port = await new Promise((resolve, reject) => {
      const srv = net.createServer();
      srv.once('error', reject);
      srv.listen(0, '127.0.0.1', () => { const p = srv.address().port; srv.close(() => resolve(p)); });
    });
    if (await udpBosMu(port)) return port;
  }
  throw new Error('no free port');
}

// A temporary folder with an optional settings file and a stand-in for xdg-open that records
// what the program asked the browser to open.
export function klasorHazirla(ayar) {
  const klasor = mkdtempSync(join(tmpdir(), 'talvik-test-'));
  if (ayar !== undefined) {
    writeFileSync(join(klasor, 'oda.json'), typeof ayar === 'string' ? ayar : JSON.stringify(ayar, null, 2));
  }
  const bin = join(klasor, 'bin');
  mkdirSync(bin);
  writeFileSync(join(bin, 'xdg-open'), `#!/bin/sh\necho "$@" >> "${join(klasor, 'tarayici.txt')}"\n`);
  chmodSync(join(bin, 'xdg-open'), 0o755);
  return klasor;
}

// Runs the program to its end (for modes that end by themselves).
export function calistir(klasor, args, { zamanAsimi = 15000, agAlani, hosts } = {}) {
  return new Promise((resolve, reject) => {
    const [k, a] = komut(PROGRAM, args, { agAlani, hosts, klasor });
    const p = spawn(k, a, { cwd: klasor, env: { ...process.env, PATH: `${join(klasor, 'bin')}:${process.env.PATH}` } });
    let stderr = '';
    p.stderr.on('data', (d) => { stderr += d; });
    const t = setTimeout(() => { p.kill('SIGKILL'); reject(new Error(`program did not end: ${stderr}`)); }, zamanAsimi);
    p.on('close', (kod) => { clearTimeout(t); resolve({ kod, stderr }); });
  });
}

// `agAlani`: a network namespace to run the server in; `upnp`: leave router port mapping on;
// `program`: another build of the server; `hosts`, `yiginKiB`, `tanimlayici`: see komut.
export async function sunucuBaslat({ ayar, klasor, ekArgs = [], port, env = {}, agAlani, upnp = false, program = PROGRAM, hosts, yiginKiB, tanimlayici } = {}) {
  klasor ??= klasorHazirla(ayar ?? { sunucuAdi: 'Talvik Sunucusu', port: port ?? (await bosPort()) });
  if (port === undefined) port = JSON.parse(readFileSync(join(klasor, 'oda.json'), 'utf8').replace(/^\uFEFF/, '')).port;
  const args = ['-konsol', '-arkaplan', ...(upnp ? [] : ['-upnp-kapali']), ...ekArgs];
  const [k, a] = komut(program, args, { agAlani, hosts, klasor, yiginKiB, tanimlayici });
  const surec = spawn(k, a, { cwd: klasor, env: { ...process.env, PATH: `${join(klasor, 'bin')}:${process.env.PATH}`, ...env } });
  calisanlar.add(surec);
  let stderr = '';
  surec.stderr.on('data', (d) => { stderr += d; });
  // 'close' comes after the output pipes are drained, so the log is whole by then.
  const bitis = new Promise((resolve) => surec.on('close', (kod, sinyal) => { calisanlar.delete(surec); resolve({ kod, sinyal }); }));
  const limit = Date.now() + 15000;
  while (!stderr.includes('Bu bilgisayardan:')) {
    if (surec.exitCode !== null || Date.now() > limit) {
      surec.kill('SIGKILL');
      throw new Error(`server did not start: ${stderr}`);
    }
    await bekle(20);
  }
  return {
    port, klasor, surec, bitis,
    log: () => stderr,
    // The log once it matches: lines reach the pipe a little after the messages they go with.
    async logBekle(desen, ms = 5000) {
      for (const son = Date.now() + ms; !desen.test(stderr) && Date.now() < son;) await bekle(20);
      return stderr;
    },
    // The same, failing the test when the line never comes.
    async logDogrula(desen, ms = 5000) {
      assert.match(await this.logBekle(desen, ms), desen);
    },
    dosya: (ad) => readFileSync(join(klasor, ad), 'utf8'),
    varMi: (ad) => existsSync(join(klasor, ad)),
    async durdur() {
      if (surec.exitCode === null) surec.kill('SIGKILL');
      await bitis;
    },
  };
}

// A WebSocket client that queues what it receives, so tests can await messages in order.
// `tls`: over wss://, taking the server's self-signed certificate as a person clicking through would.
// `soket`: a Unix socket that leads to the server (one in a network namespace). The network
// monitor's "ag" messages come at times of their own: they are kept apart in `aglar` unless `ag`
// asks for them in the queue.
export async function baglan(port, { origin, adres = '127.0.0.1', tls = false, soket, ag = false } = {}) {
  const headers = origin ? { Origin: origin } : {};
  const url = soket ? `ws+unix://${soket}:/ws` : `${tls ? 'wss' : 'ws'}://${adres}:${port}/ws`;
  const ws = new WebSocket(url, { headers, maxPayload: 0, rejectUnauthorized: false });
  const kuyruk = [];
  const bekleyenler = [];
  const ham = [];
  const aglar = [];
  let kapanis = null;
  const kapandi = new Promise((resolve) => ws.on('close', (kod) => { kapanis = kod; resolve(kod); }));
  ws.on('message', (veri) => {
    const metin = veri.toString('utf8');
    const m = JSON.parse(metin);
    if (m.type === 'ag' && !ag) { aglar.push(m.ag); return; }
    ham.push(metin);
    const b = bekleyenler.shift();
    if (b) b(m); else kuyruk.push(m);
  });
  await new Promise((resolve, reject) => { ws.once('open', resolve); ws.once('error', reject); });
  return {
    ws, ham, kapandi, aglar,
    get kapanis() { return kapanis; },
    gonder(m) { ws.send(typeof m === 'string' || Buffer.isBuffer(m) ? m : JSON.stringify(m)); },
    sonraki(ms = 5000) {
      if (kuyruk.length) return Promise.resolve(kuyruk.shift());
      return new Promise((resolve, reject) => {
        const t = setTimeout(() => {
          const i = bekleyenler.indexOf(al);
          if (i >= 0) bekleyenler.splice(i, 1);
          reject(new Error('no message in time'));
        }, ms);
        const al = (m) => { clearTimeout(t); resolve(m); };
        bekleyenler.push(al);
      });
    },
    // Resolves to the messages that arrive within ms; for "nothing is sent" checks.
    async sessizlik(ms = 400) {
      await bekle(ms);
      return kuyruk.splice(0);
    },
    kapat() { ws.close(); return kapandi; },
  };
}

// Reads the greeting and returns its messages by type.
export async function selamlasma(istemci) {
  const hello = await istemci.sonraki();
  const ikinci = await istemci.sonraki();
  if (ikinci.type === 'yonetim') return { hello, yonetim: ikinci, state: await istemci.sonraki() };
  return { hello, state: ikinci };
}

// n sessions opened one after another, each past its greeting.
export async function oturumlarAc(port, n, secenek) {
  const oturumlar = [];
  for (let i = 0; i < n; i++) {
    const c = await baglan(port, secenek);
    await selamlasma(c);
    oturumlar.push(c);
  }
  return oturumlar;
}

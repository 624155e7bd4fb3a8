// A session from another address than loopback is never an administrator, whatever its Origin
// says. Runs the server and the client in a network namespace of the test's own.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync, spawn } from 'node:child_process';
import { writeFileSync, rmSync } from 'node:fs';
import { join } from 'node:path';
import { klasorHazirla, PROGRAM, bekle } from '../yardimci/sunucu.mjs';

const ns = `tvk-uzak-${process.pid}`;
const ADRES = '10.77.9.1';
const PORT = 7400;
let sunucu;
// The client script lives beside the tests so that it finds their node_modules.
const betikDosyasi = join(process.cwd(), `.uzak-${process.pid}.mjs`);

const nsIcinde = (...komut) => execFileSync('ip', ['netns', 'exec', ns, ...komut]);

before(async () => {
  execFileSync('ip', ['netns', 'add', ns]);
  nsIcinde('ip', 'link', 'set', 'lo', 'up');
  nsIcinde('ip', 'link', 'add', 'v0', 'type', 'veth', 'peer', 'name', 'v1');
  nsIcinde('ip', 'addr', 'add', `${ADRES}/24`, 'dev', 'v0');
  nsIcinde('ip', 'link', 'set', 'v0', 'up');
  nsIcinde('ip', 'link', 'set', 'v1', 'up');
  const klasor = klasorHazirla({ port: PORT });
  sunucu = spawn('ip', ['netns', 'exec', ns, PROGRAM, '-konsol', '-arkaplan', '-upnp-kapali'], { cwd: klasor });
  let log = '';
  sunucu.stderr.on('data', (d) => { log += d; });
  for (let i = 0; i < 600 && !log.includes('Bu bilgisayardan'); i++) await bekle(25);
  assert.match(log, new RegExp(`Ağdan: {12}http://${ADRES.replaceAll('.', '\\.')}:${PORT}`));
});

after(() => {
  rmSync(betikDosyasi, { force: true });
  sunucu?.kill('SIGKILL');
  try { execFileSync('ip', ['netns', 'del', ns]); } catch { /* already gone */ }
});

// The greeting as one client inside the namespace sees it.
function selam(adres, origin) {
  const betik = `
    import WebSocket from 'ws';
    const ws = new WebSocket('ws://${adres}:${PORT}/ws', { headers: ${JSON.stringify(origin ? { Origin: origin } : {})} });
    const gelen = [];
    ws.on('message', (m) => { gelen.push(JSON.parse(m)); if (gelen.some((x) => x.type === 'state')) { console.log(JSON.stringify(gelen)); process.exit(0); } });
    setTimeout(() => process.exit(1), 10000);`;
  writeFileSync(betikDosyasi, betik);
  return JSON.parse(nsIcinde('node', betikDosyasi).toString());
}

test('the administrator flag comes from the connection address first', () => {
  for (const [adres, origin, yonetici] of [
    ['127.0.0.1', undefined, true],
    ['127.0.0.1', 'http://localhost:7400', true],
    [ADRES, undefined, false],
    [ADRES, 'http://localhost:7400', false],
  ]) {
    const gelen = selam(adres, origin);
    assert.equal(gelen[0].yonetici === true, yonetici, `${adres} ${origin}`);
    assert.equal(gelen.some((m) => m.type === 'yonetim'), yonetici, `${adres} ${origin}`);
  }
});

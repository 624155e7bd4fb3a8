// A session from another address than loopback is never an administrator, whatever its Origin
// says. Runs the server and the client in a network namespace of the test's own.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { writeFileSync, rmSync } from 'node:fs';
import { join } from 'node:path';
import { sunucuBaslat, klasorHazirla } from '../yardimci/sunucu.mjs';
import { createNamespace } from '../rtc/harness.js';

const ADRES = '10.77.9.1';
const PORT = 7400;  // the namespace has ports of its own
let ag;
let sunucu;
// The client script lives beside the tests so that it finds their node_modules.
const betikDosyasi = join(process.cwd(), `.uzak-${process.pid}.mjs`);

before(async () => {
  ag = createNamespace({ prefix: 'tvk-uzak', address: `${ADRES}/24` });
  sunucu = await sunucuBaslat({ klasor: klasorHazirla({ port: PORT }), port: PORT, agAlani: ag.name });
  // The address lines follow the start-up line, possibly in a later read of the pipe.
  const agdan = new RegExp(`Ağdan: {12}http://${ADRES.replaceAll('.', '\\.')}:${PORT}`);
  assert.match(await sunucu.logBekle(agdan), agdan);
});

after(async () => {
  rmSync(betikDosyasi, { force: true });
  await sunucu?.durdur();
  ag?.remove();
});

// The greeting as one client inside the namespace sees it.
function selam(adres, origin) {
  writeFileSync(betikDosyasi, `
    import WebSocket from 'ws';
    const ws = new WebSocket('ws://${adres}:${PORT}/ws', { headers: ${JSON.stringify(origin ? { Origin: origin } : {})} });
    const gelen = [];
    ws.on('message', (m) => { gelen.push(JSON.parse(m)); if (gelen.some((x) => x.type === 'state')) { console.log(JSON.stringify(gelen)); process.exit(0); } });
    setTimeout(() => process.exit(1), 10000);`);
  return JSON.parse(execFileSync('ip', ['netns', 'exec', ag.name, 'node', betikDosyasi]).toString());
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

test('connections from one address are capped: the next is refused, a loopback administrator passes, a freed place is taken again', async () => {
  writeFileSync(betikDosyasi, `
    import WebSocket from 'ws';
    const ac = (adres) => new Promise((resolve) => {
      const ws = new WebSocket('ws://' + adres + ':${PORT}/ws');
      ws.on('message', () => resolve(ws));
      ws.on('error', () => resolve(null));
    });
    const tutulan = [];
    for (let i = 0; i < 64; i++) tutulan.push(await ac('${ADRES}'));
    const sonuc = { tutulan: tutulan.filter(Boolean).length };
    sonuc.fazla = (await ac('${ADRES}')) !== null;
    sonuc.yerel = (await ac('127.0.0.1')) !== null;
    tutulan[0].terminate();
    sonuc.yeniden = false;
    for (let i = 0; i < 200 && !sonuc.yeniden; i++) sonuc.yeniden = (await ac('${ADRES}')) !== null;
    console.log(JSON.stringify(sonuc));
    process.exit(0);`);
  const sonuc = JSON.parse(execFileSync('ip', ['netns', 'exec', ag.name, 'node', betikDosyasi], { timeout: 120000 }).toString());
  assert.deepEqual(sonuc, { tutulan: 64, fazla: false, yerel: true, yeniden: true });
  const satir = `Bağlantı sınırı: ${ADRES.replaceAll('.', '\\.')} adresinden 64 bağlantı açık`;
  assert.equal((await sunucu.logBekle(new RegExp(satir))).match(new RegExp(satir, 'g'))?.length, 1);
});

// The admin card in Chromium, with the real server behind the fake router: status, both
// addresses and an internet invite with the public address. A screenshot goes to the output folder.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { mkdirSync } from 'node:fs';
import path from 'node:path';
import { agOrtami, SUNUCU_IP, servis } from './ortam.mjs';
import { launchChromium } from '../rtc/harness.js';

const CIKTI = process.env.TALVIK_CIKTI || path.resolve('../build/test-ciktisi');

test('the admin card shows that friends can reach the server', async (t) => {
  const o = await agOrtami({ cihazlar: [{ port: 5000, yol: '/igd.xml', servisler: [servis('WANIPConnection:1')] }] });
  t.after(() => o.kapat());
  const s = await o.sunucu();
  t.after(() => s.durdur());
  const krom = await launchChromium(o.S);
  t.after(() => krom.close());
  const adres = `http://localhost:${s.port}`;
  await krom.context.grantPermissions(['clipboard-read', 'clipboard-write'], { origin: adres });
  const page = await krom.context.newPage();
  await page.goto(`${adres}/`);

  // The first network check (router, STUN) takes longer on a busy machine: a generous bound.
  await page.waitForSelector('#yNokta.dot.ok', { timeout: 120000 });
  const kart = await page.evaluate(() => {
    const metin = (sec) => document.querySelector(sec)?.textContent;
    return {
      durum: metin('.y-durum'), detay: metin('.y-detay'), public: metin('.y-public'), lan: metin('.y-lan'),
      internet: [...document.querySelectorAll('.y-internet')].map((b) => !b.hidden),
    };
  });
  assert.deepEqual(kart, {
    durum: 'İnternetten erişilebilir',
    detay: `Modemde port otomatik açıldı (TCP+UDP ${s.port}). İnternetteki arkadaşlarınız davet linkiyle bağlanabilir.`,
    public: `203.0.113.7:${s.port}`,
    lan: `${SUNUCU_IP}:${s.port}`,
    internet: [true],
  });
  await page.click('.y-internet');
  await page.waitForFunction(async (beklenen) => (await navigator.clipboard.readText()) === beklenen,
    `talvik://203.0.113.7:${s.port}/genel`, { timeout: 10000 });
  mkdirSync(CIKTI, { recursive: true });
  await page.screenshot({ path: path.join(CIKTI, 'ag-yonetim-karti.png'), fullPage: true });
});

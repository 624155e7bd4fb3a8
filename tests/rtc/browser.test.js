// Real Chromium against the rtc stack (through the test SFU), all inside a network namespace
// that has only loopback.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import { fileURLToPath } from 'node:url';
import path from 'node:path';
import { createNamespace, Sfu, launchChromium } from './harness.js';

const here = path.dirname(fileURLToPath(import.meta.url));
const sfuBinary = process.env.RTC_TEST_SFU;
const pageScript = readFileSync(path.join(here, 'page.js'), 'utf8');

let ns;
let sfu;
let browser;

before(async () => {
  assert.ok(sfuBinary, 'RTC_TEST_SFU must name the test SFU program');
  ns = createNamespace();
  sfu = new Sfu(sfuBinary, ns.name);
  await sfu.waitFor((e) => e.ev === 'ready', 10000, 'SFU start');
  browser = await launchChromium(ns.name);
});

after(async () => {
  await browser?.close();
  await sfu?.stop();
  ns?.remove();
});

async function waitUntil(check, timeoutMs, what) {
  const end = Date.now() + timeoutMs;
  for (;;) {
    const v = await check();
    if (v) return v;
    if (Date.now() > end) throw new Error(`timed out: ${what}`);
    await new Promise((r) => setTimeout(r, 250));
  }
}

// A page joined to the SFU as `id`: offers are answered and candidates applied in order.
async function openPeer(id) {
  const page = await browser.context.newPage();
  await page.route('http://localhost/**', (r) => r.fulfill({ contentType: 'text/html', body: '<!doctype html><title>rtc</title>' }));
  await page.exposeFunction('toServer', (m) => sfu.send({ op: m.type, peer: id, candidate: m.candidate }));
  await page.goto('http://localhost/');
  await page.addScriptTag({ content: pageScript });
  await page.evaluate(() => window.rtcTest.start());
  let chain = Promise.resolve();
  let offered = false;
  const early = [];
  const offers = [];
  const onEvent = (ev) => {
    if (ev.peer !== id || page.isClosed()) return;
    if (ev.ev === 'offer') {
      offers.push(ev);
      chain = chain.then(async () => {
        const sdp = await page.evaluate((s) => window.rtcTest.offer(s), ev.sdp);
        sfu.send({ op: 'answer', peer: id, sdp });
        offered = true;
        for (const c of early.splice(0)) await page.evaluate((x) => window.rtcTest.candidate(x), c);
      }).catch(() => {});
    } else if (ev.ev === 'candidate') {
      chain = chain.then(async () => {
        if (!offered) early.push(ev.candidate);
        else await page.evaluate((x) => window.rtcTest.candidate(x), ev.candidate);
      }).catch(() => {});
    }
  };
  const previous = sfu.onEvent;
  sfu.onEvent = (ev) => { previous?.(ev); onEvent(ev); };
  sfu.send({ op: 'join', peer: id });
  return {
    page,
    offers,
    inbound: () => page.evaluate(() => window.rtcTest.inbound()),
    tracks: () => page.evaluate(() => window.rtcTest.tracks()),
    answered: (after) => sfu.waitFor((e) => e.ev === 'answered' && e.peer === id && sfu.events.indexOf(e) > after, 15000, `answer of ${id}`),
  };
}

// Sends a renegotiation command and waits until the page's answer to it was applied.
async function renegotiate(peer, id, op, tracks) {
  const mark = sfu.events.length;
  sfu.send({ op, peer: id, tracks });
  const offer = await sfu.waitFor((e) => e.ev === 'offer' && e.peer === id && sfu.events.indexOf(e) >= mark, 10000, 'offer');
  const ans = await peer.answered(sfu.events.indexOf(offer));
  assert.equal(ans.ok, true, ans.error);
  return offer;
}

function ssrcOfStream(sdp, stream) {
  const m = sdp.match(new RegExp(`a=ssrc:(\\d+) msid:${stream} `));
  return m ? Number(m[1]) : undefined;
}

async function flowingOn(peer, ssrc) {
  return waitUntil(async () => {
    const s = (await peer.inbound()).find((x) => x.ssrc === ssrc);
    return s && s.packetsReceived > 25;
  }, 20000, `audio on ssrc ${ssrc}`);
}

test('one page: its microphone reaches the server and comes back with sound', async () => {
  const a = await openPeer('A');
  const track = await sfu.waitFor((e) => e.ev === 'track' && e.peer === 'A', 20000, 'track of A');
  assert.equal(track.kind, 'audio');
  assert.equal(track.mimeType, 'audio/opus');
  await sfu.waitFor((e) => e.ev === 'state' && e.peer === 'A' && e.state === 'connected', 10000, 'connected');
  const offer = await renegotiate(a, 'A', 'attach', ['A']);
  assert.equal(offer.sections, 1, 'the first forwarded track reuses the receive-only section');
  await waitUntil(async () => (await a.inbound()).some((s) => s.packetsReceived > 50), 20000, 'inbound packets');
  const before = (await a.inbound())[0].packetsReceived;
  await waitUntil(async () => (await a.inbound()).some((s) => s.audioLevel > 0), 20000, 'audio level');
  await waitUntil(async () => (await a.inbound())[0].packetsReceived > before + 25, 10000, 'packets rising');
});

test('two pages hear each other through the one port, under the stream ids the server set', async () => {
  const b = await openPeer('B');
  const c = await openPeer('C');
  await sfu.waitFor((e) => e.ev === 'track' && e.peer === 'B', 20000, 'track of B');
  await sfu.waitFor((e) => e.ev === 'track' && e.peer === 'C', 20000, 'track of C');
  const toC = await renegotiate(c, 'C', 'attach', ['B']);
  const toB = await renegotiate(b, 'B', 'attach', ['C']);
  assert.deepEqual((await b.tracks()).map((t) => t.streams), [['C']]);
  assert.deepEqual((await c.tracks()).map((t) => t.streams), [['B']]);
  await flowingOn(b, ssrcOfStream(toB.sdp, 'C'));
  await flowingOn(c, ssrcOfStream(toC.sdp, 'B'));
});

test('renegotiation: three tracks, two removed, two added reuse the freed sections', async () => {
  const d = await openPeer('D');
  await sfu.waitFor((e) => e.ev === 'track' && e.peer === 'D', 20000, 'track of D');
  for (const n of [1, 2, 3, 4, 5]) {
    sfu.send({ op: 'extraTrack', id: `t${n}`, stream: `s${n}`, source: 'D' });
    await sfu.waitFor((e) => e.ev === 'extraTrack' && e.id === `t${n}`, 5000, 'extra track');
  }
  const three = await renegotiate(d, 'D', 'attach', ['t1', 't2', 't3']);
  assert.equal(three.sections, 3);
  await waitUntil(async () => (await d.tracks()).length === 3, 10000, 'three ontrack events');
  assert.deepEqual((await d.tracks()).map((t) => t.streams[0]).sort(), ['s1', 's2', 's3']);

  const one = await renegotiate(d, 'D', 'detach', ['t1', 't2']);
  assert.equal(one.sections, 3);
  assert.equal(ssrcOfStream(one.sdp, 's1'), undefined);

  const again = await renegotiate(d, 'D', 'attach', ['t4', 't5']);
  assert.ok(again.sections <= 1 + 3, `sections ${again.sections}`);
  assert.equal(again.sections, 3);
  await waitUntil(async () => (await d.tracks()).length === 5, 10000, 'two more ontrack events');
  const events = await d.tracks();
  assert.deepEqual(events.slice(3).map((t) => t.streams[0]).sort(), ['s4', 's5']);
  await flowingOn(d, ssrcOfStream(again.sdp, 's4'));
  await flowingOn(d, ssrcOfStream(again.sdp, 's5'));
  await flowingOn(d, ssrcOfStream(again.sdp, 's3'));
});

test('a closed page goes disconnected, then failed', { timeout: 90000 }, async () => {
  const e = await openPeer('E');
  await sfu.waitFor((ev) => ev.ev === 'state' && ev.peer === 'E' && ev.state === 'connected', 20000, 'connected');
  const closedAt = Date.now();
  await e.page.close();
  await sfu.waitFor((ev) => ev.ev === 'state' && ev.peer === 'E' && ev.state === 'disconnected', 15000, 'disconnected');
  const disconnectedAfter = Date.now() - closedAt;
  await sfu.waitFor((ev) => ev.ev === 'state' && ev.peer === 'E' && ev.state === 'failed', 45000, 'failed');
  const failedAfter = Date.now() - closedAt;
  assert.ok(disconnectedAfter >= 3000 && disconnectedAfter < 12000, `disconnected after ${disconnectedAfter} ms`);
  assert.ok(failedAfter >= 20000 && failedAfter < 40000, `failed after ${failedAfter} ms`);
});

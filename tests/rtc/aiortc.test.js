// A second, independent WebRTC peer: aiortc (CM-80 SRTP only, honours ICE-lite) sends a tone
// through a forwarding track to another aiortc peer.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { spawnSync } from 'node:child_process';
import { fileURLToPath } from 'node:url';
import path from 'node:path';
import { createNamespace } from './harness.js';

const here = path.dirname(fileURLToPath(import.meta.url));

test('an aiortc tone reaches another aiortc peer through the stack', () => {
  assert.ok(process.env.RTC_TEST_SFU, 'RTC_TEST_SFU must name the test SFU program');
  const ns = createNamespace();
  try {
    const r = spawnSync('ip', ['netns', 'exec', ns.name, '/usr/bin/python3', path.join(here, 'aiortc_peers.py'),
      process.env.RTC_TEST_SFU], { encoding: 'utf8', timeout: 90000 });
    assert.equal(r.status, 0, `${r.stdout}\n${r.stderr}`);
    assert.match(r.stdout, /tone received/);
  } finally {
    ns.remove();
  }
});

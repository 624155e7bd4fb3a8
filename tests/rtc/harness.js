// Shared pieces of the rtc stack's peer tests: a network namespace with only loopback, the test
// SFU inside it (JSON lines over stdin/stdout) and a Chromium inside it.
import { spawn, execFileSync } from 'node:child_process';
import { mkdtempSync, writeFileSync, chmodSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import path from 'node:path';
import readline from 'node:readline';

// `address` (such as "10.77.9.1/24") puts an address on a non-loopback interface, for programs
// that offer host candidates only there. The interface is one end of a veth pair whose other end
// stays inside too: the dummy link type is not available on every kernel.
export function createNamespace({ prefix = 'tvk-rtc', address } = {}) {
  const name = `${prefix}-${process.pid}-${Math.floor(Math.random() * 1e6)}`;
  const remove = () => {
    try { execFileSync('ip', ['netns', 'del', name], { stdio: 'ignore' }); } catch { /* already gone */ }
  };
  execFileSync('ip', ['netns', 'add', name]);
  try {
    const inside = (...args) => execFileSync('ip', ['netns', 'exec', name, 'ip', ...args]);
    inside('link', 'set', 'lo', 'up');
    if (address) {
      inside('link', 'add', 'v0', 'type', 'veth', 'peer', 'name', 'v1');
      inside('addr', 'add', address, 'dev', 'v0');
      inside('link', 'set', 'v1', 'up');
      inside('link', 'set', 'v0', 'up');
    }
  } catch (e) {
    remove();
    throw e;
  }
  return { name, remove };
}

export class Sfu {
  constructor(binary, namespace) {
    this.events = [];
    this.waiters = [];
    this.proc = spawn('ip', ['netns', 'exec', namespace, binary], { stdio: ['pipe', 'pipe', 'inherit'] });
    readline.createInterface({ input: this.proc.stdout }).on('line', (line) => {
      let ev;
      try { ev = JSON.parse(line); } catch { return; }
      this.events.push(ev);
      for (const w of [...this.waiters]) w(ev);
      this.onEvent?.(ev);
    });
  }

  send(msg) { this.proc.stdin.write(JSON.stringify(msg) + '\n'); }

  // Resolves with the first event (past or future) that matches; fails after timeoutMs.
  waitFor(pred, timeoutMs = 20000, what = 'event') {
    const found = this.events.find(pred);
    if (found) return Promise.resolve(found);
    return new Promise((resolve, reject) => {
      const timer = setTimeout(() => {
        this.waiters = this.waiters.filter((w) => w !== waiter);
        reject(new Error(`timed out waiting for ${what}`));
      }, timeoutMs);
      const waiter = (ev) => {
        if (!pred(ev)) return;
        clearTimeout(timer);
        this.waiters = this.waiters.filter((w) => w !== waiter);
        resolve(ev);
      };
      this.waiters.push(waiter);
    });
  }

  // Like waitFor, but only for events that arrive from now on.
  next(pred, timeoutMs, what) {
    const seen = this.events.length;
    return this.waitFor((ev) => this.events.indexOf(ev) >= seen && pred(ev), timeoutMs, what);
  }

  async stop() {
    this.send({ op: 'quit' });
    await new Promise((resolve) => {
      const t = setTimeout(() => { this.proc.kill('SIGKILL'); resolve(); }, 5000);
      this.proc.on('exit', () => { clearTimeout(t); resolve(); });
    });
  }
}

export const chromiumFlags = [
  '--use-fake-ui-for-media-stream', '--use-fake-device-for-media-stream', '--headless', '--no-sandbox',
  '--disable-gpu', '--disable-background-networking', '--disable-component-update', '--disable-sync',
  '--no-first-run', '--disable-quic', '--allow-loopback-in-peer-connection',
  '--autoplay-policy=no-user-gesture-required',
];

// A Chromium started inside the namespace, with a fresh profile folder; `args` go to the browser
// beside the usual flags (such as another fake microphone), the other `options` to its context.
export async function launchChromium(namespace, { args = [], ...options } = {}) {
  const { chromium } = await import('playwright-core');
  const dir = mkdtempSync(path.join(tmpdir(), 'tvk-rtc-chromium-'));
  const wrapper = path.join(dir, 'chromium-in-netns');
  writeFileSync(wrapper, `#!/bin/sh\nexec ip netns exec ${namespace} /usr/bin/chromium "$@"\n`);
  chmodSync(wrapper, 0o755);
  const context = await chromium.launchPersistentContext(path.join(dir, 'profile'), {
    executablePath: wrapper,
    headless: true,
    args: [...chromiumFlags, ...args],
    ...options,
  });
  return {
    context,
    async close() {
      await context.close().catch(() => {});
      rmSync(dir, { recursive: true, force: true });
    },
  };
}

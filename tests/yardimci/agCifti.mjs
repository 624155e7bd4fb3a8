// Two network namespaces of the test's own, joined by a veth pair (v0 in the first, v1 in the
// second) with an IPv4 address on each end. `ek` sets up more in them before they are handed out;
// both are removed with `sil` or when the process ends.
import { execFileSync } from 'node:child_process';

export function agCiftiKur(onEk, [ilkIP, ikinciIP], ek = () => {}) {
  const son = `${process.pid}-${Math.floor(Math.random() * 1e6)}`;
  const [A, B] = [`${onEk}-a-${son}`, `${onEk}-b-${son}`];
  const sil = () => {
    for (const n of [A, B]) try { execFileSync('ip', ['netns', 'del', n], { stdio: 'ignore' }); } catch { /* gone */ }
  };
  const ip = (n, ...a) => execFileSync('ip', ['netns', 'exec', n, 'ip', ...a]);
  try {
    execFileSync('ip', ['netns', 'add', A]);
    execFileSync('ip', ['netns', 'add', B]);
    ip(A, 'link', 'add', 'v0', 'type', 'veth', 'peer', 'name', 'v1', 'netns', B);
    for (const [n, v, a] of [[A, 'v0', ilkIP], [B, 'v1', ikinciIP]]) {
      ip(n, 'link', 'set', 'lo', 'up');
      ip(n, 'addr', 'add', `${a}/24`, 'dev', v);
      ip(n, 'link', 'set', v, 'up');
    }
    ek(ip, A, B);
  } catch (e) {
    sil();
    throw e;
  }
  process.once('exit', sil);
  return { A, B, sil, ip };
}

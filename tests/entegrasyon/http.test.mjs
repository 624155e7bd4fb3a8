// The web client's files over HTTP, built in or from a "web" folder beside the program.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { mkdirSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { sunucuBaslat, klasorHazirla, bosPort } from '../yardimci/sunucu.mjs';

const al = (port, yol, secenek) => fetch(`http://127.0.0.1:${port}${yol}`, secenek);

test('built-in files: types, no-cache, 404 and the WebSocket route', async () => {
  const s = await sunucuBaslat();
  try {
    const kok = await al(s.port, '/');
    assert.equal(kok.status, 200);
    assert.equal(kok.headers.get('content-type'), 'text/html; charset=utf-8');
    assert.equal(kok.headers.get('cache-control'), 'no-cache');
    assert.equal(kok.headers.get('content-security-policy'), "frame-ancestors 'none'");
    const html = await kok.text();
    assert.match(html, /<html/);
    assert.equal(await (await al(s.port, '/index.html')).text(), html);
    assert.equal(await (await al(s.port, '/../index.html?v=1')).text(), html);
    assert.equal(await (await al(s.port, '/%69ndex.html')).text(), html);

    for (const yol of ['/yok.js', '/ws/', '/web/index.html']) {
      const r = await al(s.port, yol);
      assert.equal(r.status, 404, yol);
      assert.equal(await r.text(), '404 page not found\n');
      assert.equal(r.headers.get('cache-control'), null);
    }
    const ws = await al(s.port, '/ws');
    assert.equal(ws.status, 400);
    assert.equal(ws.headers.get('cache-control'), null);

    const head = await al(s.port, '/', { method: 'HEAD' });
    assert.equal(head.status, 200);
    assert.equal(await head.text(), '');
  } finally {
    await s.durdur();
  }
});

test('a "web" folder replaces the built-in files and is read afresh at every request', async () => {
  const port = await bosPort();
  const klasor = klasorHazirla({ port });
  mkdirSync(join(klasor, 'web'));
  writeFileSync(join(klasor, 'web', 'index.html'), 'bir');
  writeFileSync(join(klasor, 'web', 'stil.css'), 'body{}');
  writeFileSync(join(klasor, 'gizli.txt'), 'dışarıda');
  const s = await sunucuBaslat({ klasor, port });
  try {
    assert.match(s.log(), /Arayüz \.\/web klasöründen sunuluyor \(geliştirme modu\)/);
    assert.equal(await (await al(port, '/')).text(), 'bir');
    writeFileSync(join(klasor, 'web', 'index.html'), 'iki');
    assert.equal(await (await al(port, '/')).text(), 'iki');
    const css = await al(port, '/stil.css');
    assert.equal(css.headers.get('content-type'), 'text/css; charset=utf-8');
    assert.equal(css.headers.get('cache-control'), 'no-cache');
    for (const yol of ['/../gizli.txt', '/%2e%2e/gizli.txt', '/..%2fgizli.txt']) {
      assert.equal((await al(port, yol)).status, 404, yol);
    }
  } finally {
    await s.durdur();
  }
});

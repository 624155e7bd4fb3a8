// Start-up and ending of the real program: settings file, rooms from it, port conflicts, signals.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { readFileSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import dgram from 'node:dgram';
import { spawn } from 'node:child_process';
import { sunucuBaslat, baglan, selamlasma, bosPort, klasorHazirla, calistir, bekle, PROGRAM, komut } from '../yardimci/sunucu.mjs';

const oda = (id, ad, sifre = '') => ({ id, ad, sifre });

// A file that another process writes, once it is whole (it ends in a line feed).
async function dosyaBekle(s, ad) {
  for (const son = Date.now() + 30000; Date.now() < son; await bekle(20)) {
    if (s.varMi(ad) && s.dosya(ad).endsWith('\n')) return;
  }
}

test('without a settings file the defaults are written byte for byte', async () => {
  const klasor = klasorHazirla();
  // Port 7400 may be in use on this machine: either way the file is written first.
  const p = spawn(...komut(PROGRAM, ['-konsol', '-arkaplan', '-upnp-kapali'], { klasor }), { cwd: klasor, env: { ...process.env, PATH: `${join(klasor, 'bin')}:${process.env.PATH}` } });
  let stderr = '';
  p.stderr.on('data', (d) => { stderr += d; });
  try {
    for (let i = 0; i < 300 && !/Bu bilgisayardan|kullanımda/.test(stderr); i++) await bekle(20);
    assert.match(stderr, /oda\.json bulunamadı, varsayılan ayar oluşturuldu/);
  } finally {
    p.kill('SIGKILL');
  }
  assert.equal(readFileSync(join(klasor, 'oda.json'), 'utf8'),
    '{\n  "sunucuAdi": "Talvik Sunucusu",\n  "port": 7400,\n  "odalar": [\n' +
    '    {\n      "id": "genel",\n      "ad": "Genel Sohbet",\n      "sifre": ""\n    },\n' +
    '    {\n      "id": "takim-a",\n      "ad": "Takım A",\n      "sifre": ""\n    },\n' +
    '    {\n      "id": "takim-b",\n      "ad": "Takım B",\n      "sifre": ""\n    }\n  ]\n}');
});

test('rooms from the settings: ten open, the eleventh closed; an empty id becomes odaN', async () => {
  const port = await bosPort();
  const odalar = Array.from({ length: 11 }, (_, i) => oda(`o${i + 1}`, `Oda ${i + 1}`, i === 1 ? 'gizli' : ''));
  odalar[2].id = '';
  const s = await sunucuBaslat({ ayar: { sunucuAdi: 'Ev', port, odalar } });
  try {
    const c = await baglan(s.port);
    const { hello, yonetim, state } = await selamlasma(c);
    assert.equal(hello.server, 'Ev');
    assert.deepEqual(state.rooms.map((r) => r.id), ['o1', 'o2', 'oda3', 'o4', 'o5', 'o6', 'o7', 'o8', 'o9', 'o10']);
    assert.deepEqual(state.rooms.map((r) => r.locked), [false, true, false, false, false, false, false, false, false, false]);
    assert.deepEqual(yonetim.yonetim.sifreler, { o2: 'gizli' });
    assert.equal(yonetim.yonetim.odaSayisi, 10);
    assert.match(s.log(), /10.*Oda 11|Oda 11.*10/);
    await c.kapat();
  } finally {
    await s.durdur();
  }
});

test('settings that open no room give the one room "genel"; an empty name sends no "server"', async (t) => {
  for (const icerik of ['{"port": @P, "odalar": []}', '{"port": @P, "odalar": null, "sunucuAdi": null}', '\uFEFF{"PORT": @P}']) {
    await t.test(icerik, async () => {
      const port = await bosPort();
      const s = await sunucuBaslat({ klasor: klasorHazirla(icerik.replace('@P', port)), port });
      try {
        const c = await baglan(s.port);
        const { state } = await selamlasma(c);
        assert.ok(!c.ham[0].includes('"server"'), c.ham[0]);
        assert.deepEqual(state.rooms, [{ id: 'genel', name: 'Genel Sohbet', locked: false, peers: [] }]);
        await c.kapat();
      } finally {
        await s.durdur();
      }
    });
  }
});

test('a corrupt settings file is fatal and stays unchanged', async (t) => {
  for (const icerik of ['{"port": "7400"}', '{"port": 7400', '{"port": 7400.5}', '[]', '{"odalar": [1]}', '{} x',
    '{"port": 70000}', '{"port": -5}']) {
    await t.test(icerik, async () => {
      const klasor = klasorHazirla(icerik);
      const { kod, stderr } = await calistir(klasor, ['-konsol', '-arkaplan']);
      assert.equal(kod, 1);
      assert.ok(!stderr.includes('kullanımda'), stderr);
      assert.ok(stderr.includes('Ayar dosyası (oda.json) bozuk: '), stderr);
      assert.ok(stderr.includes('\n\nDosyayı düzeltin ya da silin; silerseniz sunucu varsayılan odalarla yeniden oluşturur.'), stderr);
      assert.equal(readFileSync(join(klasor, 'oda.json'), 'utf8'), icerik);
    });
  }
});

test('bad options exit 2 with the usage text; -h exits 0', async (t) => {
  const klasor = klasorHazirla();
  for (const [args, kod] of [[['-bilinmeyen'], 2], [['-ayar'], 2], [['-konsol=belki'], 2], [['-h'], 0], [['--help'], 0]]) {
    await t.test(args.join(' '), async () => {
      const sonuc = await calistir(klasor, args);
      assert.equal(sonuc.kod, kod);
      for (const yardim of ['ayar dosyası', 'tepsi simgesi olmadan çalış (geliştirme)', 'modemde otomatik port açma (geliştirme/test)']) {
        assert.ok(sonuc.stderr.includes(yardim), sonuc.stderr);
      }
    });
  }
});

test('interrupt and termination end the server with status 0', async (t) => {
  for (const sinyal of ['SIGINT', 'SIGTERM']) {
    await t.test(sinyal, async () => {
      const s = await sunucuBaslat();
      s.surec.kill(sinyal);
      const { kod } = await s.bitis;
      assert.equal(kod, 0);
      assert.match(s.log(), /\d{4}\/\d{2}\/\d{2} \d{2}:\d{2}:\d{2} Sunucu kapatılıyor\n/);
      assert.match(s.dosya('talvik.log'), /Sunucu kapatılıyor/);
    });
  }
});

test('a second copy on a taken port opens the running copy\'s panel and exits 0', async () => {
  const s = await sunucuBaslat();
  try {
    const { kod, stderr } = await calistir(s.klasor, ['-konsol', '-arkaplan']);
    assert.equal(kod, 0);
    assert.match(stderr, new RegExp(`Port ${s.port} kullanımda \\(sunucu zaten açık olabilir\\): .+`));
    assert.ok(!stderr.includes('Sunucu başlatılamadı'));
    // The opener runs on after the program has ended: wait for what it wrote.
    await dosyaBekle(s, 'tarayici.txt');
    assert.equal(s.dosya('tarayici.txt'), `http://localhost:${s.port}\n`);
  } finally {
    await s.durdur();
  }
});

test('a taken UDP port is fatal with the start-up message', async () => {
  const port = await bosPort();
  const udp = dgram.createSocket('udp4');
  await new Promise((r) => udp.bind(port, '0.0.0.0', r));
  try {
    const klasor = klasorHazirla({ port });
    const { kod, stderr } = await calistir(klasor, ['-konsol', '-arkaplan']);
    assert.equal(kod, 1);
    assert.ok(stderr.includes(`Sunucu başlatılamadı: UDP ${port} açılamadı: `), stderr);
    assert.ok(stderr.includes(`\n\nPort ${port} başka bir program tarafından kullanılıyor olabilir.`), stderr);
  } finally {
    udp.close();
  }
});

test('the panel opens in the browser unless arkaplan is given', async () => {
  const port = await bosPort();
  const klasor = klasorHazirla({ port });
  const s = await sunucuBaslat({ klasor, port, ekArgs: [] });
  await s.durdur();
  assert.ok(!s.varMi('tarayici.txt'));
  const calisan = spawn(...komut(PROGRAM, ['-konsol', '-upnp-kapali'], { klasor }), {
    cwd: klasor, env: { ...process.env, PATH: `${join(klasor, 'bin')}:${process.env.PATH}` } });
  try {
    await dosyaBekle(s, 'tarayici.txt');
    assert.equal(s.dosya('tarayici.txt'), `http://localhost:${port}\n`);
  } finally {
    calisan.kill('SIGKILL');
  }
});

// The Debian packages, made by CPack from this build tree: control fields, contents, lintian, an
// install into a throw-away root, and the packaged server started with its user unit's command line.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { spawn, spawnSync } from 'node:child_process';
import { mkdtempSync, mkdirSync, writeFileSync, readFileSync, readdirSync, existsSync, statSync, chmodSync, rmSync, lstatSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { komut, bosPort, bekle, baglan, selamlasma, klasorHazirla } from '../yardimci/sunucu.mjs';

const SURUM = process.env.TALVIK_SURUM;
const CPACK_AYARI = process.env.TALVIK_CPACK_AYARI;
const ISTEMCI_VAR = process.env.TALVIK_ISTEMCI_PAKETI === '1';
const is = mkdtempSync(join(tmpdir(), 'talvik-paket-'));
const kok = join(is, 'kok');
const paketler = {};

function calistir(program, args, secenek = {}) {
  const r = spawnSync(program, args, { encoding: 'utf8', maxBuffer: 64 << 20, ...secenek });
  if (r.error) throw r.error;
  return r;
}

function basarili(program, args, secenek) {
  const r = calistir(program, args, secenek);
  assert.equal(r.status, 0, `${program} ${args.join(' ')}:\n${r.stdout}\n${r.stderr}`);
  return r.stdout;
}

before(() => {
  basarili('cpack', ['--config', CPACK_AYARI, '-B', join(is, 'cikti')]);
  for (const ad of ['talvik-sunucu', 'talvik-istemci']) {
    const dosya = join(is, 'cikti', `${ad}_${SURUM}_amd64.deb`);
    if (existsSync(dosya)) paketler[ad] = dosya;
  }
  // An empty dpkg database: the root holds these packages and nothing else.
  mkdirSync(join(kok, 'var/lib/dpkg/updates'), { recursive: true });
  mkdirSync(join(kok, 'var/lib/dpkg/info'));
  writeFileSync(join(kok, 'var/lib/dpkg/status'), '');
});

after(() => rmSync(is, { recursive: true, force: true }));

const alan = (deb, ad) => basarili('dpkg-deb', ['-f', deb, ad]).trim();
const icerik = (deb) => basarili('dpkg-deb', ['-c', deb]).split('\n').filter(Boolean)
  .map((s) => s.split(/\s+/)).map((p) => `${p[0]} ${p[1]} ${p.slice(5).join(' ')}`);

const ortak = (ad) => [
  'drwxr-xr-x root/root ./usr/', 'drwxr-xr-x root/root ./usr/bin/', `-rwxr-xr-x root/root ./usr/bin/${ad}`,
  'drwxr-xr-x root/root ./usr/share/', 'drwxr-xr-x root/root ./usr/share/applications/',
  `-rw-r--r-- root/root ./usr/share/applications/${ad}.desktop`,
  'drwxr-xr-x root/root ./usr/share/doc/', `drwxr-xr-x root/root ./usr/share/doc/${ad}/`,
  `-rw-r--r-- root/root ./usr/share/doc/${ad}/changelog.gz`, `-rw-r--r-- root/root ./usr/share/doc/${ad}/copyright`,
  'drwxr-xr-x root/root ./usr/share/icons/', 'drwxr-xr-x root/root ./usr/share/icons/hicolor/',
  'drwxr-xr-x root/root ./usr/share/icons/hicolor/scalable/', 'drwxr-xr-x root/root ./usr/share/icons/hicolor/scalable/apps/',
  `-rw-r--r-- root/root ./usr/share/icons/hicolor/scalable/apps/${ad}.svg`,
  'drwxr-xr-x root/root ./usr/share/man/', 'drwxr-xr-x root/root ./usr/share/man/man1/',
  `-rw-r--r-- root/root ./usr/share/man/man1/${ad}.1.gz`,
];

test('control fields and contents', () => {
  assert.ok(paketler['talvik-sunucu'], 'no server package');
  assert.equal(!!paketler['talvik-istemci'], ISTEMCI_VAR);
  const beklenen = {
    'talvik-sunucu': {
      bagimlilik: [/\blibc6 \(>= /, /\blibssl3 \(>= /, /\blibsrtp2-1 \(>= /, /\blibminiupnpc17 \(>= /, /\blibstdc\+\+6 \(>= /],
      dosyalar: [...ortak('talvik-sunucu'), 'drwxr-xr-x root/root ./usr/lib/', 'drwxr-xr-x root/root ./usr/lib/systemd/',
        'drwxr-xr-x root/root ./usr/lib/systemd/user/', '-rw-r--r-- root/root ./usr/lib/systemd/user/talvik-sunucu.service'],
    },
    'talvik-istemci': {
      bagimlilik: [/\blibqt6webenginecore6-bin \(>= /, /\blibqt6webenginewidgets6 \(>= /, /\blibqt6widgets6 \(>= /, /\blibqt6dbus6 \(>= /, /\blibc6 \(>= /],
      dosyalar: ortak('talvik-istemci'),
    },
  };
  for (const [ad, deb] of Object.entries(paketler)) {
    assert.equal(alan(deb, 'Package'), ad);
    assert.equal(alan(deb, 'Version'), SURUM);
    assert.equal(alan(deb, 'Architecture'), 'amd64');
    assert.equal(alan(deb, 'Section'), 'net');
    const depends = alan(deb, 'Depends');
    for (const d of beklenen[ad].bagimlilik) assert.match(depends, d, `${ad}: ${depends}`);
    assert.deepEqual(icerik(deb).sort(), [...beklenen[ad].dosyalar].sort(), ad);
    // Stripped: a packaged program carries no debugging sections.
    const acik = join(is, 'acik', ad);
    mkdirSync(acik, { recursive: true });
    basarili('dpkg-deb', ['-x', deb, acik]);
    assert.doesNotMatch(basarili('objdump', ['-h', join(acik, 'usr/bin', ad)]), /\.debug_info/, ad);
  }
  if (ISTEMCI_VAR) {
    const girdi = readFileSync(join(is, 'acik/talvik-istemci/usr/share/applications/talvik-istemci.desktop'), 'utf8');
    assert.match(girdi, /^MimeType=x-scheme-handler\/talvik;$/m);
    assert.match(girdi, /^Exec=talvik-istemci %u$/m);
    // On Wayland, a window of its own there and the desktop portal's shortcut.
    assert.match(alan(paketler['talvik-istemci'], 'Recommends'), /^qt6-wayland$/);
  }
});

test('lintian finds nothing', () => {
  const r = calistir('lintian', ['--fail-on', 'error,warning', '--tag-display-limit', '0', ...Object.values(paketler)]);
  assert.equal(r.status, 0, r.stdout + r.stderr);
});

test('installs into a throw-away root, the unit verifies, and it removes cleanly', () => {
  for (const deb of Object.values(paketler)) {
    basarili('dpkg', ['--root', kok, '--force-depends', '--force-script-chrootless', '--log=/dev/null', '-i', deb]);
  }
  assert.ok(statSync(join(kok, 'usr/bin/talvik-sunucu')).mode & 0o111);
  // As a user unit (the user manager needs a runtime folder), its command pointing into the root.
  const birim = join(is, 'birim', 'talvik-sunucu.service');
  mkdirSync(join(is, 'birim'));
  writeFileSync(birim, readFileSync(join(kok, 'usr/lib/systemd/user/talvik-sunucu.service'), 'utf8').replace(/^ExecStart=\/usr\//m, `ExecStart=${kok}/usr/`));
  mkdirSync(join(is, 'calisma'), { mode: 0o700 });
  const dogrulama = calistir('systemd-analyze', ['--user', 'verify', '--man=no', birim], { env: { ...process.env, XDG_RUNTIME_DIR: join(is, 'calisma') } });
  assert.equal(dogrulama.status, 0, dogrulama.stdout + dogrulama.stderr);
  assert.equal(dogrulama.stdout + dogrulama.stderr, '');
  assert.equal(basarili(join(kok, 'usr/bin/talvik-sunucu'), ['--version']), `talvik-sunucu ${SURUM}\n`);
  if (ISTEMCI_VAR) assert.equal(basarili(join(kok, 'usr/bin/talvik-istemci'), ['--version']), `talvik-istemci ${SURUM}\n`);
});

// The unit's command line with the root's prefix, so the program finds its unit there.
function birimKomutu() {
  const birim = readFileSync(join(kok, 'usr/lib/systemd/user/talvik-sunucu.service'), 'utf8');
  const [program, ...args] = birim.match(/^ExecStart=(.*)$/m)[1].split(' ');
  assert.ok(program.startsWith('/usr/bin/'));
  return [join(kok, program), args];
}

test('the packaged server keeps its files in the user folder and switches its user unit', async () => {
  const klasor = klasorHazirla();
  const ev = join(klasor, 'ev');
  const veri = join(ev, '.local/share/talvik');
  const wants = join(ev, '.config/systemd/user/default.target.wants/talvik-sunucu.service');
  mkdirSync(veri, { recursive: true });
  const port = await bosPort();
  writeFileSync(join(veri, 'oda.json'), JSON.stringify({ sunucuAdi: 'Ev', port, upnp: false }));
  // A stand-in for systemctl: records its arguments, makes or removes the link as enable and
  // disable do, and fails with systemd's words when told to.
  const kayit = join(klasor, 'systemctl.txt');
  writeFileSync(join(klasor, 'bin/systemctl'), `#!/bin/sh
echo "$@" >> "${kayit}"
[ -f "${klasor}/bozuk" ] && { echo "Failed to connect to bus: No medium found" >&2; exit 1; }
mkdir -p "${join(ev, '.config/systemd/user/default.target.wants')}"
case "$2" in enable) ln -sf /usr/lib/systemd/user/talvik-sunucu.service "${wants}";; disable) rm -f "${wants}";; esac
`);
  chmodSync(join(klasor, 'bin/systemctl'), 0o755);

  const [program, args] = birimKomutu();
  const env = { PATH: `${join(klasor, 'bin')}:${process.env.PATH}`, HOME: ev, LANG: 'C.UTF-8' };
  const [k, a] = komut(program, args, { klasor });
  const surec = spawn(k, a, { cwd: klasor, env, stdio: 'ignore' });
  const bitti = new Promise((r) => surec.on('close', r));
  try {
    let sayfa;
    for (let i = 0; i < 300 && !sayfa; i++) {
      sayfa = await fetch(`http://127.0.0.1:${port}/`).then((r) => (r.ok ? r.text() : undefined), () => undefined);
      if (!sayfa) await bekle(50);
      assert.equal(surec.exitCode, null, 'the server ended');
    }
    assert.match(sayfa ?? '', /<html/i);
    for (const ad of ['talvik.log', 'talvik-sertifika.pem', 'talvik-anahtar.pem']) assert.ok(existsSync(join(veri, ad)), ad);
    assert.deepEqual(readdirSync(join(kok, 'usr/bin')).sort(), ISTEMCI_VAR ? ['talvik-istemci', 'talvik-sunucu'] : ['talvik-sunucu']);
    assert.ok(!existsSync(join(klasor, 'talvik.log')));

    const y = await baglan(port);
    const { yonetim } = await selamlasma(y);
    assert.deepEqual([yonetim.yonetim.surum, yonetim.yonetim.sistem, yonetim.yonetim.otomatik], [SURUM, 'linux', false]);
    const gorunum = async () => { for (;;) { const m = await y.sonraki(); if (m.type === 'yonetim') return m.yonetim; } };

    y.gonder({ type: 'admin', op: 'sunucu-adi', name: 'Paketli Ev' });
    assert.equal((await gorunum()).sunucuAdi, 'Paketli Ev');
    assert.equal(JSON.parse(readFileSync(join(veri, 'oda.json'), 'utf8')).sunucuAdi, 'Paketli Ev');

    for (const acik of [true, false]) {
      y.gonder({ type: 'admin', op: 'otomatik', on: acik });
      assert.equal((await gorunum()).otomatik, acik);
      assert.equal(existsSync(wants) || !!lstatSync(wants, { throwIfNoEntry: false }), acik);
    }
    assert.equal(readFileSync(kayit, 'utf8'), '--user enable talvik-sunucu.service\n--user disable talvik-sunucu.service\n');
    // No XDG autostart entry for a packaged program.
    assert.ok(!existsSync(join(ev, '.config/autostart')));

    writeFileSync(join(klasor, 'bozuk'), '');
    y.gonder({ type: 'admin', op: 'otomatik', on: true });
    const hata = await y.sonraki();
    assert.deepEqual(hata, { type: 'error', text: 'Ayarlanamadı: systemd kullanıcı hizmeti açılamadı: Failed to connect to bus: No medium found' });
    assert.equal((await gorunum()).otomatik, false);
    await y.kapat();
  } finally {
    surec.kill('SIGTERM');
    await bitti;
    rmSync(klasor, { recursive: true, force: true });
  }
});

test('removing the packages leaves the root as it was', () => {
  for (const ad of Object.keys(paketler)) basarili('dpkg', ['--root', kok, '--force-script-chrootless', '--log=/dev/null', '--purge', ad]);
  assert.deepEqual(existsSync(join(kok, 'usr')) ? readdirSync(join(kok, 'usr'), { recursive: true }) : [], []);
});

// Runs talvik-sunucu.exe under Wine from a folder with Turkish letters. The Wine prefix and its
// server are the run's own (scripts/windows-test.sh); each test cleans what it wrote to the registry.
import { spawn, execFile } from 'node:child_process';
import {
  mkdtempSync, mkdirSync, copyFileSync, writeFileSync, readFileSync, existsSync, rmSync, chmodSync, openSync, closeSync,
} from 'node:fs';
import { tmpdir } from 'node:os';
import { basename, join } from 'node:path';
import { promisify } from 'node:util';
import { bekle, komut } from '../yardimci/sunucu.mjs';

export const EXE = process.env.TALVIK_SUNUCU;
export const RUN_ANAHTARI = 'HKCU\\Software\\Microsoft\\Windows\\CurrentVersion\\Run';

// Folders of a test file's runs (each with a copy of the program), removed when it ends.
const geciciler = [];
process.on('exit', () => { for (const k of geciciler) rmSync(k, { recursive: true, force: true }); });
function geciciKlasor(ad) {
  const k = mkdtempSync(join(tmpdir(), ad));
  geciciler.push(k);
  return k;
}

// Wine reads Unix file names in the locale's character set.
const ortam = (ek = {}) => ({ ...process.env, LC_ALL: 'C.UTF-8', WINEDEBUG: '-all', ...ek });

// The run's Wine: its prefix, server and helpers started by scripts/windows-test.sh, headless.
const ORTAK = { env: ortam(), onEk: [] };

// A Wine prefix of the caller's own, for programs that need Wine's helpers on a screen (`ekran`)
// or inside a network namespace (`agAlani`): the server and the helpers (explorer, services) start
// there, with their output on /dev/null so that they never hold the test runner's pipes.
export async function kendiWine({ ekran, agAlani, ekEnv = {} } = {}) {
  const onek = mkdtempSync(join(tmpdir(), 'talvik-wine-onek-'));
  const env = ortam({ WINEPREFIX: onek, ...(ekran ? { DISPLAY: ekran } : {}), ...ekEnv });
  if (!ekran) delete env.DISPLAY;
  const w = { env, agAlani, onEk: agAlani ? ['ip', 'netns', 'exec', agAlani] : [] };
  await calistir(w, 'wineserver', '-p');
  await calistir(w, 'wineboot', '-i');
  w.kapat = async () => {
    await calistir(w, 'wineserver', '-k');
    rmSync(onek, { recursive: true, force: true });
  };
  return w;
}

function calistir(w, program, ...args) {
  const [ilk, ...onArgs] = [...w.onEk, program, ...args];
  return new Promise((resolve) => {
    const p = spawn(ilk, onArgs, { env: w.env, stdio: 'ignore' });
    p.on('close', resolve);
  });
}

// The program's output goes to a file, not a pipe: helpers that Wine starts on the way (the
// desktop's explorer, for the browser) inherit it and would hold a pipe open long after the end.
// Its hosts file is the tests' own, so its STUN server is at loopback (see yardimci/sunucu.mjs).
function wineBaslat(w, klasor, args, env = {}, exe = 'talvik-sunucu.exe', cwd = tmpdir()) {
  const is = geciciKlasor('talvik-wine-cikti-');
  const [program, programArgs] = komut('wine', [join(klasor, exe), ...args], { agAlani: w.agAlani, klasor: is });
  const dosya = join(is, 'cikti.txt');
  const fd = openSync(dosya, 'w');
  const surec = spawn(program, programArgs, { cwd, env: { ...w.env, ...env }, stdio: ['ignore', fd, fd] });
  closeSync(fd);
  return { surec, cikti: () => readFileSync(dosya, 'utf8') };
}

// A folder whose xdg-open records the addresses Wine hands to it (where the program opens the
// panel) in tarayici.txt beside it; `acilanlar()` reads them back.
export function tarayiciKaydi() {
  const kok = geciciKlasor('talvik-wine-bin-');
  const bin = join(kok, 'bin');
  const kayit = join(kok, 'tarayici.txt');
  mkdirSync(bin);
  writeFileSync(join(bin, 'xdg-open'), `#!/bin/sh\necho "$@" >> "${kayit}"\n`);
  chmodSync(join(bin, 'xdg-open'), 0o755);
  return {
    PATH: `${bin}:${process.env.PATH}`,
    acilanlar: () => (existsSync(kayit) ? readFileSync(kayit, 'utf8').split('\n').filter(Boolean) : []),
  };
}

// A fresh folder with Turkish letters holding copies of the files given (their paths).
export function programKlasoru(ad, dosyalar) {
  const klasor = join(geciciKlasor('talvik-wine-'), ad);
  mkdirSync(klasor);
  for (const d of dosyalar) copyFileSync(d, join(klasor, basename(d)));
  return klasor;
}

// A fresh "Talvik Sunucu Ğüşİ" folder holding a copy of the program and, if given, its settings.
export function klasorHazirla(ayar) {
  const klasor = join(geciciKlasor('talvik-wine-'), 'Talvik Sunucu Ğüşİ');
  mkdirSync(klasor);
  copyFileSync(EXE, join(klasor, 'talvik-sunucu.exe'));
  if (ayar !== undefined) writeFileSync(join(klasor, 'oda.json'), typeof ayar === 'string' ? ayar : JSON.stringify(ayar, null, 2));
  return klasor;
}

// A Windows command of Wine's own (reg, taskkill); resolves to its output and status.
export async function wineKomutu(...args) {
  return wineKomutuIle(ORTAK, ...args);
}

export async function wineKomutuIle(w, ...args) {
  const [ilk, ...onArgs] = [...w.onEk, 'wine', ...args];
  try {
    const { stdout } = await promisify(execFile)(ilk, onArgs, { env: w.env, timeout: 60000 });
    return { kod: 0, stdout };
  } catch (e) {
    return { kod: e.code, stdout: e.stdout ?? '' };
  }
}

// Starts the program (`exe` in `klasor`, from the working folder `cwd`); resolves once it has
// logged `hazir`. The program finds its folder itself.
export async function baslat(klasor, args, { hazir = /Bu bilgisayardan:/, wine = ORTAK, ms = 60000, exe, cwd } = {}) {
  const { surec, cikti } = wineBaslat(wine, klasor, args, {}, exe, cwd);
  const bitis = new Promise((resolve) => surec.on('close', (kod) => resolve(kod)));
  for (const son = Date.now() + ms; !hazir.test(cikti());) {
    if (surec.exitCode !== null || Date.now() > son) throw new Error(`program did not get ready: ${cikti()}`);
    await bekle(50);
  }
  return {
    surec, bitis, klasor,
    log: cikti,
    dosya: (ad) => readFileSync(join(klasor, ad), 'utf8'),
    varMi: (ad) => existsSync(join(klasor, ad)),
  };
}

// Runs the program to its end; resolves to its status and log.
export function sonunaKadar(klasor, args, { wine = ORTAK, env = {}, ms = 60000, exe, cwd } = {}) {
  return new Promise((resolve, reject) => {
    const { surec, cikti } = wineBaslat(wine, klasor, args, env, exe, cwd);
    const t = setTimeout(() => { surec.kill('SIGKILL'); reject(new Error(`program did not end: ${cikti()}`)); }, ms);
    surec.on('close', (kod) => { clearTimeout(t); resolve({ kod, stderr: cikti() }); });
  });
}

// Ends the program from outside. Without /f Windows asks it first (WM_CLOSE to its windows, which
// only exist where there is a screen); with it the process is ended. Resolves to its exit status.
export async function durdur(s, { zorla = true, wine = ORTAK } = {}) {
  await wineKomutuIle(wine, 'taskkill', ...(zorla ? ['/f'] : []), '/im', 'talvik-sunucu.exe');
  return s.bitis;
}

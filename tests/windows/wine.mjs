// Runs talvik-sunucu.exe under Wine from a folder with Turkish letters. The Wine prefix and its
// server are the run's own (scripts/windows-test.sh); each test cleans what it wrote to the registry.
import { spawn, execFile } from 'node:child_process';
import { mkdtempSync, mkdirSync, copyFileSync, writeFileSync, readFileSync, existsSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { promisify } from 'node:util';
import { bekle } from '../yardimci/sunucu.mjs';

export const EXE = process.env.TALVIK_SUNUCU;
export const RUN_ANAHTARI = 'HKCU\\Software\\Microsoft\\Windows\\CurrentVersion\\Run';

// Wine reads Unix file names in the locale's character set.
const ortam = (ek = {}) => ({ ...process.env, LC_ALL: 'C.UTF-8', WINEDEBUG: '-all', ...ek });

// A fresh "Talvik Sunucu Ğüşİ" folder holding a copy of the program and, if given, its settings.
export function klasorHazirla(ayar) {
  const klasor = join(mkdtempSync(join(tmpdir(), 'talvik-wine-')), 'Talvik Sunucu Ğüşİ');
  mkdirSync(klasor);
  copyFileSync(EXE, join(klasor, 'talvik-sunucu.exe'));
  if (ayar !== undefined) writeFileSync(join(klasor, 'oda.json'), typeof ayar === 'string' ? ayar : JSON.stringify(ayar, null, 2));
  return klasor;
}

// A Windows command of Wine's own (reg, taskkill); resolves to its output and status.
export async function wineKomutu(...args) {
  try {
    const { stdout } = await promisify(execFile)('wine', args, { env: ortam(), timeout: 60000 });
    return { kod: 0, stdout };
  } catch (e) {
    return { kod: e.code, stdout: e.stdout ?? '' };
  }
}

// Starts the program; resolves once it has logged `hazir`. The program finds its folder itself.
export async function baslat(klasor, args, { hazir = /Bu bilgisayardan:/, env = {}, ms = 60000 } = {}) {
  const surec = spawn('wine', [join(klasor, 'talvik-sunucu.exe'), ...args], { cwd: tmpdir(), env: ortam(env) });
  let stderr = '';
  surec.stderr.on('data', (d) => { stderr += d; });
  surec.stdout.resume();
  const bitis = new Promise((resolve) => surec.on('close', (kod) => resolve(kod)));
  let bitti = false;
  bitis.then(() => { bitti = true; });
  for (const son = Date.now() + ms; !hazir.test(stderr);) {
    if (bitti || Date.now() > son) throw new Error(`program did not get ready: ${stderr}`);
    await bekle(50);
  }
  return {
    surec, bitis, klasor,
    log: () => stderr,
    dosya: (ad) => readFileSync(join(klasor, ad), 'utf8'),
    varMi: (ad) => existsSync(join(klasor, ad)),
    async logBekle(desen, ms2 = 20000) {
      for (const son = Date.now() + ms2; !desen.test(stderr) && Date.now() < son;) await bekle(50);
      return stderr;
    },
  };
}

// Runs the program to its end; resolves to its status and log.
export function sonunaKadar(klasor, args, { env = {}, ms = 60000 } = {}) {
  return new Promise((resolve, reject) => {
    const surec = spawn('wine', [join(klasor, 'talvik-sunucu.exe'), ...args], { cwd: tmpdir(), env: ortam(env) });
    let stderr = '';
    surec.stderr.on('data', (d) => { stderr += d; });
    surec.stdout.resume();
    const t = setTimeout(() => { surec.kill('SIGKILL'); reject(new Error(`program did not end: ${stderr}`)); }, ms);
    surec.on('close', (kod) => { clearTimeout(t); resolve({ kod, stderr }); });
  });
}

// Ends the program from outside. Without /f Windows asks it first (WM_CLOSE to its windows, which
// only exist where there is a screen); with it the process is ended. Resolves to its exit status.
export async function durdur(s, { zorla = true } = {}) {
  await wineKomutu('taskkill', ...(zorla ? ['/f'] : []), '/im', 'talvik-sunucu.exe');
  return s.bitis;
}

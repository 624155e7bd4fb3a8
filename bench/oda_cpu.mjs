// The server's CPU time per forwarded packet with three Chromium pages in one room.
//   cd tests && TALVIK_SUNUCU=../build/sunucu/talvik-sunucu node ../bench/oda_cpu.mjs [seconds]
// Needs root (network namespace). Forwarded packets are counted where they arrive: the sum of the
// pages' inbound audio packets.
import { readFileSync } from 'node:fs';
import { execFileSync } from 'node:child_process';
import { agKur, sunucuBaslat, tarayiciAc, uyeAc, bekle, bekleKi, gelenAkislar } from '../tests/oda/ortam.mjs';

const saniye = Number(process.argv[2] ?? 30);
const tik = Number(execFileSync('getconf', ['CLK_TCK'], { encoding: 'utf8' }));
const cpu = (pid) => {
  const alanlar = readFileSync(`/proc/${pid}/stat`, 'utf8').split(') ')[1].split(' ');
  return (Number(alanlar[11]) + Number(alanlar[12])) / tik;  // utime + stime
};

const ag = agKur();
let sunucu;
let tarayici;
try {
  sunucu = await sunucuBaslat(ag.ad);
  tarayici = await tarayiciAc(ag.ad);
  // The idle server's own cost (timers, keep-alives), for comparison.
  const bos0 = cpu(sunucu.pid);
  await bekle(10000);
  const bosta = (cpu(sunucu.pid) - bos0) / 10;
  const uyeler = [];
  for (let i = 0; i < 3; i++) {
    const u = await uyeAc(tarayici.baglam, sunucu);
    await u.katil();
    uyeler.push(u);
  }
  const paketler = async () => {
    let toplam = 0;
    for (const u of uyeler) for (const g of (await u.medya()).gelen) toplam += g.paket;
    return toplam;
  };
  await bekleKi(async () => {
    for (const u of uyeler) if (gelenAkislar(await u.medya()).length !== 2) return false;
    return true;
  }, 30000, 'üç sayfa birbirini alıyor');
  await bekle(3000);

  const [c0, p0] = [cpu(sunucu.pid), await paketler()];
  await bekle(saniye * 1000);
  const [c1, p1] = [cpu(sunucu.pid), await paketler()];
  const ileti = p1 - p0;
  console.log(`window ${saniye} s: forwarded packets ${ileti} (${(ileti / saniye).toFixed(0)}/s), server CPU ${(c1 - c0).toFixed(2)} s`);
  console.log(`server CPU per forwarded packet: ${((c1 - c0) / ileti * 1e6).toFixed(1)} µs (${((c1 - c0) / saniye * 100).toFixed(1)} % of one core)`);
  console.log(`idle server: ${(bosta * 100).toFixed(2)} % of one core; per packet without it: ${((c1 - c0 - bosta * saniye) / ileti * 1e6).toFixed(1)} µs`);
} finally {
  await tarayici?.kapat();
  await sunucu?.durdur();
  ag.sil();
}

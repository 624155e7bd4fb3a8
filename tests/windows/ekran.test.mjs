// talvik-sunucu.exe on a screen (Xvfb, a Wine prefix of this file's own): the error window of a
// broken settings file, and the tray icon with its menu.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { bosPort } from '../yardimci/sunucu.mjs';
import { bekleKadar } from '../web/tarayici.mjs';
import { klasorHazirla, baslat, durdur } from './wine.mjs';
import { ekranliWine, xdotool, ekranGoruntusu } from './ekran.mjs';

const e = ekranliWine();

const pencereler = (ad) => xdotool(e.ekran, 'search', '--onlyvisible', '--name', `^${ad}$`);

test('a broken settings file shows one error window; the program ends with 1 only after it is closed', async () => {
  const klasor = klasorHazirla('{ "sunucuAdi": "Ev", "port": ');
  const s = await baslat(klasor, ['-arkaplan', '-upnp-kapali'], { wine: e.wine, hazir: /geçersiz JSON/ });
  const [kutu, ...fazla] = await bekleKadar(() => pencereler('Talvik Sunucusu'), (l) => l.length > 0, 'the error window', 60000);
  assert.deepEqual(fazla, []);
  assert.match(s.log(), /geçersiz JSON: satır 1, sütun \d+/);
  await ekranGoruntusu(e.ekran, 'wine-hata-penceresi');
  assert.equal(s.surec.exitCode, null, 'still running while the window is open');

  await xdotool(e.ekran, 'windowfocus', '--sync', kutu);
  await xdotool(e.ekran, 'key', 'Return');
  assert.equal(await s.bitis, 1);
});

// The visible windows that were not there before.
async function yeniPencereler(once) {
  const simdi = await xdotool(e.ekran, 'search', '--onlyvisible', '--name', '');
  return simdi.filter((p) => !once.includes(p));
}

async function geometri(pencere) {
  const satirlar = await xdotool(e.ekran, 'getwindowgeometry', '--shell', pencere);
  return Object.fromEntries(satirlar.map((l) => l.split('=')).map(([k, v]) => [k, Number(v)]));
}

test('the tray icon opens the panel on a click and from its menu; "Sunucuyu kapat" ends the program with 0', async () => {
  const port = await bosPort();
  const s = await baslat(klasorHazirla({ sunucuAdi: 'Ev', port, odalar: [] }), ['-arkaplan', '-upnp-kapali'], { wine: e.wine });
  const { acilanlar } = e.tarayici;
  const panel = `http://localhost:${port}/`;
  try {
    // Without a tray of the desktop's own, Wine shows the icons in a window of its own.
    const [tepsi] = await bekleKadar(() => pencereler('Wine System Tray'), (l) => l.length > 0, 'the tray', 60000);
    const t = await geometri(tepsi);
    const resim = await ekranGoruntusu(e.ekran, 'wine-tepsi');
    // The icon's blue in its slot at the tray's left end.
    let mavi = 0;
    for (let yy = t.Y; yy < t.Y + t.HEIGHT; yy++) {
      for (let xx = t.X; xx < t.X + t.HEIGHT; xx++) {
        const [r, g, b] = resim.piksel(xx, yy);
        if (b > 120 && b > r + 60) mavi++;
      }
    }
    assert.ok(mavi > 10, `the icon shows in the tray (${mavi} blue pixels)`);

    await xdotool(e.ekran, 'mousemove', '--window', tepsi, '10', '10', 'click', '1');
    await bekleKadar(acilanlar, (l) => l.length === 1, 'the panel opened by a click');
    assert.deepEqual(acilanlar(), [panel]);

    const menuAc = async () => {
      const once = await xdotool(e.ekran, 'search', '--onlyvisible', '--name', '');
      await xdotool(e.ekran, 'mousemove', '--window', tepsi, '10', '10', 'click', '3');
      const [menu] = await bekleKadar(() => yeniPencereler(once), (l) => l.length === 1, 'the menu');
      return { menu, boy: (await geometri(menu)).HEIGHT };
    };
    // The items top to bottom: the greyed title, a line, the panel, a line, shutting down.
    let { menu, boy } = await menuAc();
    await ekranGoruntusu(e.ekran, 'wine-tepsi-menusu');
    await xdotool(e.ekran, 'mousemove', '--window', menu, '40', String(Math.round(boy / 2)), 'click', '1');
    await bekleKadar(acilanlar, (l) => l.length === 2, 'the panel opened from the menu');

    ({ menu, boy } = await menuAc());
    await xdotool(e.ekran, 'mousemove', '--window', menu, '40', String(boy - 12), 'click', '1');
    assert.equal(await s.bitis, 0);
    assert.match(s.log(), /Sunucu kapatılıyor/);
  } finally {
    if (s.surec.exitCode === null) await durdur(s, { wine: e.wine });
  }
});

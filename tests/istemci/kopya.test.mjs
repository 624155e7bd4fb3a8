// One running copy: later starts hand their links to it and end; links registered for the
// user reach it through xdg-open. A window manager runs on the virtual screen, so windows can
// be minimised and restored as on a desktop.
import { test, before, after } from "node:test";
import assert from "node:assert/strict";
import { readFileSync, writeFileSync, readdirSync, mkdirSync } from "node:fs";
import { join } from "node:path";
import { sunucuBaslat, bosPort } from "../yardimci/sunucu.mjs";
import {
  ekranAc, evHazirla, istemciBaslat, istemciOrtami, calistir, pencereler, pencereDurumu, x, bekleKi, ISTEMCI,
} from "./istemci.mjs";

let s, ekran, adres;

before(async () => {
  const port = await bosPort();
  const odalar = [{ id: "bir", ad: "Bir", sifre: "" }, { id: "iki", ad: "İki", sifre: "2" }];
  s = await sunucuBaslat({ port, ayar: { sunucuAdi: "Yerel", port, odalar } });
  adres = `127.0.0.1:${port}`;
  ekran = await ekranAc({ pencereYoneticisi: true });
});

after(async () => {
  await ekran?.kapat();
  await s?.durdur();
});

const durum = () => ({ server: S.server, room: S.roomId, invite: S.invite, gorunur: document.visibilityState });
const lobide = (oda) => !document.querySelector("#conn").classList.contains("off") && !document.querySelector("#lobby").hidden &&
  document.querySelector(`#rooms [data-room="${oda}"]`);

test("later starts: a link moves the page in a room to the link's room, none only restores the window", async () => {
  const ev = evHazirla();
  const istemci = await istemciBaslat({ ekran: ekran.ekran, ev, args: [`talvik://${adres}/bir`] });
  try {
    const sayfa = await istemci.sayfa();
    await sayfa.bekle(lobide, "lobby", 30000, "bir");
    await sayfa.degerlendir(() => {
      document.querySelector("#name").value = "Ada";
      document.querySelector('#rooms [data-room="bir"]').click();
    });
    await sayfa.bekle(() => S.roomId === "bir" && document.querySelector("#people .person"), "in room bir");
    const [pencere] = pencereler(ekran.ekran);
    assert.equal(pencereDurumu(ekran.ekran, pencere), "Normal");

    // A second start with a link: it ends at once with success and opens no window of its own.
    const ikinci = await calistir(ISTEMCI, [`talvik://${adres}/iki?sifre=2`], istemciOrtami(ekran.ekran, ev));
    assert.deepEqual([ikinci.kod, ikinci.sinyal], [0, null], ikinci.cikti);
    await sayfa.bekle(() => S.invite?.room === "iki" && document.querySelector('#rooms .invited[data-room="iki"]'), "switched to the link's room");
    assert.deepEqual(await sayfa.degerlendir(durum), { server: adres, room: null, invite: { room: "iki", password: "2" }, gorunur: "visible" });
    // The page left the room: the server's list shows it empty.
    await sayfa.bekle(() => document.querySelector('#rooms [data-room="bir"] .count').textContent === "0 kişi", "room bir empty");
    assert.deepEqual(pencereler(ekran.ekran), [pencere]);

    // Minimised, then a second start without a link: restored, shown and focused, page unchanged.
    x(ekran.ekran, "xdotool", "windowminimize", pencere);
    await bekleKi(async () => pencereDurumu(ekran.ekran, pencere) === "Iconic", 10000, "minimised");
    await sayfa.bekle(() => document.visibilityState === "hidden", "page hidden");
    const ucuncu = await calistir(ISTEMCI, [], istemciOrtami(ekran.ekran, ev));
    assert.deepEqual([ucuncu.kod, ucuncu.sinyal], [0, null], ucuncu.cikti);
    await bekleKi(async () => pencereDurumu(ekran.ekran, pencere) === "Normal", 10000, "restored");
    // The window has the system's focus. Whether the page inside reports it too (document.hasFocus)
    // after a restore varies with the web engine's build, so it is not asked here.
    await bekleKi(async () => x(ekran.ekran, "xdotool", "getwindowfocus").trim() === String(Number(pencere)), 10000, "window focused");
    await sayfa.bekle(() => document.visibilityState === "visible", "page visible");
    assert.deepEqual(await sayfa.degerlendir(durum), { server: adres, room: null, invite: { room: "iki", password: "2" }, gorunur: "visible" });
    assert.deepEqual(pencereler(ekran.ekran), [pencere]);
    assert.deepEqual(sayfa.hatalar, []);
    sayfa.kapat();
  } finally {
    await istemci.kapat();
  }
});

test("a crashed copy's lock and socket do not stop the next start", async () => {
  const ev = evHazirla();
  const ilk = await istemciBaslat({ ekran: ekran.ekran, ev });
  (await ilk.sayfa()).kapat();
  await ilk.kapat({ evSil: false });  // SIGKILL: nothing is cleaned up
  assert.ok(readdirSync(ev.ortam.TMPDIR).length >= 2, "the dead copy's files are still there");

  const yeni = await istemciBaslat({ ekran: ekran.ekran, ev, args: [`talvik://${adres}/bir`] });
  try {
    const sayfa = await yeni.sayfa();
    await sayfa.bekle(() => S.invite?.room === "bir", "the new copy got its link");
    // And it is the running copy now: a later start hands over to it.
    const sonraki = await calistir(ISTEMCI, [`talvik://${adres}/iki`], istemciOrtami(ekran.ekran, ev));
    assert.equal(sonraki.kod, 0, sonraki.cikti);
    await sayfa.bekle(() => S.invite?.room === "iki", "handed over");
    sayfa.kapat();
  } finally {
    await yeni.kapat();
  }
});

test("the link scheme is registered for the user; xdg-open starts the client, then hands links to it", async () => {
  const ev = evHazirla();
  // The first start registers; it needs no link.
  const kayit = await istemciBaslat({ ekran: ekran.ekran, ev });
  (await kayit.sayfa()).kapat();
  await kayit.kapat({ evSil: false });

  const girdi = readFileSync(join(ev.ortam.XDG_DATA_HOME, "applications", "talvik-istemci.desktop"), "utf8");
  assert.match(girdi, /^\[Desktop Entry\]\n/);
  assert.ok(girdi.split("\n").includes(`Exec=${ISTEMCI} %u`), girdi);
  assert.ok(girdi.split("\n").includes("MimeType=x-scheme-handler/talvik;"), girdi);
  const ortam = istemciOrtami(ekran.ekran, ev);
  assert.equal(x(ekran.ekran, "env", ...Object.entries(ev.ortam).map(([k, v]) => `${k}=${v}`), "xdg-mime", "query", "default", "x-scheme-handler/talvik").trim(), "talvik-istemci.desktop");

  const acilan = await istemciBaslat({ ekran: ekran.ekran, ev, komut: "xdg-open", args: [`talvik://${adres}/iki?sifre=2`] });
  // xdg-open waits for the program it started; that program's pid is in its lock file.
  const kilit = () => join(ev.ortam.TMPDIR, readdirSync(ev.ortam.TMPDIR).find((a) => a.endsWith(".kilit")));
  try {
    const sayfa = await acilan.sayfa();
    await sayfa.bekle(() => S.invite?.room === "iki" && S.invite.password === "2", "started by xdg-open with the link");
    const ikinci = await calistir("xdg-open", [`talvik://${adres}/bir`], ortam);
    assert.equal(ikinci.kod, 0, ikinci.cikti);
    await sayfa.bekle(() => S.invite?.room === "bir", "handed over through xdg-open");
    sayfa.kapat();
  } finally {
    const pid = Number(readFileSync(kilit(), "utf8").split("\n")[0]);
    try { process.kill(pid, "SIGKILL"); } catch { /* already gone */ }
    await acilan.kapat();
  }
});

test("a failed registration is reported on standard error and the client runs on", async () => {
  const ev = evHazirla();
  // A file where the folder of desktop entries should be.
  mkdirSync(ev.ortam.XDG_DATA_HOME);
  writeFileSync(join(ev.ortam.XDG_DATA_HOME, "applications"), "");
  const istemci = await istemciBaslat({ ekran: ekran.ekran, ev, args: [`talvik://${adres}/bir`] });
  try {
    const sayfa = await istemci.sayfa();
    await sayfa.bekle(() => S.invite?.room === "bir", "page with its link");
    await bekleKi(async () => /^talvik:\/\/ kaydedilemedi: .+$/m.test(istemci.cikti()), 10000, "the registration error line");
    sayfa.kapat();
  } finally {
    await istemci.kapat();
  }
});

// Push-to-talk in the desktop client while another X window has the focus: the key pressed and
// released there through the X test extension, the client's packets to the server rise and fall.
// Server and client run in a network namespace of the test's own.
import { test, before, after } from "node:test";
import assert from "node:assert/strict";
import { spawn } from "node:child_process";
import { createNamespace } from "../rtc/harness.js";
import { sunucuBaslat, bosPort } from "../yardimci/sunucu.mjs";
import { ekranAc, istemciBaslat, bekleKi, x, basKonusOdada, saniyedeGiden, akisBekle } from "./istemci.mjs";

const ADRES = "10.77.10.1";
const NOT_GENEL = "Tuş, başka bir program öndeyken de çalışır.";

let ag, s, ekran, istemci, saat;

before(async () => {
  ag = createNamespace({ prefix: "tvk-tus", address: `${ADRES}/24` });
  const port = await bosPort();
  s = await sunucuBaslat({ agAlani: ag.name, port, ayar: { sunucuAdi: "Tuş Sunucusu", port, odalar: [{ id: "genel", ad: "Genel", sifre: "" }] } });
  ekran = await ekranAc();
});

after(async () => {
  saat?.kill("SIGKILL");
  await istemci?.kapat();
  await ekran?.kapat();
  await s?.durdur();
  ag?.remove();
});

test("the key held in another program's window opens the client's microphone; let go, it closes", async () => {
  istemci = await istemciBaslat({ ekran: ekran.ekran, agAlani: ag.name, args: [`talvik://${ADRES}:${s.port}/genel`] });
  const sayfa = await istemci.sayfa();
  await basKonusOdada(sayfa, "Masaüstü");
  await sayfa.bekle(() => S.tusYolu === "x11", "the shell hears the key through X");
  assert.equal(await sayfa.degerlendir(() => document.querySelector("#tusNotu").textContent), NOT_GENEL);
  // The noise suppressor loads from the client's own scheme too.
  assert.equal(await sayfa.degerlendir("Boolean(S.bastirici)"), true);
  await sayfa.ekranGoruntusu("istemci-bas-konus");
  const kapali = await akisBekle(sayfa, (n) => n < 10, "silent while the key is up");

  // Another program takes the focus.
  saat = spawn("xclock", ["-display", ekran.ekran], { stdio: "ignore" });
  const saatId = await bekleKi(async () => x(ekran.ekran, "xdotool", "search", "--sync", "--class", "XClock").trim().split("\n")[0], 10000, "xclock");
  x(ekran.ekran, "xdotool", "windowfocus", "--sync", saatId);
  assert.equal(x(ekran.ekran, "xdotool", "getwindowfocus").trim(), saatId);

  x(ekran.ekran, "xdotool", "keydown", "v");
  const acik = await akisBekle(sayfa, (n) => n >= 35, "packets rise while the key is held");
  assert.equal(await sayfa.degerlendir("S.tusBasili"), true);
  x(ekran.ekran, "xdotool", "keyup", "v");
  const yine = await akisBekle(sayfa, (n) => n < 10, "packets fall once it is let go");
  assert.equal(await sayfa.degerlendir("S.tusBasili"), false);
  // Another key in the other window changes nothing.
  x(ekran.ekran, "xdotool", "keydown", "b");
  const baska = await saniyedeGiden(sayfa, 3);
  assert.ok(baska < 10, `another key: ${baska} packets a second`);
  assert.equal(await sayfa.degerlendir("S.tusBasili"), false);
  x(ekran.ekran, "xdotool", "keyup", "b");
  assert.equal(x(ekran.ekran, "xdotool", "getwindowfocus").trim(), saatId, "the focus stayed where it was");
  console.log(`packets a second: up ${kapali}, held ${acik}, let go ${yine}, another key ${baska}`);
  assert.deepEqual(sayfa.hatalar, []);
  sayfa.kapat();
});

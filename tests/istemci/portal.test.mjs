// Push-to-talk in the desktop client on Wayland: the real client on a headless weston asks the
// desktop portal (a stand-in on a D-Bus of the test's own) for the key as a global shortcut; the
// portal's presses and releases make the client's packets to the server rise and fall, and the
// gate mode closes the portal's session. Server and client run in a network namespace of the
// test's own; the bus and the Wayland socket are files, reachable from inside it.
import { test, before, after } from "node:test";
import assert from "node:assert/strict";
import { spawn, execFileSync } from "node:child_process";
import { mkdtempSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { createNamespace } from "../rtc/harness.js";
import { sunucuBaslat, bosPort } from "../yardimci/sunucu.mjs";
import { ekranAc, istemciBaslat, bekleKi, waylandAc, basKonusOdada, akisBekle } from "./istemci.mjs";

const ADRES = "10.77.11.1";
const NOT_PENCERE = "Tuş yalnızca Talvik penceresi öndeyken çalışır: bu masaüstü genel kısayol sunmuyor.";
const NOT_PORTAL =
  "Tuş, masaüstünün genel kısayolu olarak başka bir program öndeyken de çalışır; masaüstü bunu bir kez onaylamanızı isteyebilir.";
const SAHTE = new URL("./sahte_portal.py", import.meta.url).pathname;
const KIMLIK = "talvik-bas-konus";

let ag, s, klasor, bus, portal, wayland, ekran, istemci;

// A line a started program prints first.
function ilkSatir(surec, ne) {
  return new Promise((ok, hata) => {
    let metin = "";
    surec.stdout.on("data", (d) => {
      metin += d;
      if (metin.includes("\n")) ok(metin.split("\n")[0].trim());
    });
    surec.on("close", () => hata(new Error(`${ne} ended before it was ready`)));
  });
}

// A call to the stand-in portal's own controls.
function sahte(yontem, ...args) {
  return execFileSync("dbus-send", [`--bus=${bus.adres}`, "--print-reply=literal", "--dest=org.freedesktop.portal.Desktop",
    "/org/freedesktop/portal/desktop", `org.talvik.SahtePortal.${yontem}`, ...args], { encoding: "utf8" }).trim();
}

const cagrilar = () => JSON.parse(sahte("Cagrilar"));

// The stand-in portal in one of its ways (sahte_portal.py), in place of any earlier one.
async function portalBaslat(kip) {
  if (portal) {
    portal.kill("SIGKILL");
    await new Promise((ok) => (portal.exitCode !== null || portal.signalCode !== null ? ok() : portal.once("close", ok)));
  }
  portal = spawn(SAHTE, [bus.adres, kip], { stdio: ["ignore", "pipe", "inherit"] });
  assert.equal(await ilkSatir(portal, "the stand-in portal"), "hazir");
}

// The client in the Wayland session, in the room with push-to-talk chosen; gives its page. `x`: an
// X display to run it on instead, as XWayland would be.
async function odadaBasKonus(ad, x) {
  await istemci?.kapat();
  const ortam = { ...wayland.ortam, DBUS_SESSION_BUS_ADDRESS: bus.adres, ...(x ? { QT_QPA_PLATFORM: "xcb" } : {}) };
  istemci = await istemciBaslat({ ekran: x, agAlani: ag.name, ortam, args: [`talvik://${ADRES}:${s.port}/genel`] });
  const sayfa = await istemci.sayfa();
  await basKonusOdada(sayfa, ad);
  return sayfa;
}

before(async () => {
  ag = createNamespace({ prefix: "tvk-portal", address: `${ADRES}/24` });
  const port = await bosPort();
  s = await sunucuBaslat({ agAlani: ag.name, port, ayar: { sunucuAdi: "Portal Sunucusu", port, odalar: [{ id: "genel", ad: "Genel", sifre: "" }] } });
  // A bus with nothing on it but the stand-in: no service is started on demand.
  klasor = mkdtempSync(join(tmpdir(), "talvik-bus-"));
  writeFileSync(join(klasor, "bus.conf"), `<busconfig><type>session</type><listen>unix:path=${klasor}/bus</listen><auth>EXTERNAL</auth>
<policy context="default"><allow send_destination="*" eavesdrop="true"/><allow eavesdrop="true"/><allow own="*"/></policy></busconfig>`);
  bus = spawn("dbus-daemon", [`--config-file=${klasor}/bus.conf`, "--nofork", "--print-address"], { stdio: ["ignore", "pipe", "ignore"] });
  bus.adres = await ilkSatir(bus, "dbus-daemon");
  wayland = await waylandAc();
});

after(async () => {
  await istemci?.kapat();
  await wayland?.kapat();
  await ekran?.kapat();
  portal?.kill("SIGKILL");
  bus?.kill("SIGKILL");
  if (klasor) rmSync(klasor, { recursive: true, force: true });
  await s?.durdur();
  ag?.remove();
});

test("on Wayland the portal's shortcut opens the client's microphone and closes it; the gate mode ends the session", async () => {
  await portalBaslat("normal");
  const sayfa = await odadaBasKonus("Wayland");
  await sayfa.bekle(() => S.tusYolu === "portal", "the shell hears the key through the portal");
  assert.equal(await sayfa.degerlendir(() => document.querySelector("#tusNotu").textContent), NOT_PORTAL);
  const bagla = cagrilar().find((c) => c[0] === "BindShortcuts");
  assert.deepEqual(bagla[2], [[KIMLIK, { description: "Bas-konuş", preferred_trigger: "v" }]]);
  const kapali = await akisBekle(sayfa, (n) => n < 10, "silent while the key is up");

  sahte("Bas", `string:${KIMLIK}`);
  const acik = await akisBekle(sayfa, (n) => n >= 35, "packets rise while the portal reports the key held");
  sahte("Birak", `string:${KIMLIK}`);
  const yine = await akisBekle(sayfa, (n) => n < 10, "packets fall once it is let go");
  console.log(`packets a second: up ${kapali}, held ${acik}, let go ${yine}`);

  await sayfa.degerlendir(() => document.querySelector('input[name="kip"][value="esik"]').click());
  await bekleKi(async () => cagrilar().some((c) => c[0] === "Close" && c[1] === bagla[1]), 10000, "the session closed");
  assert.deepEqual(sayfa.hatalar, []);
  sayfa.kapat();
});

test("a desktop that refuses the shortcut leaves the page's own key, and the card says so", async () => {
  await portalBaslat("reddet-bagla");
  const sayfa = await odadaBasKonus("Reddedilen");
  // The shell's answer waits for the portal's refusal, then names no way of its own.
  assert.equal(await sayfa.degerlendir(() => talvikKabuk.cagir("genel_tus:KeyV")), null);
  assert.ok(cagrilar().some((c) => c[0] === "BindShortcuts"));
  await sayfa.bekle(() => S.tusYolu === null, "the page keeps its own key");
  assert.equal(await sayfa.degerlendir(() => document.querySelector("#tusNotu").textContent), NOT_PENCERE);
  assert.deepEqual(sayfa.hatalar, []);
  sayfa.kapat();
});

test("Qt on XWayland in a Wayland session takes the portal too: that X server sees no other program's keys", async () => {
  await portalBaslat("normal");
  ekran = await ekranAc();
  const sayfa = await odadaBasKonus("XWayland", ekran.ekran);
  await sayfa.bekle(() => S.tusYolu === "portal", "the shell hears the key through the portal");
  assert.deepEqual(sayfa.hatalar, []);
  sayfa.kapat();
});

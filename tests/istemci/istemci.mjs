// The desktop client under test: a virtual screen of its own (Xvfb, optionally with a window
// manager), the real talvik-istemci on it in a temporary home, and its page reached through the
// web engine's remote debugging port.
import { spawn, execFileSync } from "node:child_process";
import { existsSync, mkdtempSync, rmSync, writeFileSync, mkdirSync } from "node:fs";
import { tmpdir } from "node:os";
import { join, resolve } from "node:path";
import http from "node:http";
import WebSocket from "ws";
import { bosPort, bekle } from "../yardimci/sunucu.mjs";
import { CIKTI } from "../web/tarayici.mjs";
import { heceDosyasi } from "../yardimci/hece.mjs";

export const ISTEMCI = process.env.TALVIK_ISTEMCI && resolve(process.env.TALVIK_ISTEMCI);
if (!ISTEMCI) throw new Error("TALVIK_ISTEMCI is not set (run the tests through ctest)");
const KOPRU = new URL("./kopru.mjs", import.meta.url).pathname;

// Processes still running when a test file ends early.
const calisanlar = new Set();
process.on("exit", () => { for (const p of calisanlar) p.kill("SIGKILL"); });

function izle(surec) {
  calisanlar.add(surec);
  surec.bitis = new Promise((r) => surec.on("close", (kod, sinyal) => { calisanlar.delete(surec); r({ kod, sinyal }); }));
  return surec;
}

async function durdur(surec) {
  if (surec.exitCode === null && surec.signalCode === null) surec.kill("SIGKILL");
  await surec.bitis;
}

// Polls check until it gives something truthy; fails naming `ne` after ms.
export async function bekleKi(check, ms, ne) {
  const son = Date.now() + ms;
  let son_deger;
  for (;;) {
    son_deger = await check().catch((e) => e);
    if (son_deger && !(son_deger instanceof Error)) return son_deger;
    if (Date.now() > son) throw new Error(`süre doldu: ${ne} (son: ${son_deger instanceof Error ? son_deger.message : JSON.stringify(son_deger)})`);
    await bekle(100);
  }
}

// Xvfb picks a free display itself and names it on the descriptor it is given.
export async function ekranAc({ pencereYoneticisi = false } = {}) {
  const xvfb = izle(spawn("Xvfb", ["-displayfd", "3", "-screen", "0", "1280x1024x24", "-nolisten", "tcp"], {
    stdio: ["ignore", "ignore", "ignore", "pipe"],
  }));
  let metin = "";
  const ekran = await new Promise((ok, hata) => {
    xvfb.stdio[3].on("data", (d) => {
      metin += d;
      if (metin.includes("\n")) ok(`:${metin.trim()}`);
    });
    xvfb.on("close", () => hata(new Error("Xvfb did not start")));
  });
  const klasor = mkdtempSync(join(tmpdir(), "talvik-ekran-"));
  let yonetici;
  if (pencereYoneticisi) {
    // twm with the server's built-in font, placing windows without asking.
    const ayar = join(klasor, "twmrc");
    writeFileSync(ayar, ["RandomPlacement", 'UsePPosition "on"', "NoTitle",
      ...["TitleFont", "ResizeFont", "MenuFont", "IconFont", "IconManagerFont"].map((f) => `${f} "fixed"`)].join("\n") + "\n");
    yonetici = izle(spawn("twm", ["-display", ekran, "-f", ayar], { stdio: "ignore" }));
    // twm takes over the root window first and then makes its own windows: these show it ready.
    await bekleKi(async () => !/ 0 children/.test(x(ekran, "xwininfo", "-root", "-children")), 10000, "twm");
  }
  return {
    ekran,
    async kapat() {
      if (yonetici) await durdur(yonetici);
      await durdur(xvfb);
      rmSync(klasor, { recursive: true, force: true });
    },
  };
}

// A Wayland screen of the test's own: weston without any output device, its socket in a folder of
// its own, named to clients by its full path.
export async function waylandAc() {
  const klasor = mkdtempSync(join(tmpdir(), "talvik-wayland-"));
  const soket = join(klasor, "wayland-0");
  const weston = izle(spawn("weston", ["--backend=headless-backend.so", "--shell=kiosk-shell.so", "--socket=wayland-0", "--idle-time=0"], {
    env: { ...process.env, XDG_RUNTIME_DIR: klasor }, stdio: "ignore",
  }));
  await bekleKi(async () => {
    if (weston.exitCode !== null) throw new Error("weston ended");
    return existsSync(`${soket}.lock`) && existsSync(soket);
  }, 20000, "weston");
  return {
    ortam: { WAYLAND_DISPLAY: soket, QT_QPA_PLATFORM: "wayland" },
    async kapat() {
      await durdur(weston);
      rmSync(klasor, { recursive: true, force: true });
    },
  };
}

// An X tool's output on the test's screen.
export function x(ekran, komut, ...args) {
  return execFileSync(komut, args, { env: { ...process.env, DISPLAY: ekran }, encoding: "utf8" });
}

// The program's top-level windows (the X id of each), by their class.
export function pencereler(ekran) {
  return x(ekran, "xwininfo", "-root", "-tree").split("\n")
    .filter((l) => l.includes('("talvik-istemci" "talvik-istemci")'))
    .map((l) => l.trim().split(" ")[0]);
}

// "Normal" or "Iconic", as the window manager records it.
export function pencereDurumu(ekran, id) {
  return /window state: (\w+)/.exec(x(ekran, "xprop", "-id", id, "WM_STATE"))?.[1];
}

// A temporary home: the client's profile, its link registration and its one-copy socket live there.
export function evHazirla() {
  const ev = mkdtempSync(join(tmpdir(), "talvik-ev-"));
  const ortam = {
    HOME: ev,
    XDG_DATA_HOME: join(ev, "veri"),
    XDG_CONFIG_HOME: join(ev, "ayar"),
    XDG_RUNTIME_DIR: join(ev, "calisma"),
    TMPDIR: join(ev, "gecici"),
  };
  for (const k of ["XDG_RUNTIME_DIR", "TMPDIR"]) mkdirSync(ortam[k], { mode: 0o700 });
  return { ev, ortam, sil: () => rmSync(ev, { recursive: true, force: true }) };
}

// The environment of a client on `ekran` (an X display; none for a Wayland one given in `ek`): no
// desktop of the machine's own leaks in.
export function istemciOrtami(ekran, ev, ek = {}) {
  const ortam = { ...process.env };
  for (const k of ["DISPLAY", "WAYLAND_DISPLAY", "XDG_CURRENT_DESKTOP", "DESKTOP_SESSION", "KDE_FULL_SESSION", "GNOME_DESKTOP_SESSION_ID", "DBUS_SESSION_BUS_ADDRESS", "BROWSER"]) delete ortam[k];
  return { ...ortam, ...ev.ortam, ...(ekran ? { DISPLAY: ekran } : {}), ...ek };
}

// Runs a start that should end by itself (a second copy); resolves to its exit code and output.
export function calistir(komut, args, ortam, ms = 30000) {
  const p = izle(spawn(komut, args, { env: ortam, stdio: ["ignore", "pipe", "pipe"] }));
  let cikti = "";
  p.stdout.on("data", (d) => { cikti += d; });
  p.stderr.on("data", (d) => { cikti += d; });
  const zaman = setTimeout(() => p.kill("SIGKILL"), ms);
  return p.bitis.then(({ kod, sinyal }) => { clearTimeout(zaman); return { kod, sinyal, cikti }; });
}

// The running client. `agAlani`: a network namespace to run it in; its debugging port is then
// reached through a Unix socket that a small bridge inside the namespace serves. `komut`: what
// starts it (xdg-open, for one), given `args`.
export async function istemciBaslat({ ekran, ev = evHazirla(), args = [], agAlani, ortam = {}, komut = ISTEMCI } = {}) {
  const port = await bosPort();
  const env = istemciOrtami(ekran, ev, {
    QTWEBENGINE_REMOTE_DEBUGGING: String(port),
    // A fake microphone that speaks (a browser's fake beep beside it would be cancelled as its
    // echo), and no GPU on the virtual screen.
    QTWEBENGINE_CHROMIUM_FLAGS: `--use-fake-device-for-media-stream --use-file-for-fake-audio-capture=${heceDosyasi(ev.ev, { sessizSn: 0.3 })} --disable-gpu --disable-quic`,
    ...ortam,
  });
  const [ilk, ...onArgs] = agAlani ? ["ip", "netns", "exec", agAlani, komut] : [komut];
  const surec = izle(spawn(ilk, [...onArgs, ...args], { env, stdio: ["ignore", "pipe", "pipe"] }));
  let cikti = "";
  surec.stdout.on("data", (d) => { cikti += d; });
  surec.stderr.on("data", (d) => { cikti += d; });

  let kopru;
  let hedef = { port };
  if (agAlani) {
    const soket = join(ev.ev, "devtools.sock");
    kopru = izle(spawn("ip", ["netns", "exec", agAlani, process.execPath, KOPRU, soket, String(port)], { stdio: "ignore" }));
    hedef = { soket };
  }
  const istemci = {
    surec, ev, hedef,
    cikti: () => cikti,
    async sayfa() {
      return Sayfa.bagla(hedef, () => (surec.exitCode !== null ? `client ended: ${cikti}` : null));
    },
    async kapat({ evSil = true } = {}) {
      await durdur(surec);
      if (kopru) await durdur(kopru);
      if (evSil) ev.sil();
    },
  };
  return istemci;
}

function jsonAl(hedef, yol) {
  return new Promise((ok, hata) => {
    const istek = http.get(hedef.soket ? { socketPath: hedef.soket, path: yol } : { host: "127.0.0.1", port: hedef.port, path: yol }, (yanit) => {
      let govde = "";
      yanit.on("data", (d) => { govde += d; });
      yanit.on("end", () => { try { ok(JSON.parse(govde)); } catch (e) { hata(e); } });
    });
    istek.on("error", hata);
  });
}

// The client's page over the DevTools protocol.
export class Sayfa {
  static async bagla(hedef, bitti) {
    const hedefSayfa = await bekleKi(async () => {
      const neden = bitti();
      if (neden) throw new Error(neden);
      const liste = await jsonAl(hedef, "/json/list");
      return liste.find((t) => t.type === "page" && t.url.startsWith("talvik-istemci://talvik.localhost/"));
    }, 60000, "the client's page");
    const yol = new URL(hedefSayfa.webSocketDebuggerUrl).pathname;
    const ws = new WebSocket(hedef.soket ? `ws+unix://${hedef.soket}:${yol}` : `ws://127.0.0.1:${hedef.port}${yol}`, { maxPayload: 0 });
    await new Promise((ok, hata) => { ws.once("open", ok); ws.once("error", hata); });
    const s = new Sayfa(ws);
    await s.gonder("Runtime.enable");
    return s;
  }

  constructor(ws) {
    this.ws = ws;
    this.sira = 0;
    this.bekleyen = new Map();
    this.hatalar = [];
    ws.on("message", (veri) => {
      const m = JSON.parse(veri.toString());
      if (m.id !== undefined) {
        const b = this.bekleyen.get(m.id);
        this.bekleyen.delete(m.id);
        if (m.error) b?.hata(new Error(m.error.message));
        else b?.ok(m.result);
      } else if (m.method === "Runtime.exceptionThrown") {
        this.hatalar.push(m.params.exceptionDetails.exception?.description ?? m.params.exceptionDetails.text);
      }
    });
    ws.on("close", () => { for (const b of this.bekleyen.values()) b.hata(new Error("page connection closed")); });
  }

  gonder(method, params = {}) {
    const id = ++this.sira;
    return new Promise((ok, hata) => {
      this.bekleyen.set(id, { ok, hata });
      this.ws.send(JSON.stringify({ id, method, params }));
    });
  }

  // Evaluates an expression (a string, or a function and its JSON-able arguments) in the page, with
  // the page's state (S and Y, which its modules keep out of the global scope) in scope.
  async degerlendir(ifade, ...args) {
    const metin = `import("/durum.js").then(({ S, Y }) => (${
      typeof ifade === "function" ? `(${ifade})(...${JSON.stringify(args)})` : ifade
    }))`;
    const { result, exceptionDetails } = await this.gonder("Runtime.evaluate", {
      expression: metin, awaitPromise: true, returnByValue: true,
    });
    if (exceptionDetails) throw new Error(exceptionDetails.exception?.description ?? exceptionDetails.text);
    return result.value;
  }

  bekle(ifade, ne, ms = 30000, ...args) {
    return bekleKi(() => this.degerlendir(ifade, ...args), ms, ne);
  }

  async ekranGoruntusu(ad) {
    const { data } = await this.gonder("Page.captureScreenshot", { format: "png" });
    mkdirSync(CIKTI, { recursive: true });
    writeFileSync(join(CIKTI, `${ad}.png`), Buffer.from(data, "base64"));
  }

  kapat() { this.ws.close(); }
}

// In the room "genel" of the client's page under `ad`, media connected, in push-to-talk mode.
export async function basKonusOdada(sayfa, ad) {
  await sayfa.bekle(() => document.querySelector("#rooms .room.invited"), "lobby", 60000);
  await sayfa.degerlendir((a) => {
    document.querySelector("#name").value = a;
    document.querySelector('#rooms [data-room="genel"]').click();
  }, ad);
  await sayfa.bekle(() => S.pc && S.pc.connectionState === "connected", "in the room, media connected", 60000);
  await sayfa.degerlendir(() => document.querySelector('input[name="kip"][value="bas-konus"]').click());
}

// Packets a second the client sent, over `sn` seconds.
export async function saniyedeGiden(sayfa, sn = 1) {
  const giden = () =>
    sayfa.degerlendir(async () => {
      for (const r of (await S.pc.getStats()).values()) if (r.type === "outbound-rtp") return r.packetsSent;
      return 0;
    });
  const once = await giden();
  await bekle(1000 * sn);
  return ((await giden()) - once) / sn;
}

// Waits until the packets a second meet `kosul`; gives the last figure.
export async function akisBekle(sayfa, kosul, ne) {
  let son;
  await bekleKi(async () => kosul((son = await saniyedeGiden(sayfa))), 30000, ne);
  return son;
}

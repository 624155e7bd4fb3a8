// A small signalling server for browser tests of the page: serves sunucu/web/ and speaks the
// message protocol on /ws with rooms, passwords, joins and admin operations. No media.
import { createServer } from "node:http";
import { readFile } from "node:fs/promises";
import { randomBytes } from "node:crypto";
import { WebSocketServer } from "ws";
import { WEB, WEB_EK } from "./yukle.mjs";

const TURLER = { html: "text/html; charset=utf-8", js: "text/javascript; charset=utf-8", css: "text/css; charset=utf-8", wasm: "application/wasm" };

// Servers still running when a test file ends: a failed assertion skipped its test's clean-up, and an
// open server would keep the file running until its time limit.
const acik = new Set();
export const sahteSunuculariDurdur = () => Promise.all([...acik].map((s) => s.durdur()));

export class SahteSunucu {
  constructor({ ad = "Deneme Sunucusu", odalar, ag } = {}) {
    this.ad = ad;
    this.odalar = odalar ?? [
      { id: "genel", name: "Genel", password: "", peers: [] },
      { id: "gizli", name: "Gizli Oda", password: "1234", peers: [] },
    ];
    this.ag = ag ?? { port: 7400, lan: ["192.168.1.20:7400"], public: "85.105.1.2:7400", upnp: "acik", detay: "Her şey yolunda.", cgnat: false, elleAdr: false };
    this.yonetici = false; // decides the next sessions' rights
    this.otomatik = false;
    this.guvenilir = {};
    this.oturumlar = new Set();
    this.gelenler = []; // every message received, with its session
    this.katilmalariTut = false; // joins wait unanswered until tutulanlariIsle()
    this.tutulanlar = [];
  }

  async baslat(port = 0) {
    this.http = createServer((istek, yanit) => this.dosya(istek, yanit));
    this.wss = new WebSocketServer({ noServer: true });
    this.http.on("upgrade", (istek, soket, bas) => {
      if (new URL(istek.url, "http://x").pathname !== "/ws") return soket.destroy();
      this.wss.handleUpgrade(istek, soket, bas, (ws) => this.oturumAc(ws));
    });
    await new Promise((ok) => this.http.listen(port, "127.0.0.1", ok));
    this.port = this.http.address().port;
    acik.add(this);
    return this;
  }

  // The server goes away: every session drops at once and the port stops answering.
  async durdur() {
    if (!acik.delete(this)) return;
    for (const o of this.oturumlar) o.ws.terminate();
    this.oturumlar.clear();
    this.http.closeAllConnections();
    await new Promise((ok) => this.http.close(ok));
    this.wss.close();
  }

  async dosya(istek, yanit) {
    let ad = new URL(istek.url, "http://x").pathname.slice(1) || "index.html";
    if (ad.includes("..")) ad = "";
    try {
      const govde = await readFile(new URL(ad, WEB)).catch(() => readFile(new URL(ad, WEB_EK)));
      yanit.writeHead(200, { "Content-Type": TURLER[ad.split(".").pop()] ?? "application/octet-stream", "Cache-Control": "no-cache" });
      yanit.end(govde);
    } catch {
      yanit.writeHead(404).end();
    }
  }

  oturumAc(ws) {
    const o = { ws, id: randomBytes(6).toString("hex"), yonetici: this.yonetici, oda: null, ad: "" };
    this.oturumlar.add(o);
    ws.on("close", () => {
      this.oturumlar.delete(o);
      if (this.cik(o)) this.yayinla();
    });
    ws.on("message", (veri) => {
      const m = JSON.parse(String(veri));
      this.gelenler.push({ ...m, oturum: o.id });
      this.isle(o, m);
    });
    this.gonder(o, { type: "hello", id: o.id, server: this.ad, ag: this.ag, ...(o.yonetici && { yonetici: true }) });
    if (o.yonetici) this.gonder(o, this.yonetimMesaji());
    this.gonder(o, this.durum());
  }

  gonder(o, m) {
    if (o.ws.readyState === 1) o.ws.send(JSON.stringify(m) + "\n");
  }
  hepsine(m) {
    for (const o of this.oturumlar) this.gonder(o, m);
  }
  yayinla() {
    this.hepsine(this.durum());
  }
  yoneticilere() {
    for (const o of this.oturumlar) if (o.yonetici) this.gonder(o, this.yonetimMesaji());
  }

  durum() {
    return { type: "state", rooms: this.odalar.map((r) => ({ id: r.id, name: r.name, locked: !!r.password, peers: r.peers })) };
  }
  yonetimMesaji() {
    const sifreler = Object.fromEntries(this.odalar.filter((r) => r.password).map((r) => [r.id, r.password]));
    return { type: "yonetim", yonetim: { sunucuAdi: this.ad, maxOda: 10, odaSayisi: this.odalar.length, sifreler, otomatik: this.otomatik, otomatikDestegi: true, surum: "9.8.7", sistem: "linux", ...this.guvenilir } };
  }

  cik(o) {
    if (!o.oda) return false;
    o.oda.peers = o.oda.peers.filter((p) => p.id !== o.id);
    o.oda = null;
    return true;
  }

  tutulanlariIsle() {
    this.katilmalariTut = false;
    for (const [o, m] of this.tutulanlar.splice(0)) this.isle(o, m);
  }

  isle(o, m) {
    const hata = (text, ek = {}) => this.gonder(o, { type: "error", text, ...ek });
    if (m.type === "join" && this.katilmalariTut) return this.tutulanlar.push([o, m]);
    switch (m.type) {
      case "join": {
        const oda = this.odalar.find((r) => r.id === m.room);
        if (!oda) return hata("Oda bulunamadı.");
        this.cik(o);
        if (oda.password && oda.password !== m.password) {
          this.yayinla();
          return hata("Oda şifresi yanlış.", { room: oda.id });
        }
        o.oda = oda;
        o.ad = m.name;
        oda.peers.push({ id: o.id, name: m.name, muted: !!m.muted });
        this.gonder(o, { type: "joined", room: oda.id });
        return this.yayinla();
      }
      case "leave":
        if (this.cik(o)) this.yayinla();
        return;
      case "mute":
        if (!o.oda) return;
        o.oda.peers.find((p) => p.id === o.id).muted = !!m.muted;
        return this.yayinla();
      case "admin":
        if (!o.yonetici) return hata("Bu işlem sadece sunucunun kurulu olduğu bilgisayardan yapılabilir.");
        return this.yonet(o, m, hata);
    }
  }

  yonet(o, m, hata) {
    switch (m.op) {
      case "oda-ekle": {
        if (!m.name) return hata("Oda adı yazın.");
        if (this.odalar.length >= 10) return hata("En fazla 10 oda açık olabilir.");
        const id = m.name.toLowerCase().replace(/[^a-z0-9]+/g, "-").replace(/^-|-$/g, "") || "oda";
        this.odalar.push({ id, name: m.name, password: (m.password || "").trim(), peers: [] });
        break;
      }
      case "oda-duzenle": {
        const oda = this.odalar.find((r) => r.id === m.room);
        if (!oda) return hata("Oda bulunamadı.");
        if (m.name && m.name.trim()) oda.name = m.name.trim();
        if (m.sifreDegis) oda.password = (m.password || "").trim();
        break;
      }
      case "oda-sil": {
        const oda = this.odalar.find((r) => r.id === m.room);
        if (!oda) return hata("Oda bulunamadı.");
        if (this.odalar.length === 1) return hata("En az bir oda kalmalı.");
        this.odalar = this.odalar.filter((r) => r !== oda);
        for (const k of this.oturumlar) {
          if (k.oda === oda) {
            k.oda = null;
            this.gonder(k, { type: "left", text: "Bulunduğunuz oda silindi." });
          }
        }
        break;
      }
      case "cikar": {
        const k = [...this.oturumlar].find((x) => x.id === m.id);
        if (!k) return hata("Kişi bulunamadı.");
        if (this.cik(k)) {
          this.gonder(k, { type: "left", text: "Sunucu yöneticisi sizi odadan çıkardı." });
          this.yayinla();
        }
        return;
      }
      case "sunucu-adi":
        if (!m.name || !m.name.trim()) return hata("Sunucu adı boş olamaz.");
        this.ad = m.name.trim();
        this.hepsine({ type: "sunucu", server: this.ad });
        return this.yoneticilere();
      case "otomatik":
        this.otomatik = !!m.on;
        return this.yoneticilere();
      case "guvenilir-sertifika":
        this.guvenilir = { ...this.guvenilir, guvenilir: !!m.on };
        return this.yoneticilere();
      default:
        return hata("Bilinmeyen işlem.");
    }
    this.yayinla();
    this.yoneticilere();
  }
}

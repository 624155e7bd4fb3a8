// What needs no page: addresses and invite links, local storage, escaping, the meter's scale.
import { S } from "./durum.js";

const VARSAYILAN_PORT = 7400;
const LOOPBACK = ["localhost", "127.0.0.1", "[::1]"];
const LOG_MIN = -3.3;
const LOG_SPAN = 2.3;
const KONUSMA_ESIGI = 0.004;
// Loudness is judged per block of this many samples, like the microphone gate's blocks.
const KONUSMA_BLOGU = 512;

export const store = {
  get(ad, varsayilan) {
    try {
      const metin = localStorage.getItem("talvik." + ad);
      return metin === null ? varsayilan : JSON.parse(metin);
    } catch {
      return varsayilan;
    }
  },
  set(ad, deger) {
    try {
      localStorage.setItem("talvik." + ad, JSON.stringify(deger));
    } catch {
      // Storage full or switched off: the choice lives until the page closes.
    }
  },
};

const ESC = { "&": "&amp;", "<": "&lt;", ">": "&gt;", '"': "&quot;", "'": "&#39;" };
export function esc(metin) {
  return String(metin ?? "").replace(/[&<>"']/g, (c) => ESC[c]);
}

// Address or invite link -> { host: "host:port", room, password }, or null when unusable.
export function parseAddr(text) {
  let s = String(text ?? "").trim();
  if (!s) return null;
  s = s.replace(/^(talvik|https?|wss?):\/\//i, "");
  const bolu = s.indexOf("/");
  let host = bolu < 0 ? s : s.slice(0, bolu);
  const kalan = bolu < 0 ? "" : s.slice(bolu + 1);
  const [odaKismi, sorgu = ""] = kalan.split("?");
  if (!host || /\s/.test(host)) return null;
  // A bracketed IPv6 host without a port gets the default port like any other host.
  if (!/:\d+$/.test(host)) host += ":" + VARSAYILAN_PORT;
  // A browser invite pasted here: the room and password are after "#".
  if (kalan.startsWith("#")) {
    const davet = davetParcasiOku(kalan);
    return davet && { host, ...davet };
  }
  let room;
  try {
    room = decodeURIComponent(odaKismi.replace(/\/+$/, ""));
  } catch {
    return null; // a broken percent escape: the link is not usable
  }
  const password = new URLSearchParams(sorgu).get("sifre") ?? "";
  return { host, room: room || null, password };
}

export function davetAdresi(evAgi) {
  const ag = S.ag || {};
  const lan = Array.isArray(ag.lan) ? ag.lan : [];
  if (evAgi) return lan[0] || S.server;
  if (ag.public && !ag.cgnat) return ag.public;
  const host = String(S.server || "").replace(/:\d+$/, "");
  if (LOOPBACK.includes(host) && lan.length) return lan[0];
  return S.server;
}

export function inviteLink(roomId, password, adres = davetAdresi(false)) {
  let link = "talvik://" + adres + "/" + encodeURIComponent(roomId);
  if (password) link += "?sifre=" + encodeURIComponent(password);
  return link;
}

// The browser invite opens the server's own page over HTTPS; room and password go after "#", so
// they never reach a server log or a proxy.
export function tarayiciDaveti(roomId, password, adres = davetAdresi(false)) {
  let link = "https://" + adres + "/#" + encodeURIComponent(roomId);
  if (password) link += "?sifre=" + encodeURIComponent(password);
  return link;
}

// "#oda?sifre=…" -> { room, password }; null without a room or with a broken percent escape.
export function davetParcasiOku(parca) {
  const s = String(parca ?? "").replace(/^#/, "");
  const soru = s.indexOf("?");
  let room;
  try {
    room = decodeURIComponent(soru < 0 ? s : s.slice(0, soru));
  } catch {
    return null;
  }
  if (!room) return null;
  const password = new URLSearchParams(soru < 0 ? "" : s.slice(soru + 1)).get("sifre") ?? "";
  return { room, password };
}

export const SERTIFIKA_NOTU = "Arkadaşınız bir kez sertifika uyarısı görecek; «Gelişmiş» → «Devam et» diyebilir.";

// What goes with a browser invite: the certificate note, unless the trusted certificate names the
// address the invite carries (only the host's page knows).
export function davetSertifikaNotu(adres = davetAdresi(false)) {
  const v = S.yonetim;
  const kapsar = !!(v && v.guvenilirAdres && adres && String(adres).replace(/:\d+$/, "") === v.guvenilirAdres);
  return kapsar ? "" : SERTIFIKA_NOTU;
}

// Slider position 0..100 -> gate threshold, on the same log scale as the meter.
export function sliderToTh(v) {
  return Math.pow(10, LOG_MIN + (LOG_SPAN * v) / 100);
}

export function levelToPct(l) {
  const pct = ((Math.log10(Math.max(l, 1e-6)) - LOG_MIN) / LOG_SPAN) * 100;
  return Math.min(100, Math.max(0, pct));
}

// Whether any block of the samples is louder (RMS) than the speaking threshold.
export function sesliBlokVar(ornekler) {
  for (let bas = 0; bas < ornekler.length; bas += KONUSMA_BLOGU) {
    const son = Math.min(ornekler.length, bas + KONUSMA_BLOGU);
    let toplam = 0;
    for (let i = bas; i < son; i++) toplam += ornekler[i] * ornekler[i];
    if (Math.sqrt(toplam / (son - bas)) > KONUSMA_ESIGI) return true;
  }
  return false;
}

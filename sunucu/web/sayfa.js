// Small helpers over the page itself: elements, the socket's send, toasts, the clipboard.
import { S } from "./durum.js";

const TOAST_MS = 3500;

export const $ = (secici) => document.querySelector(secici);

export function send(m) {
  if (S.ws && S.ws.readyState === WebSocket.OPEN) S.ws.send(JSON.stringify(m));
}

let toastZamani = null;
export function toast(text, iyi) {
  const t = $("#toast");
  t.textContent = text;
  t.classList.toggle("ok", !!iyi);
  t.hidden = false;
  clearTimeout(toastZamani);
  toastZamani = setTimeout(() => (t.hidden = true), TOAST_MS);
}

// `not`: a sentence for the toast after the link.
export async function kopyala(link, aciklama, not = "") {
  try {
    await navigator.clipboard.writeText(link);
    toast(aciklama + " kopyalandı: " + link + (not ? " " + not : ""), true);
  } catch {
    prompt(aciklama + ":", link);
  }
}

export function sunucuAdiGoster(metin) {
  $("#srvName").textContent = metin;
}

export function mevcutOda() {
  return S.rooms.find((r) => r.id === S.roomId) || null;
}

// Drawing the page from the state: which screen shows, the recent servers, rooms and people.
import { IS_APP, S } from "./durum.js";
import { esc, store } from "./yardimci.js";
import { $, mevcutOda } from "./sayfa.js";
import { applyVolume, dropRemote } from "./ses.js";
import { renderYonetim } from "./yonetim.js";

export function render() {
  const sunucuVar = !!S.server;
  $("#connect").hidden = sunucuVar;
  $("#lobby").hidden = !sunucuVar || !!S.roomId;
  $("#room").hidden = !sunucuVar || !S.roomId;
  $("#switch").hidden = !(IS_APP && sunucuVar);
  if (!sunucuVar) {
    sonBaglananlariCiz();
    return;
  }
  renderYonetim();
  geriDonusuCiz();
  odalariCiz();
  if (!S.roomId) return;
  const oda = mevcutOda();
  if (!oda) return;
  $("#roomName").textContent = (oda.locked ? "🔒 " : "") + oda.name;
  const kimler = new Set(oda.peers.map((p) => p.id));
  for (const anahtar of [...S.remotes.keys()]) if (!kimler.has(anahtar)) dropRemote(anahtar);
  kisileriCiz(oda);
}

function sonBaglananlariCiz() {
  const liste = store.get("recent", []);
  const adresler = Array.isArray(liste) ? liste : [];
  $("#recentWrap").hidden = adresler.length === 0;
  $("#recent").innerHTML = adresler
    .map(
      (a) =>
        `<button type="button" class="card recent" data-adres="${esc(a)}">` +
        `<span>🖥️ ${esc(a)}</span><span class="go">Bağlan →</span></button>`,
    )
    .join("");
}

// Offered only once the server answers again and still has the room.
function geriDonusuCiz() {
  const dugme = $("#geriDon");
  const bagli = S.ws && S.ws.readyState === WebSocket.OPEN;
  const oda = S.geriDon && bagli && S.rooms.find((r) => r.id === S.geriDon.room);
  dugme.hidden = !oda;
  if (oda) dugme.textContent = `Bağlantı koptu — «${oda.name}» odasına geri dön`;
}

function odalariCiz() {
  const davetli = S.invite && S.invite.room;
  $("#rooms").innerHTML = S.rooms
    .map((r) => {
      const n = r.peers.length;
      const adlar = n ? r.peers.map((p) => esc(p.name)).join(", ") : "Boş";
      return (
        `<button type="button" class="card room${r.id === davetli ? " invited" : ""}${
          r.id === S.roomId ? " current" : ""
        }" data-room="${esc(r.id)}">` +
        `<span class="room-top"><span class="title">${r.locked ? "🔒 " : ""}${esc(r.name)}</span>` +
        `<span class="count">${n} kişi</span></span>` +
        `<span class="names">${adlar}</span></button>`
      );
    })
    .join("");
}

// Person cards keep their identity so a volume slider is not rebuilt under the user's finger.
function kisileriCiz(oda) {
  const liste = $("#people");
  const eskiler = new Map([...liste.children].map((el) => [el.dataset.id, el]));
  const sesler = store.get("volumes", {}) || {};
  oda.peers.forEach((p, i) => {
    let kart = eskiler.get(p.id);
    eskiler.delete(p.id);
    if (!kart) kart = kisiKartiYap(p.id);
    if (liste.children[i] !== kart) liste.insertBefore(kart, liste.children[i] || null);
    const ben = p.id === S.myId;
    kart.querySelector(".avatar").textContent = (p.name || "?").charAt(0).toUpperCase();
    kart.querySelector(".pname").innerHTML = esc(p.name) + (ben ? " <small>(siz)</small>" : "");
    kart.querySelector(".pmute").hidden = !p.muted;
    const surgu = kart.querySelector(".vol");
    surgu.hidden = ben;
    surgu.dataset.ad = p.name;
    if (document.activeElement !== surgu) {
      const v = sesler[p.name];
      surgu.value = typeof v === "number" ? v : 100;
    }
    if (ben) kart.classList.toggle("speaking", S.speakingSelf);
  });
  for (const kart of eskiler.values()) kart.remove();
  for (const anahtar of S.remotes.keys()) applyVolume(anahtar);
}

function kisiKartiYap(id) {
  const kart = document.createElement("div");
  kart.className = "card person";
  kart.dataset.id = id;
  kart.innerHTML =
    '<span class="avatar"></span><span class="pname"></span><span class="pmute" hidden>🔇</span>' +
    '<input type="range" class="vol" min="0" max="100" title="Ses seviyesi" aria-label="Ses seviyesi">';
  return kart;
}

export function sesiKaydet(surgu) {
  const sesler = store.get("volumes", {}) || {};
  sesler[surgu.dataset.ad] = Number(surgu.value);
  store.set("volumes", sesler);
  applyVolume(surgu.closest(".person").dataset.id);
}

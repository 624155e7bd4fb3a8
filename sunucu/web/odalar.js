// Rooms: joining with the password and name, leaving, muting, invites of the current room.
import { S } from "./durum.js";
import { davetParcasiOku, davetSertifikaNotu, inviteLink, store, tarayiciDaveti } from "./yardimci.js";
import { $, kopyala, mevcutOda, send, toast } from "./sayfa.js";
import { applyGate, createPc, dropRemote, mikrofonuBaslat, stopMic } from "./ses.js";
import { render } from "./cizim.js";

let katilimSuruyor = false;

export async function joinRoom(id) {
  if (S.roomId === id || katilimSuruyor || S.katilmaYolda) return;
  const oda = S.rooms.find((r) => r.id === id);
  if (!oda) return;
  katilimSuruyor = true;
  try {
    await katil(oda);
  } finally {
    katilimSuruyor = false;
  }
}

async function katil(oda) {
  let password = "";
  const geri = S.geriDon && S.geriDon.room === oda.id ? S.geriDon : null;
  if (oda.locked) {
    if (S.invite && S.invite.room === oda.id && S.invite.password) {
      password = S.invite.password;
    } else if (geri && geri.password) {
      password = geri.password;
    } else {
      const cevap = await sifreSor(oda.name);
      if (cevap === null) return;
      password = cevap;
    }
  }
  S.lastPassword = password;
  if (S.invite && S.invite.room === oda.id) {
    S.invite = null;
    render();
  }
  const name = $("#name").value.trim();
  if (!name) {
    $("#name").focus();
    toast("Önce adınızı yazın.");
    return;
  }
  store.set("name", name);
  if (S.roomId) leaveRoom();
  S.geriDon = null;
  render();
  if (!S.mic && !(await mikrofonuBaslat())) return;
  createPc();
  S.katilmaYolda = true;
  send({ type: "join", room: oda.id, password, name, muted: S.muted });
}

function sifreSor(odaAdi) {
  const dlg = $("#pwDlg");
  $("#pwRoom").textContent = odaAdi;
  $("#pw").value = "";
  dlg.returnValue = "";
  return new Promise((resolve) => {
    dlg.addEventListener("close", () => resolve(dlg.returnValue === "ok" ? $("#pw").value : null), {
      once: true,
    });
    dlg.showModal();
    $("#pw").focus();
  });
}

export function leaveRoom() {
  send({ type: "leave" });
  teardown();
}

// The server connection dropped while in a room: the room is left locally and offered back in the
// lobby; nothing joins it again without the user.
export function baglantiKoptu() {
  S.geriDon = { room: S.roomId, password: S.lastPassword };
  teardown();
}

// Leaves the room locally: the connection, every voice and the microphone go.
export function teardown() {
  if (S.pc) {
    S.pc.close();
    S.pc = null;
  }
  for (const anahtar of [...S.remotes.keys()]) dropRemote(anahtar);
  stopMic();
  S.roomId = null;
  S.katilmaYolda = false;
  render();
}

export function setMuted(m) {
  S.muted = m;
  const b = $("#mute");
  b.textContent = m ? "🔇 Mikrofon kapalı" : "🎙️ Mikrofon açık";
  b.classList.toggle("muted", m);
  applyGate();
}

function odaninDavetSifresi() {
  const oda = mevcutOda();
  const kilitli = oda ? oda.locked : !!S.lastPassword;
  return kilitli ? S.sifreler[S.roomId] || S.lastPassword : "";
}

export function davetKopyala() {
  kopyala(inviteLink(S.roomId, odaninDavetSifresi()), "Davet linki");
}

export function tarayiciDavetiKopyala() {
  kopyala(tarayiciDaveti(S.roomId, odaninDavetSifresi()), "Tarayıcı daveti", davetSertifikaNotu());
}

// A browser invite names the room after "#"; it is taken once and removed from the address bar.
export function sayfaDavetiniAl() {
  if (!location.hash) return;
  const davet = davetParcasiOku(location.hash);
  if (davet) S.invite = davet;
  else toast("Davet linki okunamadı.");
  history.replaceState(null, "", location.pathname + location.search);
}

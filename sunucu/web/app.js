// Talvik web client: connection, rooms, invite links and audio.
"use strict";

const VARSAYILAN_PORT = 7400;
const LOOPBACK = ["localhost", "127.0.0.1", "[::1]"];
const LOG_MIN = -3.3;
const LOG_SPAN = 2.3;
const YENIDEN_DENE_MS = 2000;
const TOAST_MS = 3500;
const KONUSMA_ESIGI = 0.004;
// Loudness is judged per block of this many samples, like the microphone gate's blocks.
const KONUSMA_BLOGU = 512;
// A remote card stays marked this long after its last loud block, as long as the gate holds open.
const KONUSMA_TUTMA_MS = 400;
// Samples a remote voice's analyser holds: 170 ms or more at the usual rates, longer than the
// 100 ms between two looks, so no word falls between them.
const KONUSMA_PENCERESI = 8192;

// The desktop shell serves this folder under its own host and scheme and offers its commands
// through one global object; the shell uses the same three values.
const MASAUSTU_HOST = "talvik.localhost";
const MASAUSTU_SEMA = "talvik-istemci:";
const KABUK = "talvikKabuk";
const IS_APP =
  typeof location !== "undefined" &&
  (location.hostname === MASAUSTU_HOST ||
    location.protocol === MASAUSTU_SEMA ||
    typeof globalThis[KABUK] !== "undefined");

const S = {
  server: typeof location !== "undefined" && !IS_APP ? location.host : null,
  everConnected: false,
  retry: null,
  invite: null,
  lastPassword: "",
  ag: null,
  yonetici: false,
  sifreler: {},
  yonetim: undefined,
  ws: null,
  myId: null,
  rooms: [],
  roomId: null,
  pc: null,
  chain: Promise.resolve(),
  ctx: null,
  mic: null,
  muted: false,
  remotes: new Map(),
  speakingSelf: false,
};

const $ = (secici) => document.querySelector(secici);

// ---------------------------------------------------------------- pure helpers

const store = {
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
function esc(metin) {
  return String(metin ?? "").replace(/[&<>"']/g, (c) => ESC[c]);
}

// Address or invite link -> { host: "host:port", room, password }, or null when unusable.
function parseAddr(text) {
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

function davetAdresi(evAgi) {
  const ag = S.ag || {};
  const lan = Array.isArray(ag.lan) ? ag.lan : [];
  if (evAgi) return lan[0] || S.server;
  if (ag.public && !ag.cgnat) return ag.public;
  const host = String(S.server || "").replace(/:\d+$/, "");
  if (LOOPBACK.includes(host) && lan.length) return lan[0];
  return S.server;
}

function inviteLink(roomId, password, adres = davetAdresi(false)) {
  let link = "talvik://" + adres + "/" + encodeURIComponent(roomId);
  if (password) link += "?sifre=" + encodeURIComponent(password);
  return link;
}

// The browser invite opens the server's own page over HTTPS; room and password go after "#", so
// they never reach a server log or a proxy.
function tarayiciDaveti(roomId, password, adres = davetAdresi(false)) {
  let link = "https://" + adres + "/#" + encodeURIComponent(roomId);
  if (password) link += "?sifre=" + encodeURIComponent(password);
  return link;
}

// "#oda?sifre=…" -> { room, password }; null without a room or with a broken percent escape.
function davetParcasiOku(parca) {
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

const SERTIFIKA_NOTU = "Arkadaşınız bir kez sertifika uyarısı görecek; «Gelişmiş» → «Devam et» diyebilir.";

// Slider position 0..100 -> gate threshold, on the same log scale as the meter.
function sliderToTh(v) {
  return Math.pow(10, LOG_MIN + (LOG_SPAN * v) / 100);
}

function levelToPct(l) {
  const pct = ((Math.log10(Math.max(l, 1e-6)) - LOG_MIN) / LOG_SPAN) * 100;
  return Math.min(100, Math.max(0, pct));
}

// Whether any block of the samples is louder (RMS) than the speaking threshold.
function sesliBlokVar(ornekler) {
  for (let bas = 0; bas < ornekler.length; bas += KONUSMA_BLOGU) {
    const son = Math.min(ornekler.length, bas + KONUSMA_BLOGU);
    let toplam = 0;
    for (let i = bas; i < son; i++) toplam += ornekler[i] * ornekler[i];
    if (Math.sqrt(toplam / (son - bas)) > KONUSMA_ESIGI) return true;
  }
  return false;
}

// ---------------------------------------------------------------- page helpers

function send(m) {
  if (S.ws && S.ws.readyState === WebSocket.OPEN) S.ws.send(JSON.stringify(m));
}

let toastZamani = null;
function toast(text, iyi) {
  const t = $("#toast");
  t.textContent = text;
  t.classList.toggle("ok", !!iyi);
  t.hidden = false;
  clearTimeout(toastZamani);
  toastZamani = setTimeout(() => (t.hidden = true), TOAST_MS);
}

// `not`: a sentence for the toast after the link.
async function kopyala(link, aciklama, not = "") {
  try {
    await navigator.clipboard.writeText(link);
    toast(aciklama + " kopyalandı: " + link + (not ? " " + not : ""), true);
  } catch {
    prompt(aciklama + ":", link);
  }
}

function sunucuAdiGoster(metin) {
  $("#srvName").textContent = metin;
}

function mevcutOda() {
  return S.rooms.find((r) => r.id === S.roomId) || null;
}

// ---------------------------------------------------------------- connection

function connect() {
  clearTimeout(S.retry);
  S.retry = null;
  if (!S.server) {
    render();
    return;
  }
  const sema = !IS_APP && location.protocol === "https:" ? "wss://" : "ws://";
  let ws;
  try {
    ws = new WebSocket(sema + S.server + "/ws");
  } catch {
    toast("Adres geçersiz: " + S.server);
    S.server = null;
    S.ws = null;
    render();
    return;
  }
  S.ws = ws;
  ws.onopen = () => {
    if (S.ws !== ws) return;
    S.everConnected = true;
    $("#conn").classList.remove("off");
    if (IS_APP) sonBaglananlaraEkle(S.server);
  };
  ws.onclose = () => {
    if (S.ws !== ws) return;
    $("#conn").classList.add("off");
    if (S.roomId) {
      teardown();
      toast("Sunucu bağlantısı koptu.");
    } else if (S.pc) {
      teardown(); // a join that was still on its way
    }
    if (IS_APP && !S.everConnected) {
      toast("Sunucuya ulaşılamadı: " + S.server);
      S.server = null;
      S.ws = null;
      render();
      return;
    }
    S.retry = setTimeout(connect, YENIDEN_DENE_MS);
  };
  ws.onmessage = (e) => {
    if (S.ws !== ws) return;
    let m;
    try {
      m = JSON.parse(e.data);
    } catch {
      return;
    }
    if (m && typeof m === "object" && Object.hasOwn(MESAJLAR, m.type)) MESAJLAR[m.type](m);
  };
}

function sonBaglananlaraEkle(server) {
  const liste = store.get("recent", []);
  const yeni = [server, ...(Array.isArray(liste) ? liste : []).filter((x) => x !== server)];
  store.set("recent", yeni.slice(0, 5));
}

// Lets go of the current socket so that its close changes nothing, leaving any room locally.
function soketiBirak() {
  const eski = S.ws;
  S.ws = null;
  if (S.roomId || S.pc) teardown();
  if (eski) eski.close();
  clearTimeout(S.retry);
  S.retry = null;
}

function switchTo(text) {
  const p = parseAddr(text);
  if (!p) {
    toast("Geçerli bir adres ya da davet linki yazın.");
    return;
  }
  soketiBirak();
  S.server = p.host;
  S.everConnected = false;
  S.rooms = [];
  S.invite = p.room ? { room: p.room, password: p.password } : null;
  store.set("server", p.host);
  sunucuAdiGoster("Bağlanıyor…");
  connect();
  render();
}

function sunucuDegistir() {
  soketiBirak();
  S.server = null;
  S.rooms = [];
  store.set("server", "");
  $("#conn").classList.add("off");
  sunucuAdiGoster("Bağlı değil");
  render();
}

function talvikLinkAc(link) {
  // An unusable link keeps the user where they are.
  if (!parseAddr(link)) {
    toast("Geçerli bir adres ya da davet linki yazın.");
    return;
  }
  if (S.roomId || S.pc) leaveRoom();
  switchTo(link);
}

const MESAJLAR = {
  hello(m) {
    S.myId = m.id || null;
    sunucuAdiGoster(m.server || S.server);
    S.ag = m.ag || null;
    S.yonetici = !!m.yonetici;
    if (!S.yonetici) {
      // Passwords from another server's administrator view must not reach invite links here.
      S.sifreler = {};
      S.yonetim = undefined;
    }
  },
  ag(m) {
    S.ag = m.ag || null;
    render();
  },
  yonetim(m) {
    S.yonetim = m.yonetim || {};
    S.sifreler = S.yonetim.sifreler || {};
    if (typeof yonetimGuncellendi === "function") yonetimGuncellendi();
    render();
  },
  sunucu(m) {
    sunucuAdiGoster(m.server || S.server);
  },
  state(m) {
    S.rooms = Array.isArray(m.rooms) ? m.rooms : [];
    if (S.invite && !S.rooms.some((r) => r.id === S.invite.room)) {
      toast("Davet linkindeki oda bu sunucuda yok.");
      S.invite = null;
    }
    render();
  },
  joined(m) {
    S.roomId = m.room || null;
    render();
  },
  offer(m) {
    siraya(async (pc) => {
      await pc.setRemoteDescription({ type: "offer", sdp: m.sdp });
      const cevap = await pc.createAnswer();
      await pc.setLocalDescription(cevap);
      send({ type: "answer", sdp: cevap.sdp });
    }, (e) => console.error("offer", e));
  },
  candidate(m) {
    if (!m.candidate) return;
    siraya((pc) => pc.addIceCandidate(m.candidate), (e) => console.warn("candidate", e));
  },
  error(m) {
    if (typeof Y !== "undefined") Y.bekleyen = "";
    if (typeof dugmeyiBirak === "function") dugmeyiBirak();
    if (!S.roomId && S.pc) teardown();
    toast(m.text || "");
  },
  left(m) {
    teardown();
    toast(m.text || "");
  },
};

// ---------------------------------------------------------------- rooms

let katilimSuruyor = false;

async function joinRoom(id) {
  if (S.roomId === id || katilimSuruyor) return;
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
  if (oda.locked) {
    if (S.invite && S.invite.room === oda.id && S.invite.password) {
      password = S.invite.password;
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
  if (!S.mic && !(await mikrofonuBaslat())) return;
  createPc();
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

function leaveRoom() {
  send({ type: "leave" });
  teardown();
}

function setMuted(m) {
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

function davetKopyala() {
  kopyala(inviteLink(S.roomId, odaninDavetSifresi()), "Davet linki");
}

function tarayiciDavetiKopyala() {
  kopyala(tarayiciDaveti(S.roomId, odaninDavetSifresi()), "Tarayıcı daveti", SERTIFIKA_NOTU);
}

// A browser invite names the room after "#"; it is taken once and removed from the address bar.
function sayfaDavetiniAl() {
  if (!location.hash) return;
  const davet = davetParcasiOku(location.hash);
  if (davet) S.invite = davet;
  else toast("Davet linki okunamadı.");
  history.replaceState(null, "", location.pathname + location.search);
}

// ---------------------------------------------------------------- drawing

function render() {
  const sunucuVar = !!S.server;
  $("#connect").hidden = sunucuVar;
  $("#lobby").hidden = !sunucuVar || !!S.roomId;
  $("#room").hidden = !sunucuVar || !S.roomId;
  $("#switch").hidden = !(IS_APP && sunucuVar);
  if (!sunucuVar) {
    sonBaglananlariCiz();
    return;
  }
  if (typeof renderYonetim === "function") renderYonetim();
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

function sesiKaydet(surgu) {
  const sesler = store.get("volumes", {}) || {};
  sesler[surgu.dataset.ad] = Number(surgu.value);
  store.set("volumes", sesler);
  applyVolume(surgu.closest(".person").dataset.id);
}

// ---------------------------------------------------------------- audio

async function startMic() {
  if (!S.ctx) {
    const ctx = new AudioContext();
    try {
      await ctx.audioWorklet.addModule("gate-worklet.js");
    } catch (e) {
      ctx.close();
      throw e;
    }
    S.ctx = ctx;
  }
  await S.ctx.resume();
  const istenen = $("#device").value || store.get("device", "");
  const audio = { echoCancellation: true, noiseSuppression: true, autoGainControl: true };
  if (istenen) audio.deviceId = { ideal: istenen };
  const raw = await navigator.mediaDevices.getUserMedia({ audio, video: false });
  const src = S.ctx.createMediaStreamSource(raw);
  const gate = new AudioWorkletNode(S.ctx, "talvik-gate", {
    numberOfInputs: 1,
    numberOfOutputs: 1,
    outputChannelCount: [1],
  });
  const dest = S.ctx.createMediaStreamDestination();
  dest.channelCount = 1;
  src.connect(gate).connect(dest);
  gate.port.onmessage = (e) => seviyeGeldi(e.data);
  S.mic = { raw, src, gate, dest, track: dest.stream.getAudioTracks()[0] };
  applyGate();
  listDevices();
}

function stopMic() {
  if (!S.mic) return;
  S.mic.raw.getTracks().forEach((t) => t.stop());
  S.mic.src.disconnect();
  S.mic.gate.disconnect();
  S.mic.gate.port.onmessage = null;
  S.mic = null;
  seviyeGeldi({ level: 0, open: false });
}

function applyGate() {
  if (!S.mic) return;
  const p = S.mic.gate.parameters;
  p.get("threshold").value = sliderToTh(Number($("#sens").value));
  p.get("enabled").value = S.muted ? 0 : 1;
}

function seviyeGeldi({ level, open }) {
  const cubuk = $("#level");
  cubuk.style.width = levelToPct(level) + "%";
  cubuk.classList.toggle("open", !!open);
  if (!!open !== S.speakingSelf) {
    S.speakingSelf = !!open;
    const kart = kisiKarti(S.myId);
    if (kart) kart.classList.toggle("speaking", S.speakingSelf);
  }
}

function kisiKarti(id) {
  if (!id) return null;
  return [...$("#people").children].find((el) => el.dataset.id === id) || null;
}

function isaretiKoy() {
  $("#mark").style.left = $("#sens").value + "%";
}

async function listDevices() {
  const secim = $("#device");
  let aygitlar;
  try {
    aygitlar = (await navigator.mediaDevices.enumerateDevices()).filter((d) => d.kind === "audioinput");
  } catch (e) {
    console.warn("mikrofon listesi alınamadı", e);
    return;
  }
  const secili = secim.value || store.get("device", "");
  secim.innerHTML = aygitlar
    .map((d) => `<option value="${esc(d.deviceId)}">${esc(d.label || "Mikrofon")}</option>`)
    .join("");
  if (aygitlar.some((d) => d.deviceId === secili)) secim.value = secili;
}

// Starts the microphone; on failure tells the user and answers false.
async function mikrofonuBaslat() {
  try {
    await startMic();
    return true;
  } catch (e) {
    console.error(e);
    toast("Mikrofona erişilemedi. Tarayıcı iznini kontrol edin.");
    return false;
  }
}

async function aygitDegisti() {
  store.set("device", $("#device").value);
  if (!S.mic || !S.pc) return;
  const eski = S.mic.track;
  stopMic();
  if (!(await mikrofonuBaslat())) return;
  if (!S.pc) {
    stopMic(); // the room was left while the new microphone was starting
    return;
  }
  const gonderen = S.pc.getSenders().find((s) => s.track === eski);
  if (gonderen) await gonderen.replaceTrack(S.mic.track);
}

function createPc() {
  const pc = new RTCPeerConnection();
  S.pc = pc;
  S.chain = Promise.resolve();
  pc.addTrack(S.mic.track, S.mic.dest.stream);
  pc.onicecandidate = (e) => {
    if (e.candidate && e.candidate.candidate && S.pc === pc) {
      send({ type: "candidate", candidate: e.candidate.toJSON() });
    }
  };
  pc.ontrack = (e) => {
    if (S.pc === pc && e.streams && e.streams[0]) attachRemote(e.streams[0]);
  };
  pc.onconnectionstatechange = () => console.log("ses bağlantısı:", pc.connectionState);
}

// One negotiation step at a time, on whichever peer connection is current when it runs.
function siraya(adim, hata) {
  S.chain = S.chain
    .then(() => (S.pc ? adim(S.pc) : undefined))
    .catch(hata);
}

function attachRemote(stream) {
  const anahtar = stream.id;
  let r = S.remotes.get(anahtar);
  if (!r) {
    const audio = new Audio();
    audio.autoplay = true;
    r = { stream: null, audio, analyser: null, buf: null, kaynak: null, sonSes: -Infinity };
    S.remotes.set(anahtar, r);
  }
  if (r.stream !== stream) {
    r.audio.srcObject = stream;
    r.audio.play().catch(() => {});
    if (r.kaynak) r.kaynak.disconnect();
    const analyser = S.ctx.createAnalyser();
    analyser.fftSize = KONUSMA_PENCERESI;
    r.kaynak = S.ctx.createMediaStreamSource(stream);
    r.kaynak.connect(analyser);
    r.stream = stream;
    r.analyser = analyser;
    r.buf = new Float32Array(KONUSMA_PENCERESI);
  }
  applyVolume(anahtar);
}

function applyVolume(anahtar) {
  const r = S.remotes.get(anahtar);
  if (!r) return;
  const oda = mevcutOda();
  const kisi = oda && oda.peers.find((p) => p.id === anahtar);
  const v = kisi ? (store.get("volumes", {}) || {})[kisi.name] : undefined;
  r.audio.volume = typeof v === "number" ? Math.min(1, Math.max(0, v / 100)) : 1;
}

function dropRemote(anahtar) {
  const r = S.remotes.get(anahtar);
  if (!r) return;
  r.audio.pause();
  r.audio.srcObject = null;
  if (r.kaynak) r.kaynak.disconnect();
  S.remotes.delete(anahtar);
}

function konusanlariIsaretle() {
  const simdi = performance.now();
  for (const [anahtar, r] of S.remotes) {
    if (!r.analyser) continue;
    r.analyser.getFloatTimeDomainData(r.buf);
    if (sesliBlokVar(r.buf)) r.sonSes = simdi;
    const kart = kisiKarti(anahtar);
    if (kart) kart.classList.toggle("speaking", simdi - r.sonSes < KONUSMA_TUTMA_MS);
  }
}

function teardown() {
  if (S.pc) {
    S.pc.close();
    S.pc = null;
  }
  for (const anahtar of [...S.remotes.keys()]) dropRemote(anahtar);
  stopMic();
  S.roomId = null;
  render();
}

// ---------------------------------------------------------------- start-up

function olaylariBagla() {
  $("#connForm").addEventListener("submit", (e) => {
    e.preventDefault();
    switchTo($("#addr").value);
  });
  $("#recent").addEventListener("click", (e) => {
    const kart = e.target.closest("[data-adres]");
    if (kart) switchTo(kart.dataset.adres);
  });
  $("#switch").addEventListener("click", sunucuDegistir);
  $("#rooms").addEventListener("click", (e) => {
    const kart = e.target.closest("[data-room]");
    if (kart) joinRoom(kart.dataset.room);
  });
  $("#leave").addEventListener("click", leaveRoom);
  $("#invite").addEventListener("click", davetKopyala);
  $("#tarayiciDavet").addEventListener("click", tarayiciDavetiKopyala);
  // Another invite opened in the same tab changes only the fragment: no new page load.
  if (!IS_APP) {
    window.addEventListener("hashchange", () => {
      sayfaDavetiniAl();
      render();
    });
  }
  $("#mute").addEventListener("click", () => {
    setMuted(!S.muted);
    if (S.roomId) send({ type: "mute", muted: S.muted });
  });
  $("#sens").addEventListener("input", () => {
    store.set("sens", Number($("#sens").value));
    isaretiKoy();
    applyGate();
  });
  $("#device").addEventListener("change", aygitDegisti);
  $("#people").addEventListener("input", (e) => {
    if (e.target.classList.contains("vol")) sesiKaydet(e.target);
  });
  $("#pwVazgec").addEventListener("click", () => $("#pwDlg").close("cancel"));
}

async function baslat() {
  $("#name").value = store.get("name", "");
  setMuted(false);
  const sens = Number(store.get("sens", 35));
  $("#sens").value = Number.isFinite(sens) ? sens : 35;
  isaretiKoy();
  olaylariBagla();
  setInterval(konusanlariIsaretle, 100);
  if (!IS_APP) {
    sayfaDavetiniAl();
    connect();
    render();
    return;
  }
  sunucuAdiGoster("Bağlı değil");
  window.talvikLinkAc = talvikLinkAc;
  let link = null;
  try {
    link = await globalThis[KABUK].cagir("baslangic_linki");
  } catch (e) {
    console.warn("başlangıç linki alınamadı", e);
  }
  const kayitli = store.get("server", "");
  if (link) switchTo(link);
  else if (kayitli) switchTo(kayitli);
  else render();
}

// Outside a page (the unit tests load this file on its own) only the helpers above exist.
if (typeof document !== "undefined") baslat();

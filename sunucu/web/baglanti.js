// The connection to the server: the WebSocket with its reconnection, choosing a server, and every
// message the server sends.
import { IS_APP, S } from "./durum.js";
import { parseAddr, store } from "./yardimci.js";
import { $, send, sunucuAdiGoster, toast } from "./sayfa.js";
import { siraya } from "./ses.js";
import { render } from "./cizim.js";
import { baglantiKoptu, leaveRoom, teardown } from "./odalar.js";
import { islemReddedildi, yonetimGuncellendi } from "./yonetim.js";

const YENIDEN_DENE_MS = 2000;
export const GECERSIZ_ADRES = "Geçerli bir adres ya da davet linki yazın.";

export function connect() {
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
      baglantiKoptu();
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
  S.geriDon = null; // a room of this server means nothing on the next
  if (S.roomId || S.pc) teardown();
  if (eski) eski.close();
  clearTimeout(S.retry);
  S.retry = null;
}

export function switchTo(text) {
  const p = parseAddr(text);
  if (!p) {
    toast(GECERSIZ_ADRES);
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

export function sunucuDegistir() {
  soketiBirak();
  S.server = null;
  S.rooms = [];
  store.set("server", "");
  $("#conn").classList.add("off");
  sunucuAdiGoster("Bağlı değil");
  render();
}

export function talvikLinkAc(link) {
  // An unusable link keeps the user where they are.
  if (!parseAddr(link)) {
    toast(GECERSIZ_ADRES);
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
    yonetimGuncellendi();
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
  // A join to a room with a password waits for its turn after earlier wrong guesses.
  bekle(m) {
    toast(m.text || "");
  },
  joined(m) {
    S.katilmaYolda = false;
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
    S.katilmaYolda = false;
    islemReddedildi();
    if (!S.roomId && S.pc) teardown();
    toast(m.text || "");
  },
  left(m) {
    teardown();
    toast(m.text || "");
  },
};

// Talvik web client, start-up: wires the controls and chooses the first server.
import { IS_APP, KABUK, S } from "./durum.js";
import { parseAddr, store } from "./yardimci.js";
import { $, send, sunucuAdiGoster, toast } from "./sayfa.js";
import { applyGate, aygitDegisti, gurultuSecenegi, gurultuYolu, isaretiKoy, konusanlariIsaretle } from "./ses.js";
import { render, sesiKaydet } from "./cizim.js";
import { davetKopyala, joinRoom, leaveRoom, sayfaDavetiniAl, setMuted, tarayiciDavetiKopyala } from "./odalar.js";
import { connect, GECERSIZ_ADRES, sunucuDegistir, switchTo, talvikLinkAc } from "./baglanti.js";
import { tusuKur } from "./tus.js";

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
  $("#geriDon").addEventListener("click", () => S.geriDon && joinRoom(S.geriDon.room));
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
  $("#gurultu").addEventListener("change", () => {
    store.set("gurultu", $("#gurultu").checked);
    gurultuYolu();
  });
  $("#people").addEventListener("input", (e) => {
    if (e.target.classList.contains("vol")) sesiKaydet(e.target);
  });
  $("#pwVazgec").addEventListener("click", () => $("#pwDlg").close("cancel"));
}

// The link the desktop program was started with, or null.
async function baslangicLinki() {
  try {
    return await globalThis[KABUK].cagir("baslangic_linki");
  } catch (e) {
    console.warn("başlangıç linki alınamadı", e);
    return null;
  }
}

async function baslat() {
  $("#name").value = store.get("name", "");
  setMuted(false);
  const sens = Number(store.get("sens", 35));
  $("#sens").value = Number.isFinite(sens) ? sens : 35;
  isaretiKoy();
  gurultuSecenegi();
  tusuKur(applyGate);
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
  // An unusable link is reported, and the page goes on as if started without one rather than
  // staying blank.
  const link = await baslangicLinki();
  if (link && !parseAddr(link)) toast(GECERSIZ_ADRES);
  const hedef = [link, store.get("server", "")].find((x) => x && parseAddr(x));
  if (hedef) switchTo(hedef);
  else render();
}

baslat();

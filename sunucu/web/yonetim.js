// Admin card: shown only to sessions from the server's own computer. Every change goes to the
// server as an "admin" message; the administrator view that comes back confirms it.
import { S, Y } from "./durum.js";
import { davetAdresi, davetSertifikaNotu, esc, inviteLink, tarayiciDaveti } from "./yardimci.js";
import { $, kopyala, send, toast } from "./sayfa.js";

const BASARI_METNI = new Map([
  ["sunucu-adi", "Sunucu adı kaydedildi."],
  ["oda-ekle", "Oda eklendi."],
  ["oda-duzenle", "Oda kaydedildi."],
  ["oda-sil", "Oda silindi."],
  ["otomatik", "Ayar kaydedildi."],
  ["guvenilir-sertifika", "Ayar kaydedildi."],
]);

const AG_DURUMU = {
  ok: "İnternetten erişilebilir",
  warn: "Port yönlendirmesi gerekebilir",
  bad: "İnternetten erişilemez",
  "": "Ağ kontrol ediliyor…",
};

function yonet(op, alanlar) {
  Y.bekleyen = op;
  send({ type: "admin", op, ...alanlar });
}

function agDurumu(ag) {
  if (ag.upnp === "bekliyor") return "";
  if (ag.cgnat) return "bad";
  if (ag.upnp === "acik" || ag.elleAdr) return "ok";
  return "warn";
}

export function renderYonetim() {
  const kart = $("#hostCard");
  const gorunur = !!(S.yonetici && S.ag && S.yonetim);
  kart.hidden = !gorunur;
  if (!gorunur) return;
  if (!Y.kuruldu) {
    yonetimKur(kart);
    Y.kuruldu = true;
  }

  const ag = S.ag;
  const durum = agDurumu(ag);
  $("#yNokta").className = "dot" + (durum ? " " + durum : "");
  kart.querySelector(".y-durum").textContent = AG_DURUMU[durum];
  kart.querySelector(".y-detay").textContent = ag.detay || "";
  kart.querySelector(".y-public").textContent = ag.public || "bulunamadı";
  kart.querySelector(".y-lan").textContent = (Array.isArray(ag.lan) && ag.lan[0]) || "-";
  const internetDavetiOlur = !!ag.public && !ag.cgnat;

  const v = S.yonetim;
  degeriKoy($("#yAd"), v.sunucuAdi || "");
  $("#yOtomatikWrap").hidden = !v.otomatikDestegi;
  $("#yOtomatik").checked = !!v.otomatik;
  $("#yOtomatikMetin").textContent = (v.sistem === "windows" ? "Windows" : "Bilgisayar") + " açılınca sunucuyu otomatik başlat";
  kart.querySelector(".y-surum").textContent = v.surum ? "sürüm " + v.surum : "";
  const sertifika = kart.querySelector(".y-sertifika");
  sertifika.hidden = !v.sertifika;
  sertifika.querySelector("b").textContent = parmakIziKisa(v.sertifika);
  sertifika.title = "HTTPS sertifikasının SHA-256 parmak izi: " + (v.sertifika || "");
  $("#yGuvenilir").checked = !!v.guvenilir;
  $("#yGuvenilirDurum").textContent = guvenilirSatiri(v);

  const maxOda = v.maxOda || 0;
  const dolu = S.rooms.length >= maxOda;
  $("#yOdaBaslik").textContent = "Odalar (" + S.rooms.length + " / " + maxOda + ")";
  for (const id of ["#yEkle", "#yYeniAd", "#yYeniSifre"]) $(id).disabled = dolu;
  $("#yEkleNot").textContent = dolu ? "En fazla " + maxOda + " oda açık olabilir." : "";

  satirlariCiz(internetDavetiOlur);
}

function tarihSaat(sn, gunIle) {
  const secenek = { hour: "2-digit", minute: "2-digit" };
  if (gunIle) Object.assign(secenek, { day: "numeric", month: "long" });
  return new Date(sn * 1000).toLocaleString("tr-TR", secenek);
}

// Which certificate friends get, and until when; or why the trusted one is not there.
function guvenilirSatiri(v) {
  if (!v.guvenilir) return "Arkadaşlarınız bu bilgisayarın kendi sertifikasını görür (ilk açılışta bir uyarı).";
  const sonraki = v.guvenilirSonraki ? " Sonraki deneme: " + tarihSaat(v.guvenilirSonraki, false) + "." : "";
  if (v.guvenilirAdres) {
    const satir = "İnternetten gelen arkadaşlarınız " + v.guvenilirAdres + " için güvenilir sertifika alır (" +
      tarihSaat(v.guvenilirBitis, true) + " tarihine kadar).";
    return v.guvenilirNeden ? satir + " Yenilenemedi: " + v.guvenilirNeden + sonraki : satir;
  }
  if (v.guvenilirNeden) return "Güvenilir sertifika yok: " + v.guvenilirNeden + sonraki;
  return "Güvenilir sertifika alınıyor…";
}

// The first and last four groups: enough to read to a friend who checks the warning page.
function parmakIziKisa(parmakIzi) {
  const parcalar = String(parmakIzi || "").split(":");
  if (parcalar.length <= 8) return parcalar.join(":");
  return parcalar.slice(0, 4).join(":") + " … " + parcalar.slice(-4).join(":");
}

function yonetimKur(kart) {
  kart.innerHTML = `
    <div class="hc-head"><span id="yNokta" class="dot"></span><b>Sunucu yönetimi</b><small class="y-surum"></small><span class="y-durum"></span></div>
    <p class="y-detay"></p>
    <div class="hc-adres"><span>İnternet: <b class="y-public"></b></span><span>Ev ağı: <b class="y-lan"></b></span><span class="y-sertifika">Sertifika: <b></b></span></div>
    <div class="hc-blok">
      <div class="hc-baslik">Sunucu adı</div>
      <div class="hc-line"><input id="yAd" maxlength="40" placeholder="Sunucu adı" aria-label="Sunucu adı"><button id="yAdKaydet" type="button">Kaydet</button></div>
    </div>
    <div class="hc-blok">
      <div class="hc-baslik" id="yOdaBaslik">Odalar</div>
      <div id="yOdalar"></div>
      <div class="hc-line hc-ekle"><input id="yYeniAd" maxlength="30" placeholder="Yeni oda adı" aria-label="Yeni oda adı"><input id="yYeniSifre" maxlength="32" placeholder="Şifre (isteğe bağlı)" aria-label="Yeni odanın şifresi" autocomplete="off"><button id="yEkle" type="button" class="primary">+ Oda ekle</button></div>
      <div id="yEkleNot"></div>
    </div>
    <div class="hc-blok">
      <label class="hc-onay"><input type="checkbox" id="yGuvenilir"> Güvenilir sertifika (Let's Encrypt)</label>
      <p class="hc-aciklama">İnternetten gelen arkadaşlarınız tarayıcıda sertifika uyarısı görmez. Bilgisayarınızın internet adresi herkese açık sertifika kayıtlarında görünür; açmak Let's Encrypt'in kullanım koşullarını kabul etmektir.</p>
      <p id="yGuvenilirDurum" class="hc-aciklama"></p>
    </div>
    <label id="yOtomatikWrap" class="hc-onay"><input type="checkbox" id="yOtomatik"> <span id="yOtomatikMetin"></span></label>`;
  kart.addEventListener("input", duzenlendi);
  kart.addEventListener("keydown", enterBasildi);
  kart.addEventListener("click", tiklandi);
  $("#yOtomatik").addEventListener("change", (e) => yonet("otomatik", { on: e.target.checked }));
  $("#yGuvenilir").addEventListener("change", (e) => yonet("guvenilir-sertifika", { on: e.target.checked }));
}

function satirlariCiz(internetDavetiOlur) {
  const liste = $("#yOdalar");
  const kimlikler = new Set(S.rooms.map((r) => r.id));
  for (const [id, satir] of Y.satirlar) {
    if (!kimlikler.has(id)) {
      satir.remove();
      Y.satirlar.delete(id);
    }
  }
  S.rooms.forEach((oda, i) => {
    let satir = Y.satirlar.get(oda.id);
    if (!satir) {
      satir = satirYap(oda.id);
      Y.satirlar.set(oda.id, satir);
    }
    if (liste.children[i] !== satir) liste.insertBefore(satir, liste.children[i] || null);
    degeriKoy(satir.querySelector(".y-ad"), oda.name);
    degeriKoy(satir.querySelector(".y-sifre"), S.sifreler[oda.id] || "");
    satir.querySelector(".y-internet").hidden = !internetDavetiOlur;
    kisiCipleri(satir.querySelector(".y-kisiler"), oda.peers);
  });
}

function satirYap(id) {
  const satir = document.createElement("div");
  satir.className = "hc-room";
  satir.dataset.oda = id;
  satir.innerHTML = `
    <div class="hc-line hc-duzen"><input class="y-ad" maxlength="30" placeholder="Oda adı" aria-label="Oda adı"><input class="y-sifre" type="text" maxlength="32" placeholder="Şifresiz" aria-label="Oda şifresi" autocomplete="off"><button type="button" data-is="kaydet">Kaydet</button><button type="button" data-is="sil" class="danger" title="Odayı sil">Sil</button></div>
    <div class="hc-line hc-alt"><div class="y-kisiler"></div><button type="button" data-kopya="internet" class="y-internet">🔗 İnternet daveti</button><button type="button" data-kopya="ev">🏠 Ev ağı daveti</button><button type="button" data-kopya="tarayici">🌐 Tarayıcı daveti</button></div>`;
  return satir;
}

function kisiCipleri(kutu, kisiler) {
  if (!kisiler.length) {
    kutu.innerHTML = '<span class="bos">Boş</span>';
    return;
  }
  kutu.innerHTML = kisiler
    .map((p) => {
      const son =
        p.id === S.myId
          ? " <small>(siz)</small>"
          : `<button type="button" class="chip-x" title="Odadan çıkar" data-id="${esc(p.id)}" data-ad="${esc(p.name)}">✕</button>`;
      return `<span class="chip">${esc(p.name)}${p.muted ? " 🔇" : ""}${son}</span>`;
    })
    .join("");
}

// The administrator's typing is never overwritten while they edit.
function degeriKoy(alan, deger) {
  if (document.activeElement !== alan && !alan.hasAttribute("data-degisti")) alan.value = deger;
}

function satirDugmesi(alan) {
  if (alan.id === "yAd") return $("#yAdKaydet");
  if (alan.id === "yYeniAd" || alan.id === "yYeniSifre") return $("#yEkle");
  const satir = alan.closest(".hc-room");
  return satir ? satir.querySelector('[data-is="kaydet"]') : null;
}

function duzenlendi(e) {
  const alan = e.target;
  if (alan.tagName !== "INPUT" || alan.type === "checkbox") return;
  if (alan.id === "yYeniAd" || alan.id === "yYeniSifre") return;
  alan.setAttribute("data-degisti", "");
  const dugme = satirDugmesi(alan);
  if (dugme) dugme.classList.add("kaydet-bekliyor");
}

function enterBasildi(e) {
  if (e.key !== "Enter" || e.target.tagName !== "INPUT" || e.target.type === "checkbox") return;
  const dugme = satirDugmesi(e.target);
  if (!dugme) return;
  e.preventDefault();
  dugme.click();
}

function tiklandi(e) {
  const dugme = e.target.closest("button");
  if (!dugme) return;
  const satir = dugme.closest(".hc-room");
  const odaId = satir && satir.dataset.oda;
  if (dugme.id === "yAdKaydet") {
    yonet("sunucu-adi", { name: $("#yAd").value });
  } else if (dugme.id === "yEkle") {
    odaEkle();
  } else if (dugme.dataset.is === "kaydet") {
    yonet("oda-duzenle", {
      room: odaId,
      name: satir.querySelector(".y-ad").value,
      sifreDegis: true,
      password: satir.querySelector(".y-sifre").value,
    });
  } else if (dugme.dataset.is === "sil") {
    odaSil(odaId);
  } else if (dugme.classList.contains("chip-x")) {
    if (confirm(dugme.dataset.ad + " odadan çıkarılsın mı?")) yonet("cikar", { id: dugme.dataset.id });
  } else if (dugme.dataset.kopya === "tarayici") {
    kopyala(tarayiciDaveti(odaId, S.sifreler[odaId] || ""), "Tarayıcı daveti", davetSertifikaNotu());
  } else if (dugme.dataset.kopya) {
    const ev = dugme.dataset.kopya === "ev";
    kopyala(inviteLink(odaId, S.sifreler[odaId] || "", davetAdresi(ev)), ev ? "Ev ağı daveti" : "İnternet daveti");
  }
}

function odaEkle() {
  const ad = $("#yYeniAd");
  const sifre = $("#yYeniSifre");
  const name = ad.value.trim();
  if (!name) {
    ad.focus();
    toast("Oda adı yazın.");
    return;
  }
  yonet("oda-ekle", { name, password: sifre.value });
  for (const alan of [ad, sifre]) {
    alan.value = "";
    alan.removeAttribute("data-degisti");
  }
}

function odaSil(odaId) {
  const oda = S.rooms.find((r) => r.id === odaId);
  const n = oda ? oda.peers.length : 0;
  let soru = '"' + (oda ? oda.name : odaId) + '" odası silinsin mi?';
  if (n > 0) soru += "\nİçerideki " + n + " kişi odadan çıkarılır.";
  if (confirm(soru)) yonet("oda-sil", { room: odaId });
}

export function yonetimGuncellendi() {
  const metin = BASARI_METNI.get(Y.bekleyen);
  if (metin) toast(metin, true);
  Y.bekleyen = "";
  const kart = $("#hostCard");
  kart.querySelectorAll("[data-degisti]").forEach((el) => el.removeAttribute("data-degisti"));
  kart.querySelectorAll(".kaydet-bekliyor").forEach((el) => el.classList.remove("kaydet-bekliyor"));
}

// A refusal ends the pending operation as well, so no success toast follows it.
export function islemReddedildi() {
  Y.bekleyen = "";
}

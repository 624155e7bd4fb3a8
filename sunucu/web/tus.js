// How the microphone sends: by its gate, or by a key (push-to-talk, push-to-mute). The key is
// chosen in the page; the desktop shell, where it can, reports the key while other programs have
// the focus, otherwise the page hears it only while it has the focus itself.
import { IS_APP, KABUK, S } from "./durum.js";
import { store } from "./yardimci.js";
import { $ } from "./sayfa.js";

export const KIPLER = ["esik", "bas-konus", "bas-sustur"];
const VARSAYILAN_TUS = { kod: "KeyV", ad: "V" };
// The shell's answer naming how it hears the key; any other answer means only the page does.
const GENEL_YOLLAR = new Set(["x11", "portal", "windows"]);
export const NOT_TARAYICI = "Tuş yalnızca bu sekme öndeyken çalışır (tarayıcı daha fazlasına izin vermez).";
export const NOT_GENEL = "Tuş, başka bir program öndeyken de çalışır.";
// Wayland: the desktop holds the key as a global shortcut of its own and asks once to confirm it.
export const NOT_PORTAL =
  "Tuş, masaüstünün genel kısayolu olarak başka bir program öndeyken de çalışır; masaüstü bunu bir kez onaylamanızı isteyebilir.";
export const NOT_PENCERE = "Tuş yalnızca Talvik penceresi öndeyken çalışır: bu masaüstü genel kısayol sunmuyor.";

const OZEL_ADLAR = {
  Space: "Boşluk",
  ControlLeft: "Sol Ctrl",
  ControlRight: "Sağ Ctrl",
  ShiftLeft: "Sol Shift",
  ShiftRight: "Sağ Shift",
  AltLeft: "Sol Alt",
  AltRight: "Sağ Alt",
  MetaLeft: "Sol Windows",
  MetaRight: "Sağ Windows",
  CapsLock: "Caps Lock",
  Tab: "Tab",
  Enter: "Enter",
  Backspace: "Geri al",
  Insert: "Insert",
  Delete: "Delete",
  Home: "Home",
  End: "End",
  PageUp: "Page Up",
  PageDown: "Page Down",
  ArrowUp: "Yukarı ok",
  ArrowDown: "Aşağı ok",
  ArrowLeft: "Sol ok",
  ArrowRight: "Sağ ok",
  Pause: "Pause",
  ScrollLock: "Scroll Lock",
  ContextMenu: "Menü",
};

// A key's name for the card: the character it types on this keyboard where it types one.
export function tusAdi(kod, karakter) {
  if (OZEL_ADLAR[kod]) return OZEL_ADLAR[kod];
  if (/^F\d+$/.test(kod)) return kod;
  if (/^Numpad/.test(kod)) return "Num " + kod.slice(6);
  if (typeof karakter === "string" && karakter.length === 1 && karakter.trim()) {
    return karakter.toLocaleUpperCase("tr");
  }
  return kod.replace(/^(Key|Digit)/, "");
}

function kipOku() {
  const k = store.get("kip", "esik");
  return KIPLER.includes(k) ? k : "esik";
}

function tusOku() {
  const t = store.get("tus", null);
  return t && typeof t.kod === "string" && t.kod && typeof t.ad === "string" ? t : VARSAYILAN_TUS;
}

// Whether the microphone sends now as far as the key goes, and whether the key holds the gate open.
export function tusDurumu() {
  if (S.kip === "bas-konus") return { enabled: S.tusBasili, acik: true };
  if (S.kip === "bas-sustur") return { enabled: !S.tusBasili, acik: false };
  return { enabled: true, acik: false };
}

let degisti = () => {};
let tusBekleniyor = false;

function basiliYap(basili) {
  if (S.tusBasili === basili) return;
  S.tusBasili = basili;
  degisti();
}

// Text fields keep their keys: the name typed in the lobby is not push-to-talk.
function yaziAlani(hedef) {
  return hedef instanceof HTMLElement && (hedef.isContentEditable || /^(TEXTAREA|SELECT)$/.test(hedef.tagName) ||
    (hedef.tagName === "INPUT" && !/^(range|radio|checkbox|button)$/.test(hedef.type)));
}

function tusOlayi(e) {
  if (tusBekleniyor) {
    if (e.type !== "keydown") return;
    e.preventDefault();
    e.stopPropagation();
    tusBekleniyor = false;
    if (e.code !== "Escape" && e.code) {
      S.tus = { kod: e.code, ad: tusAdi(e.code, e.key) };
      store.set("tus", S.tus);
      basiliYap(false);
      genelTusuIste();
    }
    ciz();
    return;
  }
  if (e.repeat || e.code !== S.tus.kod || yaziAlani(e.target)) return;
  basiliYap(e.type === "keydown");
}

// The shell's report of the key while another program has the focus.
function kabuktanTus(e) {
  const d = e.detail || {};
  if (d.kod === S.tus.kod && S.kip !== "esik") basiliYap(!!d.basili);
}

// Asks the shell to hear the key everywhere (or to stop, in gate mode); its answer says how.
async function genelTusuIste() {
  if (!IS_APP) return;
  const istek = S.kip === "esik" ? "" : S.tus.kod;
  let yol = null;
  try {
    yol = await globalThis[KABUK].cagir("genel_tus:" + istek);
  } catch (e) {
    console.warn("genel tuş istenemedi", e);
  }
  S.tusYolu = GENEL_YOLLAR.has(yol) ? yol : null;
  ciz();
}

export function tusNotu() {
  if (!IS_APP) return NOT_TARAYICI;
  if (S.tusYolu === "portal") return NOT_PORTAL;
  return S.tusYolu ? NOT_GENEL : NOT_PENCERE;
}

function ciz() {
  for (const r of document.querySelectorAll('input[name="kip"]')) r.checked = r.value === S.kip;
  const tusla = S.kip !== "esik";
  $("#tusSatiri").hidden = !tusla;
  $("#tusSec").classList.toggle("bekliyor", tusBekleniyor);
  $("#tusAdi").textContent = tusBekleniyor ? "bir tuşa basın…" : S.tus.ad;
  $("#tusNotu").textContent = tusNotu();
  document.querySelector(".threshold").classList.toggle("tusla", S.kip === "bas-konus");
}

function kipSec(kip) {
  S.kip = kip;
  store.set("kip", kip);
  basiliYap(false);
  degisti();
  genelTusuIste();
  ciz();
}

// `uygula` runs whenever what the key allows changes.
export function tusuKur(uygula) {
  degisti = uygula;
  S.kip = kipOku();
  S.tus = tusOku();
  S.tusBasili = false;
  window.addEventListener("keydown", tusOlayi, true);
  window.addEventListener("keyup", tusOlayi, true);
  window.addEventListener("talvik-tus", kabuktanTus);
  // Without the focus a browser page hears no release: the key counts as let go.
  window.addEventListener("blur", () => {
    if (!S.tusYolu) basiliYap(false);
  });
  $("#kipSecimi").addEventListener("change", (e) => {
    if (KIPLER.includes(e.target.value)) kipSec(e.target.value);
  });
  $("#tusSec").addEventListener("click", () => {
    tusBekleniyor = !tusBekleniyor;
    ciz();
  });
  ciz();
  genelTusuIste();
}

// The page's state: one record for the page, one for the admin card. Every module that reads or
// changes them imports them from here.

// The desktop shell serves this folder under its own host and scheme and offers its commands
// through one global object. The host and scheme are temel/MasaustuSayfasi.h's, the object's name
// istemci/ortak/Yapilandirma.h's: the page keeps its own copy, as nothing is built into it.
const MASAUSTU_HOST = "talvik.localhost";
const MASAUSTU_SEMA = "talvik-istemci:";
export const KABUK = "talvikKabuk";
export const IS_APP =
  location.hostname === MASAUSTU_HOST ||
  location.protocol === MASAUSTU_SEMA ||
  typeof globalThis[KABUK] !== "undefined";

export const S = {
  server: IS_APP ? null : location.host,
  everConnected: false,
  retry: null,
  invite: null,
  lastPassword: "",
  // The room a dropped connection took the page out of: { room, password }, offered back once.
  geriDon: null,
  ag: null,
  yonetici: false,
  sifreler: {},
  yonetim: undefined,
  ws: null,
  myId: null,
  rooms: [],
  roomId: null,
  katilmaYolda: false, // a "join" sent and not yet answered: one at a time
  pc: null,
  chain: Promise.resolve(),
  ctx: null,
  // Makes a noise suppressor node in ctx; null where it could not be loaded.
  bastirici: null,
  mic: null,
  muted: false,
  // Sending by the gate or a key: the mode, the chosen key, whether it is held, and how the
  // desktop shell hears it ("x11", "portal", "windows"; null: only while the page has the focus).
  kip: "esik",
  tus: { kod: "KeyV", ad: "V" },
  tusBasili: false,
  tusYolu: null,
  remotes: new Map(),
  speakingSelf: false,
};

// The admin card: whether it is built, its room rows by room id, and the operation sent and not
// yet confirmed.
export const Y = {
  kuruldu: false,
  satirlar: new Map(),
  bekleyen: "",
};

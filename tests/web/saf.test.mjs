// The page's pure functions and the microphone gate, as tables.
import { test } from "node:test";
import assert from "node:assert/strict";
import { betikYukle, depo, modulYukle } from "./yukle.mjs";

const { S } = await modulYukle("durum.js");
const { parseAddr, davetAdresi, inviteLink, tarayiciDaveti, davetParcasiOku, esc, sliderToTh, levelToPct, sesliBlokVar, store } =
  await modulYukle("yardimci.js");

// Objects made inside a VM context belong to another realm; compare them as plain data.
const duz = (x) => JSON.parse(JSON.stringify(x));

test("parseAddr", () => {
  const tablo = [
    ["85.1.2.3", { host: "85.1.2.3:7400", room: null, password: "" }],
    ["  85.1.2.3:7401  ", { host: "85.1.2.3:7401", room: null, password: "" }],
    ["TALVIK://85.1.2.3:7400/takim-a", { host: "85.1.2.3:7400", room: "takim-a", password: "" }],
    ["https://ev.example:8443/", { host: "ev.example:8443", room: null, password: "" }],
    ["HTTP://ev.example", { host: "ev.example:7400", room: null, password: "" }],
    ["wss://10.0.0.2:9000/ws", { host: "10.0.0.2:9000", room: "ws", password: "" }],
    ["talvik://h:1/oda///", { host: "h:1", room: "oda", password: "" }],
    ["talvik://h:1/genel%20sohbet", { host: "h:1", room: "genel sohbet", password: "" }],
    ["talvik://h:1/oda?sifre=a+b%26c", { host: "h:1", room: "oda", password: "a b&c" }],
    ["talvik://h:1/oda?x=1&sifre=%C3%A7ay", { host: "h:1", room: "oda", password: "çay" }],
    ["talvik://h:1/oda?sifre=a?b", { host: "h:1", room: "oda", password: "a" }],
    ["talvik://h:1/?sifre=z", { host: "h:1", room: null, password: "z" }],
    // a bracketed IPv6 host without a port gets the default port too
    ["talvik://[::1]/oda", { host: "[::1]:7400", room: "oda", password: "" }],
    ["[fe80::1]:7402", { host: "[fe80::1]:7402", room: null, password: "" }],
    // a browser invite pasted into the address field
    ["https://10.0.0.2:7400/#oda%20a?sifre=x%26y%23z", { host: "10.0.0.2:7400", room: "oda a", password: "x&y#z" }],
  ];
  for (const [girdi, beklenen] of tablo) assert.deepEqual(parseAddr(girdi), beklenen, girdi);

  // Nothing usable: empty, white space in the host, no host, a broken percent escape.
  for (const girdi of ["", "   ", null, undefined, "85.1.2.3 :7400", "talvik://", "talvik:///oda", "h/oda%zz", "h/%E0%A4%A", "https://h:1/#%zz"]) {
    assert.equal(parseAddr(girdi), null, String(girdi));
  }
});

test("davetAdresi chooses the address a friend can reach", () => {
  const durum = (server, ag) => {
    S.server = server;
    S.ag = ag;
  };
  const lan = ["192.168.1.20:7400", "10.0.0.4:7400"];
  const tablo = [
    // server, ag, home network?, expected
    ["localhost:7400", { public: "85.1.2.3:7400", cgnat: false, lan }, false, "85.1.2.3:7400"],
    ["localhost:7400", { public: "85.1.2.3:7400", cgnat: true, lan }, false, "192.168.1.20:7400"],
    ["localhost:7400", { public: "", cgnat: false, lan: null }, false, "localhost:7400"],
    ["127.0.0.1:7400", { public: "", cgnat: false, lan }, false, "192.168.1.20:7400"],
    ["[::1]:7400", { public: "", cgnat: false, lan }, false, "192.168.1.20:7400"],
    ["192.168.1.20:7400", { public: "", cgnat: true, lan }, false, "192.168.1.20:7400"],
    ["ev.local:7400", { public: "", cgnat: false, lan }, false, "ev.local:7400"],
    ["ev.local:7400", null, false, "ev.local:7400"],
    ["localhost:7400", { public: "85.1.2.3:7400", cgnat: false, lan }, true, "192.168.1.20:7400"],
    ["localhost:7400", { public: "85.1.2.3:7400", cgnat: false, lan: null }, true, "localhost:7400"],
  ];
  for (const [server, ag, ev, beklenen] of tablo) {
    durum(server, ag);
    assert.equal(davetAdresi(ev), beklenen, JSON.stringify([server, ag, ev]));
  }
});

test("inviteLink builds the link that parseAddr reads back", () => {
  S.server = "localhost:7400";
  S.ag = { public: "85.1.2.3:7400", cgnat: false, lan: ["192.168.1.20:7400"] };
  assert.equal(inviteLink("genel", ""), "talvik://85.1.2.3:7400/genel");
  assert.equal(inviteLink("genel", "gizli"), "talvik://85.1.2.3:7400/genel?sifre=gizli");
  assert.equal(inviteLink("oda-2", "a b", "[::1]:7400"), "talvik://[::1]:7400/oda-2?sifre=a%20b");
  for (const [oda, sifre] of [["takım a/b", "ş?f&r=e +%"], ["x", "çok gizli"], ["y#z", ""]]) {
    assert.deepEqual(parseAddr(inviteLink(oda, sifre, "h:7400")), { host: "h:7400", room: oda, password: sifre });
  }
});

test("the browser invite carries room and password after # and reads back whole", () => {
  S.server = "localhost:7400";
  S.ag = { public: "", cgnat: false, lan: ["192.168.1.20:7400"] };
  // The same address as the other invites: here the home network, since the page is on loopback.
  assert.equal(tarayiciDaveti("genel", ""), "https://192.168.1.20:7400/#genel");
  assert.equal(tarayiciDaveti("genel", "gizli", "85.1.2.3:7400"), "https://85.1.2.3:7400/#genel?sifre=gizli");
  assert.equal(tarayiciDaveti("a b", "x&y#z", "[::1]:7400"), "https://[::1]:7400/#a%20b?sifre=x%26y%23z");
  const tablo = [
    ["genel", ""],
    ["oda", "iki kelime"],
    ["oda", "a&sifre=b"],
    ["y#z?", "#baş#"],
    ["takım ğüşiöç/İ", "Şifre+ığ %20"],
    ["oda", "?="],
  ];
  for (const [oda, sifre] of tablo) {
    const link = tarayiciDaveti(oda, sifre, "10.0.0.1:7400");
    assert.ok(link.startsWith("https://10.0.0.1:7400/#"), link);
    const parca = link.slice(link.indexOf("#"));
    assert.equal(parca.indexOf("#", 1), -1, link); // one fragment, so nothing of it is cut off
    assert.deepEqual(davetParcasiOku(parca), { room: oda, password: sifre }, link);
  }
  // What a person may type or a browser may hand over.
  const okunan = [
    ["#genel", { room: "genel", password: "" }],
    ["genel?sifre=a+b", { room: "genel", password: "a b" }],
    ["#oda?x=1&sifre=%C3%A7ay", { room: "oda", password: "çay" }],
    ["#oda?sifre=a?b", { room: "oda", password: "a?b" }],
  ];
  for (const [girdi, beklenen] of okunan) assert.deepEqual(davetParcasiOku(girdi), beklenen, girdi);
  for (const girdi of ["", "#", "#?sifre=x", "#%zz", "#oda%E0%A4%A?sifre=1", null]) {
    assert.equal(davetParcasiOku(girdi), null, String(girdi));
  }
});

test("esc escapes the five HTML characters", () => {
  const tablo = [
    [`<img src=x onerror="a('b')">&`, "&lt;img src=x onerror=&quot;a(&#39;b&#39;)&quot;&gt;&amp;"],
    ["Ayşe & Can", "Ayşe &amp; Can"],
    ["&amp;", "&amp;amp;"],
    ["", ""],
    [null, ""],
    [42, "42"],
  ];
  for (const [girdi, beklenen] of tablo) assert.equal(esc(girdi), beklenen);
});

test("threshold slider and level meter share one log scale", () => {
  const yakin = (a, b, tol, ad) => assert.ok(Math.abs(a - b) <= tol, `${ad}: ${a} ~ ${b}`);
  yakin(sliderToTh(0), 0.0005, 0.00001, "0");
  yakin(sliderToTh(35), 0.0032, 0.00001, "35");
  assert.equal(sliderToTh(100), 0.1);
  for (const [l, pct] of [[0, 0], [1e-9, 0], [0.1, 100], [0.5, 100], [1, 100]]) assert.equal(levelToPct(l), pct, String(l));
  // The bar passes the mark exactly where the level passes the threshold.
  for (const v of [0, 10, 35, 50, 77, 100]) yakin(levelToPct(sliderToTh(v)), v, 1e-9, `v=${v}`);
});

test("a voice speaks when any block of the window is loud, however short", () => {
  // A 20 ms beep at 48 kHz, quiet enough that the whole window's RMS stays under the threshold.
  const pencere = (uzunluk, bas, son, genlik) =>
    Float32Array.from({ length: uzunluk }, (_, i) => (i >= bas && i < son ? genlik * Math.sin(i / 10) : 0));
  const tablo = [
    ["silence", pencere(8192, 0, 0, 0), false],
    ["a short beep at the start", pencere(8192, 0, 960, 0.01), true],
    ["a short beep at the end", pencere(8192, 7232, 8192, 0.01), true],
    ["a beep in a short last block", pencere(700, 600, 700, 0.02), true],
    ["steady sound just under the threshold", Float32Array.from({ length: 8192 }, () => 0.0039), false],
    ["steady sound just over it", Float32Array.from({ length: 8192 }, () => 0.0041), true],
  ];
  for (const [ad, ornekler, beklenen] of tablo) assert.equal(sesliBlokVar(ornekler), beklenen, ad);
});

test("store keeps JSON under talvik. keys and falls back to the default", () => {
  const ls = new Map([["talvik.bozuk", "{nope"], ["talvik.sens", "12"]]);
  globalThis.localStorage = depo(ls);
  assert.equal(store.get("sens", 35), 12);
  assert.equal(store.get("yok", 35), 35);
  assert.equal(store.get("bozuk", "x"), "x");
  store.set("volumes", { "Ayşe": 40 });
  assert.equal(ls.get("talvik.volumes"), '{"Ayşe":40}');
  store.set("name", "Can");
  assert.equal(ls.get("talvik.name"), '"Can"');

  // Storage that refuses to work neither throws nor loses the default.
  globalThis.localStorage = { getItem() { throw new Error("kapalı"); }, setItem() { throw new Error("dolu"); } };
  assert.equal(store.get("sens", 35), 35);
  store.set("sens", 50);
});

// ------------------------------------------------------------------ the gate

const ORNEK_HIZI = 48000;
const BLOK = 128;

function kapi() {
  const raporlar = [];
  let Sinif;
  betikYukle("gate-worklet.js", {
    sampleRate: ORNEK_HIZI,
    AudioWorkletProcessor: class {
      constructor() {
        this.port = { postMessage: (m) => raporlar.push(m) };
      }
    },
    registerProcessor: (ad, s) => {
      assert.equal(ad, "talvik-gate");
      Sinif = s;
    },
  });
  const islemci = new Sinif();
  const param = { threshold: 0.01, enabled: 1, acik: 0 };
  // One block of constant amplitude a on each given channel; returns the output channel.
  const blok = (...kanallar) => {
    const giris = kanallar.map((a) => new Float32Array(BLOK).fill(a));
    const cikis = new Float32Array(BLOK);
    const devam = islemci.process([giris], [[cikis]], {
      threshold: new Float32Array([param.threshold]),
      enabled: new Float32Array([param.enabled]),
      acik: new Float32Array([param.acik]),
    });
    assert.equal(devam, true);
    return cikis;
  };
  return { Sinif, islemci, param, blok, raporlar };
}

test("gate parameters", () => {
  const { Sinif } = kapi();
  assert.deepEqual(duz(Sinif.parameterDescriptors), [
    { name: "threshold", defaultValue: 0.01, minValue: 0, maxValue: 1, automationRate: "k-rate" },
    { name: "enabled", defaultValue: 1, minValue: 0, maxValue: 1, automationRate: "k-rate" },
    { name: "acik", defaultValue: 0, minValue: 0, maxValue: 1, automationRate: "k-rate" },
  ]);
});

test("gate opens at once on a loud block, holds 400 ms, then closes smoothly", () => {
  const { blok, islemci } = kapi();
  assert.ok(blok(0.005).every((x) => x === 0), "below the threshold stays silent");

  const acik = blok(0.5);
  // Opening moves 2 % of the remaining distance per sample.
  assert.ok(Math.abs(acik[0] - 0.5 * 0.02) < 1e-7);
  assert.ok(Math.abs(islemci.g - (1 - Math.pow(0.98, BLOK))) < 1e-9);
  for (let i = 0; i < 20; i++) blok(0.5);
  assert.ok(islemci.g > 0.999);

  // 400 ms at 48 kHz is 19200 samples = 150 blocks of quiet before the gate closes.
  for (let i = 0; i < 149; i++) blok(0.001);
  assert.ok(islemci.g > 0.999, "still open inside the hold");
  assert.equal(islemci.hold, 19200 - 149 * BLOK);
  const kapanan = blok(0.001);
  assert.equal(islemci.hold, 0);
  // Closing moves 0.3 % per sample: gentle, no click.
  const g0 = kapanan[0] / 0.001;
  assert.ok(g0 > 0.99 && g0 < 1, `first closing gain ${g0}`);
  assert.ok(Math.abs(islemci.g - g0 * Math.pow(0.997, BLOK - 1)) < 1e-6);
});

test("gate while muted: silent output, level still reported, never open", () => {
  const { blok, param, raporlar } = kapi();
  param.enabled = 0.5;
  for (let i = 0; i < 19; i++) assert.ok(blok(0.3).every((x) => x === 0));
  assert.equal(raporlar.length, 1);
  assert.equal(raporlar[0].open, false);
  assert.ok(Math.abs(raporlar[0].level - 0.3) < 1e-6);
});

test("gate reports the peak level every 50 ms worth of samples", () => {
  const { blok, raporlar } = kapi();
  // 2400 samples -> a report after the 19th block of 128.
  for (let i = 0; i < 18; i++) blok(i === 3 ? 0.2 : 0.001);
  assert.equal(raporlar.length, 0);
  blok(0.001);
  assert.equal(raporlar.length, 1);
  assert.ok(Math.abs(raporlar[0].level - 0.2) < 1e-6);
  assert.equal(raporlar[0].open, true);
  for (let i = 0; i < 19; i++) blok(0.002);
  assert.equal(raporlar.length, 2);
  assert.ok(Math.abs(raporlar[1].level - 0.002) < 1e-6, "peak resets after each report");
});

test("gate sends only the first input channel and survives a missing input", () => {
  const { blok, islemci } = kapi();
  for (let i = 0; i < 40; i++) blok(0.4, 0.9);
  const cikis = blok(0.4, 0.9);
  assert.ok(Math.abs(cikis[0] - 0.4) < 1e-3);
  const bos = new Float32Array(BLOK);
  const p = { threshold: new Float32Array([0.01]), enabled: new Float32Array([1]), acik: new Float32Array([0]) };
  assert.equal(islemci.process([[]], [[bos]], p), true);
  assert.equal(islemci.process([], [[bos]], p), true);
  assert.ok(bos.every((x) => x === 0));
});

test("gate held open by a key sends quiet sound too; disabled, it is silent by the end of the block", () => {
  const { blok, param, islemci, raporlar } = kapi();
  param.acik = 1;
  for (let i = 0; i < 40; i++) blok(0.001);
  assert.ok(islemci.g > 0.999, "open below the threshold");
  assert.equal(raporlar.at(-1).open, true);
  // Released: one block from full gain down to nothing, falling sample by sample (no click).
  param.enabled = 0;
  const son = blok(0.5);
  assert.ok(son[0] > 0.49 && son[0] < 0.5, `first sample ${son[0]}`);
  for (let i = 1; i < BLOK; i++) assert.ok(son[i] < son[i - 1]);
  assert.equal(son[BLOK - 1], 0);
  assert.equal(islemci.g, 0);
  for (let i = 0; i < 20; i++) assert.ok(blok(0.5).every((x) => x === 0), "loud, yet silent while disabled");
  assert.equal(raporlar.at(-1).open, false);
  // The gate's own hold does not outlast the key: a loud block just before the release counts for nothing.
  param.enabled = 1;
  param.acik = 0;
  blok(0.5);
  param.enabled = 0;
  assert.equal(blok(0.5).at(-1), 0);
});

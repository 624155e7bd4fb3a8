// The page in Chromium against a small signalling server of the test's own (no media).
import { describe, test, before, after } from "node:test";
import assert from "node:assert/strict";
import { SahteSunucu, sahteSunuculariDurdur } from "./sahteSunucu.mjs";
import { tarayiciAc, sekme, toastBekle, ekranGoruntusu, durumBekle, durumda, bekleKadar } from "./tarayici.mjs";

let krom;
before(async () => (krom = await tarayiciAc()));
after(async () => {
  await sahteSunuculariDurdur();
  if (krom) await krom.kapat();
});

async function sunucuVeSekme(ayar = {}) {
  const sunucu = await new SahteSunucu(ayar).baslat();
  sunucu.yonetici = !!ayar.yonetici;
  const page = await sekme(krom.baglam);
  await page.goto(`http://127.0.0.1:${sunucu.port}/`);
  await page.waitForFunction(() => !document.querySelector("#conn").classList.contains("off"));
  await page.waitForSelector("#rooms .room");
  return { sunucu, page };
}

const gelen = (sunucu, tur) => sunucu.gelenler.filter((m) => m.type === tur);

async function bitir(page, sunucu) {
  assert.deepEqual(page.hatalar, []);
  await page.close();
  await sunucu.durdur();
}

async function adYaz(page, ad) {
  await page.fill("#name", ad);
}

async function odayaGir(page, odaId) {
  await page.click(`#rooms [data-room="${odaId}"]`);
  await page.waitForSelector("#room:not([hidden])");
}

describe("lobby", () => {
  test("shows the server name, rooms and people, escaping their texts", async () => {
    const { sunucu, page } = await sunucuVeSekme({
      ad: "Ev <Sunucusu>",
      odalar: [
        { id: "genel", name: "Genel", password: "", peers: [{ id: "aaaaaaaaaaaa", name: "<b>Ali</b>", muted: true }, { id: "bbbbbbbbbbbb", name: "Ayşe", muted: false }] },
        { id: "gizli", name: "Gizli & Oda", password: "x", peers: [] },
      ],
    });
    assert.equal(await page.textContent("#srvName"), "Ev <Sunucusu>");
    const kartlar = await page.$$eval("#rooms .room", (els) =>
      els.map((e) => [e.querySelector(".title").textContent, e.querySelector(".count").textContent, e.querySelector(".names").textContent]),
    );
    assert.deepEqual(kartlar, [
      ["Genel", "2 kişi", "<b>Ali</b>, Ayşe"],
      ["🔒 Gizli & Oda", "0 kişi", "Boş"],
    ]);
    assert.equal(await page.$("#rooms b"), null, "names are text, not markup");
    assert.ok(await page.isHidden("#hostCard"));
    assert.ok(await page.isHidden("#connect"));
    assert.ok(await page.isHidden("#switch"));
    await ekranGoruntusu(page, "lobi");
    await bitir(page, sunucu);
  });

  test("a state without rooms empties the list; the server's new name shows", async () => {
    const { sunucu, page } = await sunucuVeSekme();
    sunucu.hepsine({ type: "sunucu", server: "Yeni Ad" });
    sunucu.hepsine({ type: "state" });
    await page.waitForFunction(() => document.querySelectorAll("#rooms .room").length === 0);
    assert.equal(await page.textContent("#srvName"), "Yeni Ad");
    await bitir(page, sunucu);
  });
});

describe("joining", () => {
  test("without a name nothing is sent and the name field is focused", async () => {
    const { sunucu, page } = await sunucuVeSekme();
    await page.click('#rooms [data-room="genel"]');
    await toastBekle(page, "Önce adınızı yazın.");
    assert.equal(await page.evaluate(() => document.activeElement.id), "name");
    assert.equal(gelen(sunucu, "join").length, 0);
    await bitir(page, sunucu);
  });

  test("an open room: join, room view, mute, leave", async () => {
    const { sunucu, page } = await sunucuVeSekme();
    await adYaz(page, "  Deniz  ");
    await odayaGir(page, "genel");
    assert.deepEqual(gelen(sunucu, "join").map(({ room, password, name, muted }) => ({ room, password, name, muted })), [
      { room: "genel", password: "", name: "Deniz", muted: false },
    ]);
    assert.equal(await page.textContent("#roomName"), "Genel");
    const ben = await page.$eval("#people .person", (e) => [e.dataset.id, e.querySelector(".avatar").textContent, e.querySelector(".pname").textContent]);
    assert.deepEqual(ben.slice(1), ["D", "Deniz (siz)"]);
    assert.ok(await page.isHidden("#people .person .vol"), "no volume slider for oneself");
    // the microphone runs and fills the device list
    await page.waitForFunction(() => document.querySelector("#device").options.length > 0);

    await page.click("#mute");
    assert.equal(await page.textContent("#mute"), "🔇 Mikrofon kapalı");
    assert.ok(await page.$eval("#mute", (b) => b.classList.contains("muted")));
    await page.waitForFunction(() => !document.querySelector("#people .pmute").hidden);
    assert.deepEqual(gelen(sunucu, "mute").map((m) => m.muted), [true]);
    await page.click("#mute");
    assert.equal(await page.textContent("#mute"), "🎙️ Mikrofon açık");

    await page.click("#leave");
    await page.waitForSelector("#lobby:not([hidden])");
    assert.equal(gelen(sunucu, "leave").length, 1);
    await bitir(page, sunucu);
  });

  test("a locked room asks for the password; a wrong one gives its toast", async () => {
    const { sunucu, page } = await sunucuVeSekme();
    await adYaz(page, "Can");
    await page.click('#rooms [data-room="gizli"]');
    await page.waitForSelector("#pwDlg[open]");
    assert.equal(await page.textContent("#pwDlg h3"), "🔒 Gizli Oda");
    await page.click("#pwVazgec");
    await page.waitForFunction(() => !document.querySelector("#pwDlg").open);
    assert.equal(gelen(sunucu, "join").length, 0, "a cancelled dialog sends nothing");

    await page.click('#rooms [data-room="gizli"]');
    await page.fill("#pw", "yanlis");
    await page.press("#pw", "Enter");
    await toastBekle(page, "Oda şifresi yanlış.");
    assert.ok(await page.isVisible("#lobby"));
    assert.equal(await durumda(page, () => S.pc), null, "the failed join is torn down");

    await page.click('#rooms [data-room="gizli"]');
    await page.fill("#pw", "1234");
    await page.click('#pwDlg button[value="ok"]');
    await page.waitForSelector("#room:not([hidden])");
    assert.equal(await page.textContent("#roomName"), "🔒 Gizli Oda");
    assert.deepEqual(gelen(sunucu, "join").map((m) => m.password), ["yanlis", "1234"]);
    await bitir(page, sunucu);
  });

  test("one join at a time: clicks while it waits send nothing and make no second connection", async () => {
    const sunucu = await new SahteSunucu().baslat();
    sunucu.katilmalariTut = true;
    const page = await sekme(krom.baglam);
    await page.addInitScript(() => {
      const Asil = window.RTCPeerConnection;
      window.__pcler = [];
      window.RTCPeerConnection = class extends Asil {
        constructor(...a) {
          super(...a);
          window.__pcler.push(this);
        }
      };
    });
    await page.goto(`http://127.0.0.1:${sunucu.port}/`);
    await page.waitForSelector("#rooms .room");
    await adYaz(page, "Ece");
    await page.click('#rooms [data-room="genel"]');
    await page.waitForFunction(() => window.__pcler.length === 1);
    await bekleKadar(() => gelen(sunucu, "join").length, (n) => n === 1, "the join", 10000);
    sunucu.hepsine({ type: "bekle", text: "Şifre denemesi sırada: 5 saniye sonra denenecek." });
    await toastBekle(page, "Şifre denemesi sırada: 5 saniye sonra denenecek.");
    await page.click('#rooms [data-room="genel"]');
    await page.click('#rooms [data-room="gizli"]');
    assert.equal(await page.evaluate(() => document.querySelector("#pwDlg").open), false);
    sunucu.tutulanlariIsle();
    await page.waitForSelector("#room:not([hidden])");
    assert.equal(gelen(sunucu, "join").length, 1);
    assert.equal(await page.evaluate(() => window.__pcler.length), 1);
    await bitir(page, sunucu);
  });

  test("other people: volume by name survives a reload, as do the name and threshold", async () => {
    const { sunucu, page } = await sunucuVeSekme();
    await adYaz(page, "Eda");
    await odayaGir(page, "genel");
    sunucu.odalar[0].peers.push({ id: "cccccccccccc", name: "Mert", muted: true });
    sunucu.yayinla();
    const surgu = '#people [data-id="cccccccccccc"] .vol';
    await page.waitForSelector(surgu);
    assert.equal(await page.inputValue(surgu), "100");
    await page.$eval(surgu, (el) => {
      el.value = "40";
      el.dispatchEvent(new Event("input", { bubbles: true }));
    });
    await page.$eval("#sens", (el) => {
      el.value = "70";
      el.dispatchEvent(new Event("input", { bubbles: true }));
    });
    assert.equal(await page.$eval("#mark", (m) => m.style.left), "70%");
    await ekranGoruntusu(page, "oda");

    await page.reload();
    await page.waitForSelector("#rooms .room");
    assert.equal(await page.inputValue("#name"), "Eda");
    assert.equal(await page.inputValue("#sens"), "70");
    assert.equal(await page.$eval("#mark", (m) => m.style.left), "70%");
    assert.deepEqual(await page.evaluate(() => JSON.parse(localStorage.getItem("talvik.volumes"))), { Mert: 40 });
    await odayaGir(page, "genel");
    await page.waitForSelector(surgu);
    assert.equal(await page.inputValue(surgu), "40");
    await bitir(page, sunucu);
  });

  test("the invite button copies the room's link with the password used to join", async () => {
    const { sunucu, page } = await sunucuVeSekme();
    await krom.baglam.grantPermissions(["clipboard-read", "clipboard-write"], { origin: `http://127.0.0.1:${sunucu.port}` });
    await adYaz(page, "Oya");
    await page.click('#rooms [data-room="gizli"]');
    await page.fill("#pw", "1234");
    await page.press("#pw", "Enter");
    await page.waitForSelector("#room:not([hidden])");
    await page.click("#invite");
    const link = "talvik://85.105.1.2:7400/gizli?sifre=1234";
    await toastBekle(page, "Davet linki kopyalandı: " + link, true);
    assert.equal(await page.evaluate(() => navigator.clipboard.readText()), link);
    await bitir(page, sunucu);
  });
});

describe("negotiation", () => {
  // An offer as a forwarding server would make it: one audio stream named by the speaker's id.
  async function teklifYap(yardimci, konusan) {
    return yardimci.evaluate(async (id) => {
      const ctx = new AudioContext();
      const hedef = ctx.createMediaStreamDestination();
      ctx.createOscillator().connect(hedef);
      const pc = new RTCPeerConnection();
      pc.addTrack(hedef.stream.getAudioTracks()[0], hedef.stream);
      const teklif = await pc.createOffer();
      pc.close();
      return teklif.sdp.replace(/a=msid:\S+ /g, `a=msid:${id} `);
    }, konusan);
  }

  test("offers are answered in order, candidates flow, remote voices follow the room", async () => {
    const mert = { id: "cccccccccccc", name: "Mert", muted: false };
    const { sunucu, page } = await sunucuVeSekme({
      odalar: [{ id: "genel", name: "Genel", password: "", peers: [mert] }],
    });
    const uyarilar = [];
    page.on("console", (m) => ["error", "warning"].includes(m.type()) && uyarilar.push(m.text()));
    const yardimci = await sekme(krom.baglam);
    await page.evaluate(() => localStorage.setItem("talvik.volumes", JSON.stringify({ Mert: 40 })));
    await adYaz(page, "Efe");
    await odayaGir(page, "genel");
    const [o] = sunucu.oturumlar;

    const sdp = await teklifYap(yardimci, mert.id);
    sunucu.gonder(o, { type: "offer", sdp });
    sunucu.gonder(o, { type: "candidate", candidate: { candidate: "candidate:1 1 udp 2122260223 127.0.0.1 9 typ host", sdpMid: "0", sdpMLineIndex: 0, usernameFragment: null } });
    sunucu.gonder(o, { type: "offer", sdp });
    await durumBekle(page, () => S.remotes.has("cccccccccccc"));
    for (let i = 0; i < 50 && gelen(sunucu, "answer").length < 2; i++) await page.waitForTimeout(100);
    const cevaplar = gelen(sunucu, "answer");
    assert.equal(cevaplar.length, 2, "one answer per offer, none lost to a race");
    assert.match(cevaplar[0].sdp, /^v=0\r\n[\s\S]*m=audio /);
    assert.deepEqual(uyarilar.filter((u) => /offer|candidate/.test(u)), []);

    for (let i = 0; i < 50 && gelen(sunucu, "candidate").length === 0; i++) await page.waitForTimeout(100);
    const [aday] = gelen(sunucu, "candidate");
    assert.match(aday.candidate.candidate, /^candidate:/);
    assert.deepEqual(Object.keys(aday.candidate).sort(), ["candidate", "sdpMLineIndex", "sdpMid", "usernameFragment"]);

    assert.equal(await durumda(page, () => S.remotes.get("cccccccccccc").audio.volume), 0.4);
    await page.$eval('#people [data-id="cccccccccccc"] .vol', (el) => {
      el.value = "75";
      el.dispatchEvent(new Event("input", { bubbles: true }));
    });
    assert.equal(await durumda(page, () => S.remotes.get("cccccccccccc").audio.volume), 0.75);

    // A new microphone replaces the sent track on the same connection, with no new negotiation.
    const once = await durumda(page, () => ({ iz: S.mic.track.id }));
    await page.$eval("#device", (el) => el.dispatchEvent(new Event("change")));
    await durumBekle(page, (eski) => S.mic && S.mic.track.id !== eski, once.iz);
    assert.ok(await durumda(page, () => S.pc.getSenders().some((s) => s.track === S.mic.track)));
    assert.equal(gelen(sunucu, "answer").length, 2);

    // Mert leaves: his voice stops at the next drawing.
    sunucu.odalar[0].peers = sunucu.odalar[0].peers.filter((p) => p.id !== mert.id);
    sunucu.yayinla();
    await durumBekle(page, () => S.remotes.size === 0);

    // An offer after the visit was torn down gets no answer.
    await page.click("#leave");
    await page.waitForSelector("#lobby:not([hidden])");
    sunucu.gonder(o, { type: "offer", sdp });
    await page.waitForTimeout(500);
    assert.equal(gelen(sunucu, "answer").length, 2);
    await yardimci.close();
    await bitir(page, sunucu);
  });
});

describe("connection", () => {
  test("a server that goes away: toast, red dot, room torn down; back in the lobby one click rejoins", async () => {
    const { sunucu, page } = await sunucuVeSekme();
    await adYaz(page, "Ece");
    await page.click('#rooms [data-room="gizli"]');
    await page.fill("#pw", "1234");
    await page.press("#pw", "Enter");
    await page.waitForSelector("#room:not([hidden])");
    const port = sunucu.port;
    await sunucu.durdur();
    await toastBekle(page, "Sunucu bağlantısı koptu.");
    assert.ok(await page.$eval("#conn", (c) => c.classList.contains("off")));
    assert.ok(await page.isVisible("#lobby"));
    assert.equal(await durumda(page, () => S.mic), null, "the microphone is released");

    const yeni = await new SahteSunucu({ ad: "Geri Geldi" }).baslat(port);
    await page.waitForFunction(() => !document.querySelector("#conn").classList.contains("off"), null, { timeout: 8000 });
    await page.waitForFunction(() => document.querySelector("#srvName").textContent === "Geri Geldi");
    assert.ok(await page.isVisible("#lobby"));
    await page.waitForSelector("#geriDon:not([hidden])");
    assert.equal(await page.textContent("#geriDon"), "Bağlantı koptu — «Gizli Oda» odasına geri dön");
    assert.equal(gelen(yeni, "join").length, 0, "no automatic rejoin");
    await ekranGoruntusu(page, "geri-don");

    // One click: the password this tab used, no dialog.
    await page.click("#geriDon");
    await page.waitForSelector("#room:not([hidden])");
    assert.equal(await page.$("#pwDlg[open]"), null);
    assert.deepEqual(gelen(yeni, "join").map(({ room, password, name }) => ({ room, password, name })), [
      { room: "gizli", password: "1234", name: "Ece" },
    ]);
    await page.click("#leave");
    await page.waitForSelector("#lobby:not([hidden])");
    assert.ok(await page.isHidden("#geriDon"), "offered once");
    await bitir(page, yeni);
  });

  test("a server back without the room offers nothing; leaving on purpose offers nothing", async () => {
    const { sunucu, page } = await sunucuVeSekme();
    await adYaz(page, "Ece");
    await odayaGir(page, "genel");
    const port = sunucu.port;
    await sunucu.durdur();
    await toastBekle(page, "Sunucu bağlantısı koptu.");
    assert.ok(await page.isHidden("#geriDon"), "not while the server is away");
    const yeni = await new SahteSunucu({ odalar: [{ id: "baska", name: "Başka", password: "", peers: [] }] }).baslat(port);
    await page.waitForSelector('#rooms [data-room="baska"]');
    assert.ok(await page.isHidden("#geriDon"));
    yeni.odalar.push({ id: "genel", name: "Genel", password: "", peers: [] });
    yeni.yayinla();
    await page.waitForSelector("#geriDon:not([hidden])");

    // Joining another room takes the offer away.
    await odayaGir(page, "baska");
    await page.click("#leave");
    await page.waitForSelector("#lobby:not([hidden])");
    assert.ok(await page.isHidden("#geriDon"));
    await bitir(page, yeni);
  });

  test("a left message tears the room down and shows its text", async () => {
    const { sunucu, page } = await sunucuVeSekme();
    await adYaz(page, "Nil");
    await odayaGir(page, "genel");
    const [o] = sunucu.oturumlar;
    sunucu.cik(o);
    sunucu.gonder(o, { type: "left", text: "Ses bağlantısı koptu." });
    await toastBekle(page, "Ses bağlantısı koptu.");
    await page.waitForSelector("#lobby:not([hidden])");
    assert.ok(await page.isHidden("#geriDon"), "only a dropped connection offers the room back");
    await bitir(page, sunucu);
  });

  test("two toasts: the second replaces the first and stays its full time", async () => {
    const { sunucu, page } = await sunucuVeSekme();
    const [o] = sunucu.oturumlar;
    sunucu.gonder(o, { type: "error", text: "birinci" });
    await toastBekle(page, "birinci");
    await page.waitForTimeout(2000);
    sunucu.gonder(o, { type: "error", text: "ikinci" });
    await toastBekle(page, "ikinci");
    await page.waitForTimeout(2500);
    assert.ok(await page.isVisible("#toast"), "still shown 4.5 s after the first");
    await page.waitForSelector("#toast", { state: "hidden", timeout: 2000 });
    await bitir(page, sunucu);
  });
});

describe("desktop client", () => {
  test("an invite link marks its room and uses its password without asking", async () => {
    const sunucu = await new SahteSunucu().baslat();
    const page = await sekme(krom.baglam, { masaustuLinki: `TALVIK://127.0.0.1:${sunucu.port}/gizli?sifre=1234` });
    await page.goto(`http://127.0.0.1:${sunucu.port}/`);
    await page.waitForSelector("#rooms .room.invited");
    assert.deepEqual(await page.$$eval("#rooms .invited", (e) => e.map((x) => x.dataset.room)), ["gizli"]);
    assert.ok(await page.isVisible("#switch"));
    await adYaz(page, "Ada");
    await odayaGir(page, "gizli");
    assert.deepEqual(gelen(sunucu, "join").map((m) => m.password), ["1234"]);
    assert.equal(await page.evaluate(() => localStorage.getItem("talvik.server")), JSON.stringify(`127.0.0.1:${sunucu.port}`));
    assert.deepEqual(await page.evaluate(() => JSON.parse(localStorage.getItem("talvik.recent"))), [`127.0.0.1:${sunucu.port}`]);
    await bitir(page, sunucu);
  });

  test("an invite whose room is missing gives its toast", async () => {
    const sunucu = await new SahteSunucu().baslat();
    const page = await sekme(krom.baglam, { masaustuLinki: `talvik://127.0.0.1:${sunucu.port}/yok-boyle` });
    await page.goto(`http://127.0.0.1:${sunucu.port}/`);
    await toastBekle(page, "Davet linkindeki oda bu sunucuda yok.");
    assert.equal(await page.$("#rooms .invited"), null);
    await bitir(page, sunucu);
  });

  test("connect screen, unreachable server, recent list, switching away", async () => {
    const sunucu = await new SahteSunucu().baslat();
    const bos = await new SahteSunucu().baslat();
    const olu = bos.port;
    await bos.durdur();
    const page = await sekme(krom.baglam, { masaustuLinki: null });
    await page.goto(`http://127.0.0.1:${sunucu.port}/`);
    await page.waitForSelector("#connect:not([hidden])");
    assert.equal(await page.textContent("#srvName"), "Bağlı değil");
    assert.ok(await page.isHidden("#recentWrap"));

    await page.fill("#addr", "  ");
    await page.press("#addr", "Enter");
    await toastBekle(page, "Geçerli bir adres ya da davet linki yazın.");

    await page.fill("#addr", `127.0.0.1:${olu}`);
    await page.press("#addr", "Enter");
    await toastBekle(page, `Sunucuya ulaşılamadı: 127.0.0.1:${olu}`);
    await page.waitForSelector("#connect:not([hidden])");

    await page.fill("#addr", `http://127.0.0.1:${sunucu.port}/`);
    await page.click("#connForm button");
    await page.waitForSelector("#rooms .room");
    await page.click("#switch");
    await page.waitForSelector("#connect:not([hidden])");
    assert.equal(await page.evaluate(() => localStorage.getItem("talvik.server")), '""');
    assert.deepEqual(await page.$$eval("#recent .recent", (e) => e.map((x) => x.textContent)), [`🖥️ 127.0.0.1:${sunucu.port}Bağlan →`]);
    await ekranGoruntusu(page, "baglan");
    await page.click("#recent .recent");
    await page.waitForSelector("#rooms .room");
    await bitir(page, sunucu);
  });

  test("an unusable start-up link is reported; the stored server or the connect form shows", async () => {
    const sunucu = await new SahteSunucu().baslat();
    const adres = `127.0.0.1:${sunucu.port}`;
    for (const link of ["talvik://", "talvik://ev sunucusu:7400/genel"]) {
      const page = await sekme(krom.baglam, { masaustuLinki: link });
      await page.goto(`http://${adres}/`);
      await toastBekle(page, "Geçerli bir adres ya da davet linki yazın.");
      await page.waitForSelector("#connect:not([hidden])");
      await page.evaluate((a) => localStorage.setItem("talvik.server", JSON.stringify(a)), adres);
      await page.reload();
      await toastBekle(page, "Geçerli bir adres ya da davet linki yazın.");
      await page.waitForSelector("#rooms .room");
      assert.equal(await page.textContent("#srvName"), "Deneme Sunucusu");
      await page.evaluate(() => localStorage.clear());
      assert.deepEqual(page.hatalar, [], link);
      await page.close();
    }
    await sunucu.durdur();
  });

  test("a link handed over while in a room leaves it first; a switch does not", async () => {
    const sunucu = await new SahteSunucu().baslat();
    const page = await sekme(krom.baglam, { masaustuLinki: `talvik://127.0.0.1:${sunucu.port}` });
    await page.goto(`http://127.0.0.1:${sunucu.port}/`);
    await page.waitForSelector("#rooms .room");
    await adYaz(page, "Bora");
    await odayaGir(page, "genel");
    await page.evaluate(() => window.talvikLinkAc("talvik://127.0.0.1:1/%zz"));
    await toastBekle(page, "Geçerli bir adres ya da davet linki yazın.");
    assert.ok(await page.isVisible("#room"), "an unusable link keeps the room");
    await page.evaluate((p) => window.talvikLinkAc(`talvik://127.0.0.1:${p}/gizli`), sunucu.port);
    await page.waitForSelector("#rooms .room.invited");
    assert.equal(gelen(sunucu, "leave").length, 1);

    await odayaGir(page, "genel");
    await page.evaluate(async (p) => (await import("/baglanti.js")).switchTo(`127.0.0.1:${p}`), sunucu.port);
    await page.waitForSelector("#lobby:not([hidden])");
    assert.equal(gelen(sunucu, "leave").length, 1, "a switch sends no leave");
    await bitir(page, sunucu);
  });
});

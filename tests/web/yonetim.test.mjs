// The admin card in Chromium against the test's own signalling server.
import { test, before, after } from "node:test";
import assert from "node:assert/strict";
import { SahteSunucu, sahteSunuculariDurdur } from "./sahteSunucu.mjs";
import { tarayiciAc, sekme, toastBekle, ekranGoruntusu, durumda } from "./tarayici.mjs";

let krom;
before(async () => (krom = await tarayiciAc()));
after(async () => {
  await sahteSunuculariDurdur();
  if (krom) await krom.kapat();
});

async function ac(sunucu, yonetici) {
  sunucu.yonetici = yonetici;
  const page = await sekme(krom.baglam);
  page.sorular = [];
  page.cevap = true;
  page.on("dialog", (d) => {
    page.sorular.push(d.message());
    page.cevap ? d.accept() : d.dismiss();
  });
  await page.goto(`http://127.0.0.1:${sunucu.port}/`);
  await page.waitForSelector("#rooms .room");
  return page;
}

const adminler = (sunucu) => sunucu.gelenler.filter((m) => m.type === "admin").map(({ type, oturum, ...m }) => m);
const sonAdmin = (sunucu) => adminler(sunucu).at(-1);
const satir = (oda) => `#yOdalar .hc-room[data-oda="${oda}"]`;

test("a visitor never sees the card, even when an administrator view arrives", async () => {
  const sunucu = await new SahteSunucu().baslat();
  const page = await ac(sunucu, false);
  for (const o of sunucu.oturumlar) sunucu.gonder(o, sunucu.yonetimMesaji());
  sunucu.yayinla();
  await page.waitForTimeout(300);
  assert.ok(await page.isHidden("#hostCard"));
  await page.close();
  await sunucu.durdur();
});

test("network status on the card", async () => {
  const sunucu = await new SahteSunucu().baslat();
  const page = await ac(sunucu, true);
  await page.waitForSelector("#hostCard:not([hidden])");
  const tablo = [
    // ag, dot class, status text, public, lan, internet invites shown
    [{ upnp: "bekliyor", cgnat: false, elleAdr: false, public: "", lan: null, detay: "Ağ kontrol ediliyor…" }, "dot", "Ağ kontrol ediliyor…", "bulunamadı", "-", false],
    [{ upnp: "acik", cgnat: true, elleAdr: false, public: "85.1.1.1:7400", lan: ["10.0.0.2:7400"], detay: "CGNAT" }, "dot bad", "İnternetten erişilemez", "85.1.1.1:7400", "10.0.0.2:7400", false],
    [{ upnp: "acik", cgnat: false, elleAdr: false, public: "85.1.1.1:7400", lan: ["10.0.0.2:7400"], detay: "" }, "dot ok", "İnternetten erişilebilir", "85.1.1.1:7400", "10.0.0.2:7400", true],
    [{ upnp: "yok", cgnat: false, elleAdr: true, public: "85.1.1.1:7400", lan: [], detay: "" }, "dot ok", "İnternetten erişilebilir", "85.1.1.1:7400", "-", true],
    [{ upnp: "yok", cgnat: false, elleAdr: false, public: "85.1.1.1:7400", lan: [], detay: "Yönlendirin." }, "dot warn", "Port yönlendirmesi gerekebilir", "85.1.1.1:7400", "-", true],
  ];
  for (const [ag, nokta, durum, pub, lan, internet] of tablo) {
    sunucu.hepsine({ type: "ag", ag: { port: 7400, ...ag } });
    await page.waitForFunction((d) => document.querySelector("#hostCard .y-durum").textContent === d, durum);
    const gorunen = await page.evaluate(() => ({
      nokta: document.querySelector("#yNokta").className,
      detay: document.querySelector(".y-detay").textContent,
      pub: document.querySelector(".y-public").textContent,
      lan: document.querySelector(".y-lan").textContent,
      internet: [...document.querySelectorAll(".y-internet")].map((b) => !b.hidden),
    }));
    assert.deepEqual(gorunen, { nokta, detay: ag.detay, pub, lan, internet: [internet, internet] }, durum);
  }
  await page.close();
  await sunucu.durdur();
});

test("trusted certificate: the switch and the line in each state, with screenshots", async () => {
  const sunucu = await new SahteSunucu().baslat();
  const page = await ac(sunucu, true);
  await page.waitForSelector("#hostCard:not([hidden])");
  const satir = () => page.$eval("#yGuvenilirDurum", (e) => e.textContent);
  assert.match(await satir(), /kendi sertifikasını görür/);
  assert.equal(await page.isChecked("#yGuvenilir"), false);
  await page.click("#yGuvenilir");
  await page.waitForFunction(() => document.querySelector("#yGuvenilirDurum").textContent.includes("alınıyor"));
  assert.deepEqual(sonAdmin(sunucu), { op: "guvenilir-sertifika", on: true });

  const gelecek = Math.round(Date.now() / 1000) + 3600;
  const tablo = [
    ["verildi", { guvenilirAdres: "85.1.1.1", guvenilirBitis: gelecek }, /85\.1\.1\.1 için güvenilir sertifika alır \(.+ tarihine kadar\)/],
    ["adres-yok", { guvenilirNeden: "İnternet adresi bulunamadı." }, /^Güvenilir sertifika yok: İnternet adresi bulunamadı\.$/],
    ["port", { guvenilirNeden: "Modemde 80 ve 443 portları bu bilgisayara açılamadı.", guvenilirSonraki: gelecek }, /açılamadı\. Sonraki deneme: \d\d:\d\d\.$/],
    ["reddedildi", { guvenilirNeden: "Sertifika makamı isteği reddetti.", guvenilirSonraki: gelecek }, /reddetti\. Sonraki deneme/],
  ];
  for (const [ad, alanlar, desen] of tablo) {
    sunucu.guvenilir = { guvenilir: true, ...alanlar };
    sunucu.yoneticilere();
    await page.waitForFunction((d) => new RegExp(d).test(document.querySelector("#yGuvenilirDurum").textContent), desen.source);
    assert.equal(await page.isChecked("#yGuvenilir"), true);
    await ekranGoruntusu(page, `yonetim-guvenilir-${ad}`);
  }
  await page.close();
  await sunucu.durdur();
});

test("operations send the right admin messages and confirm with toasts", async () => {
  const sunucu = await new SahteSunucu().baslat();
  const admin = await ac(sunucu, true);
  await admin.waitForSelector("#hostCard:not([hidden])");
  assert.equal(await admin.textContent("#yOdaBaslik"), "Odalar (2 / 10)");
  assert.equal(await admin.inputValue("#yAd"), "Deneme Sunucusu");
  assert.equal(await admin.inputValue(`${satir("gizli")} .y-sifre`), "1234");
  assert.ok(await admin.isVisible("#yOtomatikWrap"));
  assert.equal(await admin.textContent("#yOtomatikWrap"), " Bilgisayar açılınca sunucuyu otomatik başlat");
  assert.equal(await admin.textContent(".y-surum"), "sürüm 9.8.7");

  // Server name: typing marks the line, room-list updates keep the text, the view confirms.
  await admin.fill("#yAd", "  Ev Sunucusu ");
  assert.ok(await admin.$eval("#yAdKaydet", (b) => b.classList.contains("kaydet-bekliyor")));
  await admin.focus("#yYeniAd");
  sunucu.yayinla();
  await admin.waitForTimeout(200);
  assert.equal(await admin.inputValue("#yAd"), "  Ev Sunucusu ");
  await admin.click("#yAdKaydet");
  await toastBekle(admin, "Sunucu adı kaydedildi.", true);
  assert.deepEqual(sonAdmin(sunucu), { op: "sunucu-adi", name: "  Ev Sunucusu " });
  assert.equal(await admin.textContent("#srvName"), "Ev Sunucusu");
  assert.equal(await admin.inputValue("#yAd"), "Ev Sunucusu");
  assert.equal(await admin.$$eval("#hostCard [data-degisti], #hostCard .kaydet-bekliyor", (e) => e.length), 0);

  // Adding a room: an empty name is refused on the page.
  await admin.click("#yEkle");
  await toastBekle(admin, "Oda adı yazın.");
  assert.equal(await admin.evaluate(() => document.activeElement.id), "yYeniAd");
  assert.equal(adminler(sunucu).length, 1);
  await admin.fill("#yYeniAd", "  Oyun  ");
  await admin.fill("#yYeniSifre", " s1 ");
  await admin.press("#yYeniSifre", "Enter");
  await toastBekle(admin, "Oda eklendi.", true);
  assert.deepEqual(sonAdmin(sunucu), { op: "oda-ekle", name: "Oyun", password: " s1 " });
  assert.deepEqual([await admin.inputValue("#yYeniAd"), await admin.inputValue("#yYeniSifre")], ["", ""]);
  await admin.waitForSelector(satir("oyun"));
  assert.deepEqual(await admin.$$eval("#yOdalar .hc-room", (e) => e.map((x) => x.dataset.oda)), ["genel", "gizli", "oyun"]);

  // Editing a row: both fields as they stand; an emptied password removes it.
  await admin.fill(`${satir("gizli")} .y-ad`, "Sessiz Oda");
  await admin.fill(`${satir("gizli")} .y-sifre`, "");
  assert.ok(await admin.$eval(`${satir("gizli")} [data-is="kaydet"]`, (b) => b.classList.contains("kaydet-bekliyor")));
  await admin.press(`${satir("gizli")} .y-ad`, "Enter");
  await toastBekle(admin, "Oda kaydedildi.", true);
  assert.deepEqual(sonAdmin(sunucu), { op: "oda-duzenle", room: "gizli", name: "Sessiz Oda", sifreDegis: true, password: "" });
  await admin.waitForFunction(() => [...document.querySelectorAll("#rooms .title")].some((t) => t.textContent === "Sessiz Oda"));

  // A visitor joins "oyun"; the admin sees the chip and can remove or delete.
  const ziyaretci = await ac(sunucu, false);
  await ziyaretci.fill("#name", "Zeki");
  await ziyaretci.click('#rooms [data-room="oyun"]');
  await ziyaretci.fill("#pw", "s1");
  await ziyaretci.press("#pw", "Enter");
  await ziyaretci.waitForSelector("#room:not([hidden])");
  await admin.waitForSelector(`${satir("oyun")} .chip-x`);
  assert.equal(await admin.textContent(`${satir("oyun")} .y-kisiler`), "Zeki✕");

  admin.cevap = false;
  await admin.click(`${satir("oyun")} .chip-x`);
  assert.equal(admin.sorular.at(-1), "Zeki odadan çıkarılsın mı?");
  await admin.click(`${satir("oyun")} [data-is="sil"]`);
  assert.equal(admin.sorular.at(-1), '"Oyun" odası silinsin mi?\nİçerideki 1 kişi odadan çıkarılır.');
  assert.equal(sonAdmin(sunucu).op, "oda-duzenle", "nothing sent when not confirmed");

  admin.cevap = true;
  await admin.click(`${satir("oyun")} [data-is="sil"]`);
  await toastBekle(admin, "Oda silindi.", true);
  assert.deepEqual(sonAdmin(sunucu), { op: "oda-sil", room: "oyun" });
  await toastBekle(ziyaretci, "Bulunduğunuz oda silindi.");
  await ziyaretci.waitForSelector("#lobby:not([hidden])");
  await admin.waitForFunction(() => document.querySelectorAll("#yOdalar .hc-room").length === 2);

  // An empty room asks a one-line question.
  admin.cevap = false;
  await admin.click(`${satir("genel")} [data-is="sil"]`);
  assert.equal(admin.sorular.at(-1), '"Genel" odası silinsin mi?');

  // Removing a person.
  admin.cevap = true;
  await ziyaretci.click('#rooms [data-room="genel"]');
  await ziyaretci.waitForSelector("#room:not([hidden])");
  await admin.waitForSelector(`${satir("genel")} .chip-x`);
  const zekiId = await admin.$eval(`${satir("genel")} .chip-x`, (b) => b.dataset.id);
  await admin.click(`${satir("genel")} .chip-x`);
  await toastBekle(ziyaretci, "Sunucu yöneticisi sizi odadan çıkardı.");
  assert.deepEqual(sonAdmin(sunucu), { op: "cikar", id: zekiId });

  // Start at logon.
  await admin.check("#yOtomatik");
  await toastBekle(admin, "Ayar kaydedildi.", true);
  assert.deepEqual(sonAdmin(sunucu), { op: "otomatik", on: true });
  assert.ok(await admin.isChecked("#yOtomatik"));
  await admin.uncheck("#yOtomatik");
  await admin.waitForFunction(() => !document.querySelector("#yOtomatik").checked);
  assert.deepEqual(sonAdmin(sunucu), { op: "otomatik", on: false });

  // A refusal shows the server's text and clears the pending operation.
  await admin.fill("#yAd", "   ");
  await admin.click("#yAdKaydet");
  await toastBekle(admin, "Sunucu adı boş olamaz.");
  assert.equal(await durumda(admin, () => Y.bekleyen), "");

  assert.deepEqual([...admin.hatalar, ...ziyaretci.hatalar], []);
  await ziyaretci.close();
  await admin.close();
  await sunucu.durdur();
});

test("own chip, room limit, invite links and screenshots", async () => {
  const odalar = Array.from({ length: 10 }, (_, i) => ({ id: `oda-${i + 1}`, name: `Oda ${i + 1}`, password: i === 1 ? "g İzli&?" : "", peers: [] }));
  const sunucu = await new SahteSunucu({ odalar, ad: "Ayşe'nin Sunucusu" }).baslat();
  const admin = await ac(sunucu, true);
  await krom.baglam.grantPermissions(["clipboard-read", "clipboard-write"], { origin: `http://127.0.0.1:${sunucu.port}` });
  await admin.waitForSelector("#hostCard:not([hidden])");
  assert.equal(await admin.textContent("#yOdaBaslik"), "Odalar (10 / 10)");
  assert.deepEqual(await admin.$$eval("#yEkle, #yYeniAd, #yYeniSifre", (e) => e.map((x) => x.disabled)), [true, true, true]);
  assert.equal(await admin.textContent("#yEkleNot"), "En fazla 10 oda açık olabilir.");

  await admin.fill("#name", "Yönetici");
  await admin.click('#rooms [data-room="oda-1"]');
  await admin.waitForSelector("#room:not([hidden])");
  await admin.click("#leave");
  await admin.click('#rooms [data-room="oda-1"]');
  await admin.waitForSelector("#room:not([hidden])");
  await admin.click("#leave");
  await admin.waitForSelector("#lobby:not([hidden])");
  sunucu.odalar[0].peers.push({ id: "dddddddddddd", name: "Selin", muted: true });
  sunucu.yayinla();
  await admin.waitForSelector(`${satir("oda-1")} .chip-x`);
  // The page's own chip (own session) says "(siz)" and has no remove button.
  const [o] = sunucu.oturumlar;
  sunucu.odalar[0].peers.push({ id: o.id, name: "Yönetici", muted: false });
  sunucu.yayinla();
  await admin.waitForFunction(() => document.querySelector('.hc-room[data-oda="oda-1"] .y-kisiler').textContent.includes("(siz)"));
  assert.equal(await admin.textContent(`${satir("oda-1")} .y-kisiler`), "Selin 🔇✕Yönetici (siz)");

  for (const [dugme, aciklama, link] of [
    ["ev", "Ev ağı daveti", "talvik://192.168.1.20:7400/oda-2?sifre=g%20%C4%B0zli%26%3F"],
    ["internet", "İnternet daveti", "talvik://85.105.1.2:7400/oda-2?sifre=g%20%C4%B0zli%26%3F"],
  ]) {
    await admin.click(`${satir("oda-2")} [data-kopya="${dugme}"]`);
    await toastBekle(admin, `${aciklama} kopyalandı: ${link}`, true);
    assert.equal(await admin.evaluate(() => navigator.clipboard.readText()), link);
  }
  await admin.click(`${satir("oda-3")} [data-kopya="ev"]`);
  assert.equal(await admin.evaluate(() => navigator.clipboard.readText()), "talvik://192.168.1.20:7400/oda-3");
  // The browser invite: the page itself over HTTPS, with a word about the certificate warning.
  await admin.click(`${satir("oda-2")} [data-kopya="tarayici"]`);
  const tarayiciLinki = "https://85.105.1.2:7400/#oda-2?sifre=g%20%C4%B0zli%26%3F";
  await toastBekle(admin, `Tarayıcı daveti kopyalandı: ${tarayiciLinki} Arkadaşınız bir kez sertifika uyarısı görecek; «Gelişmiş» → «Devam et» diyebilir.`, true);
  assert.equal(await admin.evaluate(() => navigator.clipboard.readText()), tarayiciLinki);

  await ekranGoruntusu(admin, "yonetim");

  admin.cevap = true;
  sunucu.odalar[0].peers = [];
  await admin.click(`${satir("oda-10")} [data-is="sil"]`);
  await toastBekle(admin, "Oda silindi.", true);
  await admin.waitForFunction(() => !document.querySelector("#yEkle").disabled);
  assert.equal(await admin.textContent("#yEkleNot"), "");
  assert.deepEqual(admin.hatalar, []);
  await admin.close();
  await sunucu.durdur();
});

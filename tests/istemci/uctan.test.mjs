// The desktop client, opened with an invite link, talks with a browser page through the real
// server. Server, client and Chromium run in a network namespace of the test's own, and the link
// names the server by that namespace's address, not by localhost: the client's page, itself a
// secure page of its own scheme, must reach a plain ws:// server elsewhere and its UDP media.
import { test, before, after } from "node:test";
import assert from "node:assert/strict";
import { createNamespace, launchChromium } from "../rtc/harness.js";
import { sunucuBaslat, bosPort } from "../yardimci/sunucu.mjs";
import { sekme, gelenSes, sesGeliyor, durumda, sesi, bekleKadar, susarkenGelen } from "../web/tarayici.mjs";
import { ekranAc, istemciBaslat } from "./istemci.mjs";

const ADRES = "10.77.9.1";
const ODALAR = [{ id: "genel", ad: "Genel Sohbet", sifre: "s1fre" }];

let ag, s, krom, ekran, istemci;

before(async () => {
  ag = createNamespace({ prefix: "tvk-ist", address: `${ADRES}/24` });
  const port = await bosPort();
  s = await sunucuBaslat({ agAlani: ag.name, port, ayar: { sunucuAdi: "Uzak Sunucu", port, odalar: ODALAR } });
  krom = await launchChromium(ag.name);
  krom.context.setDefaultTimeout(30000);
  ekran = await ekranAc();
});

after(async () => {
  await istemci?.kapat();
  await krom?.close();
  await ekran?.kapat();
  await s?.durdur();
  ag?.remove();
});

test("an invite link opens the client in the room's server; client and browser hear each other", async () => {
  const link = `talvik://${ADRES}:${s.port}/genel?sifre=s1fre`;
  istemci = await istemciBaslat({ ekran: ekran.ekran, agAlani: ag.name, args: [link] });
  const sayfa = await istemci.sayfa();

  // The link chose the server and marked its room; the page shows the lobby.
  await sayfa.bekle(() => !document.querySelector("#conn").classList.contains("off") && document.querySelector("#rooms .room.invited"), "connected, invited room marked");
  assert.equal(await sayfa.degerlendir("S.server"), `${ADRES}:${s.port}`);
  assert.equal(await sayfa.degerlendir(() => document.querySelector("#srvName").textContent), "Uzak Sunucu");
  assert.equal(await sayfa.degerlendir(() => isSecureContext), true);
  await sayfa.degerlendir(() => { document.querySelector("#name").value = "Masaüstü"; });
  await sayfa.ekranGoruntusu("istemci-lobi");

  // The browser tab of the server's own computer.
  const tarayici = await sekme(krom.context);
  await tarayici.goto(`http://localhost:${s.port}/`);
  await tarayici.fill("#name", "Tarayıcı");
  await tarayici.click('#rooms [data-room="genel"]');
  await tarayici.fill("#pw", "s1fre");
  await tarayici.press("#pw", "Enter");
  await tarayici.waitForSelector("#room:not([hidden])");
  const tarayiciId = await durumda(tarayici, () => S.myId);

  // The client joins with the link's password: no prompt, straight into the room.
  await sayfa.degerlendir(() => document.querySelector('#rooms [data-room="genel"]').click());
  await sayfa.bekle(() => !document.querySelector("#room").hidden && S.roomId === "genel", "client in the room");
  assert.equal(await sayfa.degerlendir(() => document.querySelector("#pwDlg").open), false);
  const istemciId = await sayfa.degerlendir("S.myId");

  await sesGeliyor(() => sayfa.degerlendir(gelenSes, tarayiciId), "client hears the browser", 60000);
  await sesGeliyor(() => sesi(tarayici, istemciId), "browser hears the client", 60000);
  await tarayici.waitForSelector(`#people [data-id="${istemciId}"].speaking`);
  await sayfa.bekle((id) => document.querySelector(`#people [data-id="${id}"]`)?.classList.contains("speaking"), "speaking mark on the client", 30000, tarayiciId);
  await sayfa.ekranGoruntusu("istemci-oda");

  // Muted, the client's engine sends only its encoder's silence frames; unmuted, it is heard again.
  const istemcidenGelen = () => sesi(tarayici, istemciId);
  await sayfa.degerlendir(() => document.querySelector("#mute").click());
  await bekleKadar(istemcidenGelen, (x) => x.seviye < 0.001, "the muted client falls silent", 30000);
  const gelen = await susarkenGelen(istemcidenGelen, () => sayfa.degerlendir(gelenSes, tarayiciId));
  assert.ok(gelen > 0 && gelen < 50, `muted client: ${gelen} packets against the browser's 200`);
  await sayfa.degerlendir(() => document.querySelector("#mute").click());
  await sesGeliyor(istemcidenGelen, "browser hears the client again", 60000);

  // The media went over the namespace address, not loopback.
  const cift = await sayfa.degerlendir(async () => {
    for (const x of (await S.pc.getStats()).values()) {
      if (x.type === "candidate-pair" && x.nominated && x.state === "succeeded") return x.remoteCandidateId;
    }
    return null;
  });
  const uzak = await sayfa.degerlendir(async (id) => (await S.pc.getStats()).get(id)?.address, cift);
  assert.equal(uzak, ADRES);
  assert.deepEqual(sayfa.hatalar, []);
  assert.deepEqual(tarayici.hatalar, []);
  sayfa.kapat();
});

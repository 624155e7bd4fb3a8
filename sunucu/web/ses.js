// The microphone through its gate, the peer connection, remote voices and who is speaking.
import { S } from "./durum.js";
import { esc, levelToPct, sesliBlokVar, sliderToTh, store } from "./yardimci.js";
import { $, mevcutOda, send, toast } from "./sayfa.js";
import { tusDurumu } from "./tus.js";

// A remote card stays marked this long after its last loud block, as long as the gate holds open.
const KONUSMA_TUTMA_MS = 400;
// Samples a remote voice's analyser holds: 170 ms or more at the usual rates, longer than the
// 100 ms between two looks, so no word falls between them.
const KONUSMA_PENCERESI = 8192;

// RNNoise works on 10 ms frames of 48 kHz audio: the context runs at that rate whatever the
// device's, and the browser resamples the microphone to it.
const ORNEKLEME_HZ = 48000;

// A file of the web folder as bytes. Not fetch(): the Linux client's web engine serves its own
// scheme to XMLHttpRequest only.
function ikiliAl(yol) {
  return new Promise((ok, hata) => {
    const x = new XMLHttpRequest();
    x.open("GET", yol);
    x.responseType = "arraybuffer";
    x.onload = () => (x.status === 200 ? ok(x.response) : hata(new Error(`${yol}: ${x.status}`)));
    x.onerror = () => hata(new Error(`${yol}: okunamadı`));
    x.send();
  });
}

// The suppressor's faster build where the engine has WebAssembly's vector instructions.
async function rnnoiseAl() {
  const simd = await ikiliAl("gurultu/rnnoise_simd.wasm");
  return WebAssembly.validate(simd) ? simd : ikiliAl("gurultu/rnnoise.wasm");
}

// Loads the noise suppressor into the context once; answers a maker of its nodes, or null where
// it cannot run (an old engine, or a web folder served without the build's third-party files).
async function bastiriciYukle(ctx) {
  try {
    const { RnnoiseWorkletNode } = await import("./gurultu/index.js");
    const [wasm] = await Promise.all([rnnoiseAl(), ctx.audioWorklet.addModule("gurultu/rnnoise-worklet.js")]);
    return () => new RnnoiseWorkletNode(ctx, { wasmBinary: wasm, maxChannels: 1 });
  } catch (e) {
    console.warn("gürültü engelleme yüklenemedi", e);
    return null;
  }
}

async function startMic() {
  if (!S.ctx) {
    const ctx = new AudioContext({ sampleRate: ORNEKLEME_HZ });
    try {
      await ctx.audioWorklet.addModule("gate-worklet.js");
    } catch (e) {
      ctx.close();
      throw e;
    }
    S.bastirici = await bastiriciYukle(ctx);
    S.ctx = ctx;
    gurultuSecenegi();
  }
  await S.ctx.resume();
  const istenen = $("#device").value || store.get("device", "");
  const audio = { echoCancellation: true, noiseSuppression: true, autoGainControl: true };
  if (istenen) audio.deviceId = { ideal: istenen };
  const raw = await navigator.mediaDevices.getUserMedia({ audio, video: false });
  const src = S.ctx.createMediaStreamSource(raw);
  const temiz = S.bastirici ? S.bastirici() : null;
  const gate = new AudioWorkletNode(S.ctx, "talvik-gate", {
    numberOfInputs: 1,
    numberOfOutputs: 1,
    outputChannelCount: [1],
  });
  const dest = S.ctx.createMediaStreamDestination();
  dest.channelCount = 1;
  if (temiz) temiz.connect(gate);
  gate.connect(dest);
  gate.port.onmessage = (e) => seviyeGeldi(e.data);
  S.mic = { raw, src, temiz, gate, dest, track: dest.stream.getAudioTracks()[0] };
  gurultuYolu();
  applyGate();
  listDevices();
}

// The microphone goes through the suppressor into the gate while the switch is on, straight into
// the gate otherwise; switching changes only that one link, the call goes on.
export function gurultuYolu() {
  if (!S.mic) return;
  const { src, temiz, gate } = S.mic;
  src.disconnect();
  src.connect(temiz && gurultuAcik() ? temiz : gate);
}

export const gurultuAcik = () => store.get("gurultu", true) !== false;

// The switch shows the stored choice, and is off and says why where the suppressor cannot run.
export function gurultuSecenegi() {
  const kutu = $("#gurultu");
  const yok = S.ctx !== null && S.bastirici === null;
  kutu.checked = gurultuAcik() && !yok;
  kutu.disabled = yok;
  $("#gurultuNotu").textContent = yok ? "— bu tarayıcıda çalışmıyor" : "— klavye, fan ve uğultuyu sesinizden ayırır";
}

export function stopMic() {
  if (!S.mic) return;
  S.mic.raw.getTracks().forEach((t) => t.stop());
  S.mic.src.disconnect();
  if (S.mic.temiz) {
    S.mic.temiz.disconnect();
    S.mic.temiz.destroy();
  }
  S.mic.gate.disconnect();
  S.mic.gate.port.onmessage = null;
  S.mic = null;
  seviyeGeldi({ level: 0, open: false });
}

export function applyGate() {
  if (!S.mic) return;
  const p = S.mic.gate.parameters;
  p.get("threshold").value = sliderToTh(Number($("#sens").value));
  const tus = tusDurumu();
  p.get("enabled").value = S.muted || !tus.enabled ? 0 : 1;
  p.get("acik").value = tus.acik ? 1 : 0;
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

export function isaretiKoy() {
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
export async function mikrofonuBaslat() {
  try {
    await startMic();
    return true;
  } catch (e) {
    console.error(e);
    toast("Mikrofona erişilemedi. Tarayıcı iznini kontrol edin.");
    return false;
  }
}

export async function aygitDegisti() {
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

export function createPc() {
  if (S.pc) S.pc.close(); // a connection left over from an earlier join must not live on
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
export function siraya(adim, hata) {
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

export function applyVolume(anahtar) {
  const r = S.remotes.get(anahtar);
  if (!r) return;
  const oda = mevcutOda();
  const kisi = oda && oda.peers.find((p) => p.id === anahtar);
  const v = kisi ? (store.get("volumes", {}) || {})[kisi.name] : undefined;
  r.audio.volume = typeof v === "number" ? Math.min(1, Math.max(0, v / 100)) : 1;
}

export function dropRemote(anahtar) {
  const r = S.remotes.get(anahtar);
  if (!r) return;
  r.audio.pause();
  r.audio.srcObject = null;
  if (r.kaynak) r.kaynak.disconnect();
  S.remotes.delete(anahtar);
}

export function konusanlariIsaretle() {
  const simdi = performance.now();
  for (const [anahtar, r] of S.remotes) {
    if (!r.analyser) continue;
    r.analyser.getFloatTimeDomainData(r.buf);
    if (sesliBlokVar(r.buf)) r.sonSes = simdi;
    const kart = kisiKarti(anahtar);
    if (kart) kart.classList.toggle("speaking", simdi - r.sonSes < KONUSMA_TUTMA_MS);
  }
}

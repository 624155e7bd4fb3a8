// A minimal member page for the browser tests: speaks the signalling protocol over /ws, answers
// the server's offers in order with the fake microphone, and reports what its connection carries.
// The media half can be moved to another page (window.odaMedyaDisarida): then offers and
// candidates go out through the exposed functions and the other page answers them.
window.oda = (() => {
  const gelen = [];        // every message from the server, in order
  const iceSirasi = [];    // our local candidates that came before the socket was open
  let ws;
  let id;
  let pc;
  let mic;
  let zincir = Promise.resolve();
  let tutuluyor = false;   // answers held back until birak()
  let tutulan = [];
  let cevapSayisi = 0;
  let ihlal = 0;           // offers that came while our previous one was unanswered
  let bekleyenTeklif = false;

  function gonder(m) { ws.send(JSON.stringify(m)); }

  function baglan() {
    return new Promise((resolve, reject) => {
      ws = new WebSocket(`ws://${location.host}/ws`);
      ws.onerror = () => reject(new Error('WebSocket açılamadı'));
      ws.onmessage = (e) => {
        const m = JSON.parse(e.data);
        gelen.push(m);
        if (m.type === 'hello') { id = m.id; resolve(id); }
        isle(m);
      };
    });
  }

  function isle(m) {
    if (m.type === 'joined') {
      bekleyenTeklif = false;
      if (!window.odaMedyaDisarida) yeniBaglanti();
    } else if (m.type === 'offer') {
      if (bekleyenTeklif) ihlal++;
      bekleyenTeklif = true;
      if (tutuluyor) tutulan.push(m.sdp);
      else sirala(() => cevapla(m.sdp));
    } else if (m.type === 'candidate') {
      sirala(() => adayEkle(m.candidate));
    }
  }

  const izOlaylari = [];
  function sirala(is) { zincir = zincir.then(is).catch((e) => console.error('sayfa:', e)); }

  function yeniBaglanti() {
    pc?.close();
    const bu = new RTCPeerConnection();
    pc = bu;
    bu.onicecandidate = (e) => { if (e.candidate && pc === bu) gonder({ type: 'candidate', candidate: e.candidate.toJSON() }); };
    bu.ontrack = (e) => {
      izOlaylari.push(e.streams[0]?.id);
      const ses = new Audio();
      ses.srcObject = e.streams[0] || new MediaStream([e.track]);
      ses.play().catch(() => {});
    };
  }

  async function cevapla(sdp) {
    const cevap = window.odaMedyaDisarida ? await window.odaMedyaCevap(sdp) : await yerelCevap(sdp);
    bekleyenTeklif = false;
    cevapSayisi++;
    gonder({ type: 'answer', sdp: cevap });
  }

  async function yerelCevap(sdp) {
    await pc.setRemoteDescription({ type: 'offer', sdp });
    if (pc.getSenders().every((s) => !s.track)) pc.addTrack(mic.getAudioTracks()[0], mic);
    await pc.setLocalDescription(await pc.createAnswer());
    return pc.localDescription.sdp;
  }

  async function adayEkle(c) {
    if (window.odaMedyaDisarida) return window.odaMedyaAday(c);
    if (pc?.remoteDescription) await pc.addIceCandidate(c);
  }

  async function katil(room, name) {
    mic ??= await navigator.mediaDevices.getUserMedia({ audio: true });
    gonder({ type: 'join', room, name });
  }

  function ayril() {
    gonder({ type: 'leave' });
    pc?.close();
    pc = undefined;
  }

  function tut() { tutuluyor = true; }
  function birak() {
    tutuluyor = false;
    for (const sdp of tutulan.splice(0)) sirala(() => cevapla(sdp));
    return zincir;
  }

  return {
    baglan, katil, ayril, tut, birak, gonder,
    id: () => id,
    mesajlar: () => gelen,
    ihlal: () => ihlal,
    cevapSayisi: () => cevapSayisi,
    baglantiDurumu: () => pc?.connectionState,
    medya: () => window.odaMedya.ozet(pc),
    // The stream id of every track event, in order: a new voice must announce itself.
    izOlaylari: () => izOlaylari,
  };
})();

// The answering side on its own, for a page that holds only the peer connection.
window.odaMedya = (() => {
  let pc;
  let mic;

  async function cevap(sdp) {
    mic ??= await navigator.mediaDevices.getUserMedia({ audio: true });
    if (!pc) {
      pc = new RTCPeerConnection();
      pc.onicecandidate = (e) => { if (e.candidate) window.odaMedyaAdayCikti(e.candidate.toJSON()); };
    }
    await pc.setRemoteDescription({ type: 'offer', sdp });
    if (pc.getSenders().every((s) => !s.track)) pc.addTrack(mic.getAudioTracks()[0], mic);
    await pc.setLocalDescription(await pc.createAnswer());
    return pc.localDescription.sdp;
  }

  async function aday(c) { if (pc?.remoteDescription) await pc.addIceCandidate(c); }

  // The audio sections of the last offer (mid, direction, stream ids) and the inbound audio of each.
  async function ozet(bag = pc) {
    if (!bag?.remoteDescription) return { durum: bag?.connectionState, bolumler: [], gelen: [] };
    const bolumler = bag.remoteDescription.sdp.split(/\r?\nm=/).slice(1).map((b) => ({
      mid: /^a=mid:(\S+)/m.exec(b)?.[1],
      yon: /^a=(sendrecv|sendonly|recvonly|inactive)/m.exec(b)?.[1],
      akislar: [...new Set([...b.matchAll(/^a=msid:(\S+)/gm)].map((x) => x[1]))],
      ssrc: Number(/^a=ssrc:(\d+)/m.exec(b)?.[1]) || undefined,
    }));
    const gelen = [];
    (await bag.getStats()).forEach((r) => {
      if (r.type === 'inbound-rtp' && r.kind === 'audio') {
        gelen.push({ mid: r.mid, ssrc: r.ssrc, paket: r.packetsReceived, enerji: r.totalAudioEnergy || 0, seviye: r.audioLevel || 0 });
      }
    });
    return { durum: bag.connectionState, bolumler, gelen };
  }

  return { cevap, aday, ozet };
})();

// The browser side of the peer tests: an answering peer connection with the fake microphone.
// Loaded into the page as a script; talks to the test through window.toServer (exposed).
window.rtcTest = (() => {
  const trackEvents = [];
  let pc;
  let mic;

  async function start() {
    mic = await navigator.mediaDevices.getUserMedia({ audio: true });
    pc = new RTCPeerConnection();
    pc.onicecandidate = (e) => { if (e.candidate) window.toServer({ type: 'candidate', candidate: e.candidate.toJSON() }); };
    pc.ontrack = (e) => {
      trackEvents.push({ mid: e.transceiver.mid, trackId: e.track.id, streams: e.streams.map((s) => s.id) });
      const audio = new Audio();
      audio.srcObject = e.streams[0] || new MediaStream([e.track]);
      audio.play().catch(() => {});
    };
  }

  async function offer(sdp) {
    await pc.setRemoteDescription({ type: 'offer', sdp });
    if (pc.getSenders().every((s) => !s.track)) pc.addTrack(mic.getAudioTracks()[0], mic);
    const answer = await pc.createAnswer();
    await pc.setLocalDescription(answer);
    return pc.localDescription.sdp;
  }

  async function candidate(c) { await pc.addIceCandidate(c); }

  async function inbound() {
    const out = [];
    (await pc.getStats()).forEach((r) => {
      if (r.type === 'inbound-rtp' && r.kind === 'audio')
        out.push({ ssrc: r.ssrc, packetsReceived: r.packetsReceived, audioLevel: r.audioLevel || 0, mid: r.mid });
    });
    return out;
  }

  function state() { return pc.connectionState; }
  function tracks() { return trackEvents; }
  function sectionCount() { return (pc.remoteDescription?.sdp.match(/^m=/gm) || []).length; }

  return { start, offer, candidate, inbound, state, tracks, sectionCount };
})();

// Made-up answers to the server's offers, enough for the server to take them: one section per
// offered one with its mid, receiving what is sent and sending into the receive-only one. A
// connection keeps its ICE credentials and certificate from answer to answer, so each session
// answers with one `cevapci` of its own.
import { randomBytes } from 'node:crypto';

const hex = (n) => randomBytes(n).toString('hex');

export function cevapci() {
  const parmakIzi = [...randomBytes(32)].map((b) => b.toString(16).padStart(2, '0')).join(':').toUpperCase();
  const kimlik = [`a=ice-ufrag:${hex(4)}`, `a=ice-pwd:${hex(12)}`, `a=fingerprint:sha-256 ${parmakIzi}`, 'a=setup:active'];
  return (teklif) => {
    const bolumler = teklif.split(/\r?\nm=/).slice(1);
    const midler = bolumler.map((b) => /^a=mid:(\S+)/m.exec(b)[1]);
    const satirlar = ['v=0', 'o=- 1 2 IN IP4 127.0.0.1', 's=-', 't=0 0', `a=group:BUNDLE ${midler.join(' ')}`, ...kimlik];
    bolumler.forEach((b, i) => {
      const yon = /^a=recvonly/m.test(b) ? 'sendonly' : /^a=inactive/m.test(b) ? 'inactive' : 'recvonly';
      satirlar.push('m=audio 9 UDP/TLS/RTP/SAVPF 111', 'c=IN IP4 0.0.0.0', `a=mid:${midler[i]}`, `a=${yon}`,
        'a=rtcp-mux', 'a=rtpmap:111 opus/48000/2');
    });
    return satirlar.join('\r\n') + '\r\n';
  };
}

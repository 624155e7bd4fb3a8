"""Two aiortc members in one room of the real server: one sends a 440 Hz tone, the other must hear it.

Run inside the test's network namespace: python3 aiortc_uyeler.py <host> <port> <room id>. Exit status 0 when
the tone arrived. The signalling is the web page's: JSON over the server's WebSocket at /ws.
"""
import asyncio
import base64
import json
import os
import struct
import sys

import aioice.ice  # noqa: E402

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "rtc"))
_adresler = aioice.ice.get_host_addresses
from aiortc_peers import TONE_HZ, Tone, measure  # noqa: E402
# That module keeps aiortc on loopback; here the namespace's own address is the one to use.
aioice.ice.get_host_addresses = _adresler
from aiortc import RTCPeerConnection, RTCSessionDescription  # noqa: E402


class Soket:
    """The client side of a WebSocket, text frames only: all the signalling needs."""

    def __init__(self, okuyucu, yazici):
        self.okuyucu, self.yazici = okuyucu, yazici

    @classmethod
    async def baglan(cls, host, port):
        okuyucu, yazici = await asyncio.open_connection(host, port)
        anahtar = base64.b64encode(os.urandom(16)).decode()
        yazici.write((f"GET /ws HTTP/1.1\r\nHost: {host}:{port}\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n"
                      f"Sec-WebSocket-Key: {anahtar}\r\nSec-WebSocket-Version: 13\r\n\r\n").encode())
        durum = await okuyucu.readuntil(b"\r\n\r\n")
        if not durum.startswith(b"HTTP/1.1 101"):
            raise RuntimeError(f"no WebSocket: {durum!r}")
        return cls(okuyucu, yazici)

    def gonder(self, mesaj):
        veri = json.dumps(mesaj).encode()
        maske = os.urandom(4)
        n = len(veri)
        baslik = bytes([0x81]) + (bytes([0x80 | n]) if n < 126 else
                                  bytes([0x80 | 126]) + struct.pack(">H", n) if n < 65536 else
                                  bytes([0x80 | 127]) + struct.pack(">Q", n))
        self.yazici.write(baslik + maske + bytes(b ^ maske[i % 4] for i, b in enumerate(veri)))

    async def al(self):
        while True:
            ilk, ikinci = await self.okuyucu.readexactly(2)
            n = ikinci & 0x7F
            if n == 126:
                n = struct.unpack(">H", await self.okuyucu.readexactly(2))[0]
            elif n == 127:
                n = struct.unpack(">Q", await self.okuyucu.readexactly(8))[0]
            veri = await self.okuyucu.readexactly(n)
            if ilk & 0x0F == 1:
                return json.loads(veri)
            if ilk & 0x0F == 8:
                raise RuntimeError("the server closed the WebSocket")


class Uye:
    """One person: answers every offer of the server; the first one carries the server's candidate."""

    def __init__(self, soket, ton=None):
        self.soket, self.ton = soket, ton
        self.pc = RTCPeerConnection()
        self.izler = asyncio.Queue()
        self.pc.on("track", self.izler.put_nowait)
        self.bekleyen_teklif = None
        self.adaylar = []

    async def katil(self, oda, ad):
        self.soket.gonder({"type": "join", "room": oda, "password": "", "name": ad, "muted": False})
        self.gorev = asyncio.ensure_future(self.dinle())

    async def dinle(self):
        while True:
            m = await self.soket.al()
            if m["type"] == "offer":
                self.bekleyen_teklif = m["sdp"]
            elif m["type"] == "candidate" and m.get("candidate"):
                self.adaylar.append(m["candidate"]["candidate"])
            if self.bekleyen_teklif and (self.adaylar or self.pc.remoteDescription):
                await self.cevapla()

    async def cevapla(self):
        sdp, self.bekleyen_teklif = self.bekleyen_teklif, None
        if not self.pc.remoteDescription:
            # aiortc takes no trickled candidate before its ICE starts: the first ones go into the offer.
            satirlar = "".join(f"a={a}\r\n" for a in self.adaylar) + "a=end-of-candidates\r\n"
            sdp = sdp.replace("a=mid:0\r\n", "a=mid:0\r\n" + satirlar, 1)
        await self.pc.setRemoteDescription(RTCSessionDescription(sdp=sdp, type="offer"))
        if self.ton and not any(t.sender.track for t in self.pc.getTransceivers()):
            self.pc.addTrack(self.ton)
        await self.pc.setLocalDescription(await self.pc.createAnswer())
        self.soket.gonder({"type": "answer", "sdp": self.pc.localDescription.sdp})


async def main(host, port, oda):
    konusan = Uye(await Soket.baglan(host, port), ton=Tone())
    dinleyen = Uye(await Soket.baglan(host, port))
    await konusan.katil(oda, "Ada")
    await dinleyen.katil(oda, "Bora")
    try:
        iz = await asyncio.wait_for(dinleyen.izler.get(), 30)
    finally:
        # A failed answer ends a member's task; its error says more than the missing track.
        for g in (konusan.gorev, dinleyen.gorev):
            if g.done() and g.exception():
                raise g.exception()
    rms, hz = await measure(iz)
    print(f"tone received: rms {rms:.0f}, about {hz:.0f} Hz")
    await konusan.pc.close()
    await dinleyen.pc.close()
    return 0 if rms > 1000 and abs(hz - TONE_HZ) < 40 else 1


if __name__ == "__main__":
    sys.exit(asyncio.run(main(sys.argv[1], int(sys.argv[2]), sys.argv[3])))

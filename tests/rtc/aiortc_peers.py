"""Two aiortc peers against the test SFU: one sends a 440 Hz tone, the other must receive it.

Run inside a network namespace that has only loopback: python3 aiortc_peers.py <test SFU program>.
Exit status 0 when the tone arrived.
"""
import asyncio
import fractions
import json
import math
import sys

import aioice.ice
import av
import numpy
from aiortc import MediaStreamTrack, RTCPeerConnection, RTCSessionDescription

# aioice leaves loopback out of its host candidates; loopback is all this namespace has.
aioice.ice.get_host_addresses = lambda use_ipv4, use_ipv6: ["127.0.0.1"]

RATE = 48000
FRAME = 960
TONE_HZ = 440


class Tone(MediaStreamTrack):
    kind = "audio"

    def __init__(self):
        super().__init__()
        self.sample = 0
        self.start = None

    async def recv(self):
        loop = asyncio.get_running_loop()
        if self.start is None:
            self.start = loop.time()
        due = self.start + self.sample / RATE
        await asyncio.sleep(max(0, due - loop.time()))
        t = (numpy.arange(FRAME) + self.sample) / RATE
        pcm = (numpy.sin(2 * math.pi * TONE_HZ * t) * 12000).astype(numpy.int16)
        frame = av.AudioFrame.from_ndarray(pcm.reshape(1, -1), format="s16", layout="mono")
        frame.sample_rate = RATE
        frame.pts = self.sample
        frame.time_base = fractions.Fraction(1, RATE)
        self.sample += FRAME
        return frame


class Sfu:
    def __init__(self, proc):
        self.proc = proc
        self.events = []
        self.changed = asyncio.Event()

    async def pump(self):
        while line := await self.proc.stdout.readline():
            try:
                self.events.append(json.loads(line))
            except ValueError:
                continue
            self.changed.set()

    def send(self, msg):
        self.proc.stdin.write((json.dumps(msg) + "\n").encode())

    async def wait(self, pred, timeout=20):
        async def scan():
            while True:
                for e in self.events:
                    if pred(e):
                        return e
                self.changed.clear()
                await self.changed.wait()
        return await asyncio.wait_for(scan(), timeout)


async def join(sfu, peer, send_track=None, tracks=(), on_track=None):
    pc = RTCPeerConnection()
    if on_track:
        pc.on("track", on_track)
    sfu.send({"op": "join", "peer": peer, "tracks": list(tracks)})
    offer = await sfu.wait(lambda e: e.get("ev") == "offer" and e.get("peer") == peer)
    cand = await sfu.wait(lambda e: e.get("ev") == "candidate" and e.get("peer") == peer)
    # aiortc does not take trickled candidates before it starts ICE: put ours into the offer.
    line = "a=mid:0\r\na=%s\r\na=end-of-candidates\r\n" % cand["candidate"]["candidate"]
    await pc.setRemoteDescription(RTCSessionDescription(sdp=offer["sdp"].replace("a=mid:0\r\n", line, 1), type="offer"))
    if send_track:
        pc.addTrack(send_track)
    await pc.setLocalDescription(await pc.createAnswer())
    sfu.send({"op": "answer", "peer": peer, "sdp": pc.localDescription.sdp})
    answered = await sfu.wait(lambda e: e.get("ev") == "answered" and e.get("peer") == peer)
    assert answered["ok"], answered
    return pc


async def measure(track, frames=150):
    """RMS and zero-crossing frequency of about three seconds of the first channel."""
    energy, crossings, samples, rate = 0.0, 0, 0, RATE
    for _ in range(frames):
        frame = await asyncio.wait_for(track.recv(), 5)
        pcm = frame.to_ndarray().astype(numpy.float64).reshape(-1, len(frame.layout.channels))[:, 0]
        energy += float(numpy.sum(pcm ** 2))
        crossings += int(numpy.sum(numpy.diff(numpy.signbit(pcm)) != 0))
        samples += len(pcm)
        rate = frame.sample_rate
    return math.sqrt(energy / samples), crossings / 2 / (samples / rate)


async def main(binary):
    proc = await asyncio.create_subprocess_exec(binary, stdin=asyncio.subprocess.PIPE, stdout=asyncio.subprocess.PIPE)
    sfu = Sfu(proc)
    pump = asyncio.create_task(sfu.pump())
    try:
        await sfu.wait(lambda e: e.get("ev") == "ready")
        speaker = await join(sfu, "speaker", send_track=Tone())
        await sfu.wait(lambda e: e.get("ev") == "track" and e.get("peer") == "speaker")
        received = asyncio.get_running_loop().create_future()
        listener = await join(sfu, "listener", tracks=["speaker"],
                              on_track=lambda t: received.done() or received.set_result(t))
        rms, hz = await measure(await asyncio.wait_for(received, 20))
        print(f"tone received: rms {rms:.0f}, about {hz:.0f} Hz")
        assert rms > 1000, rms
        assert abs(hz - TONE_HZ) < 40, hz
        await speaker.close()
        await listener.close()
        return 0
    finally:
        sfu.send({"op": "quit"})
        await proc.wait()
        pump.cancel()


if __name__ == "__main__":
    sys.exit(asyncio.run(main(sys.argv[1])))

// Time to read an answer: what a browser sends for a full room, and 64 KB hostile answers (one
// signalling message at its largest) that once took seconds of the media thread.
#include <benchmark/benchmark.h>

#include <string>

#include "rtc/sdp/SdpAnswer.h"

namespace {

const std::string kHead =
    "v=0\r\no=- 1 2 IN IP4 127.0.0.1\r\ns=-\r\nt=0 0\r\na=group:BUNDLE 0\r\n";

// One section as a browser answers ours, naming its microphone.
std::string browserSection(std::size_t mid) {
  return "m=audio 9 UDP/TLS/RTP/SAVPF 111\r\nc=IN IP4 0.0.0.0\r\na=rtcp:9 IN IP4 0.0.0.0\r\n"
         "a=ice-ufrag:pEer\r\na=ice-pwd:peerpasswordpeerpassword\r\na=ice-options:trickle\r\n"
         "a=fingerprint:sha-256 0A:1B:2C:3D:4E:5F:60:71:82:93:A4:B5:C6:D7:E8:F9:0A:1B:2C:3D:4E:5F:60:71:82:93:A4:B5:C6:D7:E8:F9\r\n"
         "a=setup:active\r\na=mid:" + std::to_string(mid) +
         "\r\na=extmap:3 http://www.ietf.org/id/draft-holmer-rmcat-transport-wide-cc-extensions-01\r\n"
         "a=sendrecv\r\na=msid:mic-stream mic-track\r\na=rtcp-mux\r\na=rtpmap:111 opus/48000/2\r\n"
         "a=rtcp-fb:111 transport-cc\r\na=fmtp:111 minptime=10;useinbandfec=1\r\n"
         "a=ssrc:777 cname:abcdefghijklmnop\r\na=ssrc:777 msid:mic-stream mic-track\r\n";
}

std::string fullRoom() {
  std::string s = kHead;
  for (std::size_t i = 0; i < 80; ++i) s += browserSection(i);
  return s;
}

// The m-line of one section holds `words` words: the answer of the report, 64 KB at 32,000.
std::string longMediaLine(std::size_t words) {
  std::string s = kHead + "m=audio 9 UDP/TLS/RTP/SAVPF";
  for (std::size_t i = 3; i < words; ++i) s += " 1";
  return s + "\r\na=ice-ufrag:x\r\na=ice-pwd:y\r\na=fingerprint:sha-256 0A\r\na=mid:0\r\n";
}

// 64 KB within every bound: sections of SSRC lines, each SSRC new.
std::string manySsrcs() {
  std::string s = kHead;
  for (std::size_t n = 0; s.size() < 64 * 1024 - 2'000; ++n) {
    if (n % 32 == 0) s += "m=audio 9 UDP/TLS/RTP/SAVPF 111\r\na=mid:0\r\n";
    s += "a=ssrc:" + std::to_string(1'000'000 + n) + " cname:x\r\n";
  }
  return s + "a=ice-ufrag:x\r\na=ice-pwd:y\r\na=fingerprint:sha-256 0A\r\n";
}

void parse(benchmark::State& state, const std::string& sdp) {
  for (auto _ : state) benchmark::DoNotOptimize(rtc::parseAnswer(sdp));
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(sdp.size()));
  state.counters["bytes"] = static_cast<double>(sdp.size());
}

}  // namespace

BENCHMARK_CAPTURE(parse, fullRoom, fullRoom())->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(parse, mLine16000Words, longMediaLine(16'000))->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(parse, mLine32000Words, longMediaLine(32'000))->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(parse, ssrcLines64KB, manySsrcs())->Unit(benchmark::kMicrosecond);

#pragma once
// What every connection made from it shares: the codec (Opus/111), the shared UDP socket, the
// candidates offered on it (host addresses on the shared port, optionally one public address), and
// one DTLS certificate: made once here, so that making a connection costs no key generation.
#include <memory>
#include <string>
#include <vector>

#include "rtc/IceCandidate.h"
#include "rtc/UdpMux.h"
#include "rtc/base/Result.h"
#include "rtc/base/RtpCodecCapability.h"
#include "rtc/dtls/Certificate.h"

namespace rtc {

struct EngineSettings {
  std::shared_ptr<UdpMux> mux;
  std::string publicIp;            // empty: none; else an IPv4 address, offered beside the host ones
  bool loopbackCandidate = false;  // tests: offer 127.0.0.1 too
};

class Engine {
 public:
  static Result<std::shared_ptr<Engine>> create(EngineSettings settings);
  Engine(std::shared_ptr<UdpMux> mux, std::vector<IceCandidate> candidates, std::shared_ptr<const Certificate> cert);

  const std::shared_ptr<UdpMux>& mux() const { return mux_; }
  const RtpCodecCapability& codec() const { return codec_; }
  // Without sdpMid / sdpMLineIndex; the connection fills them in.
  const std::vector<IceCandidate>& candidates() const { return candidates_; }
  const std::shared_ptr<const Certificate>& certificate() const { return cert_; }

 private:
  std::shared_ptr<UdpMux> mux_;
  RtpCodecCapability codec_;
  std::vector<IceCandidate> candidates_;
  std::shared_ptr<const Certificate> cert_;
};

}  // namespace rtc

#pragma once
// What every connection made from it shares: the codec (Opus/111), the shared UDP socket, the
// candidates offered on it (host addresses on the shared port, optionally one public address), and
// one DTLS certificate: made once here, so that making a connection costs no key generation.
// The host addresses are read afresh for each connection: a network that comes up or changes after
// the engine was built reaches the next connection without a rebuild.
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
  Engine(EngineSettings settings, std::shared_ptr<const Certificate> cert);

  const std::shared_ptr<UdpMux>& mux() const { return settings_.mux; }
  const RtpCodecCapability& codec() const { return codec_; }
  // The candidates for a connection made now (one listing of the interfaces): the host addresses
  // of this moment, then loopback and the public address when set. Without sdpMid /
  // sdpMLineIndex; the connection fills them in.
  std::vector<IceCandidate> candidates() const;
  const std::shared_ptr<const Certificate>& certificate() const { return cert_; }

 private:
  EngineSettings settings_;
  RtpCodecCapability codec_;
  std::shared_ptr<const Certificate> cert_;
};

}  // namespace rtc

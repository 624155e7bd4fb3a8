#include "rtc/Engine.h"

#include "rtc/platform/HostAddresses.h"
#include "rtc/platform/SocketAddress.h"

namespace rtc {
namespace {

IceCandidate candidate(const std::string& address, std::uint16_t port, IceCandidate::Type type, std::uint32_t index) {
  IceCandidate c;
  c.foundation = std::to_string(index + 1);
  c.priority = candidatePriority(type, 65535 - index);
  c.address = address;
  c.port = port;
  c.type = type;
  return c;
}

}  // namespace

Result<std::shared_ptr<Engine>> Engine::create(EngineSettings settings) {
  if (!settings.mux) return makeError(ErrorCode::InvalidArgument, "UDP çoklayıcısı verilmedi");
  if (!settings.publicIp.empty() && !ipv4FromText(settings.publicIp))
    return makeError(ErrorCode::InvalidArgument, "genel adres bir IPv4 adresi değil: " + settings.publicIp);
  const std::uint16_t port = settings.mux->localPort();
  std::vector<IceCandidate> cands;
  for (const auto& a : hostAddresses())
    cands.push_back(candidate(a, port, IceCandidate::Type::Host, static_cast<std::uint32_t>(cands.size())));
  if (settings.loopbackCandidate)
    cands.push_back(candidate("127.0.0.1", port, IceCandidate::Type::Host, static_cast<std::uint32_t>(cands.size())));
  if (!settings.publicIp.empty())
    cands.push_back(candidate(settings.publicIp, port, IceCandidate::Type::ServerReflexive,
                              static_cast<std::uint32_t>(cands.size())));
  auto cert = Certificate::generate();
  if (!cert) return cert.hata();
  return std::make_shared<Engine>(std::move(settings.mux), std::move(cands), std::move(*cert));
}

Engine::Engine(std::shared_ptr<UdpMux> mux, std::vector<IceCandidate> candidates, std::shared_ptr<const Certificate> cert)
    : mux_(std::move(mux)), codec_(opusCodec()), candidates_(std::move(candidates)), cert_(std::move(cert)) {}

}  // namespace rtc

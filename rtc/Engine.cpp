/*
 * Sets up what connections share and lists the candidates to offer. create checks the settings and
 * generates the certificate before constructing the Engine, so failures come back as a Result; the
 * constructor itself checks nothing. candidates then relies on the mux being non-null.
 */
#include "rtc/Engine.h"

#include "rtc/platform/HostAddresses.h"
#include "rtc/platform/SocketAddress.h"

namespace rtc {
namespace {

IceCandidate candidate(const std::string& address, std::uint16_t port, IceCandidate::Type type, std::uint32_t index) {
  IceCandidate c;
  c.foundation = std::to_string(index + 1);
  // Earlier candidates get the higher priority within a type: index 0 has local preference 65535
  // and foundation "1", index 1 has 65534 and "2".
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
  auto cert = Certificate::generate();
  if (!cert) return cert.hata();
  return std::make_shared<Engine>(std::move(settings), std::move(*cert));
}

Engine::Engine(EngineSettings settings, std::shared_ptr<const Certificate> cert)
    : settings_(std::move(settings)), codec_(opusCodec()), cert_(std::move(cert)) {}

std::vector<IceCandidate> Engine::candidates() const {
  const std::uint16_t port = settings_.mux->localPort();
  std::vector<IceCandidate> cands;
  const auto add = [&](const std::string& address, IceCandidate::Type type) {
    // The list's size before the push is the index, so numbering runs on across host, loopback and
    // public addresses.
    cands.push_back(candidate(address, port, type, static_cast<std::uint32_t>(cands.size())));
  };
  for (const auto& a : hostAddresses()) add(a, IceCandidate::Type::Host);
  if (settings_.loopbackCandidate) add("127.0.0.1", IceCandidate::Type::Host);
  if (!settings_.publicIp.empty()) add(settings_.publicIp, IceCandidate::Type::ServerReflexive);
  return cands;
}

}  // namespace rtc

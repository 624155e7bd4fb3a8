#include "rtc/Engine.h"

#include <arpa/inet.h>
#include <ifaddrs.h>
#include <net/if.h>

namespace rtc {
namespace {

std::vector<std::string> interfaceAddresses() {
  std::vector<std::string> out;
  ifaddrs* list = nullptr;
  if (getifaddrs(&list) != 0) return out;
  for (ifaddrs* i = list; i != nullptr; i = i->ifa_next) {
    if (i->ifa_addr == nullptr || i->ifa_addr->sa_family != AF_INET) continue;
    if (!(i->ifa_flags & IFF_UP) || (i->ifa_flags & IFF_LOOPBACK)) continue;
    char text[INET_ADDRSTRLEN] = {};
    inet_ntop(AF_INET, &reinterpret_cast<sockaddr_in*>(i->ifa_addr)->sin_addr, text, sizeof text);
    out.emplace_back(text);
  }
  freeifaddrs(list);
  return out;
}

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
  in_addr parsed{};
  if (!settings.publicIp.empty() && inet_pton(AF_INET, settings.publicIp.c_str(), &parsed) != 1)
    return makeError(ErrorCode::InvalidArgument, "genel adres bir IPv4 adresi değil: " + settings.publicIp);
  const std::uint16_t port = settings.mux->localPort();
  std::vector<IceCandidate> cands;
  for (const auto& a : interfaceAddresses())
    cands.push_back(candidate(a, port, IceCandidate::Type::Host, static_cast<std::uint32_t>(cands.size())));
  if (settings.loopbackCandidate)
    cands.push_back(candidate("127.0.0.1", port, IceCandidate::Type::Host, static_cast<std::uint32_t>(cands.size())));
  if (!settings.publicIp.empty())
    cands.push_back(candidate(settings.publicIp, port, IceCandidate::Type::ServerReflexive,
                              static_cast<std::uint32_t>(cands.size())));
  return std::make_shared<Engine>(std::move(settings.mux), std::move(cands));
}

Engine::Engine(std::shared_ptr<UdpMux> mux, std::vector<IceCandidate> candidates)
    : mux_(std::move(mux)), codec_(opusCodec()), candidates_(std::move(candidates)) {}

}  // namespace rtc

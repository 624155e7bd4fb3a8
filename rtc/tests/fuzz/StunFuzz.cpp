// STUN parsing and the ICE-lite answer to whatever arrives.
#include <cstddef>
#include <cstdint>

#include "rtc/ice/IceLiteAgent.h"
#include "rtc/stun/StunMessage.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const rtc::IceLiteAgent agent;
  auto m = rtc::stun::StunMessage::parse({data, size});
  if (!m) return 0;
  (void)m->fingerprintValid();
  (void)m->errorCode();
  (void)m->hasUnknownRequiredAttribute();
  (void)agent.handleRequest(*m, rtc::Endpoint{0x7F000001, 1});
  return 0;
}

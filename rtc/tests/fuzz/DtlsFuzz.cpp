// DTLS datagrams from the network into a fresh server-side transport: the input is a run of
// datagrams, each after a one-byte length; the retransmission timer fires between them.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>

#include "rtc/dtls/DtlsTransport.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const auto sertifika = *rtc::Certificate::generate();
  auto t = rtc::DtlsTransport::create(sertifika, rtc::DtlsTransport::Role::Server, [](std::span<const std::uint8_t>) {});
  if (!t) return 0;
  auto& dtls = **t;
  dtls.start();
  std::span<const std::uint8_t> girdi(data, size);
  while (!girdi.empty()) {
    const std::size_t n = std::min<std::size_t>(girdi[0], girdi.size() - 1);
    dtls.handleDatagram(girdi.subspan(1, n));
    girdi = girdi.subspan(1 + n);
    if (dtls.nextTimeout()) dtls.handleTimeout();
  }
  if (dtls.state() == rtc::DtlsTransport::State::Connected) (void)dtls.exportSrtpKeys();
  return 0;
}

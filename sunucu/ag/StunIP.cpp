/*
 * Asks a STUN server which address it sees this computer's packets come from, and returns that
 * address as text. stunIP opens the UDP socket and repeats one request while sureliOku, a timed
 * receive on an io_context of its own, reports silence. A send or receive error, or a reply that
 * cannot be used, ends the query at once; only silence leads to another try.
 */
#include "ag/StunIP.h"

#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/address.hpp>
#include <boost/asio/ip/udp.hpp>
#include <array>
#include <optional>

#include "ag/Adres.h"
#include "rtc/base/Random.h"
#include "rtc/stun/StunMessage.h"

namespace talvik {

namespace asio = boost::asio;
using asio::ip::udp;

namespace {

constexpr int kDeneme = 3;
constexpr auto kBekleme = std::chrono::seconds(1);

// Each random number fills four bytes, low byte first: 0x11223344 gives 44 33 22 11. The length of
// the id must be a multiple of four, or the inner loop would write past its end.
rtc::stun::TransactionId yeniKimlik() {
  rtc::stun::TransactionId id{};
  for (std::size_t i = 0; i < id.size(); i += 4) {
    const std::uint32_t r = rtc::randomU32();
    for (std::size_t k = 0; k < 4; ++k) id[i + k] = static_cast<std::uint8_t>(r >> (8 * k));
  }
  return id;
}

// The size of one datagram within d; nothing when the time ran out.
std::optional<std::size_t> sureliOku(asio::io_context& io, udp::socket& s, asio::mutable_buffer tampon,
                      Baglam::Saat::duration d, boost::system::error_code& ec) {
  bool geldi = false;
  std::size_t n = 0;
  s.async_receive(tampon, [&](const boost::system::error_code& e, std::size_t okunan) {
    geldi = true;
    ec = e;
    n = okunan;
  });
  // A context that ran out of work stays stopped, and run_for would then return at once without
  // waiting.
  io.restart();
  io.run_for(d);
  if (!geldi) {
    // The handler writes to this frame's locals and the receive to the caller's buffer, so the
    // cancelled operation has to finish here, before either goes away. Its abort error is cleared,
    // because running out of time is reported by the empty result alone.
    s.cancel();
    io.restart();
    io.run();
    ec = {};
    return std::nullopt;
  }
  return n;
}

std::string adresMetni(const rtc::stun::MappedAddress& m) {
  if (m.ipv6) {
    asio::ip::address_v6::bytes_type b;
    std::copy(m.ip.begin(), m.ip.end(), b.begin());
    return asio::ip::address_v6(b).to_string();
  }
  return asio::ip::address_v4({m.ip[0], m.ip[1], m.ip[2], m.ip[3]}).to_string();
}

}  // namespace

Sonuc<std::string> stunIP(const Baglam& b, std::string_view sunucu) {
  const auto hp = hostPortAyir(sunucu);
  if (!hp) return hata("STUN sunucusu adresi geçersiz: " + std::string(sunucu));
  if (b.doldu()) return hata("süre doldu");
  asio::io_context io;
  auto soket = udpBagla(b, io, hp->first, hp->second);
  if (!soket) return soket.hata();
  auto& s = *soket;
  boost::system::error_code ec;

  // Built once, so each resend carries the same transaction id.
  const rtc::stun::StunWriter istek(rtc::stun::kBindingRequest, yeniKimlik());
  std::array<std::uint8_t, 1500> tampon;
  for (int deneme = 0; deneme < kDeneme; ++deneme) {
    if (b.doldu()) return hata("STUN isteği gönderilemedi: süre doldu");
    s.send(asio::buffer(istek.bytes().data(), istek.bytes().size()), 0, ec);
    if (ec) return hata("STUN isteği gönderilemedi: " + ec.message());
    // The wait never exceeds the caller's time: with 300 ms left it lasts 300 ms, not a second.
    const auto n = sureliOku(io, s, asio::buffer(tampon), std::min<Baglam::Saat::duration>(kBekleme, b.kalan()), ec);
    if (ec) return hata("STUN cevabı okunamadı: " + ec.message());
    if (!n) continue;
    const auto cevap = rtc::stun::StunMessage::parse(std::span(tampon.data(), *n));
    if (!cevap) return hata("STUN cevabı çözülemedi");
    const auto adres = cevap->xorMappedAddress();
    if (!adres) return hata("STUN cevabında XOR-MAPPED-ADDRESS yok");
    return adresMetni(*adres);
  }
  return hata("STUN cevap vermedi");
}

}  // namespace talvik

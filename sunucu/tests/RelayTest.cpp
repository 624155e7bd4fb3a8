// Streams that come late or end: a browser cannot time them (the old connection is closed a moment
// after the leave), so they are handed to `relay` directly here.
#include <gtest/gtest.h>
#include <unistd.h>

#include <boost/asio/io_context.hpp>
#include <future>
#include <optional>

#include "LoopbackUdp.h"
#include "UyelikKaydiDuzenegi.h"
#include "cekirdek/Medya.h"
#include "rtc/ConnectionContext.h"
#include "rtc/PeerConnection.h"

namespace talvik {
namespace {

// A server with one room and one session on `yeni`, whose forwarding track is in the room as a
// join leaves it; nobody else is in the room.
struct RelayDuzenegi : ::testing::Test {
  CekirdekKilidi mu;
  std::shared_ptr<rtc::UdpMux> mux;
  std::shared_ptr<rtc::Engine> motor;
  std::optional<Medya> medya;
  std::shared_ptr<Room> oda = yeniOda("oda", "Oda", "");
  boost::asio::io_context io;
  std::shared_ptr<Client> c = std::make_shared<Client>("0123456789ab", nullptr, false, io.get_executor());
  std::shared_ptr<rtc::PeerConnection> eski, yeni;
  std::shared_ptr<rtc::ConnectionContext> baglam;
  std::shared_ptr<rtc::LocalStaticRtpTrack> ileten;

  void SetUp() override {
    auto acilan = rtc::UdpMux::create(loopbackUdp());
    ASSERT_TRUE(acilan);
    mux = *acilan;
    auto kurulan = Medya::motorKur(mux, "");
    ASSERT_TRUE(kurulan);
    motor = *kurulan;
    medya.emplace(mu, mux, motor, io.get_executor(), Medya::BaglantiKoptu{});
    eski = *rtc::PeerConnection::create(motor);
    yeni = *rtc::PeerConnection::create(motor);
    UyelikKaydiDuzenegi::baslat(c->uyelik, oda, yeni);
    ileten = *rtc::LocalStaticRtpTrack::create(motor->codec(), izKimligi(c->id), c->id);
    oda->tracks[izKimligi(c->id)] = ileten;
    baglam = std::make_shared<rtc::ConnectionContext>(mux);
  }
  void TearDown() override {
    if (eski) eski->close();
    if (yeni) yeni->close();
  }

  std::shared_ptr<rtc::RemoteTrack> iz(std::uint32_t ssrc) {
    return std::make_shared<rtc::RemoteTrack>(baglam, motor->codec(), ssrc, "akis", "iz");
  }
  std::shared_ptr<rtc::LocalStaticRtpTrack> odadaki() {
    std::lock_guard kilit(mu);
    const auto k = oda->tracks.find(izKimligi(c->id));
    return k == oda->tracks.end() ? nullptr : k->second;
  }
  // Ends the track and waits until its end has been handled (the callback queue is ordered).
  void bitir(const std::shared_ptr<rtc::RemoteTrack>& t) {
    baglam->runSync([&] { t->end(rtc::makeError(rtc::ErrorCode::EndOfStream, "bitti")); });
    std::promise<void> bitti;
    baglam->callback([&] { bitti.set_value(); });
    bitti.get_future().wait();
  }
};

// The member's forwarding track belongs to its membership: a stream that ends (the peer changed
// it) or a late one of an old connection leaves it as it is, so the others keep hearing the member.
TEST_F(RelayDuzenegi, AkislarUyeninIleteniniDegistirmez) {
  const auto ilk = iz(1), ikinci = iz(2);
  medya->relay(c, yeni, oda, ilk);
  bitir(ilk);
  EXPECT_EQ(odadaki(), ileten);
  medya->relay(c, yeni, oda, ikinci);
  medya->relay(c, eski, oda, iz(3));
  bitir(ikinci);
  EXPECT_EQ(odadaki(), ileten);
  EXPECT_EQ(oda->tracks.size(), 1u);
}

}  // namespace
}  // namespace talvik

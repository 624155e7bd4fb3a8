// A session's membership through the orders in which joins, answers, leaves, failure reports of
// connections and an administrator's removal can reach it. Each row is one interleaving; the
// steps do what the core's code does with the record under its lock.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "LoopbackUdp.h"
#include "UyelikKaydiDuzenegi.h"
#include "cekirdek/Medya.h"
#include "cekirdek/Room.h"
#include "rtc/UdpMux.h"

namespace talvik {
namespace {

enum class Tur {
  Katil,   // Uyelik::join with connection `pc` (after its leave)
  Ayril,   // a leave, a session's end, an administrator's removal: no connection named
  Koptu,   // a failure report of connection `pc` (Uyelik::leaveIf with only)
  Teklif,  // a renegotiation pass: an offer when the member needs one
  Cevap,   // the page's answer (Medya::cevap)
  Sessiz,  // "mute"
};

struct Adim {
  Tur tur;
  int pc = 0;  // 1 or 2: which of the two connections
  bool etkili = true;  // whether the step changed anything
};

struct Durum {
  std::string ad;
  std::vector<Adim> adimlar;
  int sonPc;      // the connection of the membership at the end; 0: in no room
  bool teklifVar;  // whether a pass at the end would offer anything
};

struct UyelikKaydiTest : ::testing::TestWithParam<Durum> {
  void SetUp() override {
    auto mux = rtc::UdpMux::create(loopbackUdp());
    ASSERT_TRUE(mux);
    auto motor = Medya::motorKur(*mux, "");
    ASSERT_TRUE(motor);
    for (auto& pc : pcler) pc = *rtc::PeerConnection::create(*motor);
    oda->tracks["a-diger"] = *rtc::LocalStaticRtpTrack::create((*motor)->codec(), "a-diger", "diger");
  }
  void TearDown() override {
    for (auto& pc : pcler)
      if (pc) pc->close();
  }

  bool uygula(const Adim& a) {
    const auto& pc = a.pc ? pcler[a.pc - 1] : nullptr;
    switch (a.tur) {
      case Tur::Katil:
        UyelikKaydiDuzenegi::bitir(k, nullptr);
        UyelikKaydiDuzenegi::baslat(k, oda, pc);
        return true;
      case Tur::Ayril:
        return UyelikKaydiDuzenegi::bitir(k, nullptr);
      case Tur::Koptu:
        return UyelikKaydiDuzenegi::bitir(k, pc);
      case Tur::Teklif: {
        auto izler = k.esitlenecekIzler(oda->tracks, "a-ben");
        if (!izler) return false;
        ilkTeklif = k.teklifGitti(std::move(*izler));
        return true;
      }
      case Tur::Cevap:
        if (!k.odada()) return false;
        k.cevaplandi();
        return true;
      case Tur::Sessiz:
        return k.sessizAyarla(true);
    }
    return false;
  }

  std::shared_ptr<rtc::PeerConnection> pcler[2];
  std::shared_ptr<Room> oda = yeniOda("oda", "Oda", "");
  std::optional<std::chrono::steady_clock::duration> ilkTeklif;
  UyelikKaydi k;
};

TEST_P(UyelikKaydiTest, Siralama) {
  const Durum& d = GetParam();
  for (std::size_t i = 0; i < d.adimlar.size(); ++i) EXPECT_EQ(uygula(d.adimlar[i]), d.adimlar[i].etkili) << "adım " << i;
  EXPECT_EQ(k.odada(), d.sonPc != 0);
  if (d.sonPc) {
    EXPECT_TRUE(k.baglantisiMi(pcler[d.sonPc - 1]));
    EXPECT_FALSE(k.baglantisiMi(pcler[2 - d.sonPc]));
    EXPECT_EQ(k.oda(), oda);
  } else {
    EXPECT_EQ(k.pc(), nullptr);
    EXPECT_EQ(k.oda(), nullptr);
  }
  EXPECT_EQ(k.esitlenecekIzler(oda->tracks, "a-ben").has_value(), d.teklifVar);
}

INSTANTIATE_TEST_SUITE_P(
    Yarislar, UyelikKaydiTest,
    ::testing::Values(
        Durum{"KatilTeklifCevap", {{Tur::Katil, 1}, {Tur::Teklif}, {Tur::Teklif, 0, false}, {Tur::Cevap}}, 1, false},
        Durum{"EskiBaglantininKopmasiYeniUyeligiBozmaz",
              {{Tur::Katil, 1}, {Tur::Teklif}, {Tur::Ayril}, {Tur::Katil, 2}, {Tur::Koptu, 1, false}}, 2, true},
        Durum{"KendiBaglantisininKopmasiCikarir", {{Tur::Katil, 1}, {Tur::Koptu, 1}, {Tur::Koptu, 1, false}}, 0, false},
        Durum{"YoneticiCikardiktanSonraKopmaBildirimi",
              {{Tur::Katil, 1}, {Tur::Ayril}, {Tur::Koptu, 1, false}, {Tur::Ayril, 0, false}}, 0, false},
        Durum{"AyrildiktanSonraGelenCevap",
              {{Tur::Katil, 1}, {Tur::Teklif}, {Tur::Ayril}, {Tur::Cevap, 0, false}, {Tur::Teklif, 0, false}}, 0, false},
        Durum{"CevaptanOnceKatilmaYeniBaglantiyaTeklifVerir",
              {{Tur::Katil, 1}, {Tur::Teklif}, {Tur::Katil, 2}, {Tur::Teklif}, {Tur::Cevap}}, 2, false},
        Durum{"LobidekiSessizlikEtkisiz", {{Tur::Sessiz, 0, false}, {Tur::Katil, 1}, {Tur::Sessiz}}, 1, true},
        Durum{"LobidekiAyrilmaEtkisiz", {{Tur::Ayril, 0, false}, {Tur::Koptu, 2, false}}, 0, false}),
    [](const auto& bilgi) { return bilgi.param.ad; });

// The time from a join to its first offer is taken once per membership.
TEST_F(UyelikKaydiTest, IlkTeklifSuresiUyelikBasinaBirKez) {
  ASSERT_TRUE(uygula({Tur::Katil, 1}));
  ASSERT_TRUE(uygula({Tur::Teklif}));
  EXPECT_TRUE(ilkTeklif.has_value());
  oda->tracks["a-ucuncu"] = oda->tracks["a-diger"];
  ASSERT_TRUE(uygula({Tur::Cevap}));
  ASSERT_TRUE(uygula({Tur::Teklif}));
  EXPECT_FALSE(ilkTeklif.has_value());
  ASSERT_TRUE(uygula({Tur::Ayril}));
  EXPECT_EQ(k.ad(), "Ayşe");  // the name stays after a leave
  ASSERT_TRUE(uygula({Tur::Katil, 2}));
  ASSERT_TRUE(uygula({Tur::Teklif}));
  EXPECT_TRUE(ilkTeklif.has_value());
}

}  // namespace
}  // namespace talvik

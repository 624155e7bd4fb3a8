/*
 * Checks how the server learns the address that others can reach it at: address rules, name
 * lookup, STUN, router port mapping and the resulting status text. No test needs a real router or
 * the internet: SahteStun answers over loopback, and SahteRouter records the calls it gets and
 * replies as the test sets it. KontrolOrtami joins the two to an Ag, so one kontrol() call runs
 * the whole check. Tests that look at the log open a file of their own and flush the logger before
 * reading.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/udp.hpp>
#include <filesystem>
#include <fstream>
#include <future>
#include <sstream>
#include <thread>

#include "ag/Adres.h"
#include "ag/Ag.h"
#include "ag/StunIP.h"
#include "gunluk/Log.h"
#include "rtc/stun/StunMessage.h"

using namespace talvik;
namespace asio = boost::asio;
using asio::ip::udp;

namespace {

TEST(Adres, OzelIP) {
  const std::pair<const char*, bool> durumlar[] = {
      {"100.63.255.255", false}, {"100.64.0.0", true},  {"100.127.255.255", true}, {"100.128.0.0", false},
      {"172.31.0.1", true},      {"172.32.0.1", false}, {"169.254.10.10", true},   {"0.0.0.0", true},
      {"203.0.113.7", false},    {"2001:db8::1", false}, {"fd00::1", true},        {"10.1.2.3", true},
      {"192.168.1.1", true},     {"127.0.0.1", true},   {"::1", true},             {"fe80::1", true},
      {"::", true},              {"::ffff:10.0.0.1", true}, {"::ffff:8.8.8.8", false}, {"", false},
      {"yok.example", false},
  };
  for (const auto& [ip, beklenen] : durumlar) EXPECT_EQ(ozelIP(ip), beklenen) << ip;
}

TEST(Adres, AdresPortlu) {
  EXPECT_EQ(adresPortlu("203.0.113.7", 7400), "203.0.113.7:7400");
  EXPECT_EQ(adresPortlu("203.0.113.7:8000", 7400), "203.0.113.7:8000");
  // A bare IPv6 address has colons of its own, so they must not be taken for a port; it gets
  // brackets before the port is added.
  EXPECT_EQ(adresPortlu("2001:db8::1", 7400), "[2001:db8::1]:7400");
  EXPECT_EQ(adresPortlu("[2001:db8::1]:9000", 7400), "[2001:db8::1]:9000");
  EXPECT_EQ(adresPortlu("ev.example.org", 7400), "ev.example.org:7400");
}

TEST(Adres, DisIP) {
  // A result needs a port in the text, no CGNAT and a public IPv4 address. The first two rows have
  // the same address and differ only in the CGNAT flag, and the fifth fails only because its port
  // is missing.
  const struct {
    const char* Public;
    bool cgnat;
    const char* beklenen;
  } durumlar[] = {
      {"203.0.113.7:7400", false, "203.0.113.7"}, {"203.0.113.7:7400", true, ""}, {"192.168.1.5:7400", false, ""},
      {"", false, ""},                             {"203.0.113.7", false, ""},     {"[2001:db8::5]:7400", false, ""},
      {"localhost:7400", false, ""},
  };
  for (const auto& c : durumlar) {
    AgDurum d;
    d.Public = c.Public;
    d.CGNAT = c.cgnat;
    EXPECT_EQ(DisIP(d, Baglam::sure(std::chrono::seconds(10))), c.beklenen) << c.Public << " " << c.cgnat;
  }
}

TEST(Adres, AdCozmeSureyleSinirli) {
  auto birak = std::make_shared<std::promise<void>>();
  const std::shared_future<void> serbest = birak->get_future().share();
  // A resolver that hangs until the promise is set. It captures the shared_future by value, so a
  // lookup still running after its caller gave up has valid state to wait on.
  const AdCozucu cevapsiz = [serbest](const std::string&) -> Sonuc<Adresler> {
    serbest.wait();
    return hata("geç");
  };
  // The lookup is still blocked when the 100 ms run out, so the error must be the timeout and not
  // the resolver's own "geç".
  const auto a = adresleriCoz(Baglam::sure(std::chrono::milliseconds(100)), "ev.example.org", cevapsiz);
  ASSERT_FALSE(a);
  EXPECT_EQ(a.hata().mesaj, "ev.example.org çözülemedi: süre doldu");
  // A literal needs no lookup, even with no time left.
  const auto v = adresleriCoz(Baglam::sure(std::chrono::seconds(0)), "203.0.113.7", cevapsiz);
  ASSERT_TRUE(v);
  EXPECT_EQ(v->at(0).to_string(), "203.0.113.7");
  // Lets the abandoned lookup return, so that it does not stay blocked after the test.
  birak->set_value();
}

TEST(Ag, ElleIPv6AdresUyarisi) {
  // The warning quotes the setting as the user wrote it, with or without brackets and port. An
  // IPv4-mapped address below gives no warning.
  for (const char* v6 : {"2001:db8::1", "[2001:db8::1]:9000"}) {
    const auto u = elleAdresUyarisi(v6);
    ASSERT_TRUE(u) << v6;
    EXPECT_NE(u->find(std::string("disAdres (") + v6 + ") bir IPv6 adresi"), std::string::npos) << *u;
  }
  for (const char* diger : {"", "203.0.113.50", "203.0.113.50:9000", "ev.example.org", "::ffff:203.0.113.50"})
    EXPECT_FALSE(elleAdresUyarisi(diger)) << diger;
}

TEST(Adres, YerelIPHedefeLoopback) {
  const auto b = Baglam::sure(std::chrono::seconds(10));
  auto a = yerelIPHedefe(b, "127.0.0.1");
  ASSERT_TRUE(a) << a.hata().mesaj;
  EXPECT_EQ(*a, "127.0.0.1");
  // The .invalid ending is reserved and never resolves, so the failure does not depend on the
  // network.
  EXPECT_FALSE(yerelIPHedefe(b, "çözülmeyen.invalid:53"));
}

TEST(Ag, CgnatKurali) {
  // The first argument is the router's address and the second the one STUN saw. A router address
  // in the shared range is enough by itself, even when STUN agrees; otherwise the two must both be
  // known and differ, so an empty one proves nothing.
  EXPECT_TRUE(cgnatMi("100.72.1.5", ""));
  EXPECT_TRUE(cgnatMi("100.72.1.5", "100.72.1.5"));
  EXPECT_TRUE(cgnatMi("203.0.113.7", "198.51.100.9"));
  EXPECT_FALSE(cgnatMi("203.0.113.7", "203.0.113.7"));
  EXPECT_FALSE(cgnatMi("203.0.113.7", ""));
  EXPECT_FALSE(cgnatMi("", "198.51.100.9"));
}

TEST(Ag, DurumYazisi) {
  AgDurum d;
  d.Port = 7400;
  const std::string modemYok =
      "Modem otomatik port açmayı (UPnP) desteklemiyor ya da kapalı. Modem arayüzünden TCP ve UDP 7400 portlarını bu "
      "bilgisayara yönlendirin, ya da modemde UPnP'yi açın.";
  const std::pair<const char*, std::string> durumlar[] = {
      {"acik", "Modemde port otomatik açıldı (TCP+UDP 7400). İnternetteki arkadaşlarınız davet linkiyle bağlanabilir."},
      {"kapali", "Otomatik port açma kapalı. Modeminizde TCP ve UDP 7400 portlarını bu bilgisayara yönlendirdiğinizden "
                 "emin olun."},
      {"yok", modemYok}, {"hata", modemYok}, {"bekliyor", modemYok},
  };
  for (const auto& [kod, metin] : durumlar) {
    d.UPnP = kod;
    EXPECT_EQ(durumYazisi(d), metin) << kod;
  }
  d.UPnP = "acik";
  // UPnP is still "acik" here, which shows that CGNAT outranks it: an open port on the router does
  // not help behind a shared address.
  d.CGNAT = true;
  EXPECT_EQ(durumYazisi(d),
            "İnternet operatörünüz ortak IP (CGNAT) kullanıyor; dışarıdan bu bilgisayara bağlanılamaz. Operatörünüzden "
            "\"gerçek/statik IP\" isteyin ya da sunucuyu bir VPS'e kurun. Aynı ev ağındakiler bağlanabilir.");
}

// The log file of this test alone.
struct LogDosyasi {
  // The process id and the test's name make the path unique, so parallel runs do not mix their
  // lines.
  std::filesystem::path yol = std::filesystem::temp_directory_path() /
                              ("talvik-ag-" + std::to_string(::getpid()) + "-" +
                               ::testing::UnitTest::GetInstance()->current_test_info()->name() + ".log");
  LogDosyasi() {
    // A file left by an earlier run would add its lines to the counts, so it goes before the log
    // is opened.
    std::filesystem::remove(yol);
    logDosyasiAc(yol.string());
  }
  ~LogDosyasi() { std::filesystem::remove(yol); }
  std::string oku() const {
    // Log lines may still be waiting to be written; reading before the flush could miss them.
    EXPECT_TRUE(logBosalt(std::chrono::minutes(1)));
    std::ifstream f(yol);
    std::stringstream ss;
    ss << f.rdbuf();
    return ss.str();
  }
};

int sayi(const std::string& metin, const std::string& parca) {
  int n = 0;
  // Moves on by one character after a match, so overlapping matches would count too.
  for (auto i = metin.find(parca); i != std::string::npos; i = metin.find(parca, i + 1)) ++n;
  return n;
}

TEST(Ag, AgLogYalnizcaDegisinceYazar) {
  LogDosyasi log;
  std::string son;
  AgDurum d;
  d.Port = 7400;
  d.UPnP = "acik";
  d.Public = "203.0.113.7:7400";
  d.Detay = "ayrıntı";
  agLog(d, son);
  // The remembered key is the UPnP state, the public address and the CGNAT flag. The second call
  // changes none of them and writes nothing; the third changes two and writes again.
  EXPECT_EQ(son, "acik|203.0.113.7:7400|false");
  d.LAN = std::vector<std::string>{"10.0.0.5:7400"};
  d.ElleAdr = true;
  agLog(d, son);  // only the address list and the manual flag changed
  d.UPnP = "yok";
  d.Public.clear();
  agLog(d, son);
  const std::string yazilan = log.oku();
  EXPECT_EQ(sayi(yazilan, "UPnP: port açıldı\n"), 1) << yazilan;
  EXPECT_EQ(sayi(yazilan, "İnternetten:      203.0.113.7:7400\n"), 1) << yazilan;
  EXPECT_EQ(sayi(yazilan, "UPnP: modem desteklemiyor\n"), 1) << yazilan;
  // One detail line comes from the first call and one from the third; the silent second call would
  // have made it three.
  EXPECT_EQ(sayi(yazilan, "ayrıntı\n"), 2) << yazilan;
  EXPECT_EQ(sayi(yazilan, "İnternetten:"), 1) << yazilan;
}

// A STUN server on loopback: answers each request with `cevap` (nothing when it returns empty)
// and counts the requests.
class SahteStun {
 public:
  // Port 0 lets the system pick a free one, which adres() then reports, so tests cannot collide on
  // a port.
  explicit SahteStun(std::function<std::vector<std::uint8_t>(const rtc::stun::StunMessage&)> cevap)
      : s_(io_, udp::endpoint(asio::ip::make_address("127.0.0.1"), 0)), cevap_(std::move(cevap)) {
    // The receiving thread relies on receive_from blocking until a datagram arrives.
    s_.non_blocking(false);
    t_ = std::thread([this] {
      std::array<std::uint8_t, 1500> b;
      for (;;) {
        udp::endpoint kimden;
        boost::system::error_code ec;
        const auto n = s_.receive_from(asio::buffer(b), kimden, 0, ec);
        // Tested before the count goes up, so the datagram the destructor sends is not counted as
        // a request.
        if (ec || durdur_) return;
        // Counted before parsing, so a datagram that is not valid STUN counts as well.
        ++istek;
        const auto m = rtc::stun::StunMessage::parse(std::span(b.data(), n));
        if (!m) continue;
        const auto c = cevap_(*m);
        if (!c.empty()) s_.send_to(asio::buffer(c), kimden, 0, ec);
      }
    });
  }
  ~SahteStun() {
    // The flag is set first, then one byte is sent to the socket itself to wake the blocked
    // receive. The join must finish before the members are destroyed, because the thread uses the
    // socket and cevap_.
    durdur_ = true;
    boost::system::error_code ec;
    s_.send_to(asio::buffer("x", 1), s_.local_endpoint(), 0, ec);
    t_.join();
  }
  std::string adres() const { return "127.0.0.1:" + std::to_string(s_.local_endpoint().port()); }
  std::atomic<int> istek{0};

 private:
  asio::io_context io_;
  udp::socket s_;
  std::function<std::vector<std::uint8_t>(const rtc::stun::StunMessage&)> cevap_;
  std::atomic<bool> durdur_{false};
  std::thread t_;
};

std::vector<std::uint8_t> baglamaCevabi(const rtc::stun::StunMessage& m, std::uint32_t ip) {
  // The reply repeats the request's transaction id, by which a STUN client matches the two.
  rtc::stun::StunWriter w(rtc::stun::kBindingSuccess, m.transactionId());
  w.addXorMappedAddress(ip, 40000);
  return {w.bytes().begin(), w.bytes().end()};
}

TEST(Stun, GenelAdresiOkur) {
  SahteStun stun([](const rtc::stun::StunMessage& m) {
    EXPECT_EQ(m.type(), rtc::stun::kBindingRequest);
    return baglamaCevabi(m, 0xC6336409);  // 198.51.100.9
  });
  auto ip = stunIP(Baglam::sure(std::chrono::seconds(10)), stun.adres());
  ASSERT_TRUE(ip) << ip.hata().mesaj;
  EXPECT_EQ(*ip, "198.51.100.9");
}

TEST(Stun, CevapYoksaUcIstektenSonraVazgecer) {
  SahteStun stun([](const rtc::stun::StunMessage&) { return std::vector<std::uint8_t>{}; });
  auto ip = stunIP(Baglam::sure(std::chrono::seconds(10)), stun.adres());
  ASSERT_FALSE(ip);
  // The ten seconds are only an upper bound; the client must give up by itself after its third
  // unanswered request.
  EXPECT_EQ(ip.hata().mesaj, "STUN cevap vermedi");
  EXPECT_EQ(stun.istek, 3);
}

TEST(Stun, EskiMappedAddressYetmez) {
  SahteStun stun([](const rtc::stun::StunMessage& m) {
    rtc::stun::StunWriter w(rtc::stun::kBindingSuccess, m.transactionId());
    // A reserved byte, family 1 for IPv4, port 0x9c40 = 40000, then the address in plain form. It
    // is well formed, but only the XOR form is accepted.
    const std::uint8_t mapped[] = {0, 1, 0x9c, 0x40, 198, 51, 100, 9};
    w.addBytes(0x0001, mapped);  // MAPPED-ADDRESS
    return std::vector<std::uint8_t>(w.bytes().begin(), w.bytes().end());
  });
  EXPECT_FALSE(stunIP(Baglam::sure(std::chrono::seconds(10)), stun.adres()));
  // A reply did arrive, so the client stops at once instead of repeating the request as it does on
  // silence.
  EXPECT_EQ(stun.istek, 1);
}

TEST(Stun, SuresiGecmisBaglam) {
  SahteStun stun([](const rtc::stun::StunMessage& m) { return baglamaCevabi(m, 0xC6336409); });
  // The server would answer correctly; the expired context alone must make the call fail.
  EXPECT_FALSE(stunIP(Baglam::sure(std::chrono::seconds(0)), stun.adres()));
}

// A router that records its actions and answers as told.
struct SahteRouter : routerClient {
  std::vector<std::string> eylemler;
  // Accepts each mapping unless a test replaces it; it sees the protocol and the lease time, so a
  // test can refuse just one kind.
  std::function<bool(const std::string& proto, std::uint32_t kira)> eslemeOlur = [](auto&, auto) { return true; };
  Sonuc<std::string> disIP = std::string("203.0.113.7");

  Sonuc<void> AddPortMappingCtx(const Baglam&, const std::string& uzak, std::uint16_t dis, const std::string& proto,
                                std::uint16_t ic, const std::string& istemci, bool acik, const std::string& aciklama,
                                std::uint32_t kira) override {
    // Recorded before the answer is decided, so refused attempts show up in eylemler too.
    eylemler.push_back("Add " + uzak + "|" + std::to_string(dis) + "|" + proto + "|" + std::to_string(ic) + "|" +
                       istemci + "|" + (acik ? "1" : "0") + "|" + aciklama + "|" + std::to_string(kira));
    if (eslemeOlur(proto, kira)) return {};
    return hata("ConflictInMappingEntry");
  }
  Sonuc<void> DeletePortMappingCtx(const Baglam&, const std::string&, std::uint16_t dis, const std::string& proto) override {
    eylemler.push_back("Delete " + std::to_string(dis) + "|" + proto);
    return {};
  }
  Sonuc<std::string> GetExternalIPAddressCtx(const Baglam&) override {
    eylemler.push_back("GetExternalIPAddress");
    return disIP;
  }
};

struct KontrolOrtami {
  // Declared before ag because ag's initializer asks stun for its address; it also outlives ag, as
  // members are destroyed in reverse order.
  SahteStun stun;
  std::shared_ptr<SahteRouter> router = std::make_shared<SahteRouter>();
  Ag ag;
  explicit KontrolOrtami(std::uint32_t stunIp, std::string elleAdr = "", bool upnpKapa = false)
      : stun([stunIp](const rtc::stun::StunMessage& m) {
          // An address of 0 makes the STUN server silent, so the client runs through all its
          // attempts.
          return stunIp ? baglamaCevabi(m, stunIp) : std::vector<std::uint8_t>{};
        }),
        ag(7400, std::move(elleAdr), upnpKapa, stun.adres()) {
    // Hands the fake router to ag together with this computer's address on the LAN, which then
    // appears as the client in the recorded mappings.
    ag.modemiKullan(router, "192.168.1.20");
  }
  AgDurum kontrol() { return ag.Kontrol(Baglam::sure(std::chrono::seconds(10))); }
};

TEST(Ag, KontrolSenaryolari) {
  const struct {
    const char* ad;
    const char* routerIp;
    std::uint32_t stunIp;
    bool cgnat;
    const char* Public;
  } durumlar[] = {
      {"router has a shared address", "100.72.1.5", 0x64480105, true, "100.72.1.5:7400"},
      {"STUN sees another address", "203.0.113.7", 0xC6336409, true, "198.51.100.9:7400"},
      {"both agree", "203.0.113.7", 0xCB007107, false, "203.0.113.7:7400"},
      {"STUN silent", "203.0.113.7", 0, false, "203.0.113.7:7400"},
  };
  for (const auto& c : durumlar) {
    KontrolOrtami o(c.stunIp);
    o.router->disIP = std::string(c.routerIp);
    const AgDurum d = o.kontrol();
    EXPECT_EQ(d.UPnP, "acik") << c.ad;
    EXPECT_EQ(d.CGNAT, c.cgnat) << c.ad;
    EXPECT_EQ(d.Public, c.Public) << c.ad;
    EXPECT_FALSE(d.ElleAdr) << c.ad;
    EXPECT_EQ(d.Detay, durumYazisi(d)) << c.ad;
    // The returned result must also be the one kept for later callers of Durum().
    EXPECT_EQ(o.ag.Durum().Public, d.Public) << c.ad;
    if (c.cgnat) {
      EXPECT_EQ(DisIP(d, Baglam::sure(std::chrono::seconds(10))), "") << c.ad;
    }
  }
}

TEST(Ag, EslemeArgumanlariVeKiraSifir) {
  KontrolOrtami o(0xCB007107);
  // Plays a router that takes only permanent mappings: a lease of 3600 seconds is refused and 0 is
  // accepted.
  o.router->eslemeOlur = [](const std::string&, std::uint32_t kira) { return kira == 0; };
  EXPECT_EQ(o.kontrol().UPnP, "acik");
  // The retry with lease 0 is made for each protocol, and the external address is asked only after
  // both mappings stand.
  const std::vector<std::string> beklenen = {
      "Add |7400|TCP|7400|192.168.1.20|1|Talvik TCP|3600", "Add |7400|TCP|7400|192.168.1.20|1|Talvik TCP|0",
      "Add |7400|UDP|7400|192.168.1.20|1|Talvik UDP|3600", "Add |7400|UDP|7400|192.168.1.20|1|Talvik UDP|0",
      "GetExternalIPAddress",
  };
  EXPECT_EQ(o.router->eylemler, beklenen);
}

TEST(Ag, UdpReddedilinceModemUnutulur) {
  LogDosyasi log;
  KontrolOrtami o(0xCB007107);
  o.router->eslemeOlur = [](const std::string& proto, std::uint32_t) { return proto == "TCP"; };
  const AgDurum d = o.kontrol();
  EXPECT_EQ(d.UPnP, "hata");
  // The external address was never asked for, so there is nothing to compare with the STUN result.
  EXPECT_FALSE(d.CGNAT);
  EXPECT_EQ(d.Public, "203.0.113.7:7400");  // STUN still answers
  EXPECT_EQ(o.router->eylemler.size(), 3u);  // TCP once, UDP twice, no external address
  // Dropping the router after a refused mapping means that it is no longer held for a later check.
  EXPECT_EQ(o.ag.modem(), nullptr);
  EXPECT_NE(log.oku().find("UPnP: UDP 7400 açılamadı: ConflictInMappingEntry"), std::string::npos) << log.oku();
}

TEST(Ag, DisAdresHatasindaModemKalir) {
  KontrolOrtami o(0);
  o.router->disIP = hata("bağlantı koptu");
  const AgDurum d = o.kontrol();
  EXPECT_EQ(d.UPnP, "hata");
  EXPECT_EQ(d.Public, "");
  // The mappings succeeded and only the address query failed, so unlike after a refused mapping
  // the router is kept.
  EXPECT_EQ(o.ag.modem(), o.router);
}

TEST(Ag, ElleAdresKazanir) {
  // The port 7400 is added only when the setting has none; 9000 stays as written.
  for (const auto& [elle, beklenen] : {std::pair{"203.0.113.50", "203.0.113.50:7400"},
                                       std::pair{"203.0.113.50:9000", "203.0.113.50:9000"}}) {
    KontrolOrtami o(0xC6336409, elle);
    const AgDurum d = o.kontrol();
    EXPECT_EQ(d.Public, beklenen);
    EXPECT_TRUE(d.ElleAdr);
    EXPECT_TRUE(d.CGNAT);  // the text still follows the CGNAT rule
    EXPECT_EQ(d.Detay, durumYazisi(d));
  }
}

TEST(Ag, UpnpKapali) {
  KontrolOrtami o(0xCB007107, "", true);
  // A shared-range address that would set CGNAT if it were read; the flag staying false and the
  // empty action list show that the router was not asked.
  o.router->disIP = std::string("100.72.1.5");
  const AgDurum d = o.kontrol();
  EXPECT_EQ(d.UPnP, "kapali");
  EXPECT_FALSE(d.CGNAT);
  EXPECT_EQ(d.Public, "203.0.113.7:7400");
  EXPECT_TRUE(o.router->eylemler.empty());
}

TEST(Ag, PortKapat) {
  LogDosyasi log;
  // No router was given to this one, so closing the port must do nothing and log nothing.
  Ag bos(7400, "", false, "127.0.0.1:9");
  bos.PortKapat();
  EXPECT_EQ(log.oku(), "");
  KontrolOrtami o(0);
  o.ag.PortKapat();
  // No check ran before, yet both deletions are sent, TCP first: having a router is enough.
  EXPECT_EQ(o.router->eylemler, (std::vector<std::string>{"Delete 7400|TCP", "Delete 7400|UDP"}));
  EXPECT_NE(log.oku().find("Modemdeki 7400 port yönlendirmesi kaldırıldı"), std::string::npos);
}

TEST(Ag, IlkDurum) {
  // The last argument works the other way round from upnpKapa above: true here leaves upnpKapali()
  // false.
  const auto ag = yeniAg(7400, "", true);
  const AgDurum d = ag->Durum();
  EXPECT_EQ(d.UPnP, "bekliyor");
  EXPECT_EQ(d.Detay, "Ağ kontrol ediliyor…");
  // The address list is unset until a check has run.
  EXPECT_FALSE(d.LAN);
  EXPECT_EQ(ag->stunSrv(), kStunSunucusu);
  EXPECT_FALSE(ag->upnpKapali());
}

}  // namespace

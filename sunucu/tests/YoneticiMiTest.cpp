#include "cekirdek/YoneticiMi.h"

#include <gtest/gtest.h>

using namespace talvik;

namespace {

UzakAdres uzak(const char* ip) { return UzakAdres(boost::asio::ip::make_address(ip), 5000); }

}  // namespace

TEST(YoneticiMi, Tablo) {
  struct Durum {
    const char* adres;  // the peer's IP address
    std::optional<std::string_view> origin;
    bool yonetici;
    int port = 7400;
  };
  const Durum durumlar[] = {
      // Loopback forms, no Origin (a tool, not a browser).
      {"127.0.0.1", std::nullopt, true},
      {"127.45.6.7", std::nullopt, true},
      {"::1", std::nullopt, true},
      {"::ffff:127.0.0.1", std::nullopt, true},
      {"::ffff:7f00:2", std::nullopt, true},
      {"127.0.0.1", "", true},
      // Not this computer, whatever the Origin says.
      {"192.168.1.5", std::nullopt, false},
      {"192.168.1.5", "http://localhost:7400", false},
      {"::ffff:192.168.1.5", std::nullopt, false},
      {"::2", std::nullopt, false},
      {"::127.0.0.1", std::nullopt, false},
      // This server's own pages, over HTTP and HTTPS (one port serves both).
      {"127.0.0.1", "http://localhost:7400", true},
      {"127.0.0.1", "http://127.0.0.1:7400", true},
      {"::1", "http://[::1]:7400", true},
      {"127.0.0.1", "https://localhost:7400", true},
      {"127.0.0.1", "https://127.0.0.1:7400", true},
      {"::1", "https://[::1]:7400", true},
      {"::ffff:127.0.0.1", "https://localhost:7400", true},
      {"127.0.0.1", "http://localhost", true, 80},
      {"127.0.0.1", "https://localhost", true, 443},
      {"127.0.0.1", "https://localhost:80", true, 80},
      // The desktop clients' pages: Linux's own scheme, Windows' http host.
      {"127.0.0.1", "talvik-istemci://talvik.localhost", true},
      {"127.0.0.1", "http://talvik.localhost", true},
      {"192.168.1.5", "http://talvik.localhost", false},
      {"192.168.1.5", "https://localhost:7400", false},
      {"127.0.0.1", "https://192.168.1.5:7400", false},
      // Other local web applications and other ports of this computer.
      {"127.0.0.1", "http://localhost:1", false},
      {"127.0.0.1", "http://localhost", false},
      {"127.0.0.1", "ws://localhost", false},
      {"127.0.0.1", "ws://localhost:7400", false},
      {"127.0.0.1", "http://127.0.0.1:7401", false},
      {"127.0.0.1", "http://localhost:7400/", false},
      {"127.0.0.1", "http://localhost:07400", false},
      {"127.0.0.1", "https://talvik.localhost", false},
      {"127.0.0.1", "http://talvik.localhost:7400", false},
      // Other sites and look-alikes.
      {"127.0.0.1", "https://example.com", false},
      {"127.0.0.1", "http://localhost.example.com:7400", false},
      {"127.0.0.1", "http://LOCALHOST:7400", false},
      {"127.0.0.1", "http://127.0.0.2:7400", false},
      {"127.0.0.1", "http://x.talvik.localhost", false},
      {"127.0.0.1", "http://u:p@localhost:7400", false},
      {"127.0.0.1", "null", false},
      {"127.0.0.1", "localhost", false},
      {"127.0.0.1", "//localhost:7400", false},
      {"127.0.0.1", "http://localhost:7400\n", false},
  };
  for (const Durum& d : durumlar)
    EXPECT_EQ(yoneticiMi(uzak(d.adres), d.origin, d.port), d.yonetici) << d.adres << " " << d.origin.value_or("(yok)");
}

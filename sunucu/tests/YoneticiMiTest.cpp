#include "cekirdek/YoneticiMi.h"

#include <gtest/gtest.h>

using namespace talvik;

TEST(YoneticiMi, Tablo) {
  struct Durum {
    const char* adres;
    std::optional<std::string_view> origin;
    bool yonetici;
    int port = 7400;
  };
  const Durum durumlar[] = {
      // Loopback forms, no Origin (a tool, not a browser).
      {"127.0.0.1:5000", std::nullopt, true},
      {"127.45.6.7:1", std::nullopt, true},
      {"[::1]:5000", std::nullopt, true},
      {"[::ffff:127.0.0.1]:5000", std::nullopt, true},
      {"[::ffff:7f00:2]:5000", std::nullopt, true},
      {"127.0.0.1:5000", "", true},
      // Not this computer, whatever the Origin says.
      {"192.168.1.5:5000", std::nullopt, false},
      {"192.168.1.5:5000", "http://localhost:7400", false},
      {"[::ffff:192.168.1.5]:5000", std::nullopt, false},
      {"[::2]:5000", std::nullopt, false},
      {"[::127.0.0.1]:5000", std::nullopt, false},
      {"127.0.0.1", std::nullopt, false},
      {"::1:5000", std::nullopt, false},
      {"localhost:5000", std::nullopt, false},
      {"127.000.0.1:5000", std::nullopt, false},
      // This server's own pages, over HTTP and HTTPS (one port serves both).
      {"127.0.0.1:5000", "http://localhost:7400", true},
      {"127.0.0.1:5000", "http://127.0.0.1:7400", true},
      {"[::1]:5000", "http://[::1]:7400", true},
      {"127.0.0.1:5000", "https://localhost:7400", true},
      {"127.0.0.1:5000", "https://127.0.0.1:7400", true},
      {"[::1]:5000", "https://[::1]:7400", true},
      {"[::ffff:127.0.0.1]:5000", "https://localhost:7400", true},
      {"127.0.0.1:5000", "http://localhost", true, 80},
      {"127.0.0.1:5000", "https://localhost", true, 443},
      {"127.0.0.1:5000", "https://localhost:80", true, 80},
      // The desktop clients' pages: Linux's own scheme, Windows' http host.
      {"127.0.0.1:5000", "talvik-istemci://talvik.localhost", true},
      {"127.0.0.1:5000", "http://talvik.localhost", true},
      {"192.168.1.5:5000", "http://talvik.localhost", false},
      {"192.168.1.5:5000", "https://localhost:7400", false},
      {"127.0.0.1:5000", "https://192.168.1.5:7400", false},
      // Other local web applications and other ports of this computer.
      {"127.0.0.1:5000", "http://localhost:1", false},
      {"127.0.0.1:5000", "http://localhost", false},
      {"127.0.0.1:5000", "ws://localhost", false},
      {"127.0.0.1:5000", "ws://localhost:7400", false},
      {"127.0.0.1:5000", "http://127.0.0.1:7401", false},
      {"127.0.0.1:5000", "http://localhost:7400/", false},
      {"127.0.0.1:5000", "http://localhost:07400", false},
      {"127.0.0.1:5000", "https://talvik.localhost", false},
      {"127.0.0.1:5000", "http://talvik.localhost:7400", false},
      // Other sites and look-alikes.
      {"127.0.0.1:5000", "https://example.com", false},
      {"127.0.0.1:5000", "http://localhost.example.com:7400", false},
      {"127.0.0.1:5000", "http://LOCALHOST:7400", false},
      {"127.0.0.1:5000", "http://127.0.0.2:7400", false},
      {"127.0.0.1:5000", "http://x.talvik.localhost", false},
      {"127.0.0.1:5000", "http://u:p@localhost:7400", false},
      {"127.0.0.1:5000", "null", false},
      {"127.0.0.1:5000", "localhost", false},
      {"127.0.0.1:5000", "//localhost:7400", false},
      {"127.0.0.1:5000", "http://localhost:7400\n", false},
  };
  for (const Durum& d : durumlar)
    EXPECT_EQ(yoneticiMi(d.adres, d.origin, d.port), d.yonetici) << d.adres << " " << d.origin.value_or("(yok)");
}

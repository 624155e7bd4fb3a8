/*
 * Runs the command-line reader on argument lists and checks its two outcomes: a filled
 * `Secenekler`, or an exit code with text written to the given stream. The helper builds the argc
 * and argv pair that main would receive and captures that text. One table covers accepted
 * spellings, the other help and errors.
 */
#include "ayar/Secenekler.h"

#include <gtest/gtest.h>

#include <sstream>
#include <vector>

using namespace talvik;

namespace {

std::variant<Secenekler, int> oku(std::vector<std::string> argumanlar, std::string* cikti = nullptr) {
  // The program name takes place 0 as in a real argv. It must go in before the pointers are
  // collected, since inserting moves the strings.
  argumanlar.insert(argumanlar.begin(), "/yol/talvik-sunucu");
  std::vector<char*> argv;
  for (std::string& a : argumanlar) argv.push_back(a.data());
  // argv ends with a null pointer that argc does not count, as the C and C++ standards promise for
  // main.
  argv.push_back(nullptr);
  std::ostringstream o;
  auto s = secenekleriOku(static_cast<int>(argumanlar.size()), argv.data(), o);
  if (cikti) *cikti = o.str();
  return s;
}

}  // namespace

TEST(Secenekler, Kabul) {
  struct Durum {
    std::vector<std::string> argv;
    std::string ayar;
    bool portKapat, arkaplan, konsol, upnpKapali;
  };
  // The flags follow the order of the struct: portKapat, arkaplan, konsol, upnpKapali. One or two
  // dashes mean the same, a repeated option keeps its last value, and `-ayar` takes the next
  // argument even if it looks like an option, so "-ayar -konsol" names a file and leaves konsol
  // off. A flag takes a value only after an equals sign, and a lone dash ends parsing.
  const Durum durumlar[] = {
      {{}, "oda.json", false, false, false, false},
      {{"-konsol", "--arkaplan"}, "oda.json", false, true, true, false},
      {{"-ayar", "x.json"}, "x.json", false, false, false, false},
      {{"--ayar=y.json"}, "y.json", false, false, false, false},
      {{"-ayar="}, "", false, false, false, false},
      {{"-ayar", "-konsol"}, "-konsol", false, false, false, false},
      {{"-ayar=a", "-ayar=b"}, "b", false, false, false, false},
      {{"-port-kapat=true", "-upnp-kapali=1"}, "oda.json", true, false, false, true},
      {{"-konsol=t", "-arkaplan=True", "-upnp-kapali=TRUE"}, "oda.json", false, true, true, true},
      {{"-konsol", "-konsol=false"}, "oda.json", false, false, false, false},
      {{"-konsol=0", "-arkaplan=F", "-upnp-kapali=FALSE", "-port-kapat=False"}, "oda.json", false, false, false, false},
      // Parsing stops at the first argument that is not an option, and after "--".
      {{"-konsol", "fazla", "-arkaplan"}, "oda.json", false, false, true, false},
      {{"-konsol", "--", "-arkaplan"}, "oda.json", false, false, true, false},
      {{"-", "-konsol"}, "oda.json", false, false, false, false},
  };
  for (const Durum& d : durumlar) {
    auto v = oku(d.argv);
    // Stops the test here, because std::get on the other alternative would throw.
    ASSERT_TRUE(std::holds_alternative<Secenekler>(v)) << ::testing::PrintToString(d.argv);
    const Secenekler& s = std::get<Secenekler>(v);
    EXPECT_EQ(s.ayar, d.ayar);
    EXPECT_EQ(s.portKapat, d.portKapat);
    EXPECT_EQ(s.arkaplan, d.arkaplan);
    EXPECT_EQ(s.konsol, d.konsol);
    EXPECT_EQ(s.upnpKapali, d.upnpKapali);
  }
}

TEST(Secenekler, HataVeYardim) {
  struct Durum {
    std::vector<std::string> argv;
    int durum;
    std::string ilkSatir;
  };
  // Asking for help gives 0 and a bad command line gives 2. Names are case-sensitive, and an empty
  // value after the equals sign is an error for a flag although `-ayar=` accepts it.
  const Durum durumlar[] = {
      {{"-h"}, 0, "Kullanım: talvik-sunucu [seçenekler]"},
      {{"-help"}, 0, "Kullanım: talvik-sunucu [seçenekler]"},
      {{"--help"}, 0, "Kullanım: talvik-sunucu [seçenekler]"},
      {{"-yok"}, 2, "tanımsız seçenek: -yok"},
      {{"-Konsol"}, 2, "tanımsız seçenek: -Konsol"},
      {{"-konsol=evet"}, 2, "-konsol için geçersiz değer \"evet\""},
      {{"-konsol="}, 2, "-konsol için geçersiz değer \"\""},
      {{"-ayar"}, 2, "seçenek bir değer istiyor: -ayar"},
      {{"---konsol"}, 2, "hatalı seçenek yazımı: ---konsol"},
      {{"-=x"}, 2, "hatalı seçenek yazımı: -=x"},
  };
  for (const Durum& d : durumlar) {
    std::string cikti;
    auto v = oku(d.argv, &cikti);
    ASSERT_TRUE(std::holds_alternative<int>(v)) << d.argv[0];
    EXPECT_EQ(std::get<int>(v), d.durum) << d.argv[0];
    // Only the first line tells the cases apart: the usage heading or the specific error.
    EXPECT_EQ(cikti.substr(0, cikti.find('\n')), d.ilkSatir);
    // The option list must follow in every case, after an error as well as after a request for
    // help.
    for (const char* yardim : {"-ayar metin", "ayar dosyası (varsayılan \"oda.json\")", "-port-kapat",
                               "modemdeki Talvik port yönlendirmesini kaldır ve çık", "-arkaplan",
                               "açılışta tarayıcıda yönetim panelini açma (Windows açılışı için)", "-konsol",
                               "tepsi simgesi olmadan çalış (geliştirme)", "-upnp-kapali",
                               "modemde otomatik port açma (geliştirme/test)"})
      EXPECT_NE(cikti.find(yardim), std::string::npos) << yardim;
  }
}

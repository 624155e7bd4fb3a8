#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "BaslangicLinki.h"
#include "Link.h"
#include "platform/MimeVarsayilani.h"

using namespace talvik::istemci;

TEST(LinkBul, CommandLines) {
  struct Durum {
    QStringList args;
    std::optional<QString> link;
  };
  const Durum durumlar[] = {
      {{"talvik-istemci"}, std::nullopt},
      {{"talvik-istemci", "talvik://10.0.0.5:7400/oda"}, "talvik://10.0.0.5:7400/oda"},
      {{"talvik-istemci", "TALVIK://10.0.0.5:7400/oda"}, "TALVIK://10.0.0.5:7400/oda"},
      {{"talvik-istemci", "TaLvIk://h/Oda?sifre=AbC"}, "TaLvIk://h/Oda?sifre=AbC"},
      {{"talvik-istemci", "talvik://a/bir", "talvik://b/iki"}, "talvik://a/bir"},
      {{"talvik-istemci", "--x", "talvik://a/bir"}, "talvik://a/bir"},
      {{"talvik-istemci", "talvik:10.0.0.5:7400/oda"}, std::nullopt},
      {{"talvik-istemci", "talvik:/10.0.0.5/oda"}, std::nullopt},
      {{"talvik-istemci", "http://10.0.0.5:7400/"}, std::nullopt},
      {{"talvik-istemci", " talvik://a/"}, std::nullopt},
      // Only ASCII letters fold: a dotless "ı" is not an "i".
      {{"talvik-istemci", "TALVıK://a/"}, std::nullopt},
      // The program path itself never counts.
      {{"talvik://a/"}, std::nullopt},
  };
  for (const auto& d : durumlar) EXPECT_EQ(linkBul(d.args), d.link) << d.args.join(' ').toStdString();
}

TEST(LinkAcBetigi, LinkIsOneJsonString) {
  const std::pair<QString, QString> durumlar[] = {
      {"talvik://h:1/oda?sifre=a b", R"(window.talvikLinkAc && window.talvikLinkAc("talvik://h:1/oda?sifre=a b"))"},
      {"talvik://h/\");alert(1);(\"", R"(window.talvikLinkAc && window.talvikLinkAc("talvik://h/\");alert(1);(\""))"},
      {"talvik://h/a\\b\n\t\x01", R"(window.talvikLinkAc && window.talvikLinkAc("talvik://h/a\\b\n\t\u0001"))"},
      {"talvik://h/oda?sifre=şüğ", R"(window.talvikLinkAc && window.talvikLinkAc("talvik://h/oda?sifre=şüğ"))"},
  };
  for (const auto& [link, betik] : durumlar) EXPECT_EQ(linkAcBetigi(link), betik);
}

TEST(BaslangicLinki, HandedOutOnceEvenToRacingCallers) {
  BaslangicLinki bos(std::nullopt);
  EXPECT_EQ(bos.al(), std::nullopt);

  BaslangicLinki baslangic(QString("talvik://h/oda"));
  std::vector<std::optional<QString>> alinan(8);
  std::vector<std::thread> iplikler;
  for (auto& a : alinan) iplikler.emplace_back([&] { a = baslangic.al(); });
  for (auto& t : iplikler) t.join();
  EXPECT_EQ(std::count(alinan.begin(), alinan.end(), std::optional<QString>("talvik://h/oda")), 1);
  EXPECT_EQ(baslangic.al(), std::nullopt);
}

TEST(MimeVarsayilani, OtherLinesStay) {
  const char* tur = "x-scheme-handler/talvik";
  const char* girdi = "talvik-istemci.desktop";
  const std::pair<QByteArray, QByteArray> durumlar[] = {
      {"", "[Default Applications]\nx-scheme-handler/talvik=talvik-istemci.desktop;\n"},
      {"[Default Applications]\ntext/html=firefox.desktop;\n",
       "[Default Applications]\nx-scheme-handler/talvik=talvik-istemci.desktop;\ntext/html=firefox.desktop;\n"},
      {"[Default Applications]\nx-scheme-handler/talvik = eski.desktop;\ntext/html=a.desktop;",
       "[Default Applications]\nx-scheme-handler/talvik=talvik-istemci.desktop;\ntext/html=a.desktop;\n"},
      // The key in another group is someone else's business.
      {"[Added Associations]\nx-scheme-handler/talvik=eski.desktop;\n",
       "[Added Associations]\nx-scheme-handler/talvik=eski.desktop;\n\n[Default Applications]\n"
       "x-scheme-handler/talvik=talvik-istemci.desktop;\n"},
      {"[Added Associations]\na=b;\n[Default Applications]\nc=d;\n",
       "[Added Associations]\na=b;\n[Default Applications]\nx-scheme-handler/talvik=talvik-istemci.desktop;\nc=d;\n"},
  };
  for (const auto& [once, sonra] : durumlar) {
    EXPECT_EQ(mimeVarsayilani(once, tur, girdi), sonra) << once.toStdString();
    // Registering again at the next start changes nothing.
    EXPECT_EQ(mimeVarsayilani(sonra, tur, girdi), sonra);
  }
}

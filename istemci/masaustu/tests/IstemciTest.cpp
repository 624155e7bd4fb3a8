/*
 * Checks how mimeVarsayilani writes a default handler into the text of a MIME associations file,
 * comparing whole texts so that a disturbed neighbouring line also fails.
 */
#include <gtest/gtest.h>

#include "platform/MimeVarsayilani.h"

using namespace talvik::istemci;

TEST(MimeVarsayilani, OtherLinesStay) {
  const char* tur = "x-scheme-handler/talvik";
  const char* girdi = "talvik-istemci.desktop";
  // Each pair is the text before and the text expected after. A missing group is appended after a
  // blank line, an existing one gets the entry directly under its header, and the third case also
  // covers spaces around the equals sign and a missing final newline.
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

// Windows: the link scheme under the user's own classes in the registry.
#include <QDir>
#include <QSettings>

#include "Yapilandirma.h"
#include "platform/Platform.h"

namespace talvik::istemci {

void kumHavuzunuAyarla() {}  // ordinary Windows users keep the sandbox

QString kullaniciAnahtari() { return qEnvironmentVariable("USERNAME"); }

std::optional<SemaHatasi> linkSemasiniKaydet(const QString& program) {
  QSettings anahtar(QStringLiteral("HKEY_CURRENT_USER\\Software\\Classes\\") + QLatin1String(linkSemasi),
                    QSettings::NativeFormat);
  anahtar.setValue(QStringLiteral("Default"), QStringLiteral("URL:") + QLatin1String(urunAdi));
  anahtar.setValue(QStringLiteral("URL Protocol"), QString());
  anahtar.setValue(QStringLiteral("shell/open/command/Default"),
                   QLatin1Char('"') + QDir::toNativeSeparators(program) + QStringLiteral("\" \"%1\""));
  anahtar.sync();
  if (anahtar.status() != QSettings::NoError) {
    return SemaHatasi{SemaHatasi::Tur::kayitYazilamadi, QStringLiteral("kayıt defterine yazılamadı")};
  }
  return std::nullopt;
}

}  // namespace talvik::istemci

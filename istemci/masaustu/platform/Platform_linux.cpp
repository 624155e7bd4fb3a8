// Linux: an XDG desktop entry for the link scheme, the user's default for it in mimeapps.list.
#include <unistd.h>

#include <algorithm>

#include <QDir>
#include <QFile>
#include <QSaveFile>
#include <QStandardPaths>

#include "Yapilandirma.h"
#include "masaustugirdisi/MasaustuGirdisi.h"
#include "platform/MimeVarsayilani.h"
#include "platform/Platform.h"

namespace talvik::istemci {
namespace {

constexpr char kGirdiAdi[] = "talvik-istemci.desktop";
constexpr char kIkonAdi[] = "talvik-istemci";

// Writes only when the content differs, through a temporary file, so a crash never leaves half a file.
std::optional<SemaHatasi> yaz(const QString& yol, const QByteArray& icerik) {
  QFile eski(yol);
  if (eski.open(QIODevice::ReadOnly) && eski.readAll() == icerik) return std::nullopt;
  if (!QDir().mkpath(QFileInfo(yol).absolutePath())) {
    return SemaHatasi{SemaHatasi::Tur::dosyaYazilamadi, QStringLiteral("klasör oluşturulamadı: ") + QFileInfo(yol).absolutePath()};
  }
  QSaveFile dosya(yol);
  if (!dosya.open(QIODevice::WriteOnly) || dosya.write(icerik) != icerik.size() || !dosya.commit()) {
    return SemaHatasi{SemaHatasi::Tur::dosyaYazilamadi, yol + QStringLiteral(": ") + dosya.errorString()};
  }
  return std::nullopt;
}

QByteArray okunan(const QString& yol) {
  QFile dosya(yol);
  return dosya.open(QIODevice::ReadOnly) ? dosya.readAll() : QByteArray();
}

// The program path as the first word of Exec. Quotes only where the path needs them: some
// versions of xdg-open cannot read a quoted program path.
std::string execDegeri(const QString& program) {
  static const QString ayrilmis = QStringLiteral(" \t\n\"'\\><~|&;$*?#()`%=");
  const bool duz = std::none_of(program.begin(), program.end(), [](QChar c) { return ayrilmis.contains(c); });
  return duz ? program.toStdString() + " %u" : masaustuExec(program.toStdString(), "%u");
}

}  // namespace

void kumHavuzunuAyarla() {
  if (::geteuid() == 0) qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
}

QString kullaniciAnahtari() { return QString::number(::geteuid()); }

std::optional<SemaHatasi> linkSemasiniKaydet(const QString& program) {
  // Both locations follow XDG_DATA_HOME and XDG_CONFIG_HOME.
  const QString veri = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
  const QString ayar = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
  const QString mimeTuru = QStringLiteral("x-scheme-handler/") + QLatin1String(linkSemasi);

  std::string girdi = masaustuGirdisi(urunAdi, execDegeri(program));
  girdi += std::string("Comment=") + aciklama + "\nIcon=" + kIkonAdi + "\nCategories=Network;Chat;\nMimeType=" +
           mimeTuru.toStdString() + ";\n";
  const std::pair<QString, QByteArray> dosyalar[] = {
      {veri + QStringLiteral("/icons/hicolor/256x256/apps/") + kIkonAdi + QStringLiteral(".png"),
       okunan(QStringLiteral(":/ikonlar/256.png"))},
      {veri + QStringLiteral("/applications/") + kGirdiAdi, QByteArray::fromStdString(girdi)},
  };
  for (const auto& [yol, icerik] : dosyalar) {
    if (auto h = yaz(yol, icerik)) return h;
  }
  const QString liste = ayar + QStringLiteral("/mimeapps.list");
  return yaz(liste, mimeVarsayilani(okunan(liste), mimeTuru.toUtf8(), kGirdiAdi));
}

}  // namespace talvik::istemci

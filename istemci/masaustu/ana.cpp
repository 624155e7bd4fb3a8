// talvik-istemci: the web client in a window of its own, opened by talvik:// links.
#include <QApplication>
#include <QDir>
#include <QIcon>
#include <QStandardPaths>
#include <QWebEngineProfile>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "BaslangicLinki.h"
#include "Kabuk.h"
#include "Link.h"
#include "Pencere.h"
#include "SayfaSemasi.h"
#include "TekKopya.h"
#include "Yapilandirma.h"
#include "platform/TusDinleyici.h"
#include "platform/Platform.h"

using namespace talvik::istemci;

namespace {

[[noreturn]] void baslatilamadi(const QString& neden) {
  std::fprintf(stderr, "Talvik başlatılamadı: %s\n", qUtf8Printable(neden));
  std::exit(EXIT_FAILURE);
}

// Qt ends the process on a fatal message (no display, no web engine); say it in our words first.
void mesajIsleyici(QtMsgType tur, const QMessageLogContext&, const QString& mesaj) {
  if (tur == QtFatalMsg) baslatilamadi(mesaj);
  std::fprintf(stderr, "%s\n", qUtf8Printable(mesaj));
}

QStringList argumanlar(int argc, char** argv) {
  QStringList liste;
  for (int i = 0; i < argc; ++i) liste << QString::fromLocal8Bit(argv[i]);
  return liste;
}

// The shared core reads UTF-8.
std::vector<std::string> utf8(const QStringList& liste) {
  std::vector<std::string> sonuc;
  for (const QString& s : liste) sonuc.push_back(s.toStdString());
  return sonuc;
}

}  // namespace

int main(int argc, char** argv) {
  qInstallMessageHandler(mesajIsleyici);
  const QStringList args = argumanlar(argc, argv);
  if (args.size() == 2 && args[1] == QLatin1String("--version")) {
    std::printf("talvik-istemci %s\n", surum);
    return EXIT_SUCCESS;
  }

  TekKopya tekKopya(QStringLiteral("%1-%2").arg(QLatin1String(uygulamaKimligi), kullaniciAnahtari()));
  switch (tekKopya.baslat(args, QDir::currentPath())) {
    case TekKopya::Sonuc::devredildi: return EXIT_SUCCESS;
    case TekKopya::Sonuc::ulasilamadi: baslatilamadi(QStringLiteral("çalışan kopyaya ulaşılamadı"));
    case TekKopya::Sonuc::ilkKopya: break;
  }

  kumHavuzunuAyarla();
  sayfaSemasiniTanit();
  QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
  QCoreApplication::setApplicationName(QStringLiteral("talvik-istemci"));
  QCoreApplication::setApplicationVersion(QLatin1String(surum));
  // The program takes no options but --version alone: Qt and its web engine see none of the arguments.
  int qtArgc = 1;
  QApplication uygulama(qtArgc, argv);
  QApplication::setApplicationDisplayName(QLatin1String(urunAdi));
  // The desktop file the package installs: Wayland and the desktop portal know the program by it.
  QGuiApplication::setDesktopFileName(QStringLiteral("talvik-istemci"));
  QIcon ikon;
  for (const char* boyut : {"32", "128", "256"}) ikon.addFile(QStringLiteral(":/ikonlar/%1.png").arg(QLatin1String(boyut)));
  QApplication::setWindowIcon(ikon);
  if (!tekKopya.dinle()) baslatilamadi(QStringLiteral("tek kopya soketi açılamadı"));

  BaslangicLinki baslangic(linkBul(utf8(args)));
  TusDinleyici genelTus;
  Kabuk kabuk(baslangic, genelTus);

  if (const auto h = linkSemasiniKaydet(QCoreApplication::applicationFilePath())) {
    std::fprintf(stderr, "talvik:// kaydedilemedi: %s\n", qUtf8Printable(h->metin));
  }

  // A named profile on disk keeps the page's local storage between starts. Destroyed in reverse:
  // the window's page before the profile, the profile before the handler it uses.
  SayfaSemasi sema;
  QWebEngineProfile profil(QStringLiteral("talvik"));
  profil.setPersistentStoragePath(QStandardPaths::writableLocation(QStandardPaths::AppDataLocation) +
                                  QStringLiteral("/profil"));
  profil.installUrlSchemeHandler(sayfaSemasiAdi(), &sema);

  Pencere pencere(profil, kabuk);
  QObject::connect(&tekKopya, &TekKopya::ikinciBaslangic, &pencere, [&pencere](const QStringList& a) {
    pencere.oneGetir();
    if (const auto link = linkBul(utf8(a))) pencere.linkAc(*link);
  });
  pencere.show();
  return uygulama.exec();
}

#include "Pencere.h"

#include <QFile>
#include <QWebChannel>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineScript>
#include <QWebEngineScriptCollection>
#include <QWebEngineSettings>

#include "Kabuk.h"
#include "Link.h"
#include "SayfaSemasi.h"
#include "Yapilandirma.h"

namespace talvik::istemci {
namespace {

QString kaynak(const QString& yol) {
  QFile dosya(yol);
  return dosya.open(QIODevice::ReadOnly) ? QString::fromUtf8(dosya.readAll()) : QString();
}

// Only the built-in pages, with what SayfaKokeni's rule grants them.
class Sayfa : public QWebEnginePage {
 public:
  explicit Sayfa(QWebEngineProfile& profil, QObject* ust) : QWebEnginePage(&profil, ust) {
    connect(this, &QWebEnginePage::featurePermissionRequested, this, [this](const QUrl& koken, Feature ozellik) {
      const bool izin = yetkiVerilir(ozellik == MediaAudioCapture ? Yetki::mikrofon : Yetki::baska, koken);
      setFeaturePermission(koken, ozellik, izin ? PermissionGrantedByUser : PermissionDeniedByUser);
    });
  }

 protected:
  bool acceptNavigationRequest(const QUrl& adres, NavigationType, bool anaCerceve) override {
    return !anaCerceve || bizimSayfaMi(adres);
  }
};

}  // namespace

Pencere::Pencere(QWebEngineProfile& profil, Kabuk& kabuk) {
  auto* sayfa = new Sayfa(profil, this);  // owned by the window
  auto* kanal = new QWebChannel(sayfa);
  kanal->registerObject(QStringLiteral("kabuk"), &kabuk);
  sayfa->setWebChannel(kanal);

  // The command object exists before the page's own scripts run.
  QWebEngineScript betik;
  betik.setName(QStringLiteral("talvikKabuk"));
  betik.setInjectionPoint(QWebEngineScript::DocumentCreation);
  betik.setWorldId(QWebEngineScript::MainWorld);
  betik.setRunsOnSubFrames(false);
  betik.setSourceCode(kaynak(QStringLiteral(":/qtwebchannel/qwebchannel.js")) + QLatin1Char('\n') +
                      kaynak(QStringLiteral(":/kabuk.js")));
  sayfa->scripts().insert(betik);

  QWebEngineSettings* ayar = sayfa->settings();
  // The page is a secure context yet talks to servers over plain ws:// and their media ports.
  ayar->setAttribute(QWebEngineSettings::AllowRunningInsecureContent, true);
  // Voices that arrive must play without a click on each.
  ayar->setAttribute(QWebEngineSettings::PlaybackRequiresUserGesture, false);

  setPage(sayfa);
  setWindowTitle(QLatin1String(urunAdi));
  resize(baslangicGenisligi, baslangicYuksekligi);
  setMinimumSize(enAzGenislik, enAzYukseklik);
  setUrl(sayfaAdresi(QStringLiteral("index.html")));
}

void Pencere::oneGetir() {
  setWindowState(windowState() & ~Qt::WindowMinimized);
  show();
  raise();
  activateWindow();
}

void Pencere::linkAc(const std::string& link) { page()->runJavaScript(QString::fromStdString(linkAcBetigi(link))); }

}  // namespace talvik::istemci

#include "SayfaSemasi.h"

#include <QBuffer>
#include <QFile>
#include <QWebEngineUrlRequestJob>
#include <QWebEngineUrlScheme>

#include "Yapilandirma.h"

namespace talvik::istemci {
namespace {

QByteArray turu(const QString& yol) {
  static const std::pair<const char*, const char*> turler[] = {
      {".html", "text/html;charset=utf-8"}, {".js", "text/javascript;charset=utf-8"},
      {".css", "text/css;charset=utf-8"},   {".png", "image/png"},
      {".svg", "image/svg+xml"},            {".json", "application/json"},
  };
  for (const auto& [uzanti, tur] : turler) {
    if (yol.endsWith(QLatin1String(uzanti))) return tur;
  }
  return "application/octet-stream";
}

}  // namespace

void sayfaSemasiniTanit() {
  QWebEngineUrlScheme sema(sayfaSemasi);
  sema.setSyntax(QWebEngineUrlScheme::Syntax::Host);
  // CORS lets the page load its audio worklet module from the same origin.
  sema.setFlags(QWebEngineUrlScheme::SecureScheme | QWebEngineUrlScheme::CorsEnabled);
  QWebEngineUrlScheme::registerScheme(sema);
}

QUrl sayfaAdresi(const QString& dosya) {
  return QUrl(QStringLiteral("%1://%2/%3").arg(QLatin1String(sayfaSemasi), QLatin1String(sayfaHostu), dosya));
}

bool bizimSayfaMi(const QUrl& adres) {
  return adres.scheme() == QLatin1String(sayfaSemasi) && adres.host() == QLatin1String(sayfaHostu);
}

void SayfaSemasi::requestStarted(QWebEngineUrlRequestJob* is) {
  const QUrl adres = is->requestUrl();
  QString yol = adres.path();
  if (yol.isEmpty() || yol == QLatin1String("/")) yol = QStringLiteral("/index.html");
  // Resource paths are not file system paths, but ".." still has no business here.
  if (!bizimSayfaMi(adres) || yol.contains(QLatin1String(".."))) {
    is->fail(QWebEngineUrlRequestJob::UrlNotFound);
    return;
  }
  QFile dosya(QStringLiteral(":/web") + yol);
  if (!dosya.open(QIODevice::ReadOnly)) {
    is->fail(QWebEngineUrlRequestJob::UrlNotFound);
    return;
  }
  auto* tampon = new QBuffer(is);  // the job owns it
  tampon->setData(dosya.readAll());
  is->reply(turu(yol), tampon);
}

}  // namespace talvik::istemci

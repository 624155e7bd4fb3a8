/*
 * Serves the built-in web files under a URL scheme of the program's own. Once sayfaSemasiniTanit
 * has registered the scheme, the handler's requestStarted answers each request from the embedded
 * files. Address and permission checks pass the encoded URL text to the shared rules together with
 * this scheme's name.
 */
#include "SayfaSemasi.h"

#include <QBuffer>
#include <QWebEngineUrlRequestJob>
#include <QWebEngineUrlScheme>

#include "temel/MasaustuSayfasi.h"
#include "webkaynagi/WebKaynagi.h"

namespace talvik::istemci {
namespace {

std::string metin(const QUrl& adres) { return adres.toString(QUrl::FullyEncoded).toStdString(); }

}  // namespace

QByteArray sayfaSemasiAdi() {
  return QByteArray(linuxSayfaSemasi.data(), static_cast<qsizetype>(linuxSayfaSemasi.size()));
}

void sayfaSemasiniTanit() {
  QWebEngineUrlScheme sema(sayfaSemasiAdi());
  // Host syntax means an address has a host but no port or user information.
  sema.setSyntax(QWebEngineUrlScheme::Syntax::Host);
  // CORS lets the page load its audio worklet module from the same origin.
  sema.setFlags(QWebEngineUrlScheme::SecureScheme | QWebEngineUrlScheme::CorsEnabled);
  QWebEngineUrlScheme::registerScheme(sema);
}

QUrl sayfaAdresi(const QString& dosya) {
  return QUrl(QString::fromStdString(sayfaKokeni(linuxSayfaSemasi)) + QLatin1Char('/') + dosya);
}

bool bizimSayfaMi(const QUrl& adres) { return bizimAdres(metin(adres), linuxSayfaSemasi); }

bool yetkiVerilir(Yetki yetki, const QUrl& koken) { return istemci::yetkiVerilir(yetki, metin(koken), linuxSayfaSemasi); }

void SayfaSemasi::requestStarted(QWebEngineUrlRequestJob* is) {
  // Built on the first request and kept for all later ones.
  static const WebKaynagi kaynak = WebKaynagi::gomulu();
  const QUrl adres = is->requestUrl();
  // A foreign address and an unknown file both end as nullopt, so the page sees the same
  // UrlNotFound for either.
  auto dosya = bizimSayfaMi(adres) ? kaynak.oku(adres.path(QUrl::FullyEncoded).toStdString()) : std::nullopt;
  if (!dosya) {
    is->fail(QWebEngineUrlRequestJob::UrlNotFound);
    return;
  }
  // The engine reads the buffer after this function has returned, so it cannot live on the stack.
  auto* tampon = new QBuffer(is);  // the job owns it
  tampon->setData(QByteArray::fromStdString(dosya->icerik));
  is->reply(QByteArray(dosya->tur.data(), static_cast<qsizetype>(dosya->tur.size())), tampon);
}

}  // namespace talvik::istemci

#pragma once
// The scheme under which the window shows the built-in copy of the web folder.
#include <QByteArray>
#include <QUrl>
#include <QWebEngineUrlSchemeHandler>

#include "SayfaKokeni.h"

namespace talvik::istemci {

// "talvik-istemci"
QByteArray sayfaSemasiAdi();
// Must run before the application object exists: the scheme is a secure one, so the page may
// use the microphone.
void sayfaSemasiniTanit();
// talvik-istemci://talvik.localhost/<dosya>
QUrl sayfaAdresi(const QString& dosya);
// Whether an origin or address is that of the built-in pages.
bool bizimSayfaMi(const QUrl& adres);
// What the page may have (SayfaKokeni's rule) for an origin.
bool yetkiVerilir(Yetki yetki, const QUrl& koken);

class SayfaSemasi : public QWebEngineUrlSchemeHandler {
 public:
  using QWebEngineUrlSchemeHandler::QWebEngineUrlSchemeHandler;
  void requestStarted(QWebEngineUrlRequestJob* is) override;
};

}  // namespace talvik::istemci

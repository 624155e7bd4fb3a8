#pragma once
// The push-to-talk key through the desktop portal's global shortcuts (Wayland): one session that
// binds the key, and the presses and releases the portal reports for it while any program has the
// focus. Every step is asynchronous: the desktop may ask the user to confirm the shortcut first.
#include <QDBusConnection>
#include <QFuture>
#include <QObject>
#include <QPromise>
#include <QString>
#include <QVariantMap>
#include <functional>
#include <optional>

#include "GenelTus.h"

class QDBusMessage;
class QDBusPendingCallWatcher;

namespace talvik::istemci {

class PortalKisayolu : public QObject {
  Q_OBJECT

 public:
  // `uygulama`: the program's desktop file name, by which a portal knows a program that does not
  // run in a sandbox; empty leaves it to the portal.
  PortalKisayolu(QDBusConnection baglanti, QString uygulama, QObject* ust = nullptr);
  ~PortalKisayolu() override;
  // Binds the key named `kod` (KeyboardEvent.code) in a new session, closing any earlier one; an
  // empty code only closes. Gives true once the portal bound it; false where there is no portal
  // with global shortcuts, where it refused, or when a later call came first.
  QFuture<bool> izle(const QString& kod);

 signals:
  // The page's message for each press and release, repeats left out.
  void degisti(const QString& mesaj);

 private slots:
  void yanitGeldi(uint sonuc, const QVariantMap& sonuclar, const QDBusMessage& mesaj);
  void kisayolOlayi(const QDBusMessage& olay);

 private:
  enum class Adim { bos, surum, oturum, baglama, hazir };

  void surumuSor();
  void oturumAc();
  void kisayoluBagla();
  // Waits for the Response of the request the portal answers at `yol`.
  void istegiBekle(const QString& yol);
  void istegiBirak();
  void bitir(bool baglandi);
  void oturumuKapat();
  void istekYaniti(QDBusPendingCallWatcher& cagri);
  // The call's reply, left unheeded when a later step or a later izle came first.
  void yanitta(QDBusPendingCallWatcher* izleyici, std::function<void(PortalKisayolu&, QDBusPendingCallWatcher&)> devam);
  QString belirtec(char tur) const;
  QString beklenenYol(const char* tur, const QString& belirtec) const;

  QDBusConnection baglanti_;
  QString uygulama_;
  Adim adim_ = Adim::bos;
  unsigned nesil_ = 0;
  QString kod_;
  QString istek_;  // the request whose Response is awaited
  QString oturum_;
  TusDurumu durum_;
  std::optional<QPromise<bool>> soz_;
};

}  // namespace talvik::istemci

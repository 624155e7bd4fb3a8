/*
 * Sorts page commands into two paths: a global key request goes to the key listener and is
 * answered when its future finishes, while any other command gets its kabukKomutu answer in a
 * future that is already complete. Key messages from the listener reach the page through the tus
 * signal.
 */
#include "Kabuk.h"

#include "GenelTus.h"
#include "KabukKomutu.h"
#include "platform/TusDinleyici.h"
#include "temel/JsonMetni.h"

namespace talvik::istemci {

Kabuk::Kabuk(BaslangicLinki& baslangic, TusDinleyici& genelTus, QObject* ust)
    : QObject(ust), baslangic_(baslangic), genelTus_(genelTus) {
  // The web channel waits on a returned future through its conversion to QFuture<void>.
  qRegisterMetaType<QFuture<QString>>();
  connect(&genelTus_, &TusDinleyici::degisti, this, &Kabuk::tus);
}

QFuture<QString> Kabuk::cagir(const QString& komut) {
  const std::string k = komut.toStdString();
  if (const auto kod = genelTusIstegi(k)) {
    return genelTus_.izle(QString::fromStdString(*kod)).then([](const QString& yol) {
      // An empty string becomes a bare null, not a quoted empty string.
      return yol.isEmpty() ? QStringLiteral("null") : QString::fromStdString(jsonMetni(yol.toStdString()));
    });
  }
  return QtFuture::makeReadyFuture(QString::fromStdString(kabukKomutu(k, baslangic_)));
}

}  // namespace talvik::istemci

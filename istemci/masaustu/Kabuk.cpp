#include "Kabuk.h"

#include "GenelTus.h"
#include "KabukKomutu.h"
#include "platform/TusDinleyici.h"
#include "temel/JsonMetni.h"

namespace talvik::istemci {

Kabuk::Kabuk(BaslangicLinki& baslangic, TusDinleyici& genelTus, QObject* ust)
    : QObject(ust), baslangic_(baslangic), genelTus_(genelTus) {
  connect(&genelTus_, &TusDinleyici::degisti, this, &Kabuk::tus);
}

QString Kabuk::cagir(const QString& komut) {
  const std::string k = komut.toStdString();
  if (const auto kod = genelTusIstegi(k)) {
    const QString yol = genelTus_.izle(QString::fromStdString(*kod));
    return yol.isEmpty() ? QStringLiteral("null") : QString::fromStdString(jsonMetni(yol.toStdString()));
  }
  return QString::fromStdString(kabukKomutu(k, baslangic_));
}

}  // namespace talvik::istemci

#include "Kabuk.h"

#include "KabukKomutu.h"

namespace talvik::istemci {

QString Kabuk::cagir(const QString& komut) {
  return QString::fromStdString(kabukKomutu(komut.toStdString(), baslangic_));
}

}  // namespace talvik::istemci

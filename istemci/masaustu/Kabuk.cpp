#include "Kabuk.h"

#include "Link.h"

namespace talvik::istemci {

QString Kabuk::cagir(const QString& komut) {
  if (komut == QLatin1String("baslangic_linki")) {
    if (const auto link = baslangic_.al()) return jsonMetni(*link);
  }
  return QStringLiteral("null");
}

}  // namespace talvik::istemci

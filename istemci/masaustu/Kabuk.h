#pragma once
// The object that page script reaches as talvikKabuk.cagir(komut).
#include <QObject>

#include "BaslangicLinki.h"

namespace talvik::istemci {

class Kabuk : public QObject {
  Q_OBJECT

 public:
  explicit Kabuk(BaslangicLinki& baslangic, QObject* ust = nullptr) : QObject(ust), baslangic_(baslangic) {}
  // The command's answer as JSON text; unknown commands answer null.
  Q_INVOKABLE QString cagir(const QString& komut);

 private:
  BaslangicLinki& baslangic_;
};

}  // namespace talvik::istemci

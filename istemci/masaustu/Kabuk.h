#pragma once
// The object that page script reaches as talvikKabuk.cagir(komut).
#include <QObject>

#include "BaslangicLinki.h"

namespace talvik::istemci {

class TusDinleyici;

class Kabuk : public QObject {
  Q_OBJECT

 public:
  Kabuk(BaslangicLinki& baslangic, TusDinleyici& genelTus, QObject* ust = nullptr);
  // The command's answer as JSON text; unknown commands answer null.
  Q_INVOKABLE QString cagir(const QString& komut);

 signals:
  // A message for the page that it did not ask for: the push-to-talk key's presses and releases.
  void tus(const QString& mesaj);

 private:
  BaslangicLinki& baslangic_;
  TusDinleyici& genelTus_;
};

}  // namespace talvik::istemci

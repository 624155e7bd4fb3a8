#pragma once
// The object that page script reaches as talvikKabuk.cagir(komut).
#include <QFuture>
#include <QObject>

#include "BaslangicLinki.h"

namespace talvik::istemci {

class TusDinleyici;

class Kabuk : public QObject {
  Q_OBJECT

 public:
  Kabuk(BaslangicLinki& baslangic, TusDinleyici& genelTus, QObject* ust = nullptr);
  // The command's answer as JSON text; unknown commands answer null. The web channel sends it once
  // the future is ready: the global key's answer may wait for the desktop.
  Q_INVOKABLE QFuture<QString> cagir(const QString& komut);

 signals:
  // A message for the page that it did not ask for: the push-to-talk key's presses and releases.
  void tus(const QString& mesaj);

 private:
  BaslangicLinki& baslangic_;
  TusDinleyici& genelTus_;
};

}  // namespace talvik::istemci

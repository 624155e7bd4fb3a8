#pragma once
// One running copy per user: a later start hands its arguments and working folder to it.
#include <QLocalServer>
#include <QLockFile>
#include <QObject>
#include <QStringList>
#include <memory>

namespace talvik::istemci {

class TekKopya : public QObject {
  Q_OBJECT

 public:
  enum class Sonuc { ilkKopya, devredildi, ulasilamadi };

  explicit TekKopya(const QString& anahtar);
  // Before the application object: either this becomes the running copy, or the start is handed
  // to the one that runs.
  Sonuc baslat(const QStringList& argumanlar, const QString& klasor);
  // In the running copy, once its event loop can run: listens for later starts.
  bool dinle();

 signals:
  void ikinciBaslangic(const QStringList& argumanlar, const QString& klasor);

 private:
  void baglantiGeldi();

  QString anahtar_;
  QLockFile kilit_;
  std::unique_ptr<QLocalServer> sunucu_;
};

}  // namespace talvik::istemci

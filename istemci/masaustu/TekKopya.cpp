#include "TekKopya.h"

#include <QDataStream>
#include <QDeadlineTimer>
#include <QDir>
#include <QLocalSocket>
#include <QThread>

namespace talvik::istemci {
namespace {

constexpr int kBaglanmaMs = 10000;
constexpr int kYanitMs = 10000;
constexpr char kAlindi = 1;

}  // namespace

TekKopya::TekKopya(const QString& anahtar)
    : anahtar_(anahtar), kilit_(QDir(QDir::tempPath()).filePath(anahtar + QStringLiteral(".kilit"))) {
  // A copy may run for days: only a dead holder makes the lock stale, never its age.
  kilit_.setStaleLockTime(0);
}

TekKopya::Sonuc TekKopya::baslat(const QStringList& argumanlar, const QString& klasor) {
  // The lock file names its holder's process, so a crashed copy's lock is taken over.
  if (kilit_.tryLock(0)) return Sonuc::ilkKopya;
  QByteArray mesaj;
  {
    QDataStream cikti(&mesaj, QIODevice::WriteOnly);
    cikti << argumanlar << klasor;
  }
  // The running copy may hold the lock but not listen yet: try again until it does.
  for (QDeadlineTimer son(kBaglanmaMs); !son.hasExpired(); QThread::msleep(50)) {
    QLocalSocket soket;
    soket.connectToServer(anahtar_);
    if (!soket.waitForConnected(1000)) {
      // The holder may have ended meanwhile: then this start becomes the running copy.
      if (kilit_.tryLock(0)) return Sonuc::ilkKopya;
      continue;
    }
    soket.write(mesaj);
    // The running copy answers once it has taken the start over.
    if (soket.waitForBytesWritten(kYanitMs) && soket.waitForReadyRead(kYanitMs)) return Sonuc::devredildi;
  }
  return Sonuc::ulasilamadi;
}

bool TekKopya::dinle() {
  sunucu_ = std::make_unique<QLocalServer>();
  sunucu_->setSocketOptions(QLocalServer::UserAccessOption);
  // A socket file left by a crashed copy would make listening fail; this copy holds the lock.
  QLocalServer::removeServer(anahtar_);
  if (!sunucu_->listen(anahtar_)) return false;
  connect(sunucu_.get(), &QLocalServer::newConnection, this, &TekKopya::baglantiGeldi);
  return true;
}

void TekKopya::baglantiGeldi() {
  while (QLocalSocket* soket = sunucu_->nextPendingConnection()) {
    connect(soket, &QLocalSocket::disconnected, soket, &QObject::deleteLater);
    connect(soket, &QLocalSocket::readyRead, this, [this, soket] {
      QDataStream girdi(soket);
      girdi.startTransaction();
      QStringList argumanlar;
      QString klasor;
      girdi >> argumanlar >> klasor;
      if (!girdi.commitTransaction()) {
        // Garbage cannot become a start; otherwise the rest is still on its way.
        if (girdi.status() == QDataStream::ReadCorruptData) soket->abort();
        return;
      }
      soket->write(&kAlindi, 1);
      soket->flush();
      emit ikinciBaslangic(argumanlar, klasor);
    });
  }
}

}  // namespace talvik::istemci

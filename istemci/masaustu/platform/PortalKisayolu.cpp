#include "platform/PortalKisayolu.h"

#include <QDBusArgument>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusObjectPath>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusVariant>
#include <utility>

#include "platform/PortalTetigi.h"

namespace talvik::istemci::portal {

// One shortcut as BindShortcuts takes it: (id, {description, preferred_trigger}).
struct Kisayol {
  QString kimlik;
  QVariantMap ozellikler;
};

QDBusArgument& operator<<(QDBusArgument& a, const Kisayol& k) {
  a.beginStructure();
  a << k.kimlik << k.ozellikler;
  a.endStructure();
  return a;
}

const QDBusArgument& operator>>(const QDBusArgument& a, Kisayol& k) {
  a.beginStructure();
  a >> k.kimlik >> k.ozellikler;
  a.endStructure();
  return a;
}

}  // namespace talvik::istemci::portal

Q_DECLARE_METATYPE(talvik::istemci::portal::Kisayol)

namespace talvik::istemci {
namespace {

const QString kServis = QStringLiteral("org.freedesktop.portal.Desktop");
const QString kYol = QStringLiteral("/org/freedesktop/portal/desktop");
const QString kArayuz = QStringLiteral("org.freedesktop.portal.GlobalShortcuts");
const QString kIstekArayuzu = QStringLiteral("org.freedesktop.portal.Request");
const QString kOturumArayuzu = QStringLiteral("org.freedesktop.portal.Session");
const QString kKimlik = QStringLiteral("talvik-bas-konus");
const char* const kYanitYuvasi = SLOT(yanitGeldi(uint,QVariantMap,QDBusMessage));

QDBusMessage portalCagrisi(const QString& yol, const QString& arayuz, const QString& yontem) {
  return QDBusMessage::createMethodCall(kServis, yol, arayuz, yontem);
}

// Portals give the session as a string, as an object path in newer versions.
QString yolMetni(const QVariant& v) {
  return v.metaType() == QMetaType::fromType<QDBusObjectPath>() ? v.value<QDBusObjectPath>().path() : v.toString();
}

}  // namespace

PortalKisayolu::PortalKisayolu(QDBusConnection baglanti, QString uygulama, QObject* ust)
    : QObject(ust), baglanti_(std::move(baglanti)), uygulama_(std::move(uygulama)) {
  qDBusRegisterMetaType<portal::Kisayol>();
  qDBusRegisterMetaType<QList<portal::Kisayol>>();
  // Presses and releases come as signals of the portal itself, for every session of this program.
  for (const char* olay : {"Activated", "Deactivated"}) {
    baglanti_.connect(kServis, kYol, kArayuz, QLatin1String(olay), this, SLOT(kisayolOlayi(QDBusMessage)));
  }
}

PortalKisayolu::~PortalKisayolu() { oturumuKapat(); }

QFuture<bool> PortalKisayolu::izle(const QString& kod) {
  ++nesil_;
  istegiBirak();
  if (soz_) bitir(false);
  oturumuKapat();
  durum_.izle("");
  adim_ = Adim::bos;
  if (kod.isEmpty()) return QtFuture::makeReadyFuture(false);
  kod_ = kod;
  soz_.emplace();
  soz_->start();
  auto gelecek = soz_->future();
  surumuSor();
  return gelecek;
}

// A desktop without global shortcuts has no such interface, and so no version of it.
void PortalKisayolu::surumuSor() {
  adim_ = Adim::surum;
  // Newer portals learn a program outside a sandbox by this, before anything else it asks; older
  // ones answer an error, which changes nothing.
  if (!uygulama_.isEmpty()) {
    auto kayit = portalCagrisi(kYol, QStringLiteral("org.freedesktop.host.portal.Registry"), QStringLiteral("Register"));
    kayit << std::exchange(uygulama_, QString()) << QVariantMap();
    baglanti_.send(kayit);
  }
  auto m = portalCagrisi(kYol, QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Get"));
  m << kArayuz << QStringLiteral("version");
  yanitta(new QDBusPendingCallWatcher(baglanti_.asyncCall(m), this), [](PortalKisayolu& p, QDBusPendingCallWatcher& c) {
    const QDBusPendingReply<QDBusVariant> surum = c;
    if (surum.isError() || surum.value().variant().toUInt() < 1) return p.bitir(false);
    p.oturumAc();
  });
}

void PortalKisayolu::oturumAc() {
  adim_ = Adim::oturum;
  const QString istek = belirtec('o');
  const QString oturum = belirtec('s');
  // Known before the answer, so that a session given up meanwhile is still closed.
  oturum_ = beklenenYol("session", oturum);
  istegiBekle(beklenenYol("request", istek));
  auto m = portalCagrisi(kYol, kArayuz, QStringLiteral("CreateSession"));
  m << QVariantMap{{QStringLiteral("handle_token"), istek}, {QStringLiteral("session_handle_token"), oturum}};
  yanitta(new QDBusPendingCallWatcher(baglanti_.asyncCall(m), this), &PortalKisayolu::istekYaniti);
}

void PortalKisayolu::kisayoluBagla() {
  adim_ = Adim::baglama;
  const QString istek = belirtec('b');
  istegiBekle(beklenenYol("request", istek));
  QVariantMap ozellikler{{QStringLiteral("description"), QStringLiteral("Bas-konuş")}};
  if (const QString tetik = portalTetigi(kod_); !tetik.isEmpty()) ozellikler.insert(QStringLiteral("preferred_trigger"), tetik);
  auto m = portalCagrisi(kYol, kArayuz, QStringLiteral("BindShortcuts"));
  m << QVariant::fromValue(QDBusObjectPath(oturum_))
    << QVariant::fromValue(QList<portal::Kisayol>{{kKimlik, ozellikler}}) << QString()
    << QVariantMap{{QStringLiteral("handle_token"), istek}};
  yanitta(new QDBusPendingCallWatcher(baglanti_.asyncCall(m), this), &PortalKisayolu::istekYaniti);
}

// The call only made the request; its outcome comes as the request's Response. Older portals put
// the request at a path of their own choosing.
void PortalKisayolu::istekYaniti(QDBusPendingCallWatcher& c) {
  const QDBusPendingReply<QDBusObjectPath> istek = c;
  if (istek.isError()) return bitir(false);
  if (!istek_.isEmpty() && istek.value().path() != istek_) istegiBekle(istek.value().path());
}

void PortalKisayolu::yanitta(QDBusPendingCallWatcher* izleyici, std::function<void(PortalKisayolu&, QDBusPendingCallWatcher&)> devam) {
  // The watcher is this object's child and deletes itself once answered.
  const unsigned nesil = nesil_;
  const Adim adim = adim_;
  connect(izleyici, &QDBusPendingCallWatcher::finished, this, [this, nesil, adim, devam](QDBusPendingCallWatcher* c) {
    c->deleteLater();
    if (nesil == nesil_ && adim == adim_) devam(*this, *c);
  });
}

void PortalKisayolu::istegiBekle(const QString& yol) {
  istegiBirak();
  istek_ = yol;
  baglanti_.connect(kServis, istek_, kIstekArayuzu, QStringLiteral("Response"), this, kYanitYuvasi);
}

void PortalKisayolu::istegiBirak() {
  if (istek_.isEmpty()) return;
  baglanti_.disconnect(kServis, istek_, kIstekArayuzu, QStringLiteral("Response"), this, kYanitYuvasi);
  istek_.clear();
}

void PortalKisayolu::yanitGeldi(uint sonuc, const QVariantMap& sonuclar, const QDBusMessage& mesaj) {
  if (istek_.isEmpty() || mesaj.path() != istek_) return;
  istegiBirak();
  if (sonuc != 0) return bitir(false);
  if (adim_ == Adim::baglama) return bitir(true);
  if (adim_ != Adim::oturum) return;
  if (const QString oturum = yolMetni(sonuclar.value(QStringLiteral("session_handle"))); !oturum.isEmpty()) oturum_ = oturum;
  kisayoluBagla();
}

void PortalKisayolu::bitir(bool baglandi) {
  adim_ = baglandi ? Adim::hazir : Adim::bos;
  if (!baglandi) {
    istegiBirak();
    oturumuKapat();
    durum_.izle("");
  } else {
    durum_.izle(kod_.toStdString());
  }
  if (!soz_) return;
  soz_->addResult(baglandi);
  soz_->finish();
  soz_.reset();
}

void PortalKisayolu::oturumuKapat() {
  if (oturum_.isEmpty()) return;
  baglanti_.send(portalCagrisi(oturum_, kOturumArayuzu, QStringLiteral("Close")));
  oturum_.clear();
}

// Activated and Deactivated: (session, shortcut id, timestamp, options).
void PortalKisayolu::kisayolOlayi(const QDBusMessage& olay) {
  const QVariantList a = olay.arguments();
  if (adim_ != Adim::hazir || a.size() < 2 || yolMetni(a.at(0)) != oturum_ || a.at(1).toString() != kKimlik) return;
  if (const auto mesaj = durum_.gecis(olay.member() == QLatin1String("Activated"))) emit degisti(QString::fromStdString(*mesaj));
}

// Request and session paths are made of the caller's bus name and a token of its choosing.
QString PortalKisayolu::belirtec(char tur) const {
  return QStringLiteral("talvik_%1%2").arg(QLatin1Char(tur)).arg(nesil_);
}

QString PortalKisayolu::beklenenYol(const char* tur, const QString& belirtec) const {
  QString gonderen = baglanti_.baseService().mid(1);
  gonderen.replace(QLatin1Char('.'), QLatin1Char('_'));
  return QStringLiteral("%1/%2/%3/%4").arg(kYol, QLatin1String(tur), gonderen, belirtec);
}

}  // namespace talvik::istemci

// The portal's global shortcut against a stand-in portal (tests/istemci/sahte_portal.py) on a bus
// of the test's own, with no service activation: nothing else on the machine answers in its place.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusReply>
#include <QDeadlineTimer>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QProcess>
#include <QTemporaryDir>
#include <functional>
#include <memory>

#include "platform/PortalKisayolu.h"
#include "platform/PortalTetigi.h"

using namespace talvik::istemci;

namespace {

const QString kKimlik = QStringLiteral("talvik-bas-konus");
const QString kBasildi = QStringLiteral(R"({"tus":"KeyV","basili":true})");
const QString kBirakildi = QStringLiteral(R"({"tus":"KeyV","basili":false})");

// Runs the event loop until `kosul` holds; false when it did not within the bound.
bool bekle(const std::function<bool()>& kosul) {
  const QDeadlineTimer sinir(20000);
  while (!kosul()) {
    if (sinir.hasExpired()) return false;
    QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 100);
  }
  return true;
}

// The first line a started program prints.
QString ilkSatir(QProcess& p) {
  const QDeadlineTimer sinir(20000);
  while (!p.canReadLine() && !sinir.hasExpired() && p.state() != QProcess::NotRunning) p.waitForReadyRead(1000);
  return QString::fromUtf8(p.readLine()).trimmed();
}

// A program the test started, ended with the test.
struct Surec {
  QProcess p;
  ~Surec() {
    p.kill();
    p.waitForFinished();
  }
};

class PortalTesti : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(dizin_.isValid());
    QFile ayar(dizin_.filePath(QStringLiteral("bus.conf")));
    ASSERT_TRUE(ayar.open(QIODevice::WriteOnly));
    ayar.write(QStringLiteral(R"(<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig><type>session</type><listen>unix:path=%1/bus</listen><auth>EXTERNAL</auth>
<policy context="default"><allow send_destination="*" eavesdrop="true"/><allow eavesdrop="true"/><allow own="*"/></policy>
</busconfig>)").arg(dizin_.path()).toUtf8());
    ayar.close();
    bus_.p.start(QStringLiteral("dbus-daemon"), {QStringLiteral("--config-file=") + ayar.fileName(), QStringLiteral("--nofork"),
                                                 QStringLiteral("--print-address")});
    adres_ = ilkSatir(bus_.p);
    ASSERT_FALSE(adres_.isEmpty()) << "dbus-daemon başlamadı: " << bus_.p.readAllStandardError().toStdString();
    baglanti_ = std::make_unique<QDBusConnection>(QDBusConnection::connectToBus(adres_, QStringLiteral("portal-testi")));
    ASSERT_TRUE(baglanti_->isConnected());
  }

  void TearDown() override {
    baglanti_.reset();
    QDBusConnection::disconnectFromBus(QStringLiteral("portal-testi"));
  }

  void sahteBaslat(const char* kip) {
    sahte_ = std::make_unique<Surec>();
    sahte_->p.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    sahte_->p.start(QStringLiteral(SAHTE_PORTAL), {adres_, QLatin1String(kip)});
    ASSERT_EQ(ilkSatir(sahte_->p), QStringLiteral("hazir"));
  }

  QDBusMessage denetim(const char* yontem, const QVariantList& argumanlar = {}) const {
    auto m = QDBusMessage::createMethodCall(QStringLiteral("org.freedesktop.portal.Desktop"), QStringLiteral("/org/freedesktop/portal/desktop"),
                                            QStringLiteral("org.talvik.SahtePortal"), QLatin1String(yontem));
    m.setArguments(argumanlar);
    return baglanti_->call(m);
  }

  // The calls the stand-in received, each [method, arguments...].
  QJsonArray cagrilar() const {
    const QDBusReply<QString> r = denetim("Cagrilar");
    return QJsonDocument::fromJson(r.value().toUtf8()).array();
  }

  QJsonArray cagri(const QString& ad) const {
    for (const auto c : cagrilar()) {
      if (c.toArray().at(0).toString() == ad) return c.toArray();
    }
    return {};
  }

  void tus(const char* yontem, const QString& kimlik) const { denetim(yontem, {kimlik}); }

  QTemporaryDir dizin_;
  Surec bus_;
  QString adres_;
  std::unique_ptr<QDBusConnection> baglanti_;
  std::unique_ptr<Surec> sahte_;
};

TEST_F(PortalTesti, BindsTheKeyReportsItsPressesAndReleasesAndClosesTheSessionOnStop) {
  sahteBaslat("normal");
  PortalKisayolu portal(*baglanti_, QStringLiteral("talvik-istemci"));
  QStringList mesajlar;
  QObject::connect(&portal, &PortalKisayolu::degisti, [&](const QString& m) { mesajlar << m; });
  auto baglandi = portal.izle(QStringLiteral("KeyV"));
  ASSERT_TRUE(bekle([&] { return baglandi.isFinished(); }));
  EXPECT_TRUE(baglandi.result());

  // The program names itself first, once.
  EXPECT_EQ(cagrilar().at(0).toArray(), QJsonArray({QStringLiteral("Register"), QStringLiteral("talvik-istemci")}));
  const QJsonArray oturum = cagri(QStringLiteral("CreateSession"));
  const QJsonArray bagla = cagri(QStringLiteral("BindShortcuts"));
  ASSERT_FALSE(bagla.isEmpty());
  const QString oturumYolu = bagla.at(1).toString();
  EXPECT_TRUE(oturumYolu.endsWith(oturum.at(1)[QStringLiteral("session_handle_token")].toString()));
  const QJsonArray kisayol = bagla.at(2).toArray().at(0).toArray();
  EXPECT_EQ(kisayol.at(0).toString(), kKimlik);
  EXPECT_EQ(kisayol.at(1)[QStringLiteral("description")].toString(), QStringLiteral("Bas-konuş"));
  EXPECT_EQ(kisayol.at(1)[QStringLiteral("preferred_trigger")].toString(), QStringLiteral("v"));
  EXPECT_EQ(bagla.at(3).toString(), QString());

  tus("Bas", kKimlik);
  ASSERT_TRUE(bekle([&] { return !mesajlar.isEmpty(); }));
  tus("Bas", kKimlik);  // the portal's repeat
  tus("Birak", QStringLiteral("baska-kisayol"));
  // The stand-in's answer comes after the signals it sent before it: they are here once it is.
  cagrilar();
  QCoreApplication::processEvents();
  EXPECT_EQ(mesajlar, QStringList({kBasildi}));
  tus("Birak", kKimlik);
  ASSERT_TRUE(bekle([&] { return mesajlar.size() >= 2; }));
  EXPECT_EQ(mesajlar, QStringList({kBasildi, kBirakildi}));

  EXPECT_FALSE(portal.izle(QString()).result());
  ASSERT_TRUE(bekle([&] { return !cagri(QStringLiteral("Close")).isEmpty(); }));
  EXPECT_EQ(cagri(QStringLiteral("Close")).at(1).toString(), oturumYolu);
}

// Where the desktop offers no global shortcut, the answer is false and the page keeps its own key.
TEST_F(PortalTesti, NoPortalNoInterfaceOrARefusalAnswerFalse) {
  for (const char* kip : {"", "arayuzsuz", "reddet-oturum", "reddet-bagla"}) {
    SCOPED_TRACE(kip);
    sahte_.reset();
    if (*kip) sahteBaslat(kip);
    PortalKisayolu portal(*baglanti_, QStringLiteral("talvik-istemci"));
    auto baglandi = portal.izle(QStringLiteral("KeyV"));
    ASSERT_TRUE(bekle([&] { return baglandi.isFinished(); }));
    EXPECT_FALSE(baglandi.result());
    // The session made before the refused binding is not left open.
    if (QLatin1String(kip) == QLatin1String("reddet-bagla")) {
      EXPECT_TRUE(bekle([&] { return !cagri(QStringLiteral("Close")).isEmpty(); }));
    }
  }
}

// The dialog still open when the page asks for another key or stops: the waiting answer is false,
// the page hears only the newer one, and the unfinished session is closed.
TEST_F(PortalTesti, ALaterRequestGivesUpTheWaitingOne) {
  sahteBaslat("bekle");
  PortalKisayolu portal(*baglanti_, QStringLiteral("talvik-istemci"));
  auto ilk = portal.izle(QStringLiteral("KeyV"));
  ASSERT_TRUE(bekle([&] { return !cagri(QStringLiteral("BindShortcuts")).isEmpty(); }));
  EXPECT_FALSE(ilk.isFinished());
  const QString oturumYolu = cagri(QStringLiteral("BindShortcuts")).at(1).toString();
  auto ikinci = portal.izle(QStringLiteral("F13"));
  ASSERT_TRUE(ilk.isFinished());
  EXPECT_FALSE(ilk.result());
  EXPECT_FALSE(ikinci.isFinished());
  ASSERT_TRUE(bekle([&] { return !cagri(QStringLiteral("Close")).isEmpty(); }));
  EXPECT_EQ(cagri(QStringLiteral("Close")).at(1).toString(), oturumYolu);
}

TEST(PortalTetigi, NamesKeysTheWayTheDesktopDoes) {
  const std::pair<const char*, const char*> ornekler[] = {
      {"KeyQ", "q"},        {"Digit0", "0"},          {"F1", "F1"},   {"F24", "F24"},         {"F25", ""},
      {"Numpad5", "KP_5"},  {"NumpadEnter", "KP_Enter"}, {"Space", "space"}, {"ControlRight", "Control_R"},
      {"Quote", "apostrophe"}, {"Pause", ""},         {"keyq", ""},
  };
  for (const auto& [kod, tetik] : ornekler) EXPECT_EQ(portalTetigi(QLatin1String(kod)), QLatin1String(tetik)) << kod;
}

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication uygulama(argc, argv);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}

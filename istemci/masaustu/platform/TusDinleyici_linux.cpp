// Linux on X11: the X server's input extension reports raw key events to the root window whatever
// has the focus, and without taking the key from the focused program. Under Wayland (XWayland
// included) no such report exists for ordinary programs: the desktop portal's global shortcuts
// stand in where the desktop offers them, otherwise the page's own key is used.
#include <QDBusConnection>
#include <QGuiApplication>
#include <QSocketNotifier>

#include "GenelTus.h"
#include "platform/PortalKisayolu.h"
#include "platform/TusDinleyici.h"

// After Qt: Xlib's macros (Bool, None, Status) would clash with Qt's names.
#include <X11/Xlib.h>
#include <X11/extensions/XInput2.h>

namespace talvik::istemci {
namespace {

constexpr int kXTusKaydirma = 8;  // X keycodes are evdev numbers plus 8

struct EkranKapatici {
  void operator()(Display* d) const { XCloseDisplay(d); }
};

}  // namespace

struct TusDinleyici::Ic {
  std::unique_ptr<Display, EkranKapatici> ekran;
  std::unique_ptr<QSocketNotifier> bildirici;
  int xiKodu = 0;
  int xTusu = 0;
  TusDurumu durum;
  std::unique_ptr<PortalKisayolu> portal;

  // The portal's session on the session bus, made at the first request.
  PortalKisayolu& portalKisayolu(TusDinleyici& sahip) {
    if (!portal) {
      portal = std::make_unique<PortalKisayolu>(QDBusConnection::sessionBus(), QGuiApplication::desktopFileName());
      QObject::connect(portal.get(), &PortalKisayolu::degisti, &sahip, &TusDinleyici::degisti);
    }
    return *portal;
  }

  // A connection of our own to the X server, listening for raw key events on the root window.
  bool baglan(TusDinleyici& sahip) {
    if (ekran) return true;
    std::unique_ptr<Display, EkranKapatici> d(XOpenDisplay(nullptr));
    int olay = 0;
    int hata = 0;
    if (!d || !XQueryExtension(d.get(), "XInputExtension", &xiKodu, &olay, &hata)) return false;
    // 2.1 or later delivers raw events even while another client grabs the keyboard.
    int ana = 2;
    int alt = 2;
    if (XIQueryVersion(d.get(), &ana, &alt) != Success || (ana == 2 && alt < 1)) return false;
    unsigned char maske[XIMaskLen(XI_LASTEVENT)] = {};
    XISetMask(maske, XI_RawKeyPress);
    XISetMask(maske, XI_RawKeyRelease);
    XIEventMask secim{XIAllMasterDevices, static_cast<int>(sizeof maske), maske};
    XISelectEvents(d.get(), DefaultRootWindow(d.get()), &secim, 1);
    XSync(d.get(), False);
    ekran = std::move(d);
    bildirici = std::make_unique<QSocketNotifier>(ConnectionNumber(ekran.get()), QSocketNotifier::Read);
    QObject::connect(bildirici.get(), &QSocketNotifier::activated, &sahip, [this, &sahip] { oku(sahip); });
    return true;
  }

  void oku(TusDinleyici& sahip) {
    while (XPending(ekran.get()) > 0) {
      XEvent olay;
      XNextEvent(ekran.get(), &olay);
      XGenericEventCookie* c = &olay.xcookie;
      if (c->type != GenericEvent || c->extension != xiKodu || !XGetEventData(ekran.get(), c)) continue;
      const auto* ham = static_cast<const XIRawEvent*>(c->data);
      const bool bizim = ham->detail == xTusu && (c->evtype == XI_RawKeyPress || c->evtype == XI_RawKeyRelease);
      const bool basildi = c->evtype == XI_RawKeyPress;
      XFreeEventData(ekran.get(), c);
      if (!bizim) continue;
      if (const auto mesaj = durum.gecis(basildi)) emit sahip.degisti(QString::fromStdString(*mesaj));
    }
  }
};

TusDinleyici::TusDinleyici(QObject* ust) : QObject(ust), ic_(std::make_unique<Ic>()) {}
TusDinleyici::~TusDinleyici() = default;

QFuture<QString> TusDinleyici::izle(const QString& kod) {
  const std::string ad = kod.toStdString();
  const auto kodlar = tusKodlari(ad);
  // Under XWayland the X server sees only its own windows' keys: a Wayland session means the portal.
  if (QGuiApplication::platformName() == QLatin1String("wayland") || qEnvironmentVariableIsSet("WAYLAND_DISPLAY")) {
    return ic_->portalKisayolu(*this).izle(kodlar ? kod : QString()).then([](bool baglandi) {
      return baglandi ? QStringLiteral("portal") : QString();
    });
  }
  if (!kodlar || QGuiApplication::platformName() != QLatin1String("xcb") || !ic_->baglan(*this)) {
    ic_->durum.izle("");
    return QtFuture::makeReadyFuture(QString());
  }
  ic_->xTusu = kodlar->evdev + kXTusKaydirma;
  ic_->durum.izle(ad);
  return QtFuture::makeReadyFuture(QStringLiteral("x11"));
}

}  // namespace talvik::istemci

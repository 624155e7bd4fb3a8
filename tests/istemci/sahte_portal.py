#!/usr/bin/python3
"""A stand-in for the desktop portal's global shortcuts on a test's own bus (Debian's python3, for
python3-dbus and python3-gi).

Usage: sahte_portal.py <bus address> <kip>
  kip: "normal"; "arayuzsuz" (a portal without global shortcuts); "reddet-oturum" / "reddet-bagla"
  (CreateSession / BindShortcuts answered with a refusal); "bekle" (BindShortcuts never answered,
  like a dialog left open).
It records the calls it receives, and the test drives it through org.talvik.SahtePortal:
Bas(id) / Birak(id) emit Activated / Deactivated for the last bound session, Cagrilar() gives the
calls as JSON. Prints "hazir" once it owns the portal's name.
"""
import json
import sys

import dbus
import dbus.mainloop.glib
import dbus.service
from gi.repository import GLib

GS = "org.freedesktop.portal.GlobalShortcuts"
KOK = "/org/freedesktop/portal/desktop"
DENETIM = "org.talvik.SahtePortal"

adres, kip = sys.argv[1], sys.argv[2]
dbus.mainloop.glib.DBusGMainLoop(set_as_default=True)
bus = dbus.bus.BusConnection(adres)
cagrilar = []


def yol(tur, gonderen, belirtec):
    return f"{KOK}/{tur}/{gonderen[1:].replace('.', '_')}/{belirtec}"


class Istek(dbus.service.Object):
    @dbus.service.signal("org.freedesktop.portal.Request", signature="ua{sv}")
    def Response(self, sonuc, sonuclar):
        pass


def yanitla(istek, sonuc, sonuclar):
    # After the method's own reply, as a real portal answers once the user has chosen.
    def gonder():
        nesne = Istek(bus, istek)
        nesne.Response(dbus.UInt32(sonuc), dbus.Dictionary(sonuclar, signature="sv"))
        nesne.remove_from_connection()
        return False

    GLib.idle_add(gonder)


class Oturum(dbus.service.Object):
    def __init__(self, yol_):
        super().__init__(bus, yol_)
        self.yol = yol_

    @dbus.service.method("org.freedesktop.portal.Session", in_signature="", out_signature="")
    def Close(self):
        cagrilar.append(["Close", self.yol])
        self.remove_from_connection()


class Masaustu(dbus.service.Object):
    def __init__(self):
        super().__init__(bus, KOK)
        self.bagli = None

    @dbus.service.method(dbus.PROPERTIES_IFACE, in_signature="ss", out_signature="v")
    def Get(self, arayuz, ad):
        if arayuz == GS and ad == "version" and kip != "arayuzsuz":
            return dbus.UInt32(1)
        raise dbus.exceptions.DBusException("yok", name="org.freedesktop.DBus.Error.InvalidArgs")

    @dbus.service.method("org.freedesktop.host.portal.Registry", in_signature="sa{sv}", out_signature="")
    def Register(self, uygulama, secenekler):
        cagrilar.append(["Register", uygulama])

    @dbus.service.method(GS, in_signature="a{sv}", out_signature="o", sender_keyword="gonderen")
    def CreateSession(self, secenekler, gonderen):
        cagrilar.append(["CreateSession", secenekler])
        istek = yol("request", gonderen, secenekler["handle_token"])
        oturum = yol("session", gonderen, secenekler["session_handle_token"])
        if kip == "reddet-oturum":
            yanitla(istek, 2, {})
        else:
            Oturum(oturum)
            yanitla(istek, 0, {"session_handle": dbus.String(oturum)})
        return dbus.ObjectPath(istek)

    @dbus.service.method(GS, in_signature="oa(sa{sv})sa{sv}", out_signature="o", sender_keyword="gonderen")
    def BindShortcuts(self, oturum, kisayollar, ust_pencere, secenekler, gonderen):
        cagrilar.append(["BindShortcuts", oturum, kisayollar, ust_pencere])
        istek = yol("request", gonderen, secenekler["handle_token"])
        if kip == "reddet-bagla":
            yanitla(istek, 1, {})
        elif kip != "bekle":
            self.bagli = oturum
            verilen = dbus.Array([(k, {"description": o["description"]}) for k, o in kisayollar], signature="(sa{sv})")
            yanitla(istek, 0, {"shortcuts": verilen})
        return dbus.ObjectPath(istek)

    @dbus.service.signal(GS, signature="osta{sv}")
    def Activated(self, oturum, kimlik, zaman, secenekler):
        pass

    @dbus.service.signal(GS, signature="osta{sv}")
    def Deactivated(self, oturum, kimlik, zaman, secenekler):
        pass

    @dbus.service.method(DENETIM, in_signature="s", out_signature="")
    def Bas(self, kimlik):
        self.Activated(self.bagli or "/", kimlik, dbus.UInt64(0), dbus.Dictionary({}, signature="sv"))

    @dbus.service.method(DENETIM, in_signature="s", out_signature="")
    def Birak(self, kimlik):
        self.Deactivated(self.bagli or "/", kimlik, dbus.UInt64(0), dbus.Dictionary({}, signature="sv"))

    @dbus.service.method(DENETIM, in_signature="", out_signature="s")
    def Cagrilar(self):
        return json.dumps(cagrilar)


masaustu = Masaustu()
ad = dbus.service.BusName("org.freedesktop.portal.Desktop", bus, do_not_queue=True)
print("hazir", flush=True)
GLib.MainLoop().run()

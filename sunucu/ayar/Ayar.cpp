/*
 * Carries the settings between the file on disk, its JSON text and the Ayar struct. On loading,
 * ayarYukle reads the file, ayarCoz parses it and the degerOku overloads fill the structs; on
 * saving, ayarKodla builds the text and ayarYaz replaces the file. The key names stand in both the
 * readers and the writer, so a new field has to be added on both sides. Only a missing file leads
 * to the default settings; one that is unreadable or broken gives an error and is not overwritten.
 */
#include "ayar/Ayar.h"

#include <algorithm>

#include "metin/Bicim.h"
#include "platform/DosyaYaz.h"
#include "gunluk/Log.h"
#include "json/JsonOkuyucu.h"
#include "json/JsonYazici.h"

namespace talvik {
namespace {

constexpr int kVarsayilanPort = 7400;

// An integer field within [enAz, enCok]; null keeps what is there.
Alan aralikli(const char* ad, int& hedef, std::int64_t enAz, std::int64_t enCok) {
  // The lambda holds a reference to hedef, so the Alan must not outlive the struct that it fills.
  return Alan{ad, [&hedef, enAz, enCok](const JsonDeger& v) {
                std::int64_t deger = hedef;
                auto s = v.is_null() ? Sonuc<void>() : tamSayiOku(v, enAz, enCok, deger);
                // Both callers keep their limits well inside int (at most 86400), so an accepted
                // value loses nothing here; wider limits would need a wider field.
                hedef = static_cast<int>(deger);
                return s;
              }};
}

}  // namespace

Sonuc<void> degerOku(const JsonDeger& d, OdaAyar& o) {
  return nesneOku(d, {alan("id", o.ID), alan("ad", o.Ad), alan("sifre", o.Sifre)});
}

Sonuc<void> degerOku(const JsonDeger& d, GuvenilirSertifikaAyar& g) {
  // From one second to one day. Zero is refused because a wait that doubles after each failure
  // would stay at zero.
  const Alan bekleme = aralikli("ilkBeklemeSn", g.IlkBeklemeSn, 1, 86400);
  return nesneOku(d, {alan("acik", g.Acik), alan("dizin", g.Dizin), alan("ekKok", g.EkKok),
                      alan("port80ElleYonlendirildi", g.Port80ElleYonlendirildi),
                      alan("port443ElleYonlendirildi", g.Port443ElleYonlendirildi), alan("eposta", g.Eposta), bekleme});
}

Sonuc<void> degerOku(const JsonDeger& d, Ayar& a) {
  // 0 stands for the default port; anything outside 0..65535 is no port at all.
  const Alan port = aralikli("port", a.Port, 0, 65535);
  return nesneOku(d, {alan("sunucuAdi", a.SunucuAdi), port, alan("odalar", a.Odalar),
                      alan("disAdres", a.DisAdres), alan("upnp", a.UPnP),
                      alan("guvenilirSertifika", a.GuvenilirSertifika)});
}

Ayar varsayilanAyar() {
  Ayar a;
  a.SunucuAdi = "Talvik Sunucusu";
  a.Port = kVarsayilanPort;
  a.Odalar = {{"genel", "Genel Sohbet", ""}, {"takim-a", "Takım A", ""}, {"takim-b", "Takım B", ""}};
  return a;
}

Sonuc<Ayar> ayarCoz(std::string_view icerik) {
  // Some editors put a UTF-8 byte order mark in front of the text; its three bytes are not part of
  // the JSON.
  if (icerik.size() > 2 && icerik.starts_with("\xEF\xBB\xBF")) icerik.remove_prefix(3);
  auto d = jsonTekDeger(icerik);
  if (!d) return d.hata();
  Ayar a;
  if (auto s = degerOku(*d, a); !s) return hata(alanHatasi(s.hata()));
  // A fresh Ayar has port 0, so a file without the field gets 7400 just like one that says 0.
  if (a.Port == 0) a.Port = kVarsayilanPort;
  return a;
}

std::string ayarKodla(const Ayar& a) {
  JsonYazici y(true);
  y.nesneBasla();
  y.anahtar("sunucuAdi").metin(a.SunucuAdi).anahtar("port").sayi(a.Port);
  y.anahtar("odalar").diziBasla();
  for (const OdaAyar& o : a.Odalar) {
    y.nesneBasla().anahtar("id").metin(o.ID).anahtar("ad").metin(o.Ad).anahtar("sifre").metin(o.Sifre).nesneBitir();
  }
  y.diziBitir();
  if (!a.DisAdres.empty()) y.anahtar("disAdres").metin(a.DisAdres);
  // Written only when the file or the program set it, so that saving does not turn "absent" into a
  // fixed choice.
  if (a.UPnP) y.anahtar("upnp").mantiksal(*a.UPnP);
  // The whole block is left out while it equals the defaults. Once one field differs, acik, dizin
  // and port80ElleYonlendirildi are written in any case and the others only when they differ: a
  // first wait of 300 is omitted, 600 is written.
  if (const auto& g = a.GuvenilirSertifika; g != GuvenilirSertifikaAyar{}) {
    y.anahtar("guvenilirSertifika").nesneBasla().anahtar("acik").mantiksal(g.Acik).anahtar("dizin").metin(g.Dizin);
    if (!g.EkKok.empty()) y.anahtar("ekKok").metin(g.EkKok);
    y.anahtar("port80ElleYonlendirildi").mantiksal(g.Port80ElleYonlendirildi);
    if (g.Port443ElleYonlendirildi) y.anahtar("port443ElleYonlendirildi").mantiksal(true);
    if (!g.Eposta.empty()) y.anahtar("eposta").metin(g.Eposta);
    if (g.IlkBeklemeSn != GuvenilirSertifikaAyar{}.IlkBeklemeSn) y.anahtar("ilkBeklemeSn").sayi(g.IlkBeklemeSn);
    y.nesneBitir();
  }
  y.nesneBitir();
  return std::move(y).al();
}

Sonuc<void> ayarYaz(const std::string& yol, const Ayar& ayar) {
  // Owner only: the settings hold room passwords.
  if (auto s = dosyaYerineYaz(yol, ayarKodla(ayar), DosyaIzni::SadeceSahip); !s) return hata("ayar kaydedilemedi: " + s.hata().mesaj);
  return {};
}

Sonuc<Ayar> ayarYukle(const std::string& yol) {
  const auto okuma = dosyaOku(yol);
  if (!okuma && okuma.hata().tur == HataTuru::DosyaYok) {
    Ayar a = varsayilanAyar();
    (void)ayarYaz(yol, a);  // without a file the server still runs; the next save tries again
    logYaz("%s bulunamadı, varsayılan ayar oluşturuldu", yol.c_str());
    return a;
  }
  if (!okuma) return hata(bicimle("Ayar dosyası (%s) okunamadı: %s", yol.c_str(), okuma.hata().mesaj.c_str()));
  // The file holds room passwords: a file that others may read (written by hand, or copied) is
  // made the owner's alone at once, not only at the next save.
  auto a = ayarCoz(*okuma);
  // Comes before the check of the parse result, so that a broken file, which may hold passwords
  // too, is also narrowed. A failure here is logged and does not stop the loading. The next branch
  // tests a first, since the rooms can be looked at only if the parse succeeded.
  if (const auto daraltildi = sadeceSahibeBirak(yol); !daraltildi) {
    logYaz("%s yalnızca sahibine açılamadı: %s", yol.c_str(), daraltildi.hata().mesaj.c_str());
  } else if (*daraltildi && a && std::ranges::any_of(a->Odalar, [](const OdaAyar& o) { return !o.Sifre.empty(); })) {
    logYaz("%s oda şifreleri içerdiği için yalnızca sahibine açıldı", yol.c_str());
  } else if (*daraltildi) {
    logYaz("%s yalnızca sahibine açıldı", yol.c_str());
  }
  if (!a) {
    return hata(bicimle("Ayar dosyası (%s) bozuk: %s\n\nDosyayı düzeltin ya da silin; silerseniz sunucu varsayılan "
                        "odalarla yeniden oluşturur.",
                        yol.c_str(), a.hata().mesaj.c_str()));
  }
  return a;
}

}  // namespace talvik

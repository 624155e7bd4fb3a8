/*
 * Turns message structs into JSON text and back. For sending, mesajKodla writes the envelope
 * through JsonYazici and calls the yaz overloads for the records nested in it. For receiving,
 * mesajCoz parses a frame and the degerOku overloads list which JSON key fills which member. The
 * two directions share only the key names, so a new field needs an entry in both. An ICE candidate
 * stays raw JSON inside the envelope and has its own pair, adayCoz and adayKodla.
 */
#include "mesaj/Mesaj.h"

#include "json/JsonOkuyucu.h"
#include "json/JsonYazici.h"

namespace talvik {
namespace {

void yaz(JsonYazici& y, const peerView& p) {
  y.nesneBasla();
  y.anahtar("id").metin(p.ID).anahtar("name").metin(p.Name).anahtar("muted").mantiksal(p.Muted);
  y.nesneBitir();
}

void yaz(JsonYazici& y, const roomView& r) {
  y.nesneBasla();
  y.anahtar("id").metin(r.ID).anahtar("name").metin(r.Name).anahtar("locked").mantiksal(r.Locked);
  y.anahtar("peers").diziBasla();
  for (const peerView& p : r.Peers) yaz(y, p);
  y.diziBitir();
  y.nesneBitir();
}

void yaz(JsonYazici& y, const AgDurum& a) {
  y.nesneBasla();
  y.anahtar("port").sayi(a.Port).anahtar("lan");
  // The key is already written, so exactly one value must follow: an unset list becomes null, a
  // set but empty one [].
  if (a.LAN) {
    y.diziBasla();
    for (const std::string& adres : *a.LAN) y.metin(adres);
    y.diziBitir();
  } else {
    y.bos();
  }
  y.anahtar("public").metin(a.Public).anahtar("upnp").metin(a.UPnP).anahtar("detay").metin(a.Detay);
  y.anahtar("cgnat").mantiksal(a.CGNAT).anahtar("elleAdr").mantiksal(a.ElleAdr);
  y.nesneBitir();
}

void yaz(JsonYazici& y, const yonetimView& v) {
  y.nesneBasla();
  y.anahtar("sunucuAdi").metin(v.SunucuAdi).anahtar("maxOda").sayi(v.MaxOda).anahtar("odaSayisi").sayi(v.OdaSayisi);
  y.anahtar("sifreler").nesneBasla();
  // The map's keys become the JSON keys, in sorted order; without entries the object is still
  // written, as {}.
  for (const auto& [oda, sifre] : v.Sifreler) y.anahtar(oda).metin(sifre);
  y.nesneBitir();
  y.anahtar("otomatik").mantiksal(v.Otomatik).anahtar("otomatikDestegi").mantiksal(v.OtomatikDestegi);
  // From here on a key is written only when it has something to say; the ones above are always
  // present.
  if (!v.Sertifika.empty()) y.anahtar("sertifika").metin(v.Sertifika);
  if (v.Guvenilir) y.anahtar("guvenilir").mantiksal(true);
  // The end time goes with the address: without an address guvenilirBitis is left out, whatever
  // its value.
  if (!v.GuvenilirAdres.empty()) y.anahtar("guvenilirAdres").metin(v.GuvenilirAdres).anahtar("guvenilirBitis").sayi(v.GuvenilirBitis);
  if (!v.GuvenilirNeden.empty()) y.anahtar("guvenilirNeden").metin(v.GuvenilirNeden);
  if (v.GuvenilirSonraki != 0) y.anahtar("guvenilirSonraki").sayi(v.GuvenilirSonraki);
  if (!v.Surum.empty()) y.anahtar("surum").metin(v.Surum);
  if (!v.Sistem.empty()) y.anahtar("sistem").metin(v.Sistem);
  y.nesneBitir();
}

void metinVarsa(JsonYazici& y, std::string_view anahtar, const std::string& deger) {
  if (!deger.empty()) y.anahtar(anahtar).metin(deger);
}

void dogruysa(JsonYazici& y, std::string_view anahtar, bool deger) {
  if (deger) y.anahtar(anahtar).mantiksal(true);
}

void metinYaDaBos(JsonYazici& y, const std::optional<std::string>& deger) {
  if (deger) y.metin(*deger);
  else y.bos();
}

}  // namespace

Sonuc<void> degerOku(const JsonDeger& d, peerView& p) {
  return nesneOku(d, {alan("id", p.ID), alan("name", p.Name), alan("muted", p.Muted)});
}

Sonuc<void> degerOku(const JsonDeger& d, roomView& r) {
  return nesneOku(d, {alan("id", r.ID), alan("name", r.Name), alan("locked", r.Locked), alan("peers", r.Peers)});
}

Sonuc<void> degerOku(const JsonDeger& d, AgDurum& a) {
  return nesneOku(d, {alan("port", a.Port), alan("lan", a.LAN), alan("public", a.Public), alan("upnp", a.UPnP),
                      alan("detay", a.Detay), alan("cgnat", a.CGNAT), alan("elleAdr", a.ElleAdr)});
}

Sonuc<void> degerOku(const JsonDeger& d, yonetimView& v) {
  return nesneOku(d, {alan("sunucuAdi", v.SunucuAdi), alan("maxOda", v.MaxOda), alan("odaSayisi", v.OdaSayisi),
                      alan("sifreler", v.Sifreler), alan("otomatik", v.Otomatik),
                      alan("otomatikDestegi", v.OtomatikDestegi), alan("sertifika", v.Sertifika),
                      alan("guvenilir", v.Guvenilir), alan("guvenilirAdres", v.GuvenilirAdres),
                      alan("guvenilirBitis", v.GuvenilirBitis), alan("guvenilirNeden", v.GuvenilirNeden),
                      alan("guvenilirSonraki", v.GuvenilirSonraki),
                      alan("surum", v.Surum), alan("sistem", v.Sistem)});
}

Sonuc<void> degerOku(const JsonDeger& d, msg& m) {
  // Kept as compact JSON text and decoded only when handled; null counts as absent.
  const Alan aday{"candidate", [&m](const JsonDeger& v) {
                    // With the replace handler, dump turns invalid UTF-8 into U+FFFD instead of
                    // throwing. An empty JSON string dumps as two quote marks, not as empty text,
                    // so it still counts as present.
                    m.Candidate = v.is_null() ? std::string() : v.dump(-1, ' ', false, JsonDeger::error_handler_t::replace);
                    return Sonuc<void>();
                  }};
  return nesneOku(d, {alan("type", m.Type), alan("id", m.ID), alan("room", m.Room), alan("password", m.Password),
                      alan("name", m.Name), alan("sdp", m.SDP), aday, alan("muted", m.Muted),
                      alan("text", m.Text), alan("server", m.Server), alan("rooms", m.Rooms), alan("ag", m.Ag),
                      alan("yonetici", m.Yonetici), alan("op", m.Op), alan("sifreDegis", m.SifreDegis),
                      alan("on", m.On), alan("yonetim", m.Yonetim)});
}

Sonuc<void> degerOku(const JsonDeger& d, rtc::IceCandidateInit& a) {
  return nesneOku(d, {alan("candidate", a.candidate), alan("sdpMid", a.sdpMid), alan("sdpMLineIndex", a.sdpMLineIndex),
                      alan("usernameFragment", a.usernameFragment)});
}

std::string mesajKodla(const msg& m) {
  JsonYazici y;
  y.nesneBasla();
  y.anahtar("type").metin(m.Type);
  metinVarsa(y, "id", m.ID);
  metinVarsa(y, "room", m.Room);
  metinVarsa(y, "password", m.Password);
  metinVarsa(y, "name", m.Name);
  metinVarsa(y, "sdp", m.SDP);
  // Candidate holds JSON text, so it goes in unquoted; metin would turn an object into one escaped
  // string.
  if (!m.Candidate.empty()) y.anahtar("candidate").ham(m.Candidate);
  dogruysa(y, "muted", m.Muted);
  metinVarsa(y, "text", m.Text);
  metinVarsa(y, "server", m.Server);
  // An empty list leaves no key at all, so on the wire it looks the same as a message without
  // rooms.
  if (!m.Rooms.empty()) {
    y.anahtar("rooms").diziBasla();
    for (const roomView& r : m.Rooms) yaz(y, r);
    y.diziBitir();
  }
  // anahtar returns the writer itself, so the key is written before yaz adds the object as its
  // value.
  if (m.Ag) yaz(y.anahtar("ag"), *m.Ag);
  dogruysa(y, "yonetici", m.Yonetici);
  metinVarsa(y, "op", m.Op);
  dogruysa(y, "sifreDegis", m.SifreDegis);
  dogruysa(y, "on", m.On);
  if (m.Yonetim) yaz(y.anahtar("yonetim"), *m.Yonetim);
  y.nesneBitir();
  // al() can be called only on an rvalue: it moves the text out, and y must not be used
  // afterwards.
  std::string cikti = std::move(y).al();
  cikti += '\n';
  return cikti;
}

Sonuc<msg> mesajCoz(std::string_view cerceve) {
  auto d = jsonIlkDeger(cerceve);
  if (!d) return d.hata();
  msg m;
  if (auto s = degerOku(*d, m); !s) return hata(alanHatasi(s.hata()));
  return m;
}

Sonuc<rtc::IceCandidateInit> adayCoz(std::string_view hamJson) {
  auto d = jsonTekDeger(hamJson);
  if (!d) return d.hata();
  // The envelope accepts a candidate of any JSON type, so a number or an array is turned down
  // here, before a field is read.
  if (!d->is_object()) return hata(alanHatasi(turHatasi("nesne", *d)));
  rtc::IceCandidateInit aday;
  if (auto s = degerOku(*d, aday); !s) return hata(alanHatasi(s.hata()));
  return aday;
}

std::string adayKodla(const rtc::IceCandidateInit& a) {
  JsonYazici y;
  y.nesneBasla();
  y.anahtar("candidate").metin(a.candidate);
  y.anahtar("sdpMid");
  metinYaDaBos(y, a.sdpMid);
  y.anahtar("sdpMLineIndex");
  // Tests for presence, not for value: index 0 is written as 0 and only a missing index becomes
  // null.
  if (a.sdpMLineIndex) y.sayi(*a.sdpMLineIndex);
  else y.bos();
  y.anahtar("usernameFragment");
  metinYaDaBos(y, a.usernameFragment);
  y.nesneBitir();
  return std::move(y).al();
}

msg hataMesaji(std::string text) {
  msg m;
  m.Type = "error";
  m.Text = std::move(text);
  return m;
}

}  // namespace talvik

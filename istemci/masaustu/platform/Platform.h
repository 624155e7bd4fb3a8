#pragma once
// What the desktop client needs from the operating system. One implementation file per system.
#include <QString>
#include <optional>

namespace talvik::istemci {

// Before the web engine starts: its sandbox cannot run for the superuser, so only then it is off.
void kumHavuzunuAyarla();
// Tells users of one machine apart, for the one-copy key.
QString kullaniciAnahtari();

struct SemaHatasi {
  enum class Tur { dosyaYazilamadi, kayitYazilamadi };
  Tur tur;
  QString metin;
};
// Makes the system open "talvik://" links with `program`, for the current user only.
std::optional<SemaHatasi> linkSemasiniKaydet(const QString& program);

}  // namespace talvik::istemci

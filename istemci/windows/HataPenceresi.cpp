/*
 * Builds one message from the reason, the remedy if there is one, and the browser invite if the
 * link yields one, then shows it and waits. The invite also decides the buttons: Yes and No with
 * it, a lone OK without.
 */
#include "HataPenceresi.h"

#include <windows.h>
#include <shellapi.h>

#include "TarayiciDaveti.h"
#include "Yapilandirma.h"
#include "windows/GenisMetin.h"

namespace talvik::istemci {

void baslatilamadiPenceresi(const std::string& neden, const std::string& cozum, const std::optional<std::string>& link) {
  std::string metin = "Talvik başlatılamadı: " + neden + ".";
  if (!cozum.empty()) metin += "\n\n" + cozum;
  const auto davet = link ? tarayiciDavetiAdresi(*link) : std::nullopt;
  if (davet) {
    // The server's own certificate: the browser warns once, as the page's browser invite says.
    metin += "\n\nDavete şimdi tarayıcıdan katılabilirsiniz; bunun için bir şey kurmanız gerekmez:\n" + *davet +
             "\nTarayıcı bir kez sertifika uyarısı gösterecek; «Gelişmiş» → «Devam et» diyebilirsiniz."
             "\n\nDavet tarayıcıda açılsın mı?";
  }
  const UINT tur = MB_ICONERROR | MB_SETFOREGROUND | (davet ? MB_YESNO : MB_OK);
  // IDYES can come only from the Yes/No box, which is shown only when davet has a value, so the
  // dereference below is valid.
  if (MessageBoxW(nullptr, genis(metin).c_str(), genis(urunAdi).c_str(), tur) == IDYES) {
    ShellExecuteW(nullptr, L"open", genis(*davet).c_str(), nullptr, nullptr, SW_SHOWNORMAL);
  }
}

}  // namespace talvik::istemci

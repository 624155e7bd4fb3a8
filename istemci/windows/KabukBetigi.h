#pragma once
// talvikKabuk.cagir(komut) over the web view's messages: the page posts "<no>:<komut>", the
// host answers {"no": <no>, "yanit": <JSON>}. The host's own messages ({"tus": ..., "basili": ...},
// the push-to-talk key) become "talvik-tus" events.
#include <optional>
#include <string>
#include <string_view>

namespace talvik::istemci {

// Added before every document, ahead of the page's own scripts.
extern const wchar_t kabukBetigi[];

struct KabukIstegi {
  unsigned long no;
  std::string komut;
};
std::optional<KabukIstegi> kabukIstegi(std::string_view mesaj);
std::string kabukYaniti(const KabukIstegi& istek, std::string_view jsonYanit);

}  // namespace talvik::istemci

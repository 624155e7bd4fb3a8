/*
 * Holds both ends of the page-to-host call: the script that numbers each command and waits for its
 * answer, and the host's parsing of the command and wrapping of the reply.
 */
#include "KabukBetigi.h"

#include <charconv>

namespace talvik::istemci {

// Runs in the top document only. Each call's resolver stays in bekleyen until a reply with its
// number arrives.
const wchar_t kabukBetigi[] = LR"js((() => {
  const wv = window.chrome && window.chrome.webview;
  if (!wv || window.top !== window) return;
  const bekleyen = new Map();
  let sira = 0;
  wv.addEventListener("message", (e) => {
    const y = e.data;
    if (y && typeof y.tus === "string") {
      window.dispatchEvent(new CustomEvent("talvik-tus", { detail: { kod: y.tus, basili: !!y.basili } }));
      return;
    }
    const coz = y && bekleyen.get(y.no);
    if (!coz) return;
    bekleyen.delete(y.no);
    coz(y.yanit);
  });
  const cagir = (komut) =>
    new Promise((coz) => {
      const no = ++sira;
      bekleyen.set(no, coz);
      wv.postMessage(no + ":" + String(komut));
    });
  Object.defineProperty(window, "talvikKabuk", { value: Object.freeze({ cagir }) });
})();)js";

std::optional<KabukIstegi> kabukIstegi(std::string_view mesaj) {
  KabukIstegi istek{};
  const auto [son, hata] = std::from_chars(mesaj.data(), mesaj.data() + mesaj.size(), istek.no);
  // Only the first colon splits: "7:genel_tus:KeyV" gives 7 and "genel_tus:KeyV".
  if (hata != std::errc() || son == mesaj.data() + mesaj.size() || *son != ':') return std::nullopt;
  istek.komut.assign(son + 1, mesaj.data() + mesaj.size());
  return istek;
}

std::string kabukYaniti(const KabukIstegi& istek, std::string_view jsonYanit) {
  // jsonYanit goes in unquoted, so it must already be valid JSON.
  return "{\"no\":" + std::to_string(istek.no) + ",\"yanit\":" + std::string(jsonYanit) + "}";
}

}  // namespace talvik::istemci

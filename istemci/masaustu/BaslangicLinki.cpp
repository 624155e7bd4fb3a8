/*
 * Swaps the link for nullopt under the lock, so two simultaneous callers cannot both receive it.
 */
#include "BaslangicLinki.h"

namespace talvik::istemci {

std::optional<QString> BaslangicLinki::al() {
  std::lock_guard kilit(mu_);
  return std::exchange(link_, std::nullopt);
}

}  // namespace talvik::istemci

/*
 * Takes the link out under a lock; moving alone would leave the optional engaged.
 */
#include "BaslangicLinki.h"

#include <utility>

namespace talvik::istemci {

std::optional<std::string> BaslangicLinki::al() {
  std::lock_guard kilit(mu_);
  return std::exchange(link_, std::nullopt);
}

}  // namespace talvik::istemci

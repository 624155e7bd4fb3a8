#pragma once
// What the network monitor tells the service it watches for.
#include <string>

#include "ag/AgDurum.h"
#include "temel/Hata.h"

namespace talvik {

class AgOlaylari {
 public:
  virtual ~AgOlaylari() = default;
  // The public address differs from the last one taken (empty: none known); an error is tried
  // again at the next check.
  virtual Sonuc<void> disAdresDegisti(const std::string& disIP) = 0;
  // Every check's result.
  virtual void agDurumu(const AgDurum& durum) = 0;
};

}  // namespace talvik

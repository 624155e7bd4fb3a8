#include "ayar/CalismaKlasoru.h"

#include <algorithm>
#include <filesystem>

#include "platform/Platform.h"

namespace talvik {

void calismaKlasorunuAyarla() {
  namespace fs = std::filesystem;
  const auto program = programYolu();
  if (!program) return;
  const fs::path klasor = program->parent_path();
  std::error_code ec;
  const fs::path derleme = fs::weakly_canonical(TALVIK_DERLEME_KLASORU, ec);
  if (!ec) {
    const auto [son, _] = std::mismatch(derleme.begin(), derleme.end(), klasor.begin(), klasor.end());
    if (son == derleme.end()) return;
  }
  fs::current_path(klasor, ec);
}

}  // namespace talvik

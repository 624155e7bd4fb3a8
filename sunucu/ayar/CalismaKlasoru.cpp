/*
 * Chooses the folder against which relative paths resolve from then on. A relative settings path
 * opened before this call would be looked up in the old folder.
 */
#include "ayar/CalismaKlasoru.h"

#include <algorithm>
#include <filesystem>

#include "platform/Platform.h"

namespace talvik {

namespace fs = std::filesystem;

namespace {

bool derlemeAgacinda(const fs::path& klasor) {
  std::error_code ec;
  const fs::path derleme = fs::weakly_canonical(TALVIK_DERLEME_KLASORU, ec);
  if (ec) return false;
  // Compares whole path components: with a build tree /p/build, /p/build/bin lies inside and
  // /p/build2 does not.
  const auto [son, _] = std::mismatch(derleme.begin(), derleme.end(), klasor.begin(), klasor.end());
  return son == derleme.end();
}

}  // namespace

Sonuc<void> calismaKlasorunuAyarla(const std::string& ayarDosyasi) {
  const auto program = programYolu();
  if (!program) return {};
  fs::path klasor = program->parent_path();
  if (derlemeAgacinda(klasor)) return {};
  std::error_code ec;
  if (!fs::exists(klasor / ayarDosyasi, ec)) {
    auto veri = veriKlasoru(klasor);
    if (!veri) return hata("veri klasörü bulunamadı: " + veri.hata().mesaj);
    klasor = *veri;
    // create_directories returns true only when it made the folder, so an existing one keeps the
    // permissions it has.
    if (fs::create_directories(klasor, ec)) fs::permissions(klasor, fs::perms::owner_all, ec);
    if (ec) return hata("veri klasörü oluşturulamadı: " + klasor.string() + ": " + ec.message());
  }
  fs::current_path(klasor, ec);
  if (ec) return hata("veri klasörüne geçilemedi: " + klasor.string() + ": " + ec.message());
  return {};
}

}  // namespace talvik

#pragma once
// "talvik://" links open this program: the scheme under the user's own classes in the registry.
#include <filesystem>
#include <optional>
#include <string>

namespace talvik::istemci {

struct SemaHatasi {
  long kod;  // the registry call's error code
  std::string metin;
};

// Writes HKCU\Software\Classes\talvik at every start, so a moved program is found again.
std::optional<SemaHatasi> linkSemasiniKaydet(const std::filesystem::path& program);

}  // namespace talvik::istemci

#pragma once
// The running program as the system holds it: its command line and its file.
#include <filesystem>
#include <string>
#include <vector>

#include "temel/Hata.h"

namespace talvik {

// The arguments as UTF-8 texts from the system's UTF-16 command line, whatever the ANSI code
// page; empty when the system cannot split it.
std::vector<std::string> komutSatiri();
// The running program file. (platform/Platform.h declares it for the server's code on every
// system.)
Sonuc<std::filesystem::path> programYolu();

}  // namespace talvik

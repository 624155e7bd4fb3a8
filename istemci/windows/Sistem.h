#pragma once
// The Windows facts the client needs: its command line as UTF-8, its own path, the user it runs
// for, its data folder, and error texts.
#include <windows.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace talvik::istemci {

// The arguments as the system holds them (UTF-16), whatever the ANSI code page.
std::vector<std::string> komutSatiri();
std::filesystem::path programYolu();
std::string calismaKlasoru();
// The user's security identifier as text ("S-1-5-21-…"); none when the token cannot be read.
std::optional<std::wstring> kullaniciSidi();
// %LOCALAPPDATA%\Talvik; none when the system does not name the folder.
std::optional<std::filesystem::path> yerelVeriKlasoru();
// The system's text for an error code, without the line break at its end.
std::string hataMetni(HRESULT kod);

}  // namespace talvik::istemci

#pragma once
// The Windows facts the client needs beside the Windows helper library's (windows/Program.h): its
// working folder, the user it runs for, its data folder, and error texts with their code.
#include <windows.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace talvik::istemci {

std::string calismaKlasoru();
// The user's security identifier as text ("S-1-5-21-…"); none when the token cannot be read.
std::optional<std::wstring> kullaniciSidi();
// %LOCALAPPDATA%\Talvik; none when the system does not name the folder.
std::optional<std::filesystem::path> yerelVeriKlasoru();
// The system's text for an error code with the code itself: "<metin> (0x80070002)".
std::string hataMetni(HRESULT kod);

}  // namespace talvik::istemci

#pragma once
// The system's own text for an error code (GetLastError, WSAGetLastError or an HRESULT), in the
// system's language where it has one, without the full stop and line break it ends with.
#include <optional>
#include <string>

namespace talvik {

// None when the system has no text for the code.
std::optional<std::string> sistemMetni(int kod);
// The text, or "Windows hatası <kod>". (platform/Sistem.h declares it for the server's code on
// every system.)
std::string sistemHataMetni(int kod);

}  // namespace talvik

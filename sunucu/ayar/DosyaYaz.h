#pragma once
// Replacing a file in one step: the new content goes to "<yol>.tmp", which is then renamed over
// the file. A failed write leaves the old file as it was.
#include <string>
#include <string_view>

#include "Sonuc.h"

namespace talvik {

// Permissions 0644. The error text is the cause alone.
Sonuc<void> dosyaYerineYaz(const std::string& yol, std::string_view icerik);

}  // namespace talvik

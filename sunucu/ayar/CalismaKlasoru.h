#pragma once
#include <string>

#include "temel/Hata.h"

namespace talvik {

// Makes the data folder the working folder, unless the program runs from the project's build tree
// (developers and tests choose the working folder themselves there). The data folder is the
// program's own folder when the settings file `ayarDosyasi` lies there (a copy kept together with
// its settings stays so, wherever it is), otherwise the system's choice for an installed program
// (platform/Platform.h), created owner-only when missing: it holds the certificate's key.
Sonuc<void> calismaKlasorunuAyarla(const std::string& ayarDosyasi);

}  // namespace talvik

#pragma once
// The certificate request for one IP address: its only name is the subjectAltName of that address.
#include <string>

#include "acme/AcmeHata.h"
#include "acme/EcAnahtari.h"

namespace talvik {

// DER, signed with `anahtar`.
AcmeSonuc<std::string> ipCsr(const EcAnahtari& anahtar, const std::string& ip);

}  // namespace talvik

#pragma once
// One certificate for one IP address (RFC 8738), validated by http-01: order with the
// "shortlived" profile, authorise, finalise with a new key's request, wait, download the chain.
#include <string>

#include "acme/AcmeHata.h"
#include "acme/AcmeIstemci.h"
#include "acme/Sinamalar.h"
#include "acme/SertifikaZinciri.h"

namespace talvik {

// `istemci` must have its account. The challenge's answer is in `sinamalar` while it is validated.
AcmeSonuc<SertifikaZinciri> ipSertifikasiAl(AcmeIstemci& istemci, const std::string& ip, Sinamalar& sinamalar);

}  // namespace talvik

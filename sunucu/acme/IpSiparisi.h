#pragma once
// One certificate for one IP address (RFC 8738), validated by http-01 or tls-alpn-01: order with
// the "shortlived" profile, authorise, finalise with a new key's request, wait, download the chain.
#include <string>

#include "acme/AcmeHata.h"
#include "acme/AcmeIstemci.h"
#include "acme/Sinamalar.h"
#include "acme/SertifikaZinciri.h"

namespace talvik {

// Which port the authority validates on: 80 (plain HTTP) or 443 (TLS with ALPN "acme-tls/1").
enum class SinamaTuru { Http01, TlsAlpn01 };

// `istemci` must have its account. The challenge's answer is in `sinamalar` while it is validated.
AcmeSonuc<SertifikaZinciri> ipSertifikasiAl(AcmeIstemci& istemci, const std::string& ip, SinamaTuru tur,
                                            Sinamalar& sinamalar);

}  // namespace talvik

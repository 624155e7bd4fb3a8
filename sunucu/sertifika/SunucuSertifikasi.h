#pragma once
// The server's own certificate for HTTPS on the one port: an ECDSA P-256 key and a self-signed
// certificate, kept as two files beside the settings file and reused at every start.
#include <memory>
#include <string>

#include "rtc/dtls/Certificate.h"

namespace talvik {

inline constexpr const char* kSertifikaDosyasi = "talvik-sertifika.pem";
inline constexpr const char* kAnahtarDosyasi = "talvik-anahtar.pem";

// Loads the pair from the folder of `ayarYolu`. A missing pair is made; an unreadable or corrupt
// one is renamed aside (never deleted) and replaced. When the files cannot be written the server
// still gets a certificate for this run. Logs what it does and the SHA-256 fingerprint.
// nullptr only when no certificate can be made at all.
std::shared_ptr<const rtc::Certificate> sunucuSertifikasi(const std::string& ayarYolu);

}  // namespace talvik

#pragma once
// The one envelope of every WebSocket message, in both directions, and the records it carries.
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "temel/Hata.h"
#include "ag/AgDurum.h"
#include "rtc/IceCandidateInit.h"

namespace talvik {

struct peerView {
  std::string ID;
  std::string Name;
  bool Muted = false;
};

struct roomView {
  std::string ID;
  std::string Name;
  bool Locked = false;
  std::vector<peerView> Peers;
};

// What administrator sessions see.
struct yonetimView {
  std::string SunucuAdi;
  int MaxOda = 0;
  int OdaSayisi = 0;
  std::map<std::string, std::string> Sifreler;
  bool Otomatik = false;
  bool OtomatikDestegi = false;
  std::string Sertifika;  // SHA-256 fingerprint of the HTTPS certificate
  // The trusted certificate: switched on; the address it names and its end (Unix seconds) when one
  // is in place; why there is none and when the next try is (0: none planned).
  bool Guvenilir = false;
  std::string GuvenilirAdres;
  std::int64_t GuvenilirBitis = 0;
  std::string GuvenilirNeden;
  std::int64_t GuvenilirSonraki = 0;
  std::string Surum;
  std::string Sistem;  // "linux" or "windows"
};

struct msg {
  std::string Type;
  std::string ID;
  std::string Room;
  std::string Password;
  std::string Name;
  std::string SDP;
  std::string Candidate;  // raw JSON text of the value; empty when absent
  bool Muted = false;
  std::string Text;
  std::string Server;
  std::vector<roomView> Rooms;
  std::optional<AgDurum> Ag;
  bool Yonetici = false;
  std::string Op;
  bool SifreDegis = false;
  bool On = false;
  std::optional<yonetimView> Yonetim;
};

// {"type": "error", "text": text}
msg hataMesaji(std::string text);

// Compact JSON, empty fields left out ("type" always written), one line feed at the end.
std::string mesajKodla(const msg& m);
// The first JSON value of a frame; anything after it is ignored. An error ends the session.
Sonuc<msg> mesajCoz(std::string_view cerceve);

// A WebRTC candidate dictionary as the browser sends it.
Sonuc<rtc::IceCandidateInit> adayCoz(std::string_view hamJson);
// The server's own candidates, with every key written (null where unknown).
std::string adayKodla(const rtc::IceCandidateInit& aday);

}  // namespace talvik

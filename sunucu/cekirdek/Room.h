#pragma once
// One open room and its members.
#include <map>
#include <memory>
#include <string>

#include "rtc/LocalStaticRtpTrack.h"

namespace talvik {

struct Client;

struct Room {
  std::string ID;        // compared byte for byte
  std::string Name;
  std::string Password;  // empty: open to everybody
  // Guarded by the core's lock:
  std::map<std::string, std::shared_ptr<Client>> peers;
  // The audio forwarded in the room, izKimligi(speaker's session id) -> forwarding track.
  std::map<std::string, std::shared_ptr<rtc::LocalStaticRtpTrack>> tracks;
};

// The identifier of a session's forwarding track: one per session in a room.
std::string izKimligi(const std::string& oturumId);

std::shared_ptr<Room> yeniOda(std::string id, std::string ad, std::string sifre);

}  // namespace talvik

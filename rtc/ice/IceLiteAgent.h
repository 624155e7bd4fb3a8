#pragma once
// The ICE-lite side of one connection: our credentials, and the answer to each Binding request
// that names our ufrag. A lite agent is always controlled and never sends checks itself.
#include <optional>
#include <string>

#include "rtc/base/Endpoint.h"
#include "rtc/stun/StunMessage.h"

namespace rtc {

class IceLiteAgent {
 public:
  struct CheckResult {
    bool valid = false;      // authenticated request: the sender has consent
    bool nominated = false;  // it carried USE-CANDIDATE
    std::optional<stun::StunWriter> response;
  };

  IceLiteAgent();

  const std::string& localUfrag() const { return ufrag_; }
  const std::string& localPassword() const { return password_; }

  // The ufrag part of a request's USERNAME ("ours:theirs").
  static std::string_view targetUfrag(std::string_view username);

  CheckResult handleRequest(const stun::StunMessage& request, const Endpoint& from) const;

 private:
  std::string ufrag_;
  std::string password_;
};

}  // namespace rtc

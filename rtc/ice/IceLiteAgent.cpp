/*
 * Answers STUN Binding requests for one ICE-lite connection. handleRequest tests a request in a
 * fixed order: form (400), credentials (401), role (487), and then success. It changes nothing in
 * the agent, so acting on valid and nominated is left to the caller.
 */
#include "rtc/ice/IceLiteAgent.h"

#include "rtc/base/Random.h"

namespace rtc {
namespace {

stun::StunWriter errorResponse(const stun::StunMessage& request, int code, std::string_view reason) {
  stun::StunWriter w(stun::kBindingError, request.transactionId());
  w.addErrorCode(code, reason);
  return w;
}

}  // namespace

IceLiteAgent::IceLiteAgent() : ufrag_(randomToken(16)), password_(randomToken(32)) {}

std::string_view IceLiteAgent::targetUfrag(std::string_view username) {
  // "ab:cd" gives "ab"; without a colon, find returns npos and the whole name comes back. The view
  // points into the caller's text.
  return username.substr(0, username.find(':'));
}

IceLiteAgent::CheckResult IceLiteAgent::handleRequest(const stun::StunMessage& request, const Endpoint& from) const {
  CheckResult r;
  // Other message types get no response at all, and valid stays false.
  if (request.type() != stun::kBindingRequest) return r;
  const std::string_view user = request.username();
  // Without credentials or with a malformed USERNAME the request cannot be judged: 400, no integrity.
  if (user.empty() || request.find(stun::kMessageIntegrity) == nullptr ||
      user.find(':') == std::string_view::npos || request.find(stun::kPriority) == nullptr) {
    r.response = errorResponse(request, 400, "Bad Request");
    r.response->addFingerprint();
    return r;
  }
  if (targetUfrag(user) != ufrag_ || !request.integrityValid(password_)) {
    r.response = errorResponse(request, 401, "Unauthorized");
    r.response->addFingerprint();
    return r;
  }
  if (request.find(stun::kIceControlled) != nullptr) {
    // Both sides controlled: a lite agent cannot take the controlling role, so the peer must.
    r.response = errorResponse(request, 487, "Role Conflict");
    r.response->addMessageIntegrity(password_);
    r.response->addFingerprint();
    return r;
  }
  r.valid = true;
  r.nominated = request.find(stun::kUseCandidate) != nullptr;
  r.response.emplace(stun::kBindingSuccess, request.transactionId());
  r.response->addXorMappedAddress(from.ip, from.port);
  // The order matters: integrity covers the attributes before it, and FINGERPRINT must come last.
  r.response->addMessageIntegrity(password_);
  r.response->addFingerprint();
  return r;
}

}  // namespace rtc

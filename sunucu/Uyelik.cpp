// Entering and leaving rooms.
#include "Log.h"
#include "Server.h"

namespace talvik {

void Server::leave(const std::shared_ptr<Client>& c) { leaveIf(c, {}); }

void Server::leaveIf(const std::shared_ptr<Client>& c, const std::string& reason) {
  {
    std::lock_guard kilit(mu);
    if (!c->room) return;
    const auto oda = std::move(c->room);
    oda->peers.erase(c->id);
    c->room = nullptr;
    c->pending = false;
    logYaz("[%s] %s ← %s", c->id.c_str(), c->name.c_str(), oda->Name.c_str());
    broadcastLocked();
  }
  if (!reason.empty()) {
    msg ayrildi;
    ayrildi.Type = "left";
    ayrildi.Text = reason;
    c->send(ayrildi);
  }
}

}  // namespace talvik

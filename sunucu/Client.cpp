/*
 * Encodes each message and queues it on the session's own WebSocket connection.
 */
#include "Client.h"

namespace talvik {

Client::Client(std::string id, std::shared_ptr<WsBaglanti> ws, bool yerel)
    : id(std::move(id)), ws(std::move(ws)), yerel(yerel) {}

void Client::send(const msg& m) const { ws->gonder(mesajKodla(m)); }

}  // namespace talvik

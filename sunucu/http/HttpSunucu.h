#pragma once
// The HTTP service of the one TCP port: "/ws" upgrades to a WebSocket session, every other path
// is a web client file. The same routes answer over plain TCP and over TLS.
#include <boost/asio/awaitable.hpp>
#include <boost/asio/io_context.hpp>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "platform/Soket.h"
#include "http/WsBaglanti.h"
#include "http/TlsBaglamlari.h"
#include "webkaynagi/WebKaynagi.h"

namespace talvik {

struct Yonlendirici {
  std::function<boost::asio::awaitable<void>(std::shared_ptr<WsBaglanti>)> ws;
  WebKaynagi web;
  // The key authorisation for an ACME http-01 token; nullopt: unknown token.
  std::function<std::optional<std::string>(std::string_view token)> acmeSinamasi;
};

// Serves the listening socket on io, TLS connections with the context `tls` chooses for the peer
// (none: TLS connections are closed). Serving ends only with an error, which `durdu` receives. `tanimlayiciSiniri` (0:
// unknown) bounds the number of connections kept open at once. `baglantiBitti` is called, from
// any thread, after each connection has ended and freed what it held (a TLS handshake's state
// among it), so that the memory can be given back.
void httpSunucuBaslat(boost::asio::io_context& io, Soket dinleyici,
                      std::shared_ptr<const Yonlendirici> yonlendirici,
                      std::shared_ptr<const TlsBaglamlari> tls, long tanimlayiciSiniri,
                      std::function<void()> baglantiBitti, std::function<void(const std::string&)> durdu);

}  // namespace talvik

#pragma once
// One upgraded WebSocket connection, seen from the server's side. The transport (Beast) lives in
// one translation unit only; this header keeps it out of everything else.
#include <boost/asio/awaitable.hpp>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "http/UzakAdres.h"
#include "temel/Hata.h"

namespace talvik {

class WsBaglanti {
 public:
  struct Ic;
  // One encoded frame, shared by every session it goes to: a room list is built once per change.
  using Cerceve = std::shared_ptr<const std::string>;
  explicit WsBaglanti(std::shared_ptr<Ic> ic);

  // The peer's address and the upgrade's Origin header.
  const UzakAdres& uzakAdres() const;
  const std::optional<std::string>& origin() const;

  // Names the session in write-failure log lines.
  void kimlikAta(const std::string& id);

  // Queues one text frame; never blocks. Written in order by the connection's own strand with a
  // 5-second deadline. A write that fails or times out, or a queue past its cap, is logged once
  // and closes the connection, which ends the reader; later frames are dropped.
  void gonder(std::string cerceve);
  void gonder(Cerceve cerceve);
  // A room list: it replaces an older list still waiting at the end of the queue, since a
  // session needs only the newest one; otherwise it is queued like any frame.
  void listeGonder(Cerceve liste);

  // Reads the next whole message (text or binary); an error ends the session. `izinVer` is the
  // session's rate limit: asked once for the message and once for every ping or pong before it.
  // A refusal ends the read with HataTuru::HizAsimi (for a control frame the connection is
  // already closing with 1008). A message begun and not finished within 10 seconds closes the
  // connection with 1008.
  boost::asio::awaitable<Sonuc<std::string>> oku(std::function<bool()> izinVer);

  // Pings every 25 seconds until kapat(); a peer that has not answered a ping by the next one is
  // closed (which ends the reader).
  void canliTutBaslat();

  // Stops the keep-alive and closes the connection; with a close code (1000-4999) a close frame
  // goes first.
  void kapat(std::uint16_t kod = 0);

 private:
  std::shared_ptr<Ic> ic_;
};

}  // namespace talvik

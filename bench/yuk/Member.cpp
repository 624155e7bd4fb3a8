/*
 * Acts as one page towards the server: it opens a WebSocket, joins a room, answers offers and
 * hands the connection's details to its media side. connect() only remembers the room; the
 * server's hello triggers join(), and offers are answered once joined has arrived. Each socket
 * handler compares its own socket with ws_ and returns if another has taken its place. Outgoing
 * messages pass through one queue, written one at a time.
 */
#include "Member.h"

#include <boost/asio/connect.hpp>
#include <boost/beast/core/buffers_to_string.hpp>
#include <boost/beast/http/field.hpp>
#include <boost/beast/websocket.hpp>
#include <nlohmann/json.hpp>

#include "AnswerSdp.h"
#include "rtc/base/Clock.h"

namespace yuk {

namespace websocket = boost::beast::websocket;
using boost::asio::ip::tcp;

Member::Member(boost::asio::io_context& io, std::uint32_t index, std::shared_ptr<const rtc::Certificate> cert,
               Tally& tally, int port, bool dtlsClient)
    : io_(io), index_(index), port_(port), dtlsClient_(dtlsClient), media_(io, index, std::move(cert), tally) {}

void Member::connect(const std::string& room) {
  wantedRoom_ = room;
  // The handlers share ownership of the socket, so it lives until its last operation has finished,
  // even after ws_ has moved on.
  auto ws = std::make_shared<Socket>(io_);
  ws_ = ws;
  // A page from elsewhere, not the server's own administrator.
  ws->set_option(websocket::stream_base::decorator(
      [](websocket::request_type& r) { r.set(boost::beast::http::field::origin, "http://yuk.invalid"); }));
  const tcp::endpoint server(boost::asio::ip::address_v4::loopback(), static_cast<std::uint16_t>(port_));
  ws->next_layer().async_connect(server, [this, ws](const boost::system::error_code& ec) {
    if (ws != ws_) return;
    if (ec) return dropSession("bağlanılamadı: " + ec.message());
    ws->async_handshake("127.0.0.1:" + std::to_string(port_), "/ws", [this, ws](const boost::system::error_code& ec) {
      if (ws != ws_) return;
      if (ec) return dropSession("WebSocket açılamadı: " + ec.message());
      read(ws);
      writeNext();
    });
  });
}

void Member::join(const std::string& room) {
  // Cleared before the request goes out, so offers for the old room that arrive before the joined
  // message are ignored.
  inRoom_ = false;
  media_.stop();
  forwardedTracks_ = 0;
  // Starts the wait that answer() ends at the first offer it can read.
  joinSentUs_ = rtc::steadyMicros();
  write(nlohmann::json{{"type", "join"}, {"room", room}, {"name", "yük " + std::to_string(index_)}}.dump());
}

void Member::leave() {
  inRoom_ = false;
  room_.clear();
  media_.stop();
  forwardedTracks_ = 0;
  write(R"({"type":"leave"})");
}

void Member::disconnect() {
  inRoom_ = false;
  room_.clear();
  media_.stop();
  forwardedTracks_ = 0;
  out_.clear();
  // ws_ is emptied before closing, so handlers still pending see that their socket is no longer
  // current. The close handler does nothing but keep the socket alive.
  if (auto ws = std::exchange(ws_, nullptr); ws && ws->is_open())
    ws->async_close(websocket::close_code::normal, [ws](const boost::system::error_code&) {});
}

void Member::dropSession(const std::string& why) {
  problem_ = why;
  disconnect();
}

void Member::read(std::shared_ptr<Socket> ws) {
  ws->async_read(in_, [this, ws](const boost::system::error_code& ec, std::size_t) {
    if (ws != ws_) return;
    if (ec) return dropSession("oturum kapandı: " + ec.message());
    const std::string text = boost::beast::buffers_to_string(in_.data());
    // The text has been copied out by now; emptying the buffer keeps the next message from being
    // appended to this one.
    in_.consume(in_.size());
    handle(text);
    if (ws == ws_) read(ws);
  });
}

void Member::write(std::string text) {
  if (!ws_) return;
  out_.push_back(std::move(text));
  writeNext();
}

void Member::writeNext() {
  // Beast permits one write at a time on a stream. Text queued before the handshake waits here and
  // goes out when the handshake handler calls this.
  if (writing_ || out_.empty() || !ws_ || !ws_->is_open()) return;
  writing_ = true;
  auto ws = ws_;
  ws->text(true);
  ws->async_write(boost::asio::buffer(out_.front()), [this, ws](const boost::system::error_code& ec, std::size_t) {
    // Reset before the socket check, because the flag is shared by successive sockets: left set by
    // an old one, it would block each later write.
    writing_ = false;
    if (ws != ws_) return;
    if (ec) return dropSession("yazılamadı: " + ec.message());
    out_.pop_front();
    writeNext();
  });
}

void Member::handle(const std::string& text) {
  // Parsing without exceptions: malformed text gives a discarded value, which is not an object.
  const auto m = nlohmann::json::parse(text, nullptr, false);
  if (!m.is_object()) return;
  const std::string type = m.value("type", "");
  if (type == "hello") {
    // The exchange empties the wish, so a further hello on this session does not join again.
    if (!wantedRoom_.empty()) join(std::exchange(wantedRoom_, ""));
  } else if (type == "joined") {
    ++joins_;
    inRoom_ = true;
    room_ = m.value("room", "");
  } else if (type == "offer") {
    // Offers of a connection we have already left are not ours to answer.
    if (inRoom_) answer(m.value("sdp", ""));
  } else if (type == "error" || type == "left") {
    problem_ = type + ": " + m.value("text", "");
    if (type == "left") leave();
  }
}

void Member::answer(const std::string& sdp) {
  auto offer = rtc::parseAnswer(sdp);
  if (!offer) {
    problem_ = "teklif okunamadı: " + offer.hata().message;
    return;
  }
  ++offers_;
  const std::int64_t now = rtc::steadyMicros();
  // Only the first offer after a join is timed, since the exchange sets the start back to 0.
  if (joinSentUs_ != 0) joinToOfferUs_.push_back(now - std::exchange(joinSentUs_, 0));
  // The server is reached where its signalling is (loopback): the candidates it offers name the
  // machine's other addresses, which a bench must not send to.
  if (offer->iceUfrag != media_.remoteUfrag())
    media_.renew(*offer, rtc::Endpoint{0x7F000001, static_cast<std::uint16_t>(port_)}, dtlsClient_);
  // Counted afresh from each offer: a section counts when it is accepted, the server sends in it
  // and it names an SSRC.
  forwardedTracks_ = 0;
  for (const auto& s : offer->sections)
    if (!s.rejected && rtc::sends(s.direction) && !s.ssrcs.empty()) ++forwardedTracks_;
  // Built after a possible renew(), so the answer carries what media_ holds for the connection
  // being answered.
  AnswerParams p{media_.ufrag(), media_.password(), media_.certificate().sha256Fingerprint(), dtlsClient_, media_.ssrc(),
                 "yuk" + std::to_string(index_), "uye-" + std::to_string(index_)};
  write(nlohmann::json{{"type", "answer"}, {"sdp", writeAnswer(*offer, p, ++answerVersion_)}}.dump());
  media_.start(now);
}

}  // namespace yuk

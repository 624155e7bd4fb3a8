#pragma once
// One generated member: a WebSocket session with the server that joins rooms and answers every
// offer the way a page does, and the media side that the offers set up.
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/websocket/stream.hpp>

#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "MemberMedia.h"

namespace yuk {

class Member {
 public:
  Member(boost::asio::io_context& io, std::uint32_t index, std::shared_ptr<const rtc::Certificate> cert, Tally& tally,
         int port, bool dtlsClient);
  Member(const Member&) = delete;
  Member& operator=(const Member&) = delete;

  // Opens a session and joins `room` once greeted.
  void connect(const std::string& room);
  // Within the session: moves to `room` (the server leaves the old one first).
  void join(const std::string& room);
  void leave();
  void disconnect();

  bool connected() const { return ws_ != nullptr; }
  // In a room, with media flowing both ways.
  bool live() const { return inRoom_ && media_.ready(); }
  const std::string& room() const { return room_; }
  // Voices the server forwards to us according to the last offer we answered.
  std::size_t forwardedTracks() const { return forwardedTracks_; }
  MemberMedia& media() { return media_; }
  const MemberMedia& media() const { return media_; }

  std::uint64_t offers() const { return offers_; }
  std::uint64_t joins() const { return joins_; }
  const std::vector<std::int64_t>& joinToOfferUs() const { return joinToOfferUs_; }
  const std::string& problem() const { return problem_; }

 private:
  using Socket = boost::beast::websocket::stream<boost::asio::ip::tcp::socket>;

  void read(std::shared_ptr<Socket> ws);
  void write(std::string text);
  void writeNext();
  void handle(const std::string& text);
  void answer(const std::string& sdp);
  void dropSession(const std::string& why);

  boost::asio::io_context& io_;
  std::uint32_t index_;
  int port_;
  bool dtlsClient_;
  MemberMedia media_;
  std::shared_ptr<Socket> ws_;
  boost::beast::flat_buffer in_;
  std::deque<std::string> out_;
  bool writing_ = false;

  std::string wantedRoom_;
  std::string room_;
  bool inRoom_ = false;
  std::int64_t joinSentUs_ = 0;
  std::size_t forwardedTracks_ = 0;
  std::uint64_t answerVersion_ = 1;
  std::uint64_t offers_ = 0;
  std::uint64_t joins_ = 0;
  std::vector<std::int64_t> joinToOfferUs_;
  std::string problem_;
};

}  // namespace yuk

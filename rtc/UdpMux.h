#pragma once
// Owns the one shared UDP socket and the media thread. Every connection's STUN, DTLS and SRTP
// goes through it: STUN is routed by the ufrag in USERNAME, everything else by the sender's
// address once ICE has accepted it; datagrams from unknown senders are dropped.
//
// The media thread sleeps in one wait on the socket and a wake-up (SocketWaiter). The periodic
// work of the connections (RTCP, DTLS and consent timers) rides on the wake-ups that packets
// cause whenever it is due, so a busy socket needs no timer wake-ups of its own.
#include <boost/asio/io_context.hpp>
#include <boost/asio/thread_pool.hpp>

#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <unordered_map>
#include <vector>

#include "rtc/DatagramSink.h"
#include "rtc/MediaExecutor.h"
#include "rtc/base/Result.h"
#include "rtc/platform/SocketWaiter.h"
#include "rtc/platform/UdpBatch.h"

namespace rtc {

class MediaTransport;

class UdpMux final : public MediaExecutor, public DatagramSink {
 public:
  // Takes ownership of a bound, IPv4 UDP socket.
  static Result<std::shared_ptr<UdpMux>> create(NativeSocket boundUdpSocket);
  ~UdpMux() override;
  UdpMux(const UdpMux&) = delete;
  UdpMux& operator=(const UdpMux&) = delete;

  // Addresses bound to one connection: its own, and room for a network change or two. A check
  // replayed from many forged addresses binds no more; the oldest other than the one in use goes.
  static constexpr std::size_t kEndpointsPerTransport = 4;

  std::uint16_t localPort() const { return port_; }
  bool inMediaThread() const override { return std::this_thread::get_id() == mediaThreadId_; }
  // The thread only looks at its queue when woken, so every post wakes it.
  void post(std::function<void()> f) override;
  boost::asio::thread_pool& callbackPool() override { return callbacks_; }

  // Media thread only.
  void addTransport(MediaTransport* t, const std::string& ufrag);
  void removeTransport(MediaTransport* t);
  void bindEndpoint(const Endpoint& from, MediaTransport* t);
  void sendDatagram(std::span<const std::uint8_t> data, const Endpoint& to) override;

  // While one is open (media thread only), datagrams are held and leave together in one
  // batch when the outermost closes: one system call for a whole fan-out, not one per receiver.
  class SendBatch {
   public:
    explicit SendBatch(UdpMux& mux) : mux_(mux) { ++mux_.batchDepth_; }
    ~SendBatch() {
      if (--mux_.batchDepth_ == 0) mux_.flushSends();
    }
    SendBatch(const SendBatch&) = delete;
    SendBatch& operator=(const SendBatch&) = delete;

   private:
    UdpMux& mux_;
  };

  UdpMux(NativeSocket s, std::uint16_t port);

 private:
  static constexpr std::int64_t kTickUs = 20'000;
  static constexpr std::int64_t kTickSlackUs = 10'000;

  void run();
  int waitMillis(std::int64_t nowUs) const;
  void runPosted();
  void receiveBatch();
  void dispatch(std::span<std::uint8_t> data, const Endpoint& from);
  void tickIfDue(std::int64_t nowUs);
  void flushSends();

  NativeSocket socket_;
  SocketWaiter waiter_;
  // Only a queue of calls from other threads: the media thread polls it, it never blocks in it.
  boost::asio::io_context io_;
  boost::asio::thread_pool callbacks_{2};
  std::uint16_t port_ = 0;
  std::atomic<bool> stopping_{false};
  std::int64_t nextTickUs_ = 0;  // 0: no connection, nothing to tick
  std::thread mediaThread_;
  std::thread::id mediaThreadId_;

  std::map<std::string, MediaTransport*, std::less<>> byUfrag_;
  std::unordered_map<std::uint64_t, MediaTransport*> byEndpoint_;
  std::unordered_map<MediaTransport*, std::vector<std::uint64_t>> endpointsOf_;  // oldest first
  std::vector<MediaTransport*> transports_;

  UdpBatch batch_;
  int batchDepth_ = 0;
};

}  // namespace rtc

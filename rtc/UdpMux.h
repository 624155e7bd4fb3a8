#pragma once
// Owns the one shared UDP socket and the media thread. Every connection's STUN, DTLS and SRTP
// goes through it: STUN is routed by the ufrag in USERNAME, everything else by the sender's
// address once ICE has accepted it; datagrams from unknown senders are dropped.
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/udp.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/thread_pool.hpp>

#include <netinet/in.h>
#include <sys/socket.h>

#include <array>
#include <cstdint>
#include <functional>
#include <future>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <type_traits>
#include <unordered_map>
#include <vector>

#include "rtc/DatagramSink.h"
#include "rtc/Result.h"

namespace rtc {

class MediaTransport;

class UdpMux final : public DatagramSink {
 public:
  // Takes ownership of a bound, IPv4 UDP socket.
  static Result<std::shared_ptr<UdpMux>> create(int boundUdpFd);
  ~UdpMux() override;
  UdpMux(const UdpMux&) = delete;
  UdpMux& operator=(const UdpMux&) = delete;

  std::uint16_t localPort() const { return port_; }
  bool inMediaThread() const { return std::this_thread::get_id() == mediaThreadId_; }
  boost::asio::thread_pool& callbackPool() { return callbacks_; }

  // Runs f on the media thread and waits for its result; runs it in place when already there.
  template <class F>
  std::invoke_result_t<F&> runSync(F&& f) {
    if (inMediaThread()) return f();
    std::packaged_task<std::invoke_result_t<F&>()> task([&f] { return f(); });
    auto result = task.get_future();
    boost::asio::post(io_, [&task] { task(); });
    return result.get();
  }

  // Runs f on the media thread later, in the order of posting.
  template <class F>
  void post(F&& f) {
    boost::asio::post(io_, std::forward<F>(f));
  }

  // Media thread only.
  void addTransport(MediaTransport* t, const std::string& ufrag);
  void removeTransport(MediaTransport* t);
  void bindEndpoint(const Endpoint& from, MediaTransport* t);
  void sendDatagram(std::span<const std::uint8_t> data, const Endpoint& to) override;

  // While one is open (media thread only), datagrams are held and leave together in one
  // sendmmsg when the outermost closes: one system call for a whole fan-out, not one per receiver.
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

  explicit UdpMux(int fd);

 private:
  static constexpr std::size_t kBatch = 16;
  static constexpr std::size_t kBufferSize = 2048;
  static constexpr std::size_t kSendBatch = 64;

  void waitReadable();
  void receiveBatch();
  void dispatch(std::span<std::uint8_t> data, const Endpoint& from);
  void scheduleTick();
  void flushSends();

  boost::asio::io_context io_;
  boost::asio::ip::udp::socket socket_;
  boost::asio::steady_timer ticker_;
  boost::asio::thread_pool callbacks_{2};
  std::uint16_t port_ = 0;
  std::thread mediaThread_;
  std::thread::id mediaThreadId_;

  std::map<std::string, MediaTransport*, std::less<>> byUfrag_;
  std::unordered_map<std::uint64_t, MediaTransport*> byEndpoint_;
  std::vector<MediaTransport*> transports_;

  std::vector<std::array<std::uint8_t, kBufferSize>> buffers_;
  std::array<mmsghdr, kBatch> messages_{};
  std::array<iovec, kBatch> iovecs_{};
  std::array<sockaddr_storage, kBatch> addresses_{};

  int batchDepth_ = 0;
  std::size_t pending_ = 0;
  std::vector<std::array<std::uint8_t, kBufferSize>> sendBuffers_;
  std::array<mmsghdr, kSendBatch> sendMessages_{};
  std::array<iovec, kSendBatch> sendIovecs_{};
  std::array<sockaddr_in, kSendBatch> sendAddresses_{};
};

}  // namespace rtc

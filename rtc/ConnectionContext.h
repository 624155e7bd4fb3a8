#pragma once
// What a connection and its tracks share: the media thread to run on, and the ordered callback
// queue (a strand on the callback pool) that keeps one connection's callbacks in order.
#include <boost/asio/post.hpp>
#include <boost/asio/strand.hpp>
#include <boost/asio/thread_pool.hpp>

#include <memory>
#include <utility>

#include "rtc/UdpMux.h"

namespace rtc {

class ConnectionContext {
 public:
  explicit ConnectionContext(std::shared_ptr<UdpMux> mux)
      : mux_(std::move(mux)), callbacks_(boost::asio::make_strand(mux_->callbackPool().get_executor())) {}

  UdpMux& mux() const { return *mux_; }
  const std::shared_ptr<UdpMux>& sharedMux() const { return mux_; }

  template <class F>
  auto runSync(F&& f) {
    return mux_->runSync(std::forward<F>(f));
  }
  template <class F>
  void post(F&& f) {
    mux_->post(std::forward<F>(f));
  }
  // Never on the media thread: callbacks may block and may call back into the stack.
  template <class F>
  void callback(F&& f) {
    boost::asio::post(callbacks_, std::forward<F>(f));
  }

 private:
  std::shared_ptr<UdpMux> mux_;
  boost::asio::strand<boost::asio::thread_pool::executor_type> callbacks_;
};

}  // namespace rtc

#pragma once
// What a connection and its tracks share: the media thread to run on, and the ordered callback
// queue (a strand on the callback pool) that keeps one connection's callbacks in order.
#include <boost/asio/post.hpp>
#include <boost/asio/strand.hpp>
#include <boost/asio/thread_pool.hpp>

#include <memory>
#include <utility>

#include "rtc/MediaExecutor.h"

namespace rtc {

class ConnectionContext {
 public:
  explicit ConnectionContext(std::shared_ptr<MediaExecutor> media)
      : media_(std::move(media)), callbacks_(boost::asio::make_strand(media_->callbackPool().get_executor())) {}

  template <class F>
  auto runSync(F&& f) {
    return media_->runSync(std::forward<F>(f));
  }
  template <class F>
  void post(F&& f) {
    media_->post(std::forward<F>(f));
  }
  template <class F>
  void callback(F&& f) {
    boost::asio::post(callbacks_, std::forward<F>(f));
  }

 private:
  std::shared_ptr<MediaExecutor> media_;
  boost::asio::strand<boost::asio::thread_pool::executor_type> callbacks_;
};

}  // namespace rtc

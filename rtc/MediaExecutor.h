#pragma once
// The media thread as connections and tracks see it: calls from other threads run there in the
// order they were posted, and callbacks out of the stack run on a pool beside it. The shared
// socket's mux is the one that runs it.
#include <boost/asio/thread_pool.hpp>

#include <cassert>
#include <functional>
#include <future>
#include <type_traits>

namespace rtc {

class MediaExecutor {
 public:
  virtual ~MediaExecutor() = default;

  virtual bool inMediaThread() const = 0;
  // Runs f on the media thread later, in the order of posting.
  virtual void post(std::function<void()> f) = 0;
  // Never the media thread: callbacks may block and may call back into the stack.
  virtual boost::asio::thread_pool& callbackPool() = 0;

  // Runs f on the media thread and waits for its result; runs it in place when already there.
  template <class F>
  std::invoke_result_t<F&> runSync(F&& f) {
    if (inMediaThread()) return f();
    std::packaged_task<std::invoke_result_t<F&>()> task([&f] { return f(); });
    auto result = task.get_future();
    post([&task] { task(); });
    return result.get();
  }
};

}  // namespace rtc

// At the top of code that belongs to the media thread alone: debug builds check that it runs
// there (a caller that skipped runSync or post); release builds compile the check out.
#define RTC_MEDIA_THREAD(executor) assert((executor).inMediaThread())

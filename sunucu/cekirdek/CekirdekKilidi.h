#pragma once
// The core's lock. A plain mutex; debug builds also note which thread holds it, so that functions
// ending in `Locked` can check that their caller took it (KILIT_TUTULU). Release builds carry
// neither the note nor the checks.
#include <cassert>
#include <mutex>
#ifndef NDEBUG
#include <atomic>
#include <thread>
#endif

namespace talvik {

class CekirdekKilidi {
 public:
  void lock() {
    mu_.lock();
#ifndef NDEBUG
    sahip_.store(std::this_thread::get_id(), std::memory_order_relaxed);
#endif
  }
  void unlock() {
#ifndef NDEBUG
    sahip_.store(std::thread::id{}, std::memory_order_relaxed);
#endif
    mu_.unlock();
  }

#ifndef NDEBUG
  // Only the holder's own answer is reliable: another thread may take or release it at any time.
  bool buIsParcacigindaTutulu() const { return sahip_.load(std::memory_order_relaxed) == std::this_thread::get_id(); }
#endif

 private:
  std::mutex mu_;
#ifndef NDEBUG
  std::atomic<std::thread::id> sahip_{};
#endif
};

}  // namespace talvik

// At the top of a `…Locked` function: the caller must hold the core's lock.
#define KILIT_TUTULU(kilit) assert((kilit).buIsParcacigindaTutulu())

#pragma once
// The real talvik-sunucu, started in a temporary folder on a free loopback port with the given
// number of rooms; its log is read on a thread of its own, and its CPU time and memory from /proc.
#include <sys/types.h>

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

namespace yuk {

class ServerProcess {
 public:
  // Returns null (with the reason on standard error) when the server does not come up.
  static std::unique_ptr<ServerProcess> start(const std::string& program, int rooms);
  ~ServerProcess();
  ServerProcess(const ServerProcess&) = delete;
  ServerProcess& operator=(const ServerProcess&) = delete;

  int port() const { return port_; }
  pid_t pid() const { return pid_; }
  bool running() const;
  std::int64_t statusKiB(std::string_view field) const;
  static std::string roomId(int i) { return "oda" + std::to_string(i + 1); }

  // CPU time of all its threads, in nanoseconds, and resident memory in KiB: all of it, and the
  // anonymous part alone (the heap and stacks, without the program's and libraries' pages).
  std::int64_t cpuNs() const;
  std::int64_t rssKiB() const { return statusKiB("VmRSS:"); }
  std::int64_t anonKiB() const { return statusKiB("RssAnon:"); }

  // Counted from its log: joins, leaves, peer connections that reached "closed" or "failed".
  std::uint64_t joins() const { return joins_; }
  std::uint64_t leaves() const { return leaves_; }
  std::uint64_t closed() const { return closed_; }
  std::uint64_t failed() const { return failed_; }
  std::string lastLines() const;
  // The server's own line on its joins (the time from reading "join" to writing the first offer),
  // which it writes once its rooms are empty; empty before.
  std::string joinSummary() const;

  ServerProcess(pid_t pid, int port, int logFd, std::string folder);

 private:
  void readLog();

  pid_t pid_;
  int port_;
  int logFd_;
  std::string folder_;
  std::thread reader_;
  std::atomic<bool> up_{false};
  std::atomic<std::uint64_t> joins_{0}, leaves_{0}, closed_{0}, failed_{0};
  mutable std::mutex mu_;
  std::string tail_;
  std::string joinSummary_;
};

}  // namespace yuk

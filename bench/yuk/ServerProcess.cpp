/*
 * Runs the server as a child process and follows it from outside. start writes the settings into a
 * new temporary folder, spawns the program there with its standard error on a pipe, and polls
 * until the reader thread has seen the line that announces the expected port. From then on readLog
 * turns log lines into atomic counters and into text guarded by mu_. The destructor kills the
 * child, which also ends the pipe and with it the reader thread.
 */
#include "ServerProcess.h"

#include <arpa/inet.h>
#include <dirent.h>
#include <netinet/in.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <vector>

extern char** environ;

namespace yuk {
namespace {

bool bindable(int type, int port) {
  const int fd = ::socket(AF_INET, type, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_port = htons(static_cast<std::uint16_t>(port));
  a.sin_addr.s_addr = htonl(type == SOCK_DGRAM ? INADDR_ANY : INADDR_LOOPBACK);
  const bool ok = ::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
  ::close(fd);
  return ok;
}

// A port free for TCP and UDP at the moment of asking.
int freePort() {
  for (int attempt = 0; attempt < 50; ++attempt) {
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof a;
    ::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
    // The bind above asked for port 0, so the kernel picked a free TCP port, which is read back
    // here. UDP on the same number is then tried on all interfaces, and a clash costs one of the
    // 50 attempts.
    getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len);
    ::close(fd);
    const int port = ntohs(a.sin_port);
    if (bindable(SOCK_DGRAM, port)) return port;
  }
  return 0;
}

std::string settings(int port, int rooms) {
  std::ostringstream s;
  s << "{\"sunucuAdi\": \"Yük\", \"port\": " << port << ", \"odalar\": [";
  for (int i = 0; i < rooms; ++i)
    s << (i ? ", " : "") << "{\"id\": \"" << ServerProcess::roomId(i) << "\", \"ad\": \"Oda " << i + 1
      << "\", \"sifre\": \"\"}";
  s << "]}\n";
  return s.str();
}

}  // namespace

std::unique_ptr<ServerProcess> ServerProcess::start(const std::string& program, int rooms) {
  char folderTemplate[] = "/tmp/talvik-yuk-XXXXXX";
  if (mkdtemp(folderTemplate) == nullptr) return nullptr;
  const std::string folder = folderTemplate;
  const int port = freePort();
  std::ofstream(folder + "/oda.json") << settings(port, rooms);
  int pipeFds[2];
  if (pipe(pipeFds) != 0) return nullptr;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addchdir_np(&actions, folder.c_str());
  posix_spawn_file_actions_adddup2(&actions, pipeFds[1], STDERR_FILENO);
  posix_spawn_file_actions_addclose(&actions, pipeFds[0]);
  // Made absolute against our own working directory, because the child changes into the temporary
  // folder before the program is executed.
  const std::string absolute = std::filesystem::absolute(program).string();
  std::vector<std::string> args{absolute, "-konsol", "-arkaplan", "-upnp-kapali"};
  std::vector<char*> argv;
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  pid_t pid = 0;
  const int rc = posix_spawn(&pid, absolute.c_str(), &actions, nullptr, argv.data(), environ);
  // Our copy of the pipe's write end is closed next, so that read() sees the end of the log once
  // the server is gone; with it open, readLog would not return and the destructor's join would
  // hang.
  posix_spawn_file_actions_destroy(&actions);
  ::close(pipeFds[1]);
  if (rc != 0) {
    std::fprintf(stderr, "sunucu başlatılamadı: %s\n", absolute.c_str());
    ::close(pipeFds[0]);
    return nullptr;
  }
  auto s = std::make_unique<ServerProcess>(pid, port, pipeFds[0], folder);
  // At most 1500 waits of 10 ms, about 15 s, cut short if the child exits. On failure below, s
  // goes out of scope and its destructor cleans up the process, thread and folder.
  for (int i = 0; i < 1500 && !s->up_ && s->running(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  if (!s->up_) {
    std::fprintf(stderr, "sunucu açılmadı:\n%s\n", s->lastLines().c_str());
    return nullptr;
  }
  return s;
}

ServerProcess::ServerProcess(pid_t pid, int port, int logFd, std::string folder)
    : pid_(pid), port_(port), logFd_(logFd), folder_(std::move(folder)) {
  // Started in the body, not in the initializer list: reader_ is declared before up_, the counters
  // and mu_, which readLog uses and which must exist by then.
  reader_ = std::thread([this] { readLog(); });
}

ServerProcess::~ServerProcess() {
  ::kill(pid_, SIGKILL);
  ::waitpid(pid_, nullptr, 0);
  reader_.join();
  ::close(logFd_);
  std::error_code ec;
  std::filesystem::remove_all(folder_, ec);
}

bool ServerProcess::running() const {
  int status = 0;
  return ::waitpid(pid_, &status, WNOHANG) == 0;
}

void ServerProcess::readLog() {
  std::string line;
  char buf[4096];
  for (;;) {
    const ssize_t n = ::read(logFd_, buf, sizeof buf);
    if (n <= 0) return;
    for (ssize_t i = 0; i < n; ++i) {
      if (buf[i] != '\n') {
        line += buf[i];
        continue;
      }
      // It runs in its own folder only when it read our settings there, port and rooms.
      if (line.find("Bu bilgisayardan:") != std::string::npos) {
        // The colon keeps port 8080 from matching a line that ends in ":18080". After the kill,
        // running() turns false and start stops waiting.
        if (line.ends_with(":" + std::to_string(port_))) up_ = true;
        else ::kill(pid_, SIGKILL);
      }
      if (line.find(" → ") != std::string::npos) ++joins_;
      if (line.find(" ← ") != std::string::npos) ++leaves_;
      if (line.ends_with("bağlantı closed")) ++closed_;
      if (line.ends_with("bağlantı failed")) ++failed_;
      std::lock_guard lock(mu_);
      if (const auto at = line.find("Katılmalar:"); at != std::string::npos) joinSummary_ = line.substr(at);
      tail_ += line + "\n";
      if (tail_.size() > 8192) tail_.erase(0, tail_.size() - 4096);
      line.clear();
    }
  }
}

std::string ServerProcess::lastLines() const {
  std::lock_guard lock(mu_);
  return tail_;
}

std::string ServerProcess::joinSummary() const {
  std::lock_guard lock(mu_);
  return joinSummary_;
}

std::int64_t ServerProcess::cpuNs() const {
  // schedstat's first field is the time on CPU in nanoseconds, per thread.
  std::int64_t total = 0;
  const std::string tasks = "/proc/" + std::to_string(pid_) + "/task";
  DIR* d = opendir(tasks.c_str());
  if (d == nullptr) return 0;
  while (dirent* e = readdir(d)) {
    if (e->d_name[0] == '.') continue;
    // A thread may end between the listing and this read; its file then yields nothing and it is
    // left out of the sum.
    std::ifstream f(tasks + "/" + e->d_name + "/schedstat");
    std::int64_t ns = 0;
    if (f >> ns) total += ns;
  }
  closedir(d);
  return total;
}

std::int64_t ServerProcess::statusKiB(std::string_view field) const {
  std::ifstream f("/proc/" + std::to_string(pid_) + "/status");
  std::string key;
  while (f >> key) {
    // The key is a line's first word with its colon, as in "VmRSS:", so callers pass the colon
    // too.
    if (key == field) {
      std::int64_t kib = 0;
      f >> kib;
      return kib;
    }
    f.ignore(1 << 16, '\n');
  }
  return 0;
}

}  // namespace yuk

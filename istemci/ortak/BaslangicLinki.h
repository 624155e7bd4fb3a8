#pragma once
// The link this copy was started with, handed out once.
#include <mutex>
#include <optional>
#include <string>

namespace talvik::istemci {

class BaslangicLinki {
 public:
  explicit BaslangicLinki(std::optional<std::string> link) : link_(std::move(link)) {}
  // The link, leaving none behind: only the first caller gets it.
  std::optional<std::string> al();

 private:
  std::mutex mu_;
  std::optional<std::string> link_;
};

}  // namespace talvik::istemci

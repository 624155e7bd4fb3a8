#pragma once
// The link this copy was started with, handed out once.
#include <QString>
#include <mutex>
#include <optional>

namespace talvik::istemci {

class BaslangicLinki {
 public:
  explicit BaslangicLinki(std::optional<QString> link) : link_(std::move(link)) {}
  // The link, leaving none behind: only the first caller gets it.
  std::optional<QString> al();

 private:
  std::mutex mu_;
  std::optional<QString> link_;
};

}  // namespace talvik::istemci

#pragma once
// How often a text stands in another: the tests' way of counting SDP lines.
#include <cstddef>
#include <string>

namespace rtc::testing {

inline std::size_t countOf(const std::string& s, const std::string& what) {
  std::size_t n = 0;
  for (auto i = s.find(what); i != std::string::npos; i = s.find(what, i + 1)) ++n;
  return n;
}

}  // namespace rtc::testing

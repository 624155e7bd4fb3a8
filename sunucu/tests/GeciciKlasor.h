/*
 * Gives a test its own folder under the system's temporary directory, named after process, suite
 * and test, plus helpers that read and write whole files.
 */
#pragma once
// A fresh folder per test, removed afterwards.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace talvik::test {

class GeciciKlasor {
 public:
  GeciciKlasor() {
    // Null when no test is running, so objects may be made only inside a test.
    const auto* bilgi = ::testing::UnitTest::GetInstance()->current_test_info();
    yol_ = std::filesystem::temp_directory_path() /
           ("talvik-" + std::to_string(::getpid()) + "-" + bilgi->test_suite_name() + "-" + bilgi->name());
    std::filesystem::remove_all(yol_);
    std::filesystem::create_directories(yol_);
  }
  ~GeciciKlasor() {
    // The error_code overloads do not throw, which a destructor must not do. Permissions come back
    // first, as a test may have made the folder read-only.
    std::error_code hk;
    std::filesystem::permissions(yol_, std::filesystem::perms::owner_all, hk);
    std::filesystem::remove_all(yol_, hk);
  }
  GeciciKlasor(const GeciciKlasor&) = delete;
  GeciciKlasor& operator=(const GeciciKlasor&) = delete;

  std::filesystem::path operator/(const std::string& ad) const { return yol_ / ad; }
  const std::filesystem::path& yol() const { return yol_; }

 private:
  std::filesystem::path yol_;
};

// A file that cannot be opened reads as an empty string.
inline std::string dosyaOku(const std::filesystem::path& p) {
  std::ifstream f(p, std::ios::binary);
  std::stringstream ss;
  ss << f.rdbuf();
  return ss.str();
}

inline void dosyaYaz(const std::filesystem::path& p, const std::string& icerik) {
  std::ofstream(p, std::ios::binary) << icerik;
}

}  // namespace talvik::test

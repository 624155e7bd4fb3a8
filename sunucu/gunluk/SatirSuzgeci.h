#pragma once
// Which log lines are written when lines come faster than anybody reads them: repeats are
// folded, each kind of line has a budget, and what was left out is reported in a line of its own.
#include <chrono>
#include <deque>
#include <string>
#include <unordered_map>
#include <vector>

namespace talvik {

class SatirSuzgeci {
 public:
  using Saat = std::chrono::steady_clock;

  // The lines to write for one message, in order: reports of lines left out, then the message
  // itself unless it is left out too. `tur` names the kind of line (its format text); lines
  // without a kind have no budget.
  std::vector<std::string> suz(const void* tur, const std::string& mesaj, Saat::time_point simdi);
  // Reports of everything left out so far, for when the log moves to another file.
  std::vector<std::string> bosalt(Saat::time_point simdi);
  // The reports that are due, for a clock to write when no line comes: a flood that stops must
  // not leave its count unsaid until the next line.
  std::vector<std::string> raporlar(Saat::time_point simdi);

 private:
  struct Tekrar {
    std::string mesaj;
    Saat::time_point yazildi;
    long sayi = 0;  // repeats since it was written
  };
  struct Tur {
    double jeton;  // lines it may still write
    Saat::time_point son;
    long atlanan = 0;
    Saat::time_point ilkAtlanan{};
    std::string ornek{};               // the first line left out
    std::deque<Tekrar> sonSatirlar{};  // its last distinct lines written, newest last
  };

  Tur& turu(const void* tur, Saat::time_point simdi);
  Tekrar* tekrarBul(const void* tur, const std::string& mesaj);
  bool butcedenDus(Tur& t, const std::string& mesaj, Saat::time_point simdi);
  void raporla(Saat::time_point simdi, bool hepsi, std::vector<std::string>& satirlar);
  void hatirla(const void* tur, const std::string& mesaj, Saat::time_point simdi, std::vector<std::string>& satirlar);
  void tekrarRaporu(Tekrar& t, std::vector<std::string>& satirlar) const;

  std::unordered_map<const void*, Tur> turler_;
  std::string sonYazilan_;
};

}  // namespace talvik

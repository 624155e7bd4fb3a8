#pragma once
// One running copy per user and session: a later start hands its arguments and working folder to
// it over a named pipe. The pipe exists only as long as the copy that made it, so a crashed copy
// never blocks the next start.
#include <windows.h>

#include <functional>
#include <string>
#include <thread>
#include <vector>

namespace talvik::istemci {

class TekKopya {
 public:
  // yabanci: the pipe is held by a program of another user or session; nothing was handed to it.
  enum class Sonuc { ilkKopya, devredildi, ulasilamadi, yabanci };
  // Runs on the facility's own thread for each later start.
  using Isleyici = std::function<void(std::vector<std::string> argumanlar, std::string klasor)>;

  explicit TekKopya(const std::wstring& anahtar);
  ~TekKopya();
  TekKopya(const TekKopya&) = delete;
  TekKopya& operator=(const TekKopya&) = delete;

  // Before any window: either this becomes the running copy, or the start is handed to the one
  // that runs.
  Sonuc baslat(const std::vector<std::string>& argumanlar, const std::string& klasor);
  // In the running copy: takes later starts until the object ends.
  void dinle(Isleyici isleyici);
  // Stops taking starts and gives the key up; the object's end does the same.
  void birak();

 private:
  void dinleDongusu();
  void arayaniKarsila();

  std::wstring ad_;
  HANDLE boru_ = INVALID_HANDLE_VALUE;
  HANDLE dur_ = nullptr;
  HANDLE gc_ = nullptr;
  Isleyici isleyici_;
  std::thread iplik_;
};

// The pipe's name for a key: the key and this process's session, so that each session (the
// console, a remote desktop) has its own copy.
std::wstring boruAdi(const std::wstring& anahtar);

// The message of a start: the argument count, then each argument and the folder, each as its
// length and its UTF-8 bytes (lengths as 4 bytes, little-endian).
std::string baslangicMesaji(const std::vector<std::string>& argumanlar, const std::string& klasor);
// False for a message that is not whole or not of that form.
bool baslangicMesajiOku(const std::string& mesaj, std::vector<std::string>& argumanlar, std::string& klasor);

}  // namespace talvik::istemci

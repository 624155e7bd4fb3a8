#pragma once
// Plays N members in R rooms against a real server it starts itself, and measures what the
// server does for them: forwarded packets, loss, added delay, its CPU time and memory.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace yuk {

struct Options {
  std::string server;        // path of talvik-sunucu
  int members = 10;
  int rooms = 1;
  // Who speaks at a time: everybody, or in 3-second turns a third of the members or one per room.
  enum class Speakers { All, Third, OnePerRoom };
  Speakers speakers = Speakers::All;
  bool dtx = false;          // a silent member sends what an Opus encoder with DTX sends (turns only)
  bool churn = false;        // members join, switch rooms, leave and come back at random
  double seconds = 20;       // the measuring window (or the churn's length)
  bool check = false;        // exit status 1 unless every check holds (nothing lost, all closed)
  int flood = 0;             // member 0's packets a second with a new SSRC each, through the window
};

// "hepsi", "ucte-bir" or "biri"; none for anything else.
std::optional<Options::Speakers> parseSpeakers(std::string_view word);

// The process exit status.
int runLoad(const Options& o);

}  // namespace yuk

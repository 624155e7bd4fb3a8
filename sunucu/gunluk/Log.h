#pragma once
// One logger for the whole program: "YYYY/MM/DD HH:MM:SS msg" to talvik.log and standard error.
#include <chrono>
#include <string>

namespace talvik {

// Rotates a file above 2 MiB to "<ad>.eski", then appends to <ad>; the file is rotated the same
// way whenever it passes 2 MiB while running. On failure the log goes to standard error alone.
// Under a flood lines are left out and reported in lines of their own: repeats of recent lines
// are counted, and each kind of line (each format of logYaz) has a budget per minute. Lines of
// logSatiri have no budget.
void logDosyasiAc(const std::string& ad);
void logYaz(const char* bicim, ...) __attribute__((format(TALVIK_PRINTF, 1, 2)));
void logSatiri(const std::string& mesaj);
// Writes the reports of left-out lines that are due; a clock calls it (logRaporSaati).
void logRaporlariniYaz();
// Lines are written by a thread of their own; this waits (`sure` at most) for those queued so
// far, and says whether they were. Before the program ends, and before a test reads the file.
bool logBosalt(std::chrono::milliseconds sure = std::chrono::seconds(2));

}  // namespace talvik

#pragma once
// The performance counter's time in µs. Every process of the computer reads the same clock, so a
// test can set one test program's records against another's.
#include <windows.h>

inline long long mikrosaniye() {
  LARGE_INTEGER s, f;
  QueryPerformanceCounter(&s);
  QueryPerformanceFrequency(&f);
  return s.QuadPart / f.QuadPart * 1000000 + s.QuadPart % f.QuadPart * 1000000 / f.QuadPart;
}

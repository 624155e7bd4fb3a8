#!/usr/bin/env bash
# Builds the libFuzzer targets with clang into build-fuzz/ and runs each one for a while.
# Usage: scripts/fuzz.sh [seconds per target, default 10]
set -euo pipefail
cd "$(dirname "$0")/.."
saniye="${1:-10}"
cmake -S . -B build-fuzz -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DTALVIK_FUZZ=ON -DTALVIK_TESTS=OFF >/dev/null
hedefler=(rtc_fuzz_Stun rtc_fuzz_Sdp rtc_fuzz_Rtp rtc_fuzz_Rtcp rtc_fuzz_Srtp rtc_fuzz_Dtls sunucu_fuzz_Mesaj sunucu_fuzz_Ayar)
cmake --build build-fuzz -j 2 --target "${hedefler[@]}"
for h in "${hedefler[@]}"; do
  korpus="build-fuzz/korpus/$h"
  mkdir -p "$korpus"
  echo "== $h ($saniye s)"
  program=$(find build-fuzz -type f -name "$h" -perm -u+x | head -n 1)
  # Seeds, where a target has them, are read but never written.
  tohum=()
  [[ -d rtc/tests/fuzz/tohum/$h ]] && tohum=("rtc/tests/fuzz/tohum/$h")
  # SDP arrives in signalling messages of up to 64 KB; its target also checks the parse time.
  uzunluk=()
  [[ $h == rtc_fuzz_Sdp ]] && uzunluk=(-max_len=65536 -len_control=0)
  "$program" -max_total_time="$saniye" "${uzunluk[@]}" -print_final_stats=0 "$korpus" "${tohum[@]}" 2>&1 | tail -n 2
done

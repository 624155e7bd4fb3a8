#pragma once
// The desktop client's fixed configuration; the page's script uses the same command object name,
// and the pages' host and schemes as temel/MasaustuSayfasi.h has them.
#include "temel/Surum.h"

namespace talvik::istemci {

inline constexpr char urunAdi[] = "Talvik";
inline constexpr char surum[] = TALVIK_SURUM;
// Also the key under which a second start finds the running copy.
inline constexpr char uygulamaKimligi[] = "com.zepluva.talvik";
inline constexpr char aciklama[] = "Talvik istemcisi";
inline constexpr char linkSemasi[] = "talvik";
inline constexpr int baslangicGenisligi = 900;
inline constexpr int baslangicYuksekligi = 720;
inline constexpr int enAzGenislik = 420;
inline constexpr int enAzYukseklik = 520;

}  // namespace talvik::istemci

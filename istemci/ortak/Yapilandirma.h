#pragma once
// The desktop client's fixed configuration; the page's script uses the same host, scheme and
// command object name.
#include "temel/Surum.h"

namespace talvik::istemci {

inline constexpr char urunAdi[] = "Talvik";
inline constexpr char surum[] = TALVIK_SURUM;
// Also the key under which a second start finds the running copy.
inline constexpr char uygulamaKimligi[] = "com.zepluva.talvik";
inline constexpr char aciklama[] = "Talvik istemcisi";
inline constexpr char sayfaSemasi[] = "talvik-istemci";
inline constexpr char sayfaHostu[] = "talvik.localhost";
inline constexpr char linkSemasi[] = "talvik";
inline constexpr int baslangicGenisligi = 900;
inline constexpr int baslangicYuksekligi = 720;
inline constexpr int enAzGenislik = 420;
inline constexpr int enAzYukseklik = 520;

}  // namespace talvik::istemci

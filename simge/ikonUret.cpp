// Build-time tool: the programs' icons from our one SVG drawing.
// ikonUret <svg> <folder>: 32.png, 128.png, 256.png (128 at double resolution) and talvik.ico.
// ikonUret --denetle <svg> <ico>: whether the kept ICO is still the drawing's, pixel by pixel: the
// PNG bytes of the same pixels differ between machines, and the painter's rounding may too.
#include <QBuffer>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QSvgRenderer>
#include <QtEndian>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <vector>

namespace {

constexpr int kIcoBoyutlari[] = {16, 32, 48, 256};
// Largest difference of one colour channel that still counts as the same drawing.
constexpr int kPayi = 8;

QImage ciz(QSvgRenderer& cizim, int boyut) {
  QImage resim(boyut, boyut, QImage::Format_ARGB32_Premultiplied);
  resim.fill(Qt::transparent);
  QPainter boya(&resim);
  boya.setRenderHint(QPainter::Antialiasing);
  cizim.render(&boya);
  return resim;
}

QByteArray png(QSvgRenderer& cizim, int boyut) {
  const QImage resim = ciz(cizim, boyut);
  QByteArray veri;
  QBuffer tampon(&veri);
  tampon.open(QIODevice::WriteOnly);
  resim.save(&tampon, "PNG");
  return veri;
}

template <class T>
void ekle(QByteArray& hedef, T deger) {
  const T le = qToLittleEndian(deger);
  hedef.append(reinterpret_cast<const char*>(&le), sizeof le);
}

// An icon file whose images are PNG data, one entry per size.
QByteArray ico(QSvgRenderer& cizim) {
  QByteArray bas, govde;
  ekle<quint16>(bas, 0);
  ekle<quint16>(bas, 1);
  ekle<quint16>(bas, quint16(std::size(kIcoBoyutlari)));
  quint32 konum = 6 + 16 * std::size(kIcoBoyutlari);
  for (const int b : kIcoBoyutlari) {
    const QByteArray resim = png(cizim, b);
    bas.append(char(b >= 256 ? 0 : b)).append(char(b >= 256 ? 0 : b)).append(char(0)).append(char(0));
    ekle<quint16>(bas, 1);
    ekle<quint16>(bas, 32);
    ekle<quint32>(bas, quint32(resim.size()));
    ekle<quint32>(bas, konum);
    konum += resim.size();
    govde += resim;
  }
  return bas + govde;
}

template <class T>
T oku(const QByteArray& kaynak, qsizetype konum) {
  T deger{};
  if (konum >= 0 && konum + qsizetype(sizeof deger) <= kaynak.size()) std::memcpy(&deger, kaynak.constData() + konum, sizeof deger);
  return qFromLittleEndian(deger);
}

// The images of an ICO written by ico() above, in its order; empty when it is not one.
std::vector<QImage> icoResimleri(const QByteArray& dosya) {
  std::vector<QImage> resimler;
  const int sayi = oku<quint16>(dosya, 4);
  for (int i = 0; i < sayi; ++i) {
    const auto boy = oku<quint32>(dosya, 6 + 16 * i + 8);
    const auto konum = oku<quint32>(dosya, 6 + 16 * i + 12);
    if (qsizetype(konum) + qsizetype(boy) > dosya.size()) return {};
    resimler.push_back(QImage::fromData(dosya.mid(konum, boy), "PNG").convertToFormat(QImage::Format_ARGB32_Premultiplied));
  }
  return resimler;
}

int enBuyukFark(const QImage& a, const QImage& b) {
  if (a.size() != b.size()) return 256;
  int fark = 0;
  for (int y = 0; y < a.height(); ++y) {
    const auto* s1 = reinterpret_cast<const uchar*>(a.constScanLine(y));
    const auto* s2 = reinterpret_cast<const uchar*>(b.constScanLine(y));
    for (int x = 0; x < a.width() * 4; ++x) fark = std::max(fark, std::abs(int(s1[x]) - int(s2[x])));
  }
  return fark;
}

bool guncelMi(QSvgRenderer& cizim, const QString& icoYolu) {
  QFile f(icoYolu);
  if (!f.open(QIODevice::ReadOnly)) return false;
  const auto tutulan = icoResimleri(f.readAll());
  if (tutulan.size() != std::size(kIcoBoyutlari)) return false;
  for (std::size_t i = 0; i < tutulan.size(); ++i) {
    const int fark = enBuyukFark(ciz(cizim, kIcoBoyutlari[i]), tutulan[i]);
    std::printf("%d piksel: en büyük fark %d\n", kIcoBoyutlari[i], fark);
    if (fark > kPayi) return false;
  }
  return true;
}

bool yaz(const QString& yol, const QByteArray& veri) {
  QFile f(yol);
  return f.open(QIODevice::WriteOnly) && f.write(veri) == veri.size();
}

}  // namespace

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QGuiApplication uygulama(argc, argv);
  if (argc == 4 && std::strcmp(argv[1], "--denetle") == 0) {
    QSvgRenderer cizim(QString::fromLocal8Bit(argv[2]));
    const bool guncel = cizim.isValid() && guncelMi(cizim, QString::fromLocal8Bit(argv[3]));
    if (!guncel) std::fprintf(stderr, "simge/talvik.ico talvik.svg'den çizilenle aynı değil: scripts/simge.sh ile yeniden çizin\n");
    return guncel ? 0 : 1;
  }
  if (argc != 3) {
    std::fprintf(stderr, "kullanım: ikonUret <svg> <klasör> | ikonUret --denetle <svg> <ico>\n");
    return 2;
  }
  QSvgRenderer cizim(QString::fromLocal8Bit(argv[1]));
  const QString klasor = QString::fromLocal8Bit(argv[2]) + QLatin1Char('/');
  const bool tamam = cizim.isValid() && yaz(klasor + "32.png", png(cizim, 32)) &&
                     yaz(klasor + "128.png", png(cizim, 128)) && yaz(klasor + "256.png", png(cizim, 256)) &&
                     yaz(klasor + "talvik.ico", ico(cizim));
  if (!tamam) std::fprintf(stderr, "ikonlar yazılamadı\n");
  return tamam ? 0 : 1;
}

// Build-time tool: the programs' icons from our one SVG drawing.
// ikonUret <svg> <folder>: 32.png, 128.png, 256.png (128 at double resolution) and talvik.ico.
#include <QBuffer>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QSvgRenderer>
#include <QtEndian>
#include <cstdio>

namespace {

QByteArray png(QSvgRenderer& cizim, int boyut) {
  QImage resim(boyut, boyut, QImage::Format_ARGB32_Premultiplied);
  resim.fill(Qt::transparent);
  QPainter boya(&resim);
  boya.setRenderHint(QPainter::Antialiasing);
  cizim.render(&boya);
  boya.end();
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
QByteArray ico(QSvgRenderer& cizim, std::initializer_list<int> boyutlar) {
  QByteArray bas, govde;
  ekle<quint16>(bas, 0);
  ekle<quint16>(bas, 1);
  ekle<quint16>(bas, quint16(boyutlar.size()));
  quint32 konum = 6 + 16 * boyutlar.size();
  for (const int b : boyutlar) {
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

bool yaz(const QString& yol, const QByteArray& veri) {
  QFile f(yol);
  return f.open(QIODevice::WriteOnly) && f.write(veri) == veri.size();
}

}  // namespace

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QGuiApplication uygulama(argc, argv);
  if (argc != 3) {
    std::fprintf(stderr, "kullanım: ikonUret <svg> <klasör>\n");
    return 2;
  }
  QSvgRenderer cizim(QString::fromLocal8Bit(argv[1]));
  const QString klasor = QString::fromLocal8Bit(argv[2]) + QLatin1Char('/');
  const bool tamam = cizim.isValid() && yaz(klasor + "32.png", png(cizim, 32)) &&
                     yaz(klasor + "128.png", png(cizim, 128)) && yaz(klasor + "256.png", png(cizim, 256)) &&
                     yaz(klasor + "talvik.ico", ico(cizim, {16, 32, 48, 256}));
  if (!tamam) std::fprintf(stderr, "ikonlar yazılamadı\n");
  return tamam ? 0 : 1;
}

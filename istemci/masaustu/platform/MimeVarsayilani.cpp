/*
 * Edits the list as lines of text: an existing entry for the type is replaced, otherwise one is
 * added directly below the group's header, or in a new group at the end.
 */
#include "platform/MimeVarsayilani.h"

#include <QList>

namespace talvik::istemci {

QByteArray mimeVarsayilani(const QByteArray& dosya, const QByteArray& tur, const QByteArray& girdi) {
  const QByteArray grup = "[Default Applications]";
  const QByteArray yeni = tur + '=' + girdi + ';';
  QList<QByteArray> satirlar = dosya.split('\n');
  // A final newline leaves an empty last piece after the split; kept, it would add a blank line on
  // each edit.
  if (satirlar.last().isEmpty()) satirlar.removeLast();
  qsizetype grupSatiri = -1;
  bool grupta = false;
  for (qsizetype i = 0; i < satirlar.size(); ++i) {
    const QByteArray s = satirlar[i].trimmed();
    if (s.startsWith('[')) {
      grupta = s == grup;
      if (grupta && grupSatiri < 0) grupSatiri = i;
      continue;
    }
    const qsizetype esit = s.indexOf('=');
    // Trimming lets "type = x" match as well as "type=x".
    if (grupta && esit > 0 && s.first(esit).trimmed() == tur) {
      satirlar[i] = yeni;
      return satirlar.join('\n') + '\n';
    }
  }
  if (grupSatiri >= 0) {
    satirlar.insert(grupSatiri + 1, yeni);
  } else {
    if (!satirlar.isEmpty() && !satirlar.last().trimmed().isEmpty()) satirlar.append(QByteArray());
    satirlar.append(grup);
    satirlar.append(yeni);
  }
  return satirlar.join('\n') + '\n';
}

}  // namespace talvik::istemci

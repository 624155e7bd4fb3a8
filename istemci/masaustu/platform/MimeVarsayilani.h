#pragma once
// mimeapps.list: the user's default program for a MIME type.
#include <QByteArray>

namespace talvik::istemci {

// The file with `girdi` as the default for `tur` in [Default Applications]; every other line
// stays as it was.
QByteArray mimeVarsayilani(const QByteArray& dosya, const QByteArray& tur, const QByteArray& girdi);

}  // namespace talvik::istemci

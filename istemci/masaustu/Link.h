#pragma once
// Invite links on the command line and the script that hands one to the page.
#include <QString>
#include <QStringList>
#include <optional>

namespace talvik::istemci {

// The first argument after the program path that starts with "talvik://" in any case of ASCII
// letters, as it was given.
std::optional<QString> linkBul(const QStringList& argumanlar);
// The text as a JavaScript/JSON string literal.
QString jsonMetni(const QString& metin);
// The script that gives a link to a page that defines talvikLinkAc, and does nothing elsewhere.
QString linkAcBetigi(const QString& link);

}  // namespace talvik::istemci

/*
 * Finds an invite link among the start arguments and wraps it in a script call for the page.
 * linkAcBetigi relies on jsonMetni for quoting, so a quote or backslash in the link stays inside
 * the one string argument.
 */
#include "Link.h"

namespace talvik::istemci {

std::optional<QString> linkBul(const QStringList& argumanlar) {
  for (qsizetype i = 1; i < argumanlar.size(); ++i) {
    // Only ASCII letters fold: a Unicode-aware comparison could match other look-alike texts.
    const QString& a = argumanlar[i];
    // The size test comes first because first(9) requires nine characters.
    if (a.size() >= 9 && QStringView(a).first(9).toLatin1().toLower() == "talvik://") return a;
  }
  return std::nullopt;
}

QString jsonMetni(const QString& metin) {
  QString s = QStringLiteral("\"");
  for (const QChar c : metin) {
    switch (c.unicode()) {
      case '"': s += QLatin1String("\\\""); break;
      case '\\': s += QLatin1String("\\\\"); break;
      case '\b': s += QLatin1String("\\b"); break;
      case '\f': s += QLatin1String("\\f"); break;
      case '\n': s += QLatin1String("\\n"); break;
      case '\r': s += QLatin1String("\\r"); break;
      case '\t': s += QLatin1String("\\t"); break;
      default:
        if (c.unicode() < 0x20) s += QStringLiteral("\\u%1").arg(c.unicode(), 4, 16, QLatin1Char('0'));
        else s += c;
    }
  }
  return s + QLatin1Char('"');
}

QString linkAcBetigi(const QString& link) {
  return QStringLiteral("window.talvikLinkAc && window.talvikLinkAc(") + jsonMetni(link) + QLatin1Char(')');
}

}  // namespace talvik::istemci

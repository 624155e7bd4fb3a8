/*
 * Translates a KeyboardEvent.code name to an XKB key name in two stages. Letters, digits, numpad
 * digits and function keys follow a pattern and are computed from the name; the remaining keys are
 * looked up in a table. A name that neither stage knows yields an empty string.
 */
#include "platform/PortalTetigi.h"

#include <QRegularExpression>

namespace talvik::istemci {
namespace {

struct Ad {
  const char* kod;
  const char* xkb;
};

// Matched whole and case-sensitively. A key that the patterns in portalTetigi already cover needs
// no row here.
constexpr Ad kAdlar[] = {
    {"Escape", "Escape"}, {"Minus", "minus"}, {"Equal", "equal"}, {"Backspace", "BackSpace"}, {"Tab", "Tab"},
    {"BracketLeft", "bracketleft"}, {"BracketRight", "bracketright"}, {"Enter", "Return"},
    {"ControlLeft", "Control_L"}, {"ControlRight", "Control_R"}, {"Semicolon", "semicolon"},
    {"Quote", "apostrophe"}, {"Backquote", "grave"}, {"ShiftLeft", "Shift_L"}, {"ShiftRight", "Shift_R"},
    {"Backslash", "backslash"}, {"Comma", "comma"}, {"Period", "period"}, {"Slash", "slash"},
    {"AltLeft", "Alt_L"}, {"AltRight", "Alt_R"}, {"Space", "space"}, {"CapsLock", "Caps_Lock"},
    {"ScrollLock", "Scroll_Lock"}, {"IntlBackslash", "less"}, {"Home", "Home"}, {"End", "End"},
    {"PageUp", "Page_Up"}, {"PageDown", "Page_Down"}, {"ArrowUp", "Up"}, {"ArrowDown", "Down"},
    {"ArrowLeft", "Left"}, {"ArrowRight", "Right"}, {"Insert", "Insert"}, {"Delete", "Delete"},
    {"MetaLeft", "Super_L"}, {"MetaRight", "Super_R"}, {"ContextMenu", "Menu"},
    {"NumpadAdd", "KP_Add"}, {"NumpadSubtract", "KP_Subtract"}, {"NumpadMultiply", "KP_Multiply"},
    {"NumpadDivide", "KP_Divide"}, {"NumpadDecimal", "KP_Decimal"}, {"NumpadEnter", "KP_Enter"},
};

}  // namespace

QString portalTetigi(const QString& kod) {
  static const QRegularExpression harf(QStringLiteral("^Key([A-Z])$"));
  static const QRegularExpression rakam(QStringLiteral("^Digit([0-9])$"));
  static const QRegularExpression tusTakimi(QStringLiteral("^Numpad([0-9])$"));
  // Takes F1 to F24 only: F0, F01 and F25 match no alternative.
  static const QRegularExpression islev(QStringLiteral("^F([1-9]|1[0-9]|2[0-4])$"));
  // XKB names are case-sensitive and "V" is the shifted symbol, so KeyV must give "v".
  if (const auto m = harf.match(kod); m.hasMatch()) return m.captured(1).toLower();
  if (const auto m = rakam.match(kod); m.hasMatch()) return m.captured(1);
  // Numpad5 gives KP_5; NumpadEnter has no digit, fails this pattern and is found in the table.
  if (const auto m = tusTakimi.match(kod); m.hasMatch()) return QStringLiteral("KP_") + m.captured(1);
  if (islev.match(kod).hasMatch()) return kod;
  for (const Ad& a : kAdlar) {
    if (kod == QLatin1String(a.kod)) return QLatin1String(a.xkb);
  }
  return {};
}

}  // namespace talvik::istemci

#pragma once
// Hearing the push-to-talk key while any program has the focus, where the desktop allows it.
#include <QFuture>
#include <QObject>
#include <QString>
#include <memory>

namespace talvik::istemci {

class TusDinleyici : public QObject {
  Q_OBJECT

 public:
  explicit TusDinleyici(QObject* ust = nullptr);
  ~TusDinleyici() override;
  // Hears the key named `kod` (KeyboardEvent.code) from now on; empty stops. Answers how it hears
  // it ("x11", "portal"), or an empty text when only the page itself can. The portal's answer may
  // wait for the user to confirm the shortcut in the desktop's dialog.
  QFuture<QString> izle(const QString& kod);

 signals:
  // The page's message for each press and release, repeats left out.
  void degisti(const QString& mesaj);

 private:
  struct Ic;
  std::unique_ptr<Ic> ic_;
};

}  // namespace talvik::istemci

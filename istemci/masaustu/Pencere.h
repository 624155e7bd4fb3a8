#pragma once
// The window "main": the built-in web client in a view of its own profile.
#include <QWebEngineView>
#include <string>

class QWebEngineProfile;

namespace talvik::istemci {

class Kabuk;

class Pencere : public QWebEngineView {
  Q_OBJECT

 public:
  Pencere(QWebEngineProfile& profil, Kabuk& kabuk);
  // Out of the minimised state, shown and focused.
  void oneGetir();
  // Hands a link to the page; a page that is not the web client ignores it.
  void linkAc(const std::string& link);
};

}  // namespace talvik::istemci

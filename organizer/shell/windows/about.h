// TfrmAbout: the about box. A borderless picture over the main window, on top of other windows,
// with the product's name, its links to the maker's home page and support mail, and its
// version. A click on the picture or Esc closes it.
#pragma once

#include <QDialog>
#include <QUrl>

#include <functional>

class QLabel;
class THyperlinkLabel;

class TfrmAbout : public QDialog {
  Q_OBJECT

 public:
  // Makes the framed picture and places the box centred on Owner's client area.
  explicit TfrmAbout(QWidget* Owner = nullptr);

  QLabel* imgMain;            // the framed picture; the box has its size
  QLabel* lblName;            // "Kestrum"
  QLabel* lblTagline;         // "The Ultimate Personal Information Manager"
  THyperlinkLabel* lblWeb;    // "Web": the home page
  THyperlinkLabel* lblEmail;  // "Email Support": a mail to the support address
  QLabel* lblComments;        // "Comments, suggestions, praise or complaints"
  QLabel* lblWishes;          // the invitation to send wishes
  QLabel* lblVersion;         // "Version 1.0.0.0"

  // Hands a link's address to the desktop; tests put their own in.
  std::function<void(const QUrl&)> OpenURL;

 protected:
  void mousePressEvent(QMouseEvent* event) override;
};

// The open about box; null while there is none.
extern TfrmAbout* frmAbout;

// The command window's "About...": when no about box is open, shows one modally over the main
// window and frees it.
void ShowAbout();

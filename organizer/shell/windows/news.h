// TfrmNews: "Kestrum News". "Check Now" downloads the news document from the maker's web site
// into the data folder and shows it read-only; closing the window deletes the file again. The
// document comes from outside: it is read only as RTF text (no pictures, objects or links that
// act), never larger than the download's bound, and every failure is a message box after which
// the window stays open.
#pragma once

#include <QDialog>

#include <string>

#include "platform/gui/web_copy.h"

class QPushButton;
class QTextEdit;

class TfrmNews : public QDialog {
  Q_OBJECT

 public:
  explicit TfrmNews(QWidget* Owner = nullptr);
  // Stops a running download and deletes the news file.
  ~TfrmNews() override;

  // "Check Now": clears the text and downloads NewsAddress() + NewsFileName into the data
  // folder.
  void btnCheckClick();
  // The download ended: shows the news file, or says that it cannot be found or read.
  void WebCopyDone();
  // The news file in the data folder.
  std::string NewsFile() const;

  // Closes the window (Close, Esc, the window's close box); the news file is deleted then,
  // whether it exists or not, without a word.
  void done(int Result) override;

  std::string NewsFileName = "kestrumnews.rtf";
  QTextEdit* memNews;      // read-only rich text with a vertical scroll bar
  QPushButton* btnCheck;   // "Check Now", the default button
  QPushButton* btnClose;   // "Close"
  TWebCopy WebCopy;        // the download, with its "Downloading" box over this window

 protected:
  // Centres the window over its owner.
  void showEvent(QShowEvent* event) override;
};

// The folder of the news on the web: "NewsAddress" in the [Settings] section of Settings.ini,
// or the maker's news folder.
std::string NewsAddress();

// The command window's "Latest News...": the news window over the main window, modal.
void ShowNews();

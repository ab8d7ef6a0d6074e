// TWebCopy: copies files from web addresses into local folders, one item after the other,
// with a progress box captioned "Downloading" that lets the user cancel. Only http and https
// addresses are fetched. A file is written under a temporary name and takes its own name only
// when it has arrived whole, so a failed or cancelled copy leaves the folder as it was. A file
// larger than MaxFileSize is refused. The events arrive on the thread that owns the object
// (the main thread), after Start has returned.
#pragma once

#include <QObject>
#include <QPointer>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class QNetworkAccessManager;
class QNetworkReply;
class QProgressDialog;
class QSaveFile;
class QWidget;

// One file to copy: its address and the folder it goes to. The file keeps the last part of
// the address's path as its name.
struct TWebCopyItem {
  std::string URL;
  std::string TargetDir;
};

class TWebCopy : public QObject {
  Q_OBJECT

 public:
  // ProgressOwner, when given, owns the progress box; the box is modal to it.
  explicit TWebCopy(QWidget* ProgressOwner = nullptr);
  ~TWebCopy() override;

  const std::vector<TWebCopyItem>& Items() const { return items_; }
  void ClearItems() { items_.clear(); }
  void AddItem(const std::string& URL, const std::string& TargetDir);

  // Copies the items in their order. Does nothing while a copy runs.
  void Start();
  // Stops the running copy; no event follows.
  void Cancel();
  bool Busy() const { return reply_ != nullptr; }

  int64_t MaxFileSize = 4 * 1024 * 1024;  // bytes; a larger file is an error
  int TimeoutMs = 30000;                  // a transfer standing still longer fails to connect
  bool ShowProgress = true;               // show the "Downloading" box while copying

  // Every item has been copied.
  std::function<void()> OnDone;
  // The server could not be reached (no such host, refused, timed out, broken off) or the
  // address is not an http or https one.
  std::function<void()> OnConnectError;
  // The server has no such file (HTTP 404 or 410).
  std::function<void()> OnFileNotFound;
  // The server answered with another error: its code and, when it gave one, its reason.
  std::function<void(int Code, const std::string& Description)> OnError;
  // The file is larger than MaxFileSize.
  std::function<void()> OnFileTooLarge;

  // The file name an item's address gives: the last part of its path; "" for none, "." and
  // "..".
  static std::string TargetFileName(const std::string& URL);

 private:
  void StartItem();
  void ReadyRead();
  void Finished();
  // Ends the copy: drops the reply, the open file and the progress box.
  void Stop();
  void Fail(const std::function<void()>& report);

  std::vector<TWebCopyItem> items_;
  size_t current_ = 0;                              // index of the item being copied
  std::unique_ptr<QNetworkAccessManager> network_;  // made on first use
  QNetworkReply* reply_ = nullptr;                  // the running request; owned, deleted later
  std::unique_ptr<QSaveFile> file_;                 // where the running item is written
  int64_t received_ = 0;                            // bytes of the running item so far
  bool too_large_ = false;                          // the running item was cut off as too large
  QPointer<QWidget> progress_owner_;
  QPointer<QProgressDialog> progress_;  // the open progress box; owned by progress_owner_
};

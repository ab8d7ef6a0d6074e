// The web copy: one GET per item through Qt Network, the body streamed into a save file that
// is committed only when the transfer ended well.
#include "platform/gui/web_copy.h"

#include <QDir>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QProgressDialog>
#include <QSaveFile>
#include <QUrl>

namespace {

bool IsSuccess(int status) { return status >= 200 && status < 300; }

// Errors below the HTTP layer: the host, the connection, a proxy or the transfer itself.
bool IsConnectionError(QNetworkReply::NetworkError error) {
  const int code = int(error);
  return code >= 1 && code < 200;
}

}  // namespace

TWebCopy::TWebCopy(QWidget* ProgressOwner) : progress_owner_(ProgressOwner) {}

TWebCopy::~TWebCopy() { Stop(); }

void TWebCopy::AddItem(const std::string& URL, const std::string& TargetDir) {
  items_.push_back({URL, TargetDir});
}

std::string TWebCopy::TargetFileName(const std::string& URL) {
  const QString name = QUrl(QString::fromStdString(URL)).fileName();
  return name == "." || name == ".." ? std::string() : name.toStdString();
}

void TWebCopy::Start() {
  if (Busy()) return;
  current_ = 0;
  StartItem();
}

void TWebCopy::Cancel() { Stop(); }

void TWebCopy::StartItem() {
  if (current_ >= items_.size()) {
    Stop();
    // Reported from the event loop, as every other outcome is.
    QMetaObject::invokeMethod(this, [this] { if (OnDone) OnDone(); }, Qt::QueuedConnection);
    return;
  }
  const TWebCopyItem& item = items_[current_];
  const QUrl url(QString::fromStdString(item.URL), QUrl::StrictMode);
  const QString scheme = url.scheme().toLower();
  const QString name = QString::fromStdString(TargetFileName(item.URL));
  auto later = [this](std::function<void()> TWebCopy::*event) {
    QMetaObject::invokeMethod(this, [this, event] { Fail(this->*event); }, Qt::QueuedConnection);
  };
  if (!url.isValid() || (scheme != "http" && scheme != "https") || url.host().isEmpty())
    return later(&TWebCopy::OnConnectError);
  if (name.isEmpty()) return later(&TWebCopy::OnFileNotFound);

  file_ = std::make_unique<QSaveFile>(QDir(QString::fromStdString(item.TargetDir)).filePath(name));
  if (!file_->open(QIODevice::WriteOnly)) {
    const int code = int(file_->error());
    const std::string description = file_->errorString().toStdString();
    file_.reset();
    QMetaObject::invokeMethod(
        this, [this, code, description] { Fail([&] { if (OnError) OnError(code, description); }); },
        Qt::QueuedConnection);
    return;
  }
  received_ = 0;
  too_large_ = false;

  if (!network_) network_ = std::make_unique<QNetworkAccessManager>();
  QNetworkRequest request(url);
  request.setTransferTimeout(TimeoutMs);
  request.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                       QNetworkRequest::NoLessSafeRedirectPolicy);
  request.setMaximumRedirectsAllowed(5);
  reply_ = network_->get(request);
  connect(reply_, &QNetworkReply::readyRead, this, &TWebCopy::ReadyRead);
  connect(reply_, &QNetworkReply::finished, this, &TWebCopy::Finished);

  if (ShowProgress) {
    if (!progress_) {
      progress_ = new QProgressDialog(progress_owner_.data());
      progress_->setWindowTitle("Downloading");
      progress_->setWindowModality(Qt::WindowModal);
      progress_->setAutoClose(false);
      progress_->setAutoReset(false);
      progress_->setMinimumDuration(300);
      connect(progress_, &QProgressDialog::canceled, this, &TWebCopy::Cancel);
    }
    progress_->setLabelText(name);
    progress_->setRange(0, 0);
    progress_->setValue(0);
    connect(reply_, &QNetworkReply::downloadProgress, progress_,
            [this](qint64 received, qint64 total) {
              if (!progress_) return;
              if (total > 0 && total <= MaxFileSize) {
                progress_->setRange(0, int(total));
                progress_->setValue(int(received));
              }
            });
  }
}

void TWebCopy::ReadyRead() {
  if (!reply_ || !file_) return;
  const int status = reply_->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
  const QByteArray chunk = reply_->readAll();
  if (!IsSuccess(status)) return;  // an error page: the outcome is decided when it ends
  const QVariant length = reply_->header(QNetworkRequest::ContentLengthHeader);
  received_ += chunk.size();
  if (received_ > MaxFileSize || (length.isValid() && length.toLongLong() > MaxFileSize)) {
    too_large_ = true;
    Fail(OnFileTooLarge);
    return;
  }
  file_->write(chunk);
}

void TWebCopy::Finished() {
  QNetworkReply* reply = reply_;
  if (!reply) return;
  ReadyRead();  // whatever is left
  if (!reply_) return;  // refused meanwhile
  const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
  const QNetworkReply::NetworkError error = reply->error();
  if (error == QNetworkReply::NoError && IsSuccess(status)) {
    if (!file_->commit()) {
      const int code = int(file_->error());
      const std::string description = file_->errorString().toStdString();
      return Fail([&] { if (OnError) OnError(code, description); });
    }
    file_.reset();
    disconnect(reply, nullptr, this, nullptr);
    reply->deleteLater();
    reply_ = nullptr;
    ++current_;
    StartItem();
    return;
  }
  if (status == 404 || status == 410) return Fail(OnFileNotFound);
  if (status != 0) {
    const std::string reason =
        reply->attribute(QNetworkRequest::HttpReasonPhraseAttribute).toString().trimmed().toStdString();
    return Fail([&] { if (OnError) OnError(status, reason); });
  }
  if (IsConnectionError(error)) return Fail(OnConnectError);
  const std::string description = reply->errorString().toStdString();
  Fail([&] { if (OnError) OnError(int(error), description); });
}

void TWebCopy::Stop() {
  if (reply_) {
    QNetworkReply* reply = reply_;
    reply_ = nullptr;
    disconnect(reply, nullptr, this, nullptr);
    if (progress_) disconnect(reply, nullptr, progress_, nullptr);
    reply->abort();
    reply->deleteLater();
  }
  file_.reset();  // an uncommitted save file leaves nothing behind
  if (progress_) {
    disconnect(progress_, nullptr, this, nullptr);
    // The box shows itself once its minimum duration has passed, also after a hide: a copy
    // that failed before then would otherwise see it appear over the message that reports
    // the failure, running on and blocking that message. Cancelling stops that timer.
    progress_->cancel();
    progress_->hide();
    progress_->deleteLater();  // it may be the sender of the cancel that stops the copy
    progress_ = nullptr;
  }
}

void TWebCopy::Fail(const std::function<void()>& report) {
  Stop();
  if (report) report();
}

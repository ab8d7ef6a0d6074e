// Alarm e-mail on a worker thread.
#include "organizer/areas/alarms/alarm_mail.h"

#include <algorithm>

#include "organizer/areas/alarms/email_password.h"
#include "organizer/shell/core/data_module.h"
#include "organizer/shell/core/globals.h"
#include "organizer/shell/core/table_use.h"
#include "platform/core/mail_message.h"
#include "platform/core/smtp_client.h"

namespace {

// Sends alarm mails and tests SMTP settings as jobs of one worker thread. Send and TestConnection
// wrap their work in a function that takes a timeout, Queue appends it and starts the thread with
// the first job, and Run takes the jobs in order and posts each result to the thread of receiver_.
// mutex_ guards the queue and the flags, while changed_ wakes both the worker and those waiting
// for it. Finish closes the queue for good, and only after it does the destructor set stop_ and
// join the thread.
bool HasLineBreak(const std::string& text) { return text.find_first_of("\r\n") != std::string::npos; }

void PointAt(TSmtpClient& client, const TSmtpSettings& settings, int timeout) {
  client.Host = settings.Host;
  client.Port = settings.Port;
  client.UserID = settings.UserID;
  client.Password = settings.Password;
  client.Timeout = timeout;
}

}  // namespace

bool ApplySmtpSettings(TSmtpSettings& settings) {
  if (!dbMod) return false;
  TTableUse mru(dbMod->tblAlarmsMRU);
  // Left before the first assignment, so the caller's settings stay whole.
  if (!mru.Find("ResourceID", Variant(Globals.ResourceID))) return false;
  settings.Port = mru->FieldByName("EmailPort").AsInteger();
  settings.Host = mru->FieldByName("EmailHost").AsString();
  settings.UserID = mru->FieldByName("EmailUsername").AsString();
  settings.Password = LoadEmailPassword();
  if (settings.Password.empty()) settings.Password = mru->FieldByName("EmailPassword").AsString();
  settings.FromName = mru->FieldByName("EmailFromName").AsString();
  settings.FromAddress = mru->FieldByName("EmailFromAddress").AsString();
  return true;
}

bool AlarmMailSendable(const TAlarmMail& mail) {
  return !HasLineBreak(mail.Subject) && !HasLineBreak(mail.Address) &&
         mail.Address.find_first_of(",;") == std::string::npos &&
         TMailMessage::AddressUsable(mail.Address);
}

TAlarmMailer::TAlarmMailer() : receiver_(std::make_unique<QObject>()) {}

TAlarmMailer::~TAlarmMailer() {
  Finish();
  {
    std::lock_guard<std::mutex> lock(mutex_);
    // Set under the lock, or the worker could miss it between testing its condition and going to
    // sleep.
    stop_ = true;
  }
  changed_.notify_all();
  // Without a job there was never a thread to join. A job still running is waited for here, even
  // past the limit of Finish.
  if (worker_.joinable()) worker_.join();
}

void TAlarmMailer::Send(const TAlarmMail& mail, std::function<void(bool sent)> done) {
  if (!AlarmMailSendable(mail)) {
    // A refused mail takes the queue as well, so done is called later, on the same thread and in
    // the same order as for a sent one.
    Queue([](int) { return false; }, std::move(done));
    return;
  }
  Queue(
      [mail](int timeout) {
        TMailMessage message;
        message.Subject = mail.Subject;
        message.FromName = mail.Smtp.FromName;
        message.FromAddress = mail.Smtp.FromAddress;
        message.AddRecipient("", mail.Address);
        TSmtpClient client;
        PointAt(client, mail.Smtp, timeout);
        // The client only points to the message, which has to live until SendMail returns.
        client.Message = &message;
        return client.SendMail();
      },
      std::move(done));
}

void TAlarmMailer::TestConnection(const TSmtpSettings& settings,
                                  std::function<void(bool connected)> done) {
  Queue(
      [settings](int timeout) {
        TSmtpClient client;
        PointAt(client, settings, timeout);
        const bool connected = client.Connect() && client.Connected();
        client.Quit();
        return connected;
      },
      std::move(done));
}

void TAlarmMailer::Queue(TWork work, std::function<void(bool)> done) {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    // The job is dropped here and its done is never called.
    if (finishing_) return;
    jobs_.push_back({std::move(work), std::move(done)});
    if (!worker_.joinable()) worker_ = std::thread([this] { Run(); });
  }
  changed_.notify_all();
}

void TAlarmMailer::Run() {
  std::unique_lock<std::mutex> lock(mutex_);
  while (true) {
    changed_.wait(lock, [this] { return stop_ || !jobs_.empty(); });
    if (jobs_.empty()) return;
    TJob job = std::move(jobs_.front());
    jobs_.pop_front();
    int timeout = Timeout;
    if (finishing_) {
      // Rounded up to whole seconds: with 4.2 seconds left the job gets 5, with 0.3 it gets 1, and
      // once the deadline is reached it is dropped.
      const auto left = std::chrono::ceil<std::chrono::seconds>(
          deadline_ - std::chrono::steady_clock::now());
      if (left.count() <= 0) continue;  // too late to start
      timeout = std::clamp(static_cast<int>(left.count()), 1, Timeout);
    }
    busy_ = true;
    // The lock is free during the exchange, so Send can queue more work meanwhile.
    lock.unlock();
    const bool result = job.Work(timeout);
    if (job.Done) {
      QMetaObject::invokeMethod(receiver_.get(), [done = std::move(job.Done), result] { done(result); },
                                Qt::QueuedConnection);
    }
    lock.lock();
    // Cleared after the result was posted: idle means that done is on its way, not that it has
    // run.
    busy_ = false;
    changed_.notify_all();
  }
}

void TAlarmMailer::Finish(std::chrono::milliseconds limit) {
  std::unique_lock<std::mutex> lock(mutex_);
  // A second call keeps the first deadline, so the destructor doesn't add 20 seconds to a Finish
  // already made.
  if (!finishing_) {
    finishing_ = true;
    deadline_ = std::chrono::steady_clock::now() + limit;
  }
  changed_.notify_all();
  changed_.wait_until(lock, deadline_, [this] { return jobs_.empty() && !busy_; });
  jobs_.clear();
}

bool TAlarmMailer::WaitUntilIdle(std::chrono::milliseconds limit) {
  std::unique_lock<std::mutex> lock(mutex_);
  return changed_.wait_for(lock, limit, [this] { return jobs_.empty() && !busy_; });
}

TAlarmMailer& AlarmMailer() {
  static TAlarmMailer mailer;
  return mailer;
}

// The e-mail of an alarm and the SMTP connection test of the e-mail settings. Both run on a
// worker thread of their own, one after the other, so that the windows never wait for a mail
// server; a result comes back on the thread that created the mailer (the GUI thread). The
// shutdown waits for the work still queued at most 20 seconds (Finish).
#pragma once

#include <QObject>

#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

// How the user's mail goes out: the AlarmsMRU row's server, login and sender.
struct TSmtpSettings {
  std::string Host;
  int Port = 25;
  std::string UserID;    // empty: no login
  std::string Password;  // from the user's password file
  std::string FromName;
  std::string FromAddress;
};

// The user's SMTP settings: the AlarmsMRU row with the password from the user's password file
// (LoadEmailPassword), or the row's own EmailPassword while the file holds none. False, and
// settings unchanged, when the user has no AlarmsMRU row.
bool ApplySmtpSettings(TSmtpSettings& settings);

// One alarm's e-mail: a subject, one recipient, an empty body.
struct TAlarmMail {
  TSmtpSettings Smtp;
  std::string Subject;
  std::string Address;
};

// The mail may go out: subject and address hold no line break and the address is one
// usable address (no list).
bool AlarmMailSendable(const TAlarmMail& mail);

class TAlarmMailer {
 public:
  TAlarmMailer();
  // Finish, then the worker ends.
  ~TAlarmMailer();
  TAlarmMailer(const TAlarmMailer&) = delete;
  TAlarmMailer& operator=(const TAlarmMailer&) = delete;

  // Queues the mail and returns at once; done (optional) learns whether the server took it.
  // A mail that is not AlarmMailSendable is not sent (done gets false). Nothing is queued
  // after Finish.
  void Send(const TAlarmMail& mail, std::function<void(bool sent)> done = {});
  // Queues a connection test (greeting, login when a user is set, quit) and returns at once;
  // done learns whether the connection was made.
  void TestConnection(const TSmtpSettings& settings, std::function<void(bool connected)> done);

  // Waits until the queued work is done, but no longer than limit: work that has not
  // started by then is dropped, and work started after Finish began gets only the time left.
  // Later calls of Send and TestConnection do nothing.
  void Finish(std::chrono::milliseconds limit = std::chrono::seconds(20));
  // Waits until nothing is queued or running, at most limit; true when idle (for tests).
  bool WaitUntilIdle(std::chrono::milliseconds limit);

  // Seconds one exchange with the server may take.
  int Timeout = 20;

 private:
  using TWork = std::function<bool(int timeout)>;
  struct TJob {
    TWork Work;
    std::function<void(bool)> Done;
  };
  void Queue(TWork work, std::function<void(bool)> done);
  void Run();

  std::unique_ptr<QObject> receiver_;  // lives on the creating thread; results go there
  std::mutex mutex_;
  std::condition_variable changed_;
  std::deque<TJob> jobs_;
  bool busy_ = false;       // a job is running
  bool finishing_ = false;  // Finish has begun
  bool stop_ = false;       // the worker ends
  std::chrono::steady_clock::time_point deadline_;  // of Finish
  std::thread worker_;      // started with the first job
};

// The organizer's one mailer, created on first use (from the GUI thread).
TAlarmMailer& AlarmMailer();

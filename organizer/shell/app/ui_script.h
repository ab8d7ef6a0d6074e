// Test support: a script of what a user does while a program runs its own modal dialogs and
// message loop (each step waits until its window is on screen, acts once and is done), and a
// guard that stops a program that never ends.
#pragma once

#include <QApplication>
#include <QTimer>
#include <QWidget>

#include <functional>
#include <memory>
#include <vector>

namespace app_test {

class TUiScript {
 public:
  TUiScript() = default;
  TUiScript(const TUiScript&) = delete;
  TUiScript& operator=(const TUiScript&) = delete;

  // Runs act once, as soon as ready() holds while window messages run.
  void When(std::function<bool()> ready, std::function<void()> act) {
    auto timer = std::make_unique<QTimer>();
    QTimer* step = timer.get();
    step->setInterval(10);
    QObject::connect(step, &QTimer::timeout, [this, step, ready, act] {
      if (!ready()) return;
      step->stop();
      ++done_;
      act();
    });
    step->start();
    steps_.push_back(std::move(timer));
  }

  // Runs act on the modal window of type Window once it is shown.
  template <typename Window>
  void OnModal(std::function<void(Window&)> act) {
    When([] { return Shown<Window>() != nullptr; }, [act] { act(*Shown<Window>()); });
  }

  // How many steps have run.
  int Done() const { return done_; }

 private:
  template <typename Window>
  static Window* Shown() {
    auto* window = dynamic_cast<Window*>(QApplication::activeModalWidget());
    return window != nullptr && window->isVisible() ? window : nullptr;
  }

  std::vector<std::unique_ptr<QTimer>> steps_;
  int done_ = 0;
};

// Stops a program that does not end by itself: after a minute, ends the message loop that
// runs then. Only keeps a broken program from hanging its test.
class TLoopGuard {
 public:
  TLoopGuard() {
    timer_.setSingleShot(true);
    QObject::connect(&timer_, &QTimer::timeout, [this] {
      fired_ = true;
      QCoreApplication::exit(2);
    });
    timer_.start(60000);
  }
  // The program had to be stopped.
  bool Fired() const { return fired_; }

 private:
  QTimer timer_;
  bool fired_ = false;
};

}  // namespace app_test

// Test support: a catcher of the message boxes a test would otherwise have to answer.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "platform/gui/dialog_basics.h"

// Answers every message box and keeps what was shown, for the length of a test.
class MessageCatcher {
 public:
  // Picks the answer of each box from its text, kind and buttons.
  using TAnswer = std::function<int(const std::string& text, TMsgDlgType type, int buttons)>;

  // Every box is answered with answer.
  explicit MessageCatcher(int answer = mrOk)
      : MessageCatcher([answer](const std::string&, TMsgDlgType, int) { return answer; }) {}
  explicit MessageCatcher(TAnswer answer) {
    previous_ = SetMessageDlgHandler([this, answer](const std::string& text, TMsgDlgType type,
                                                    int buttons) {
      shown_.push_back(text);
      types_.push_back(type);
      return answer(text, type, buttons);
    });
  }
  ~MessageCatcher() { SetMessageDlgHandler(previous_); }
  MessageCatcher(const MessageCatcher&) = delete;
  MessageCatcher& operator=(const MessageCatcher&) = delete;

  const std::vector<std::string>& Shown() const { return shown_; }
  const std::vector<TMsgDlgType>& Types() const { return types_; }
  void Clear() {
    shown_.clear();
    types_.clear();
  }

 private:
  TMessageDlgHandler previous_;
  std::vector<std::string> shown_;
  std::vector<TMsgDlgType> types_;
};

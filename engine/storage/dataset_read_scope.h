// The read lock of the dataset's lock rule as a scope, shared by the navigation and locate
// units: taken when the dataset holds no table lock, given back when the scope ends.
#pragma once

#include "engine/storage/qvo_dataset.h"

class TQvoDataSet::TReadScope {
 public:
  explicit TReadScope(TQvoDataSet& dataset) : dataset_(dataset) {
    taken_ = !dataset.read_locked_ && !dataset.write_locked_;
    if (taken_) dataset.ReadLockTable();
  }
  ~TReadScope() {
    if (!taken_) return;
    try {
      dataset_.UnlockTable();
    } catch (...) {
    }
  }
  TReadScope(const TReadScope&) = delete;
  TReadScope& operator=(const TReadScope&) = delete;

 private:
  TQvoDataSet& dataset_;
  bool taken_;
};


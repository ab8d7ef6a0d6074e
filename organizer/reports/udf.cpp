// User-defined functions and their list.
#include "organizer/reports/udf.h"

#include "organizer/reports/report_errors.h"
#include "platform/core/exception.h"
#include "platform/core/string_list.h"

namespace {

// An empty name passes because the loop never runs, so a function can go back to having no name.
// Position matters for digits alone: "F1" is accepted, "1F" fails at index 0.
bool ValidFunctionName(const std::string& name) {
  for (size_t i = 0; i < name.size(); ++i) {
    const char c = name[i];
    const bool letter = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_';
    const bool digit = c >= '0' && c <= '9';
    if (!letter && !(digit && i > 0)) return false;
  }
  return true;
}

std::string NameKey(const std::string& name) { return UpperCase(Trim(name)); }

}  // namespace

void TVqUDF::Assign(const TVqUDF& source) {
  OnCalculate = source.OnCalculate;
  SetName(source.name_);
  // The source's minimum is at most its maximum, so the two setters end on the source's pair
  // whatever range was here before: 5..6 taking 1..2 goes through 2..2 to 1..2.
  SetArgMaxCount(source.arg_max_);
  SetArgMinCount(source.arg_min_);
  result_type_ = source.result_type_;
}

std::string TVqUDF::DisplayName() const { return name_.empty() ? "TVqUDF" : name_; }

// Both checks run before name_ is assigned, so a throw leaves the old name in place. Without an
// owning list only the spelling is checked.
void TVqUDF::SetName(const std::string& value) {
  if (value == name_) return;
  const std::string name = Trim(value);
  if (collection_ != nullptr && collection_->Owner() != nullptr) {
    const int found = collection_->Owner()->IndexOf(name);
    // Renaming a function to another spelling of its own name is no clash.
    if (found >= 0 && collection_->Items(found) != this)
      throw EIllegalFunctionUse("User defined function with name " + name + " already exists");
  }
  if (!ValidFunctionName(name)) throw EIllegalFunctionUse("Illegal function name " + name);
  name_ = name;
}

void TVqUDF::SetArgMinCount(uint16_t value) {
  arg_min_ = value;
  if (arg_max_ < value) arg_max_ = value;
}

void TVqUDF::SetArgMaxCount(uint16_t value) {
  arg_max_ = value;
  if (arg_min_ > value) arg_min_ = value;
}

// Items are held by pointer, so the returned address stays valid while the vector grows, until
// Delete or Clear destroys the item.
TVqUDF* TVqUDFCollection::Add() {
  items_.push_back(std::make_unique<TVqUDF>(this));
  return items_.back().get();
}

TVqUDF* TVqUDFCollection::Items(int index) const {
  Assert(index >= 0 && index < Count(), "User defined function index out of range", "udf");
  return items_[static_cast<size_t>(index)].get();
}

void TVqUDFCollection::Delete(int index) {
  Assert(index >= 0 && index < Count(), "User defined function index out of range", "udf");
  items_.erase(items_.begin() + index);
}

// Handlers run in the order of their keys and before the members are destroyed, so functions_
// still exists while they run.
TVqUDFList::~TVqUDFList() {
  // A handler may remove its own entry; work on a copy.
  const auto notifications = free_notifications_;
  for (const auto& entry : notifications) entry.second();
}

int TVqUDFList::IndexOf(const std::string& name) const {
  const std::string key = NameKey(name);
  for (int i = 0; i < functions_.Count(); ++i)
    if (NameKey(functions_.Items(i)->Name()) == key) return i;
  return -1;
}

// Keys count up from 1 and a removed key is not handed out again, so a stale key cannot drop a
// later entry.
int TVqUDFList::AddFreeNotification(std::function<void()> notify) {
  const int key = next_key_++;
  free_notifications_[key] = std::move(notify);
  return key;
}

void TVqUDFList::RemoveFreeNotification(int key) { free_notifications_.erase(key); }

// User-defined template functions: the functions a host application adds to the template
// language. A TVqUDFList holds them in its collection Functions; a report refers to one list
// and looks names up there before its built-in functions, so a user-defined function hides a
// built-in of the same name.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

class QImage;
class TMemoryStream;
class TVqBaseReport;
class TVqReportVariable;
class TVqUDFCollection;
class TVqUDFList;

// The version that a report and a function list must share.
inline constexpr int kVqVersion = 202;

// What a function yields. Values outside these four can be stored; the engine refuses them
// when it runs the function.
enum TVqUDFResultType : uint8_t {
  udfrNil = 0,                // no result
  udfrTVqReportVariable = 1,  // a report variable (a value)
  udfrTPicture = 2,           // a picture
  udfrTMemoryStream = 3,      // a memory stream copied into the document as it is
};

// The arguments of a call: detached report variables, owned by the engine.
using TVqUDFArgs = std::vector<TVqReportVariable*>;

// The result object of a call, prepared by the engine for the function's ResultType: exactly the
// member of that type is set (none for udfrNil). The engine owns what the pointers point to.
struct TVqUDFResult {
  TVqReportVariable* Variable = nullptr;
  QImage* Picture = nullptr;
  TMemoryStream* Stream = nullptr;
};

using TVqUDFOnCalculate = std::function<void(TVqBaseReport* Sender, TVqUDFArgs& Args, int ArgCount,
                                             TVqUDFResult& UDFResult)>;

// One user-defined function, an item of a TVqUDFCollection.
class TVqUDF {
 public:
  explicit TVqUDF(TVqUDFCollection* collection) : collection_(collection) {}
  TVqUDF(const TVqUDF&) = delete;
  TVqUDF& operator=(const TVqUDF&) = delete;

  // Copies OnCalculate, Name, ArgMinCount, ArgMaxCount and ResultType (the name through
  // SetName, so its checks apply).
  void Assign(const TVqUDF& source);
  // The Name, or "TVqUDF" while the name is empty.
  std::string DisplayName() const;

  TVqUDFOnCalculate OnCalculate;

  const std::string& Name() const { return name_; }
  // Trims the name. Raises EIllegalFunctionUse "User defined function with name <name> already
  // exists" when another function of the list has it (names compared trimmed and upper-case),
  // and "Illegal function name <name>" unless it is empty or made of letters A-Z, a-z, "_" and
  // digits with no digit first.
  void SetName(const std::string& value);
  uint16_t ArgMinCount() const { return arg_min_; }
  // A minimum above the maximum raises the maximum to it.
  void SetArgMinCount(uint16_t value);
  uint16_t ArgMaxCount() const { return arg_max_; }
  // A maximum below the minimum lowers the minimum to it.
  void SetArgMaxCount(uint16_t value);
  TVqUDFResultType ResultType() const { return result_type_; }
  void SetResultType(TVqUDFResultType value) { result_type_ = value; }

  TVqUDFCollection* Collection() const { return collection_; }

 private:
  TVqUDFCollection* collection_;  // not owned; the collection owns this item
  std::string name_;
  uint16_t arg_min_ = 0;
  uint16_t arg_max_ = 0;
  TVqUDFResultType result_type_ = udfrTVqReportVariable;
};

// The functions of a TVqUDFList, in order; owns its items.
class TVqUDFCollection {
 public:
  explicit TVqUDFCollection(TVqUDFList* owner) : owner_(owner) {}
  TVqUDFCollection(const TVqUDFCollection&) = delete;
  TVqUDFCollection& operator=(const TVqUDFCollection&) = delete;

  // Appends a new function with an empty name.
  TVqUDF* Add();
  int Count() const { return static_cast<int>(items_.size()); }
  // REQUIRES: 0 <= index < Count().
  TVqUDF* Items(int index) const;
  void Delete(int index);
  void Clear() { items_.clear(); }
  TVqUDFList* Owner() const { return owner_; }

 private:
  TVqUDFList* owner_;  // not owned
  std::vector<std::unique_ptr<TVqUDF>> items_;
};

// The component that carries the user-defined functions to the reports that use it. Reports
// that refer to it register a free notification and forget it when it is destroyed.
class TVqUDFList {
 public:
  TVqUDFList() : functions_(this) {}
  // Tells every registered report that the list is gone.
  virtual ~TVqUDFList();
  TVqUDFList(const TVqUDFList&) = delete;
  TVqUDFList& operator=(const TVqUDFList&) = delete;

  TVqUDFCollection& Functions() { return functions_; }
  const TVqUDFCollection& Functions() const { return functions_; }
  int Count() const { return functions_.Count(); }
  // Index of the first function whose name, trimmed and upper-cased, equals name trimmed and
  // upper-cased; -1 when none.
  int IndexOf(const std::string& name) const;
  virtual int Version() const { return kVqVersion; }

  // Calls notify when the list is destroyed; returns a key for RemoveFreeNotification.
  int AddFreeNotification(std::function<void()> notify);
  void RemoveFreeNotification(int key);

 private:
  TVqUDFCollection functions_;
  std::map<int, std::function<void()>> free_notifications_;
  int next_key_ = 1;
};

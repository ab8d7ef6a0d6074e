// The text form of component streaming: objects with published properties written as
//
//   object TTableDef
//     TableID = 3
//     TableName = 'Contacts'
//     AltName = 'a'#1'b'
//     SortOrder = soANSI
//     InternalFields = <
//       item
//         FieldName = 'ID'
//       end>
//   end
//
// Integers in decimal, floats in their shortest exact form, Booleans and enumerations by
// name, sets as [a, b], strings in single quotes with quotes doubled and bytes outside 32..126
// as #nn codes between quoted runs; strings longer than 64 bytes are split over several
// lines joined by "+". Collections are <item ... end item ... end>, empty ones <>.
//
// Two layers: TTextObject is the parsed form (ReadObjectText / WriteObjectText), and
// TPublishedProperties<T> maps the published properties of a class T onto it, leaving out
// values equal to their declared default, empty strings and floats of 0.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/core/exception.h"

// Malformed text or a property the class does not have; the message names the line.
class EComponentTextError : public Exception {
 public:
  using Exception::Exception;
};

struct TTextProperty;

// One item of a collection: its properties in order.
struct TTextItem {
  std::vector<TTextProperty> properties;
};

struct TTextValue {
  enum class Kind { vaInteger, vaFloat, vaString, vaIdent, vaSet, vaCollection };
  Kind kind = Kind::vaInteger;
  int64_t integer = 0;
  double number = 0;
  std::string text;                 // vaString: the bytes; vaIdent: the name
  std::vector<std::string> names;   // vaSet
  std::vector<TTextItem> items;     // vaCollection

  static TTextValue Integer(int64_t value);
  static TTextValue Float(double value);
  static TTextValue String(std::string value);
  static TTextValue Ident(std::string name);
  static TTextValue Set(std::vector<std::string> names);
  static TTextValue Collection(std::vector<TTextItem> items);
};

struct TTextProperty {
  std::string name;
  TTextValue value;
  int line = 0;  // where it was read (0 when built in code)
};

struct TTextObject {
  std::string name;        // may be empty: "object TClass"
  std::string class_name;
  std::vector<TTextProperty> properties;
  std::vector<TTextObject> children;  // nested "object ... end" blocks
};

// Writes object, nested objects indented by two blanks per level; lines end with "\r\n"
// when crlf, else "\n".
std::string WriteObjectText(const TTextObject& object, bool crlf = false);
// Parses one object. Accepts any line ends and any blanks between tokens.
// Throws EComponentTextError("Line <n>: <what>").
TTextObject ReadObjectText(const std::string& text);

// Value readers shared by the property table: they check the kind and raise
// EComponentTextError "Line <n>: Invalid property value for <name>" on a mismatch.
int64_t TextPropertyInteger(const TTextProperty& property);
double TextPropertyFloat(const TTextProperty& property);  // integers accepted
const std::string& TextPropertyString(const TTextProperty& property);
bool TextPropertyBoolean(const TTextProperty& property);  // True / False, any case
int TextPropertyEnum(const TTextProperty& property, const std::vector<std::string>& names);
uint64_t TextPropertySet(const TTextProperty& property, const std::vector<std::string>& names);
const std::vector<TTextItem>& TextPropertyItems(const TTextProperty& property);
[[noreturn]] void UnknownTextProperty(const TTextProperty& property);

// The published properties of class T, in stream order.
template <class T>
class TPublishedProperties {
 public:
  using Self = TPublishedProperties<T>;

  Self& Integer(const std::string& name, std::function<int64_t(const T&)> get,
                std::function<void(T&, int64_t)> set, std::optional<int64_t> default_value = {}) {
    return Add(name,
               [get, default_value](const T& o) -> std::optional<TTextValue> {
                 const int64_t v = get(o);
                 if (default_value && v == *default_value) return std::nullopt;
                 return TTextValue::Integer(v);
               },
               [set](T& o, const TTextProperty& p) { set(o, TextPropertyInteger(p)); });
  }

  Self& Boolean(const std::string& name, std::function<bool(const T&)> get,
                std::function<void(T&, bool)> set, std::optional<bool> default_value = {}) {
    return Add(name,
               [get, default_value](const T& o) -> std::optional<TTextValue> {
                 const bool v = get(o);
                 if (default_value && v == *default_value) return std::nullopt;
                 return TTextValue::Ident(v ? "True" : "False");
               },
               [set](T& o, const TTextProperty& p) { set(o, TextPropertyBoolean(p)); });
  }

  // Floats (date-times included) of 0 are not written.
  Self& Float(const std::string& name, std::function<double(const T&)> get,
              std::function<void(T&, double)> set) {
    return Add(name,
               [get](const T& o) -> std::optional<TTextValue> {
                 const double v = get(o);
                 if (v == 0) return std::nullopt;
                 return TTextValue::Float(v);
               },
               [set](T& o, const TTextProperty& p) { set(o, TextPropertyFloat(p)); });
  }

  // Empty strings are not written.
  Self& String(const std::string& name, std::function<std::string(const T&)> get,
               std::function<void(T&, const std::string&)> set) {
    return Add(name,
               [get](const T& o) -> std::optional<TTextValue> {
                 std::string v = get(o);
                 if (v.empty()) return std::nullopt;
                 return TTextValue::String(std::move(v));
               },
               [set](T& o, const TTextProperty& p) { set(o, TextPropertyString(p)); });
  }

  // An enumeration written by names[value]. REQUIRES: names outlives the table.
  Self& Enum(const std::string& name, const std::vector<std::string>* names,
             std::function<int(const T&)> get, std::function<void(T&, int)> set,
             std::optional<int> default_value = {}) {
    return Add(name,
               [names, get, default_value](const T& o) -> std::optional<TTextValue> {
                 const int v = get(o);
                 if (default_value && v == *default_value) return std::nullopt;
                 if (v < 0 || v >= static_cast<int>(names->size()))
                   return TTextValue::Integer(v);  // no name: written as its number
                 return TTextValue::Ident((*names)[static_cast<size_t>(v)]);
               },
               [names, set](T& o, const TTextProperty& p) { set(o, TextPropertyEnum(p, *names)); });
  }

  // A set of bits, bit i named names[i]; the default set is not written.
  Self& Set(const std::string& name, const std::vector<std::string>* names,
            std::function<uint64_t(const T&)> get, std::function<void(T&, uint64_t)> set,
            uint64_t default_value = 0) {
    return Add(name,
               [names, get, default_value](const T& o) -> std::optional<TTextValue> {
                 const uint64_t v = get(o);
                 if (v == default_value) return std::nullopt;
                 std::vector<std::string> in;
                 for (size_t i = 0; i < names->size() && i < 64; ++i)
                   if (v & (uint64_t{1} << i)) in.push_back((*names)[i]);
                 return TTextValue::Set(std::move(in));
               },
               [names, set](T& o, const TTextProperty& p) { set(o, TextPropertySet(p, *names)); });
  }

  // A collection of Items: count and item read it, clear and add rebuild it on reading.
  template <class Item>
  Self& Collection(const std::string& name, TPublishedProperties<Item> item_properties,
                   std::function<int(const T&)> count,
                   std::function<const Item&(const T&, int)> item, std::function<void(T&)> clear,
                   std::function<Item&(T&)> add) {
    auto shared = std::make_shared<TPublishedProperties<Item>>(std::move(item_properties));
    return Add(name,
               [shared, count, item](const T& o) -> std::optional<TTextValue> {
                 std::vector<TTextItem> items(static_cast<size_t>(count(o)));
                 for (int i = 0; i < count(o); ++i)
                   shared->Write(item(o, i), items[static_cast<size_t>(i)].properties);
                 return TTextValue::Collection(std::move(items));
               },
               [shared, clear, add](T& o, const TTextProperty& p) {
                 const std::vector<TTextItem>& items = TextPropertyItems(p);
                 clear(o);
                 for (const TTextItem& text_item : items) shared->Read(add(o), text_item.properties);
               });
  }

  // Appends the stored properties of object to out.
  void Write(const T& object, std::vector<TTextProperty>& out) const {
    for (const Entry& entry : entries_) {
      std::optional<TTextValue> value = entry.write(object);
      if (value) out.push_back({entry.name, std::move(*value), 0});
    }
  }

  // Sets the properties found in in; a name this table lacks (compared ignoring ASCII case)
  // raises EComponentTextError. Properties not in the text keep their values.
  void Read(T& object, const std::vector<TTextProperty>& in) const {
    for (const TTextProperty& property : in) {
      const Entry* found = nullptr;
      for (const Entry& entry : entries_)
        if (SameName(entry.name, property.name)) found = &entry;
      if (!found) UnknownTextProperty(property);
      found->read(object, property);
    }
  }

 private:
  struct Entry {
    std::string name;
    std::function<std::optional<TTextValue>(const T&)> write;
    std::function<void(T&, const TTextProperty&)> read;
  };

  Self& Add(const std::string& name, std::function<std::optional<TTextValue>(const T&)> write,
            std::function<void(T&, const TTextProperty&)> read) {
    entries_.push_back({name, std::move(write), std::move(read)});
    return *this;
  }

  static bool SameName(const std::string& a, const std::string& b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
      const char x = a[i] >= 'A' && a[i] <= 'Z' ? static_cast<char>(a[i] + 32) : a[i];
      const char y = b[i] >= 'A' && b[i] <= 'Z' ? static_cast<char>(b[i] + 32) : b[i];
      if (x != y) return false;
    }
    return true;
  }

  std::vector<Entry> entries_;
};

// Writes object as "object <class_name>" with its properties.
template <class T>
std::string ObjectToText(const std::string& class_name, const T& object,
                         const TPublishedProperties<T>& properties) {
  TTextObject text;
  text.class_name = class_name;
  properties.Write(object, text.properties);
  return WriteObjectText(text);
}

// Reads text into object. The text's class must be class_name (else EComponentTextError
// "Line 1: Class <class_name> expected, found <other>").
template <class T>
void ObjectFromText(const std::string& text, const std::string& class_name, T& object,
                    const TPublishedProperties<T>& properties) {
  const TTextObject parsed = ReadObjectText(text);
  if (parsed.class_name != class_name)
    throw EComponentTextError("Line 1: Class " + class_name + " expected, found " +
                              parsed.class_name);
  properties.Read(object, parsed.properties);
}

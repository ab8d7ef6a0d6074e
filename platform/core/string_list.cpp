// TStringList and the small text routines that go with it.
#include "platform/core/string_list.h"

#include <algorithm>
#include <fstream>
#include <sstream>

#include "platform/core/exception.h"
#include "platform/core/format.h"

namespace {

// Shifts 'a' (97) to 'A' (65) without consulting the locale; bytes of multibyte characters pass
// unchanged.
char FoldAscii(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 32) : c; }

// The unsigned loop variable matters: with a signed char, bytes from 128 up would be negative and
// count as blanks.
bool NeedsQuotes(const std::string& text, char delimiter, char quote) {
  if (text.empty()) return false;
  for (unsigned char c : text)
    if (c <= ' ' || c == static_cast<unsigned char>(delimiter) ||
        c == static_cast<unsigned char>(quote))
      return true;
  return false;
}

// Doubling inner quotes lets SetDelimitedText tell them from the closing one: say "hi" becomes
// "say ""hi""".
std::string Quoted(const std::string& text, char quote) {
  std::string out(1, quote);
  for (char c : text) {
    out += c;
    if (c == quote) out += c;
  }
  out += quote;
  return out;
}

}  // namespace

// Letters fold to upper case, so '_' (95) sorts after every letter, 'Z' being 90. When one text is
// a prefix of the other, the shorter comes first.
int CompareTextIgnoreCase(const std::string& a, const std::string& b) {
  const size_t n = std::min(a.size(), b.size());
  for (size_t i = 0; i < n; ++i) {
    const unsigned char x = static_cast<unsigned char>(FoldAscii(a[i]));
    const unsigned char y = static_cast<unsigned char>(FoldAscii(b[i]));
    if (x != y) return x < y ? -1 : 1;
  }
  if (a.size() == b.size()) return 0;
  return a.size() < b.size() ? -1 : 1;
}

bool SameText(const std::string& a, const std::string& b) {
  return a.size() == b.size() && CompareTextIgnoreCase(a, b) == 0;
}

std::string UpperCase(std::string text) {
  for (char& c : text) c = FoldAscii(c);
  return text;
}

std::string LowerCase(std::string text) {
  for (char& c : text)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
  return text;
}

// Drops control characters as well as blanks at both ends. For an all-blank text first reaches
// last, and the result is empty.
std::string Trim(const std::string& text) {
  size_t first = 0, last = text.size();
  while (first < last && static_cast<unsigned char>(text[first]) <= ' ') ++first;
  while (last > first && static_cast<unsigned char>(text[last - 1]) <= ' ') --last;
  return text.substr(first, last - first);
}

// The one comparison behind sorting, Find, IndexOf and IndexOfName, so they all follow the same
// case rule.
int TStringList::CompareTexts(const std::string& a, const std::string& b) const {
  if (case_sensitive_) return a.compare(b) < 0 ? -1 : (a == b ? 0 : 1);
  return CompareTextIgnoreCase(a, b);
}

void TStringList::Changed() {
  // Calling an empty std::function would throw, so an unset handler is skipped.
  if (OnChange) OnChange(*this);
}

void TStringList::CheckIndex(int index) const {
  if (index < 0 || index >= Count()) throw Exception(Format("List index out of bounds (%d)", index));
}

// The reference points into items_; copy the text if it must outlive a change to the list.
const std::string& TStringList::Get(int index) const {
  CheckIndex(index);
  return items_[index].text;
}

void TStringList::Put(int index, const std::string& text) {
  CheckIndex(index);
  items_[index].text = text;
  Changed();
}

void* TStringList::Objects(int index) const {
  CheckIndex(index);
  return items_[index].object;
}

void TStringList::SetObject(int index, void* object) {
  CheckIndex(index);
  items_[index].object = object;
  Changed();
}

int TStringList::Add(const std::string& text) { return AddObject(text, nullptr); }

int TStringList::AddObject(const std::string& text, void* object) {
  int index = Count();
  if (sorted_) {
    // Find sets index to the insertion point whether or not the text is there. With dupAccept an
    // equal text goes in before the existing ones.
    if (Find(text, &index)) {
      // The existing entry keeps its own object; the one passed in is dropped and OnChange does
      // not fire.
      if (duplicates_ == TDuplicates::dupIgnore) return index;
      if (duplicates_ == TDuplicates::dupError)
        throw Exception("String list does not allow duplicates");
    }
  }
  items_.insert(items_.begin() + index, Item{text, object});
  Changed();
  return index;
}

void TStringList::Insert(int index, const std::string& text) { InsertObject(index, text, nullptr); }

void TStringList::InsertObject(int index, const std::string& text, void* object) {
  // A caller-chosen position could break the order that Find relies on.
  if (sorted_) throw Exception("Operation not allowed on sorted list");
  // An index equal to Count() is allowed and appends.
  if (index < 0 || index > Count()) throw Exception(Format("List index out of bounds (%d)", index));
  items_.insert(items_.begin() + index, Item{text, object});
  Changed();
}

void TStringList::Delete(int index) {
  CheckIndex(index);
  items_.erase(items_.begin() + index);
  Changed();
}

void TStringList::Clear() {
  if (items_.empty()) return;
  items_.clear();
  Changed();
}

void TStringList::Move(int from, int to) {
  if (from == to) return;
  CheckIndex(from);
  CheckIndex(to);
  Item item = std::move(items_[from]);
  items_.erase(items_.begin() + from);
  // The target counts positions after the removal: moving 0 to 2 in A, B, C first leaves B, C and
  // then gives B, C, A.
  items_.insert(items_.begin() + to, std::move(item));
  Changed();
}

void TStringList::Exchange(int a, int b) {
  CheckIndex(a);
  CheckIndex(b);
  std::swap(items_[a], items_[b]);
  Changed();
}

// Goes through AddObject, so this list's sorting and duplicate rules apply, and OnChange fires for
// each item inserted.
void TStringList::AddStrings(const TStringList& other) {
  for (const Item& item : other.items_) AddObject(item.text, item.object);
}

int TStringList::IndexOf(const std::string& text) const {
  if (sorted_) {
    int index = 0;
    return Find(text, &index) ? index : -1;
  }
  for (int i = 0; i < Count(); ++i)
    if (CompareTexts(items_[i].text, text) == 0) return i;
  return -1;
}

int TStringList::IndexOfObject(const void* object) const {
  for (int i = 0; i < Count(); ++i)
    if (items_[i].object == object) return i;
  return -1;
}

std::string TStringList::Names(int index) const {
  const std::string& text = Get(index);
  const size_t eq = text.find('=');
  return eq == std::string::npos ? std::string() : text.substr(0, eq);
}

std::string TStringList::ValueFromIndex(int index) const {
  const std::string& text = Get(index);
  // Only the first '=' splits, so "a=b=c" has the name "a" and the value "b=c".
  const size_t eq = text.find('=');
  return eq == std::string::npos ? std::string() : text.substr(eq + 1);
}

int TStringList::IndexOfName(const std::string& name) const {
  for (int i = 0; i < Count(); ++i) {
    const std::string& text = items_[i].text;
    const size_t eq = text.find('=');
    // Lines without '=' are passed over, even when name is empty.
    if (eq != std::string::npos && CompareTexts(text.substr(0, eq), name) == 0) return i;
  }
  return -1;
}

// A missing name and an entry with nothing after '=' both give an empty text; use IndexOfName to
// tell them apart.
std::string TStringList::Values(const std::string& name) const {
  const int index = IndexOfName(name);
  return index < 0 ? std::string() : ValueFromIndex(index);
}

void TStringList::SetValue(const std::string& name, const std::string& value) {
  const int index = IndexOfName(name);
  if (value.empty()) {
    if (index >= 0) Delete(index);
  } else if (index >= 0) {
    // The stored name takes the spelling passed in, while the entry keeps its object.
    Put(index, name + "=" + value);
  } else {
    Add(name + "=" + value);
  }
}

std::string TStringList::Text() const {
  std::string out;
  for (const Item& item : items_) {
    out += item.text;
    out += LineBreak();
  }
  return out;
}

void TStringList::SetText(const std::string& text) {
  items_.clear();
  size_t start = 0;
  const size_t n = text.size();
  // Ending at start == n means a final line break adds no empty item, so the output of Text()
  // reads back with the same count.
  while (start < n) {
    size_t end = start;
    while (end < n && text[end] != '\r' && text[end] != '\n') ++end;
    items_.push_back(Item{text.substr(start, end - start), nullptr});
    // The two tests together take CR LF as one break: in "a\r\nb" end goes from 1 to 2 to 3, where
    // "b" begins. A lone CR or LF satisfies just one of them.
    if (end < n && text[end] == '\r') ++end;
    if (end < n && text[end] == '\n') ++end;
    start = end;
  }
  // The items were pushed without AddObject, so the order Find needs must be restored here.
  if (sorted_) Sort();
  Changed();
}

std::string TStringList::CommaText() const { return DelimitedText(',', '"'); }

void TStringList::SetCommaText(const std::string& text) { SetDelimitedText(text, ',', '"'); }

std::string TStringList::DelimitedText(char delimiter, char quote) const {
  std::string out;
  for (size_t i = 0; i < items_.size(); ++i) {
    if (i) out += delimiter;
    const std::string& text = items_[i].text;
    out += NeedsQuotes(text, delimiter, quote) ? Quoted(text, quote) : text;
  }
  return out;
}

// Each pass reads one item, then the blanks and at most one delimiter after it. In "a,,b" the
// second pass stops at once on the comma and stores an empty item.
void TStringList::SetDelimitedText(const std::string& text, char delimiter, char quote) {
  items_.clear();
  size_t i = 0;
  const size_t n = text.size();
  auto skip_blanks = [&] {
    while (i < n && static_cast<unsigned char>(text[i]) <= ' ' && text[i] != delimiter) ++i;
  };
  skip_blanks();
  while (i < n) {
    std::string item;
    if (text[i] == quote) {
      ++i;
      // A doubled quote adds one quote to the item and a single one closes it. An unclosed item
      // runs to the end of the text.
      while (i < n) {
        if (text[i] == quote) {
          if (i + 1 < n && text[i + 1] == quote) {
            item += quote;
            i += 2;
            continue;
          }
          ++i;
          break;
        }
        item += text[i++];
      }
    } else {
      while (i < n && text[i] != delimiter && static_cast<unsigned char>(text[i]) > ' ')
        item += text[i++];
    }
    items_.push_back(Item{item, nullptr});
    skip_blanks();
    // With no delimiter here, blanks alone ended the item, and the next pass starts another: "x y"
    // gives two items.
    if (i < n && text[i] == delimiter) {
      ++i;
      skip_blanks();
      if (i >= n) items_.push_back(Item{});  // a trailing delimiter ends an empty item
    }
  }
  if (sorted_) Sort();
  Changed();
}

// Switching sorting off leaves the items in their present order.
void TStringList::SetSorted(bool sorted) {
  if (sorted == sorted_) return;
  sorted_ = sorted;
  if (sorted_) Sort();
}

void TStringList::SetCaseSensitive(bool value) {
  if (value == case_sensitive_) return;
  case_sensitive_ = value;
  // The case rule changes the order: "a" precedes "B" when case is ignored, but follows it when
  // case counts (97 against 66).
  if (sorted_) Sort();
}

// Requires items in CompareTexts order. Searching Apple, fig, pear for "grape" tries fig, then
// pear, and ends with low at 2, the place to insert it.
bool TStringList::Find(const std::string& text, int* index) const {
  int low = 0, high = Count() - 1;
  bool found = false;
  while (low <= high) {
    const int mid = (low + high) / 2;
    const int c = CompareTexts(items_[mid].text, text);
    if (c < 0) {
      low = mid + 1;
    } else {
      high = mid - 1;
      if (c == 0) {
        found = true;
        // Setting low to mid ends the loop at this match. With dupAccept the search goes on to the
        // left instead, so index lands on the first of several equal texts.
        if (duplicates_ != TDuplicates::dupAccept) low = mid;
      }
    }
  }
  *index = low;
  return found;
}

// The stable sort keeps equal texts in their earlier order, and objects travel with their texts.
void TStringList::Sort() {
  std::stable_sort(items_.begin(), items_.end(), [this](const Item& a, const Item& b) {
    return CompareTexts(a.text, b.text) < 0;
  });
  Changed();
}

// compare receives two positions in the unsorted list and returns a negative number when the first
// belongs earlier.
void TStringList::CustomSort(const std::function<int(const TStringList&, int, int)>& compare) {
  // Sort a permutation, then apply it, so that compare sees the list as it is.
  std::vector<int> order(items_.size());
  for (size_t i = 0; i < order.size(); ++i) order[i] = static_cast<int>(i);
  std::stable_sort(order.begin(), order.end(),
                   [&](int a, int b) { return compare(*this, a, b) < 0; });
  std::vector<Item> sorted;
  sorted.reserve(items_.size());
  // order holds each position once, so no item is moved from twice. An order of 2, 0, 1 puts the
  // old item 2 first.
  for (int i : order) sorted.push_back(std::move(items_[i]));
  items_ = std::move(sorted);
  Changed();
}

bool TStringList::LoadFromFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  // A failed open leaves the list as it was and fires no OnChange.
  if (!in) return false;
  std::ostringstream buffer;
  buffer << in.rdbuf();
  SetText(buffer.str());
  return true;
}

bool TStringList::SaveToFile(const std::string& path) const {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  if (!out) return false;
  const std::string text = Text();
  out.write(text.data(), static_cast<std::streamsize>(text.size()));
  return static_cast<bool>(out);
}

// TStringList: an ordered list of texts, each with an optional object pointer, the class
// library's all-purpose container of lines. Supports Name=Value pairs, comma text, text
// with line breaks, optional sorting with binary search, and loading/saving text files.
// Comparisons ignore case unless CaseSensitive is set.
#pragma once

#include <functional>
#include <string>
#include <vector>

class TStringList {
 public:
  enum class TDuplicates { dupIgnore, dupAccept, dupError };

  TStringList() = default;
  TStringList(const TStringList&) = default;
  TStringList& operator=(const TStringList&) = default;

  int Count() const { return static_cast<int>(items_.size()); }
  bool Empty() const { return items_.empty(); }

  // REQUIRES: 0 <= index < Count(); otherwise throws Exception "List index out of bounds (%d)".
  const std::string& operator[](int index) const { return Get(index); }
  const std::string& Get(int index) const;
  void Put(int index, const std::string& text);
  void* Objects(int index) const;
  void SetObject(int index, void* object);

  // Appends (or, when Sorted, inserts in order); returns the position.
  int Add(const std::string& text);
  int AddObject(const std::string& text, void* object);
  void Insert(int index, const std::string& text);
  void InsertObject(int index, const std::string& text, void* object);
  void Delete(int index);
  void Clear();
  void Move(int from, int to);
  void Exchange(int a, int b);
  void AddStrings(const TStringList& other);
  void Assign(const TStringList& other) { *this = other; }

  // Position of the first text equal to text, -1 when absent.
  int IndexOf(const std::string& text) const;
  // Position of the first object equal to object, -1 when absent.
  int IndexOfObject(const void* object) const;

  // Name=Value access. Name(i) is the part before the first '=', ValueFromIndex(i) after it.
  std::string Names(int index) const;
  std::string ValueFromIndex(int index) const;
  int IndexOfName(const std::string& name) const;
  std::string Values(const std::string& name) const;
  // Sets the value of name; an empty value deletes the entry.
  void SetValue(const std::string& name, const std::string& value);

  // All lines, each followed by LineBreak().
  std::string Text() const;
  // Splits at CR LF, LF or CR.
  void SetText(const std::string& text);
  // Items separated by commas; items holding blanks, commas, quotes or control characters are
  // double-quoted with inner quotes doubled.
  std::string CommaText() const;
  // Parses comma text: quoted items, or unquoted items ended by a comma or a blank.
  void SetCommaText(const std::string& text);
  // Items joined by Delimiter, quoted with QuoteChar when needed (DelimitedText of the library).
  std::string DelimitedText(char delimiter, char quote = '"') const;
  void SetDelimitedText(const std::string& text, char delimiter, char quote = '"');

  bool Sorted() const { return sorted_; }
  // Sorting the list sorts it at once; later Adds insert in order.
  void SetSorted(bool sorted);
  TDuplicates Duplicates() const { return duplicates_; }
  void SetDuplicates(TDuplicates duplicates) { duplicates_ = duplicates; }
  bool CaseSensitive() const { return case_sensitive_; }
  void SetCaseSensitive(bool value);
  // Binary search of a sorted list: true when found; index receives the position where the
  // text is or would be inserted.
  bool Find(const std::string& text, int* index) const;
  void Sort();
  void CustomSort(const std::function<int(const TStringList&, int, int)>& compare);

  // Returns false when the file cannot be read or written.
  bool LoadFromFile(const std::string& path);
  bool SaveToFile(const std::string& path) const;

  static const char* LineBreak() { return "\n"; }

  // Called after every change.
  std::function<void(TStringList&)> OnChange;

 private:
  struct Item {
    std::string text;
    void* object = nullptr;
  };
  int CompareTexts(const std::string& a, const std::string& b) const;
  void Changed();
  void CheckIndex(int index) const;

  std::vector<Item> items_;
  bool sorted_ = false;
  bool case_sensitive_ = false;
  TDuplicates duplicates_ = TDuplicates::dupIgnore;
};

// Case-insensitive comparison of ASCII letters (other bytes compare as they are).
int CompareTextIgnoreCase(const std::string& a, const std::string& b);
bool SameText(const std::string& a, const std::string& b);
std::string UpperCase(std::string text);
std::string LowerCase(std::string text);
std::string Trim(const std::string& text);

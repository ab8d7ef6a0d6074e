// The RTF fragment converter: places a whole RTF document (a memo or blob field that holds RTF,
// or a text printed through FRTF) into the body of the report document being written.
//
// TVqStream reads the fragment token by token and keeps its text and the formatting words it
// knows (TVQkwAction); it drops the document header, merges the fragment's font, colour and
// style tables into the report's tables and renumbers every reference to them, adapts table
// words when the value stands inside a table row of the template, and finally blanks out the
// fragment's last paragraph mark with carriage returns (which RTF readers ignore), so the text
// does not end with an empty paragraph.
//
// The fragment is data, so it is kept well-formed and inert: a "}" is written only for a group
// the converter opened, and groups still open when the fragment ends are closed; a field keeps
// only its result and an object only its \result, each in a group of its own; \binN payloads
// outside a copied group are dropped; a dropped control word never joins the word before it to
// the text after it.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/core/stream.h"

class TVqBaseRTFReport;
class TVqStream;

// What the converter does with a control word.
enum TVqKeywordAction : uint8_t {
  kaDrop = 0,         // the word, its parameter and delimiter go
  kaCopy = 1,         // copied unchanged
  kaRewrite = 2,      // written with a renumbered or replaced value (by Code)
  kaParagraph = 3,    // \par (remembered as the last paragraph mark), \bin
  kaDefaultFont = 4,  // \deff
  kaSkipGroup = 5,    // the whole group goes
  kaCopyGroup = 6,    // the whole group is copied byte for byte
  kaMergeTable = 7,   // a table group, merged into the report's table (by Code)
  kaTableWord = 8,    // copied unless the value stands inside a table row
};

struct TVQkwAction {
  const char* Word;  // backslash and lower-case letters
  uint8_t Action;    // TVqKeywordAction
  uint16_t Code;
};

// The 326 control words the converter knows, sorted by their bytes. Every other word is
// dropped.
extern const TVQkwAction kVqKeywords[326];

// A renumbering map of (source, target) pairs.
class TVQReplTable {
 public:
  void Add(int32_t source, int32_t target);
  // The target of source, or source itself when no pair has it.
  int32_t Map(int32_t source);
  int PairCount() const { return static_cast<int>(pairs_.size()); }

 private:
  std::vector<std::pair<int32_t, int32_t>> pairs_;
  bool sorted_ = true;
};

// The font table: entries "{\f<number><text>" where text runs to the entry's closing brace.
class TVQFontStrings : public TVQReplTable {
 public:
  struct TVQFontStr {
    uint16_t Number;
    std::string Text;
  };

  // Appends a report font; false for an entry that is no "{\f<digits>...}".
  bool Load(const std::string& entry);
  // A fragment font: takes the number of a font with the same text, or the next free one for a
  // new font, and maps the fragment's number to it. False for a malformed entry.
  bool Merge(const std::string& entry);
  // "{\f" + number + text; empty outside the table.
  std::string Entry(int i) const;
  int Count() const { return static_cast<int>(entries_.size()); }
  uint16_t MaxNumber() const { return max_number_; }

 private:
  std::vector<TVQFontStr> entries_;
  uint16_t max_number_ = 0;
};

// The colour table: one entry per colour, up to and including its ";"; a colour's number is
// its position.
class TVQColorStrings : public TVQReplTable {
 public:
  // Appends a report colour; false unless the entry ends with ";".
  bool Load(const std::string& entry);
  // The fragment's colour number index: an identical colour's position, or a new one.
  bool MergeAt(int32_t index, const std::string& entry);
  std::string Entry(int i) const;
  int Count() const { return static_cast<int>(entries_.size()); }

 private:
  std::vector<std::string> entries_;
};

// The style sheet: paragraph (\s), character (\*\cs) and section (\ds) styles.
class TVQStyleStrings : public TVQReplTable {
 public:
  struct TVQStyleStr {
    uint16_t Number;
    uint8_t Kind;  // 0 no style word, 1 \s, 2 \cs, 3 \ds
    std::string Text;
    uint8_t New;  // its references still need renumbering
  };

  explicit TVQStyleStrings(TVqStream* stream) : stream_(stream) {}
  // Splits an entry into kind, number and text; false when it is too short to be one.
  static bool Parse(const std::string& entry, uint8_t& kind, uint16_t& number,
                    std::string& text);
  // Appends a report style; false unless the entry is "{...;}" (control characters removed).
  bool Load(const std::string& entry);
  // A fragment style: an equal style of the report (same kind, same text apart from \snext)
  // when it is based on none and is its own next style, else a new style.
  bool Merge(const std::string& entry);
  // Renumbers the font, colour and style references of the styles Merge added.
  void RenumberNew();
  std::string Entry(int i) const;
  int Count() const { return static_cast<int>(entries_.size()); }

 private:
  TVqStream* stream_;  // not owned; its font and colour tables
  std::vector<TVQStyleStr> entries_;
  uint16_t max_number_ = 0;
};

// One conversion of one fragment.
class TVqStream {
 public:
  enum TTokenKind { tkEnd, tkGroupOpen, tkGroupClose, tkControlWord, tkHexChar, tkIgnorable,
                    tkControlSymbol, tkChar };

  // REQUIRES: report outlives the stream; input stays valid while the stream converts.
  TVqStream(TVqBaseRTFReport& report, std::string_view input);
  TVqStream(const TVqStream&) = delete;
  TVqStream& operator=(const TVqStream&) = delete;

  void SetOutput(TStream* output) { output_ = output; }
  // Converts the whole fragment to the output; false when no output is set. Raises
  // EConvertError for a word that needs a number and has none.
  bool Convert();

  TVQFontStrings& Fonts() { return fonts_; }
  TVQColorStrings& Colors() { return colors_; }
  TVQStyleStrings& Styles() { return styles_; }
  // Where the last "\par" was written (-1: none) and the delimiter written after it.
  int64_t LastParPos() const { return last_par_pos_; }
  const std::string& LastParDelimiter() const { return last_par_delimiter_; }

  // The lower-cased word's entry in kVqKeywords, or -1.
  static int FindWord(std::string_view word);

 private:
  enum class TGroupMode : uint8_t {
    kNormal,
    kShell,  // a \field or \object group: only its result is kept
    kShellChild,  // a group directly inside a shell, until its first word tells what it is
  };
  struct TGroup {
    size_t start;       // input position of its "{"
    TGroupMode mode;
    bool written;       // its "{" reached the output
    const char* keep;   // in a shell: the word of the group that is kept
  };

  TTokenKind ReadToken();
  // Writes the pending group prefix, then text. ends_open_word: text ends with a control word
  // that has no delimiter, so a space must come before anything that would extend it.
  void WriteOut(const std::string& text, bool ends_open_word = false);
  void FlushPrefix();
  // Acts on the control word just read; false when the conversion must stop.
  bool HandleWord();
  void Rewrite(uint16_t code, bool in_table);
  // A word of action 5, 6 or 7 that opens its group: the balanced group from its "{". False
  // when the group is not closed before the input ends.
  bool HandleGroup(const TVQkwAction& entry);
  // Passes over the innermost group, from its "{" to its closing brace, writing nothing.
  // False when it is not closed before the input ends.
  bool SkipGroup();
  // The innermost group is a field or object: of its content only the groups that start with
  // keep are kept.
  void StartShell(const char* keep);
  // The index after the group starting at input_[start], or npos when it is not closed.
  size_t GroupEnd(size_t start) const;
  void MergeFontTable(const std::string& group);
  void MergeColorTable(const std::string& group);
  void MergeStyleSheet(const std::string& group);
  // The parameter of the word just read as a number; EConvertError when it is none.
  int32_t Number() const;
  // Closes the groups still open when the conversion stops.
  void CloseOpenGroups();

  TVqBaseRTFReport& report_;
  std::string_view input_;
  size_t pos_ = 0;
  TStream* output_ = nullptr;  // not owned
  std::string pending_prefix_;  // "{" or "{\*" read and not yet written
  bool group_start_ = false;   // nothing but "{" and "\*" since the last group opened
  bool open_word_ = false;     // the output ends with a control word without delimiter
  std::string token_, word_, param_, delimiter_;
  std::vector<TGroup> groups_;
  int64_t last_par_pos_ = -1;
  std::string last_par_delimiter_;
  std::string default_font_;
  std::string mapped_default_font_;
  TVQFontStrings fonts_;
  TVQColorStrings colors_;
  TVQStyleStrings styles_;
};

// Converts a fragment given as text into Output, with the report's font, colour and style
// lists merged and replaced.
void WriteRtfText(TVqBaseRTFReport& Report, TStream& Output, const std::string& Text);
// The same for a fragment in a stream, read from its start.
void WriteRtfStream(TVqBaseRTFReport& Report, TStream& Output, TStream& Source);

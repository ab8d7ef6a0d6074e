// RTF in and out of the editor's document. The reader walks the RTF groups with a stack of
// character and paragraph states and inserts text runs through a cursor; the writer walks the
// document's blocks and fragments.
#include "platform/gui/rtf_document.h"

#include "platform/gui/rich_text_objects.h"
#include "platform/gui/text_borders.h"

#include <QImage>
#include <QTextBlock>
#include <QTextTable>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextFragment>
#include <QTextList>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <optional>
#include <set>

namespace {

// Windows-1252 bytes 0x80..0x9F; the rest of the code page is Latin-1.
const char16_t kCp1252High[32] = {
    0x20AC, 0xFFFD, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0xFFFD, 0x017D, 0xFFFD, 0xFFFD, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0xFFFD, 0x017E, 0x0178};

QChar FromCp1252(uint8_t byte) {
  if (byte >= 0x80 && byte <= 0x9F) return QChar(kCp1252High[byte - 0x80]);
  return QChar(byte);
}

// The Windows-1252 byte of c; -1 when the code page has none.
int ToCp1252(char16_t c) {
  if (c < 0x80 || (c >= 0xA0 && c <= 0xFF)) return c;
  for (int i = 0; i < 32; ++i)
    if (kCp1252High[i] == c && c != 0xFFFD) return 0x80 + i;
  return -1;
}

// ---- reading

enum class Destination {
  Text, Skip, FontTable, ColorTable, FieldInstruction, FieldResult,
  ListTable, ListOverrideTable, LevelText, Picture, Background
};

// Word processors number list looks (\levelnfc); a bullet's look is its character.
QTextListFormat::Style ListStyleOf(long nfc, const QString& level_text) {
  switch (nfc) {
    case 1: return QTextListFormat::ListUpperRoman;
    case 2: return QTextListFormat::ListLowerRoman;
    case 3: return QTextListFormat::ListUpperAlpha;
    case 4: return QTextListFormat::ListLowerAlpha;
    case 23:
      if (level_text.contains(QChar(0x25E6)) || level_text.contains('o'))
        return QTextListFormat::ListCircle;
      if (level_text.contains(QChar(0x25AA)) || level_text.contains(QChar(0x25A0)) ||
          level_text.contains(QChar(0xA7)))
        return QTextListFormat::ListSquare;
      return QTextListFormat::ListDisc;
    default: return QTextListFormat::ListDecimal;
  }
}

long NfcOf(QTextListFormat::Style style) {
  switch (style) {
    case QTextListFormat::ListUpperRoman: return 1;
    case QTextListFormat::ListLowerRoman: return 2;
    case QTextListFormat::ListUpperAlpha: return 3;
    case QTextListFormat::ListLowerAlpha: return 4;
    case QTextListFormat::ListDisc: case QTextListFormat::ListCircle:
    case QTextListFormat::ListSquare: return 23;
    default: return 0;
  }
}

// The bullet character of a bullet look; 0 for numbered looks.
char16_t BulletOf(QTextListFormat::Style style) {
  switch (style) {
    case QTextListFormat::ListDisc: return 0x2022;
    case QTextListFormat::ListCircle: return 0x25E6;
    case QTextListFormat::ListSquare: return 0x25AA;
    default: return 0;
  }
}

// A list paragraph's own indent, apart from the list's: the list adds one step per level,
// and its marker hangs one step to the left of the text.
constexpr double kListStep = 24;  // pixels; 360 twips

// The largest side a picture is shown at, in pixels.
constexpr double kLargestPicture = 10000;

struct State {
  Destination dest = Destination::Text;
  QTextCharFormat chr;
  int uc = 1;  // bytes that stand in for a \u character
};

class Reader {
 public:
  Reader(const std::string& rtf, QTextDocument& document)
      : rtf_(rtf), document_(document), cursor_(&document) {}

  TRtfLoad Read() {
    TRtfLoad load;
    if (rtf_.compare(0, 5, "{\\rtf") != 0) {
      load.Error = "The file is not an RTF document.";
      return load;
    }
    document_.clear();
    cursor_ = QTextCursor(&document_);
    base_.setFontFamilies({QStringLiteral("Arial")});
    base_.setFontPointSize(12);
    size_t i = 0;
    while (i < rtf_.size()) {
      const char c = rtf_[i];
      if (c == '{') {
        Flush();
        stack_.push_back(stack_.empty() ? State{Destination::Text, base_, 1} : stack_.back());
        group_start_ = true;
        ++i;
        continue;
      }
      if (c == '}') {
        Flush();
        if (stack_.empty()) {
          load.Error = "The RTF document has a closing brace too many.";
          return load;
        }
        EndGroup();
        ++i;
        if (stack_.empty()) break;
        continue;
      }
      if (stack_.empty()) {
        ++i;
        continue;
      }
      if (c == '\\') {
        i = ControlWord(i);
        continue;
      }
      if (c == '\r' || c == '\n') {
        ++i;
        continue;
      }
      group_start_ = false;
      if (unicode_skip_ > 0) {
        --unicode_skip_;  // a character standing in for the \u before it
      } else {
        Text(QString(FromCp1252(static_cast<uint8_t>(c))));
      }
      ++i;
    }
    if (!stack_.empty()) {
      load.Error = "The RTF document is cut short.";
      return load;
    }
    Flush();
    FinishDocument();
    load.Dropped.assign(dropped_.begin(), dropped_.end());
    return load;
  }

 private:
  // What a row definition says of each cell: merged with the one before it or above it, and
  // its background, alignment and sides.
  enum { kMergeFirst = 1, kMergeNext = 2, kMergeFirstDown = 4, kMergeNextDown = 8 };
  struct CellDefinition {
    int merge = 0;
    QColor background;
    QTextCharFormat::VerticalAlignment alignment = QTextCharFormat::AlignNormal;
    TBorderLines borders;              // the sides the row definition states
    std::array<bool, 4> stated{};
  };
  // A cell of a row as read: the grid columns it covers and its row definition's cell.
  struct PlacedCell {
    int column = 0;
    int span = 1;
    CellDefinition definition;
  };

  State& Top() { return stack_.back(); }

  void EndGroup() {
    const State closed = stack_.back();
    stack_.pop_back();
    if (closed.dest == Destination::FontTable && !font_name_.isEmpty()) StoreFont();
    if (closed.dest == Destination::Picture && !stack_.empty() &&
        stack_.back().dest != Destination::Picture)
      EndPicture();
    if (closed.dest == Destination::Background && !stack_.empty()) {
      if (shape_field_ == &shape_value_ && shape_name_ == QStringLiteral("fillColor")) {
        // A colour as the number 0x00BBGGRR.
        bool number = false;
        const long bgr = shape_value_.trimmed().toLong(&number);
        if (number) background_.Color = QColor(bgr & 0xFF, (bgr >> 8) & 0xFF, (bgr >> 16) & 0xFF);
      }
      if (shape_field_ == &shape_value_) shape_field_ = nullptr;
      if (stack_.back().dest != Destination::Background) SetDocumentBackground(document_, background_);
    }
    if (closed.dest == Destination::FieldInstruction && !stack_.empty() &&
        stack_.back().dest != Destination::FieldInstruction)
      link_ = HyperlinkTarget(instruction_);
    if (closed.dest == Destination::FieldResult && !stack_.empty() &&
        stack_.back().dest != Destination::FieldResult)
      link_.clear();
  }

  // The target of a HYPERLINK field instruction; empty for other fields.
  QString HyperlinkTarget(const QString& instruction) {
    const QString trimmed = instruction.trimmed();
    if (!trimmed.startsWith(QStringLiteral("HYPERLINK"), Qt::CaseInsensitive)) {
      dropped_.insert("fields");
      return QString();
    }
    QString rest = trimmed.mid(9).trimmed();
    if (rest.startsWith('"')) {
      const int end = rest.indexOf('"', 1);
      return end < 0 ? rest.mid(1) : rest.mid(1, end - 1);
    }
    return rest.section(' ', 0, 0);
  }

  void StoreFont() {
    QString name = font_name_.trimmed();
    if (name.endsWith(';')) name.chop(1);
    fonts_[font_number_] = name.trimmed();
    font_name_.clear();
  }

  // Reads the control word or symbol at i; returns the position after it.
  size_t ControlWord(size_t i) {
    const size_t start = i + 1;
    if (start >= rtf_.size()) return start;
    const char c = rtf_[start];
    if (!std::isalpha(static_cast<unsigned char>(c))) {
      group_start_ = false;
      switch (c) {
        case '\\': case '{': case '}': Text(QString(QChar(c))); return start + 1;
        case '~': Text(QString(QChar(0xA0))); return start + 1;
        case '_': Text(QString(QChar(0x2011))); return start + 1;
        case '-': return start + 1;
        case '*': Top().dest = SkipOrField(start + 1); return start + 1;
        case '\'': {
          if (start + 3 > rtf_.size()) return rtf_.size();
          const int byte = std::strtol(rtf_.substr(start + 1, 2).c_str(), nullptr, 16);
          if (unicode_skip_ > 0) {
            --unicode_skip_;
          } else {
            Text(QString(FromCp1252(static_cast<uint8_t>(byte))));
          }
          return start + 3;
        }
        case '\r': case '\n': Paragraph(); return start + 1;
        default: return start + 1;
      }
    }
    size_t j = start;
    while (j < rtf_.size() && std::isalpha(static_cast<unsigned char>(rtf_[j]))) ++j;
    const std::string word = rtf_.substr(start, j - start);
    bool has_param = false;
    long param = 0;
    size_t k = j;
    if (k < rtf_.size() && (rtf_[k] == '-' || std::isdigit(static_cast<unsigned char>(rtf_[k])))) {
      ++k;
      while (k < rtf_.size() && std::isdigit(static_cast<unsigned char>(rtf_[k]))) ++k;
      param = std::strtol(rtf_.substr(j, k - j).c_str(), nullptr, 10);
      has_param = true;
    }
    if (k < rtf_.size() && rtf_[k] == ' ') ++k;
    group_start_ = false;
    if (word != "u") unicode_skip_ = 0;
    Word(word, has_param, param);
    return k;
  }

  // The destination of a group marked \*: a field instruction is read, the rest is skipped.
  Destination SkipOrField(size_t at) {
    while (at < rtf_.size() && (rtf_[at] == ' ' || rtf_[at] == '\r' || rtf_[at] == '\n')) ++at;
    if (Top().dest == Destination::Skip) return Destination::Skip;
    // The page's background is a shape whose properties sit in groups of their own.
    if (Top().dest == Destination::Background) return Destination::Background;
    if (rtf_.compare(at, 11, "\\background") == 0) {
      background_ = TBackground();
      return Destination::Background;
    }
    if (rtf_.compare(at, 8, "\\fldinst") == 0) {
      instruction_.clear();
      return Destination::FieldInstruction;
    }
    if (rtf_.compare(at, 10, "\\listtable") == 0) return Destination::ListTable;
    // A word processor's picture (its simpler copy for old readers follows as \nonshppict).
    if (rtf_.compare(at, 8, "\\shppict") == 0) return Top().dest;
    if (rtf_.compare(at, 18, "\\listoverridetable") == 0) return Destination::ListOverrideTable;
    return Destination::Skip;
  }

  void Word(const std::string& word, bool has_param, long param) {
    State& s = Top();
    if (s.dest == Destination::Skip) return;
    if (s.dest == Destination::FieldInstruction) {
      if (word == "fldinst") return;
      return;
    }
    if (s.dest == Destination::FontTable) {
      if (word == "f") {
        if (!font_name_.isEmpty()) StoreFont();
        font_number_ = static_cast<int>(param);
      }
      return;
    }
    if (s.dest == Destination::Picture) {
      PictureWord(word, param);
      return;
    }
    if (s.dest == Destination::Background) {
      // {\sp{\sn name}{\sv value}} pairs; the picture is a \pict inside fillBlip's value.
      if (word == "sp") shape_name_.clear();
      if (word == "sn") { s.dest = Destination::Background; shape_field_ = &shape_name_; shape_name_.clear(); }
      if (word == "sv") { shape_field_ = &shape_value_; shape_value_.clear(); }
      if (word == "pict") { s.dest = Destination::Picture; picture_ = PictureData(); in_background_ = true; }
      return;
    }
    if (s.dest == Destination::ListTable || s.dest == Destination::LevelText ||
        s.dest == Destination::ListOverrideTable) {
      ListWord(word, param);
      return;
    }
    if (s.dest == Destination::ColorTable) {
      color_seen_ = true;
      if (word == "red") color_.setRed(static_cast<int>(param));
      if (word == "green") color_.setGreen(static_cast<int>(param));
      if (word == "blue") color_.setBlue(static_cast<int>(param));
      return;
    }
    // Destinations.
    static const std::set<std::string> hidden = {
        "stylesheet", "info",     "filetbl", "revtbl",
        "pntext",     "listtext", "nonshppict", "fonttbl", "colortbl", "xmlnstbl",
        "rsidtbl",    "generator"};
    static const std::map<std::string, std::string> dropped = {
        {"object", "objects"}, {"shp", "drawings"}, {"header", "headers and footers"},
        {"headerl", "headers and footers"}, {"headerr", "headers and footers"},
        {"headerf", "headers and footers"}, {"footer", "headers and footers"},
        {"footerl", "headers and footers"}, {"footerr", "headers and footers"},
        {"footerf", "headers and footers"}, {"footnote", "footnotes"}};
    if (word == "fonttbl") { Flush(); s.dest = Destination::FontTable; return; }
    if (word == "listtable") { Flush(); s.dest = Destination::ListTable; return; }
    if (word == "listoverridetable") { Flush(); s.dest = Destination::ListOverrideTable; return; }
    if (word == "colortbl") { Flush(); s.dest = Destination::ColorTable; colors_.clear(); return; }
    if (hidden.count(word)) { Flush(); s.dest = Destination::Skip; return; }
    if (auto it = dropped.find(word); it != dropped.end()) {
      Flush();
      dropped_.insert(it->second);
      s.dest = Destination::Skip;
      return;
    }
    if (word == "fldrslt") { Flush(); s.dest = Destination::FieldResult; return; }
    if (word == "pict") { Flush(); s.dest = Destination::Picture; picture_ = PictureData(); return; }
    if (word == "field" || word == "fldinst") return;
    if (word == "pn") { dropped_.insert("numbered lists"); s.dest = Destination::Skip; return; }
    // Document and character set.
    if (word == "deff") { default_font_ = static_cast<int>(param); ApplyDefaultFont(); return; }
    if (word == "ansicpg") {
      if (param != 1252) dropped_.insert("characters of code page " + std::to_string(param));
      return;
    }
    if (word == "uc") { s.uc = static_cast<int>(param); return; }
    if (word == "u") {
      long code = param < 0 ? param + 65536 : param;
      Text(QString(QChar(static_cast<char16_t>(code))));
      unicode_skip_ = s.uc;
      return;
    }
    // Breaks and special characters.
    if (word == "par") { Paragraph(); return; }
    if (word == "line") { Text(QString(QChar(QChar::LineSeparator))); return; }
    if (word == "tab") { Text(QStringLiteral("\t")); return; }
    if (word == "page") { PageBreak(); return; }
    if (word == "cell") { EndCell(); return; }
    if (word == "row") { EndRow(); return; }
    if (word == "trowd") {
      cellx_.clear();
      row_cells_.clear();
      next_cell_ = CellDefinition();
      row_padding_ = -1;
      row_left_ = 0;
      row_borders_ = {};
      row_stated_ = {};
      border_ = nullptr;
      return;
    }
    // The row's cell padding.
    if (word == "trgaph") { row_padding_ = std::clamp(param, 0L, 300L); return; }
    if (word == "trleft") { row_left_ = std::clamp(param, -100000L, 100000L); return; }
    if (BorderWord(word, param)) return;
    if (word == "cellx") {
      border_ = nullptr;
      cellx_.push_back(param);
      row_cells_.push_back(next_cell_);
      next_cell_ = CellDefinition();
      return;
    }
    if (word == "clmgf") { next_cell_.merge |= kMergeFirst; return; }
    if (word == "clmrg") { next_cell_.merge |= kMergeNext; return; }
    if (word == "clvmgf") { next_cell_.merge |= kMergeFirstDown; return; }
    if (word == "clvmrg") { next_cell_.merge |= kMergeNextDown; return; }
    if (word == "clcbpat") { next_cell_.background = ColorAt(param); return; }
    if (word == "clvertalt") { next_cell_.alignment = QTextCharFormat::AlignTop; return; }
    if (word == "clvertalc") { next_cell_.alignment = QTextCharFormat::AlignMiddle; return; }
    if (word == "clvertalb") { next_cell_.alignment = QTextCharFormat::AlignBottom; return; }
    if (word == "nesttableprops" || word == "nestcell" || word == "nestrow") {
      dropped_.insert("tables inside tables");
      return;
    }
    static const std::map<std::string, char16_t> symbols = {
        {"emdash", 0x2014}, {"endash", 0x2013}, {"lquote", 0x2018}, {"rquote", 0x2019},
        {"ldblquote", 0x201C}, {"rdblquote", 0x201D}, {"bullet", 0x2022}, {"emspace", 0x2003},
        {"enspace", 0x2002}};
    if (auto it = symbols.find(word); it != symbols.end()) {
      Text(QString(QChar(it->second)));
      return;
    }
    CharacterWord(word, has_param, param);
    ParagraphWord(word, param);
  }

  // The words of a \pict group: the picture's format and sizes.
  void PictureWord(const std::string& word, long param) {
    if (word == "pngblip") picture_.kind = PictureData::kPng;
    else if (word == "jpegblip") picture_.kind = PictureData::kJpeg;
    else if (word == "wmetafile" || word == "emfblip" || word == "macpict" || word == "pmmetafile" ||
             word == "dibitmap" || word == "wbitmap" || word == "bin")
      picture_.kind = PictureData::kOther;
    else if (word == "picwgoal") picture_.width_twips = param;
    else if (word == "pichgoal") picture_.height_twips = param;
    else if (word == "picscalex") picture_.scale_x = param;
    else if (word == "picscaley") picture_.scale_y = param;
  }

  // Puts the picture just read at the cursor (or under the page); one the editor cannot show
  // is named.
  void EndPicture() {
    const QByteArray bytes = QByteArray::fromHex(picture_.hex);
    std::string error = "unknown kind";
    if (in_background_) {
      in_background_ = false;
      if (picture_.kind == PictureData::kPng || picture_.kind == PictureData::kJpeg) {
        background_.Picture = bytes;
        error.clear();
      }
    } else if (picture_.kind == PictureData::kPng || picture_.kind == PictureData::kJpeg) {
      Place();
      // A size no page holds (or none) leaves the picture at its own size.
      const auto pixels = [](long twips, long scale) {
        const double size = static_cast<double>(twips) * static_cast<double>(scale) / 100.0 / 15.0;
        return size > 0 && size <= kLargestPicture ? size : 0.0;
      };
      double width = pixels(picture_.width_twips, picture_.scale_x);
      double height = pixels(picture_.height_twips, picture_.scale_y);
      if (width == 0 || height == 0) width = height = 0;
      error = InsertPicture(cursor_, bytes, width, height);
    }
    if (!error.empty()) dropped_.insert("pictures");
    picture_ = PictureData();
  }

  // The list definitions (\listtable) and the numbers paragraphs refer to them by (\ls).
  void ListWord(const std::string& word, long param) {
    State& s = Top();
    if (s.dest == Destination::ListOverrideTable) {
      if (word == "listoverride") overrides_.push_back({0, 0});
      if (!overrides_.empty() && word == "listid") overrides_.back().first = param;
      if (!overrides_.empty() && word == "ls") overrides_.back().second = param;
      return;
    }
    if (s.dest == Destination::LevelText) {
      if (word == "u" && !list_defs_.empty() && !list_defs_.back().levels.empty()) {
        list_defs_.back().levels.back().text += QChar(static_cast<char16_t>(param < 0 ? param + 65536 : param));
        unicode_skip_ = s.uc;
      }
      return;
    }
    if (word == "list") list_defs_.emplace_back();
    if (list_defs_.empty()) return;
    ListDefinition& list = list_defs_.back();
    if (word == "listid") list.id = param;
    else if (word == "listlevel") list.levels.emplace_back();
    else if (word == "listname" || word == "levelnumbers") s.dest = Destination::Skip;
    else if (!list.levels.empty() && word == "levelnfc") list.levels.back().nfc = param;
    else if (!list.levels.empty() && word == "leveltext") s.dest = Destination::LevelText;
  }

  // The list of the document that paragraphs with \ls ls and \ilvl level belong to; made
  // (with block as its first item) when first met. Null when ls names no list.
  QTextList* ListFor(long ls, long level, QTextCursor& block) {
    if (auto it = lists_.find({ls, level}); it != lists_.end()) {
      it->second->add(block.block());
      return it->second;
    }
    long id = -1;
    for (const auto& [list_id, number] : overrides_)
      if (number == ls) id = list_id;
    for (const ListDefinition& definition : list_defs_) {
      if (definition.id != id || id < 0) continue;
      QTextListFormat format;
      const ListLevel none;
      const ListLevel& at = definition.levels.empty() ? none
                            : definition.levels[std::min<size_t>(level, definition.levels.size() - 1)];
      format.setStyle(ListStyleOf(at.nfc, at.text));
      format.setIndent(static_cast<int>(level) + 1);
      return lists_[{ls, level}] = block.createList(format);
    }
    return nullptr;
  }

  // Gives the paragraph at the cursor format and, with \ls, its place in a list.
  void SetBlockFormat(QTextBlockFormat format) {
    if (AnyLineShown(par_borders_)) {
      // An empty paragraph with a plain line under it is a horizontal line.
      const bool line_only = !par_borders_[bsTop].Shown() && !par_borders_[bsLeft].Shown() &&
                             !par_borders_[bsRight].Shown() &&
                             par_borders_[bsBottom].Style == TBorderLineStyle::Single &&
                             !par_borders_[bsBottom].Color.isValid();
      if (line_only && cursor_.block().text().isEmpty())
        format.setProperty(QTextFormat::BlockTrailingHorizontalRulerWidth,
                           QTextLength(QTextLength::PercentageLength, 100));
      else
        SetParagraphBorders(format, par_borders_);
    }
    if (par_ls_ > 0) {
      format.setLeftMargin(std::max(0.0, format.leftMargin() - kListStep * (par_ilvl_ + 1)));
      format.setTextIndent(format.textIndent() + kListStep);
      if (format.textIndent() == 0) format.clearProperty(QTextFormat::TextIndent);
      if (format.leftMargin() == 0) format.clearProperty(QTextFormat::BlockLeftMargin);
    }
    cursor_.setBlockFormat(format);
    if (par_ls_ > 0) ListFor(par_ls_, par_ilvl_, cursor_);
  }

  void CharacterWord(const std::string& word, bool has_param, long param) {
    QTextCharFormat& f = Top().chr;
    const bool on = !has_param || param != 0;
    if (word == "plain") { Flush(); f = base_; ApplyDefaultFont(); return; }
    if (word == "b") { Flush(); f.setFontWeight(on ? QFont::Bold : QFont::Normal); return; }
    if (word == "i") { Flush(); f.setFontItalic(on); return; }
    if (word == "ul") { Flush(); f.setFontUnderline(on); return; }
    if (word == "ulnone") { Flush(); f.setFontUnderline(false); return; }
    if (word == "strike") { Flush(); f.setFontStrikeOut(on); return; }
    // Our own word for a line over the text; other readers skip it.
    if (word == "overline") { Flush(); f.setFontOverline(on); return; }
    if (word == "caps") {
      Flush();
      f.setFontCapitalization(on ? QFont::AllUppercase : QFont::MixedCase);
      return;
    }
    if (word == "f") {
      Flush();
      if (auto it = fonts_.find(static_cast<int>(param)); it != fonts_.end())
        f.setFontFamilies({it->second});
      return;
    }
    if (word == "fs") { Flush(); f.setFontPointSize(param / 2.0); return; }
    if (word == "cf") {
      Flush();
      const QColor color = ColorAt(param);
      if (color.isValid()) f.setForeground(color); else f.clearForeground();
      return;
    }
    if (word == "highlight" || word == "cb" || word == "chcbpat") {
      Flush();
      const QColor color = ColorAt(param);
      if (color.isValid()) f.setBackground(color); else f.clearBackground();
      return;
    }
  }

  void ParagraphWord(const std::string& word, long param) {
    QTextBlockFormat& p = par_;
    const double px = param / 15.0;  // twips at 96 dots per inch
    if (word == "pard") {
      p = QTextBlockFormat();
      par_borders_ = {};
      border_ = nullptr;
      box_ = false;
      in_table_ = false;
      par_ls_ = par_ilvl_ = 0;
      return;
    }
    if (word == "ls") { par_ls_ = param; return; }
    if (word == "ilvl") { par_ilvl_ = std::clamp(param, 0L, 8L); return; }
    if (word == "ql") p.setAlignment(Qt::AlignLeft);
    else if (word == "qc") p.setAlignment(Qt::AlignHCenter);
    else if (word == "qr") p.setAlignment(Qt::AlignRight);
    else if (word == "qj") p.setAlignment(Qt::AlignJustify);
    else if (word == "li") p.setLeftMargin(px);
    else if (word == "ri") p.setRightMargin(px);
    else if (word == "fi") p.setTextIndent(px);
    else if (word == "sb") p.setTopMargin(px);
    else if (word == "sa") p.setBottomMargin(px);
    else if (word == "sl") line_spacing_ = param;
    else if (word == "slmult") {
      if (param == 1 && line_spacing_ > 0)
        p.setLineHeight(line_spacing_ * 100.0 / 240.0, QTextBlockFormat::ProportionalHeight);
    } else if (word == "cbpat") {
      const QColor color = ColorAt(param);
      if (color.isValid()) p.setBackground(color);
    } else if (word == "nowordwrap") {
      p.setNonBreakableLines(true);
    } else if (word == "intbl") {
      in_table_ = true;
    }
  }

  // The words that describe borders: which side of the paragraph (\brdrt, \box), of the cell
  // (\clbrdrt) or of the row's cells (\trbrdrt) the words after them describe, and the line:
  // its style, width, colour and distance from the text. False for other words.
  bool BorderWord(const std::string& word, long param) {
    static const std::map<std::string, TBorderSide> sides = {
        {"brdrt", bsTop}, {"brdrb", bsBottom}, {"brdrl", bsLeft}, {"brdrr", bsRight}};
    static const std::map<std::string, TBorderSide> cell_sides = {
        {"clbrdrt", bsTop}, {"clbrdrb", bsBottom}, {"clbrdrl", bsLeft}, {"clbrdrr", bsRight}};
    static const std::map<std::string, int> row_sides = {
        {"trbrdrt", bsTop}, {"trbrdrb", bsBottom}, {"trbrdrl", bsLeft}, {"trbrdrr", bsRight},
        {"trbrdrh", 4}, {"trbrdrv", 5}};
    // A line of no stated style or width is a thin single one.
    const TBorderLine thin{TBorderLineStyle::Single, 1, QColor(), 0};
    if (auto it = sides.find(word); it != sides.end()) {
      par_borders_[it->second] = thin;
      border_ = &par_borders_[it->second];
      box_ = false;
      return true;
    }
    if (word == "box") {
      par_borders_.fill(thin);
      border_ = &par_borders_[bsTop];
      box_ = true;
      return true;
    }
    if (auto it = cell_sides.find(word); it != cell_sides.end()) {
      next_cell_.borders[it->second] = thin;
      next_cell_.stated[it->second] = true;
      border_ = &next_cell_.borders[it->second];
      box_ = false;
      return true;
    }
    if (auto it = row_sides.find(word); it != row_sides.end()) {
      row_borders_[it->second] = thin;
      row_stated_[it->second] = true;
      border_ = &row_borders_[it->second];
      box_ = false;
      return true;
    }
    if (word == "brdrbtw" || word == "brdrbar") {
      border_ = &ignored_border_;  // between paragraphs, beside the text: not kept
      box_ = false;
      return true;
    }
    if (word.compare(0, 4, "brdr") != 0 && word != "brsp") return false;
    if (border_ == nullptr) return true;
    TBorderLine& line = *border_;
    if (word == "brdrw") line.Width = std::clamp(param, 1L, 300L) / 15.0;
    else if (word == "brdrcf") line.Color = ColorAt(param);
    else if (word == "brsp") line.Spacing = std::clamp(param, 0L, 1000L) / 15.0;
    else if (word == "brdrnone") line.Style = TBorderLineStyle::None;
    else if (word == "brdrdb") line.Style = TBorderLineStyle::Double;
    else if (word == "brdrth") line.Style = TBorderLineStyle::Thick;
    else if (word == "brdrdot") line.Style = TBorderLineStyle::Dotted;
    else if (word == "brdrdash" || word == "brdrdashsm" || word == "brdrdashd" || word == "brdrdashdd")
      line.Style = TBorderLineStyle::Dashed;
    else
      line.Style = TBorderLineStyle::Single;  // \brdrs and the looks the editor has no own style for
    if (box_) par_borders_.fill(line);
    return true;
  }

  QColor ColorAt(long index) const {
    return index >= 0 && index < static_cast<long>(colors_.size()) ? colors_[index] : QColor();
  }

  void ApplyDefaultFont() {
    if (auto it = fonts_.find(default_font_); it != fonts_.end()) {
      base_.setFontFamilies({it->second});
      if (!stack_.empty()) Top().chr.setFontFamilies({it->second});
    }
  }

  void Text(const QString& text) {
    State& s = Top();
    switch (s.dest) {
      case Destination::Skip: case Destination::ListTable: case Destination::ListOverrideTable:
        return;
      case Destination::Background:
        if (shape_field_ != nullptr) *shape_field_ += text;
        return;
      case Destination::Picture:
        for (const QChar c : text)
          if (std::isxdigit(static_cast<unsigned char>(c.toLatin1()))) picture_.hex += c.toLatin1();
        return;
      case Destination::LevelText:
        if (!list_defs_.empty() && !list_defs_.back().levels.empty())
          list_defs_.back().levels.back().text += text;
        return;
      case Destination::FieldInstruction: instruction_ += text; return;
      case Destination::FontTable:
        font_name_ += text;
        if (text == QStringLiteral(";")) StoreFont();
        return;
      case Destination::ColorTable:
        if (text == QStringLiteral(";")) {
          colors_.push_back(color_seen_ ? color_ : QColor());
          color_ = QColor(0, 0, 0);
          color_seen_ = false;
        }
        return;
      default: break;
    }
    QTextCharFormat format = s.chr;
    if (!link_.isEmpty()) {
      format.setAnchor(true);
      format.setAnchorHref(link_);
    }
    if (!pending_.isEmpty() && format != pending_format_) Flush();
    pending_format_ = format;
    pending_ += text;
  }

  // Puts the cursor where the next text belongs: the current table cell while the paragraph
  // is in a table (the table, its rows and its columns are made as they are met), otherwise
  // after the table just read.
  void Place() {
    if (in_table_) {
      if (table_ == nullptr) {
        if (cursor_.block().text().isEmpty() && cursor_.block().previous().isValid())
          cursor_.deletePreviousChar();  // the table follows the paragraph before it
        QTextTableFormat format = TemplateTableFormat({});
        if (row_padding_ >= 0) format.setCellPadding(std::round(row_padding_ / 15.0));
        if (const std::optional<TBorderLine> border = RowBorder()) SetTableBorder(format, *border);
        grid_.clear();
        rows_.clear();
        std::vector<PlacedCell> first = RowLayout();
        if (grid_.size() < 2) grid_.push_back(grid_.front() + kExtraCellWidth);  // no cell defined
        table_ = cursor_.insertTable(1, static_cast<int>(grid_.size()) - 1, format);
        rows_.push_back(std::move(first));
        row_ = col_ = 0;
        row_started_ = true;
        cell_placed_ = false;
      }
      if (!row_started_) {
        std::vector<PlacedCell> row = RowLayout();
        rows_.resize(row_ + 1);
        rows_[row_] = std::move(row);
        if (row_ >= table_->rows()) table_->appendRows(row_ - table_->rows() + 1);
        row_started_ = true;
      }
      if (!cell_placed_) {
        std::vector<PlacedCell>& row = rows_[row_];
        while (static_cast<int>(row.size()) <= col_) {
          // More cells than the row definition has: each one more column wide.
          const int after = row.empty() ? EdgeIndex(row_left_, -1) : row.back().column + row.back().span;
          const int end = EdgeIndex(grid_[after] + kExtraCellWidth, after);
          row.push_back({after, end - after, CellDefinition()});
        }
        cursor_ = table_->cellAt(row_, row[col_].column).firstCursorPosition();
        cell_placed_ = true;
      }
    } else if (table_ != nullptr) {
      FinishTable();
      cursor_ = table_->lastCursorPosition();
      cursor_.movePosition(QTextCursor::NextBlock);
      table_ = nullptr;
    }
  }

  // The grid columns of the cells of the last row definition. The table's grid has an edge
  // wherever some row has a cell edge; an edge the grid lacks is added, splitting a column
  // (or adding one at a side), and the cells of the rows read before that covered the column
  // split then cover both parts.
  std::vector<PlacedCell> RowLayout() {
    std::vector<PlacedCell> cells;
    int at = EdgeIndex(row_left_, -1);
    for (size_t i = 0; i < cellx_.size(); ++i) {
      const int end = EdgeIndex(cellx_[i], at);
      cells.push_back({at, end - at, i < row_cells_.size() ? row_cells_[i] : CellDefinition()});
      at = end;
    }
    return cells;
  }

  // The index in grid_ of the edge at twips: an edge of the grid within kEdgeTolerance of it,
  // or a new one. Only edges right of grid_[after] count (after -1: any), so a cell is at least
  // one column wide. Past kMostColumns the nearest edge serves.
  int EdgeIndex(long twips, int after) {
    size_t i = static_cast<size_t>(after + 1);
    while (i < grid_.size() && grid_[i] < twips - kEdgeTolerance) ++i;
    if (i < grid_.size() && grid_[i] <= twips + kEdgeTolerance) return static_cast<int>(i);
    if (grid_.size() > kMostColumns && after + 1 < static_cast<int>(grid_.size())) {
      const size_t nearer = i == grid_.size() || (i > static_cast<size_t>(after + 1) &&
                                                  twips - grid_[i - 1] < grid_[i] - twips)
                                ? i - 1 : i;
      return static_cast<int>(nearer);
    }
    if (after >= 0) twips = std::max(twips, grid_[after] + 1);
    grid_.insert(grid_.begin() + static_cast<std::ptrdiff_t>(i), twips);
    if (table_ != nullptr) SplitColumn(static_cast<int>(i));
    return static_cast<int>(i);
  }

  // Makes room in the table for the grid edge just inserted at index edge.
  void SplitColumn(int edge) {
    const int last = static_cast<int>(grid_.size()) - 1;
    if (edge == last) {
      table_->appendColumns(1);  // a new column at the right; no row read so far has a cell there
      return;
    }
    // A new column at the left (edge 0), or column edge - 1 split in two: the new column is
    // column edge either way.
    table_->insertColumns(edge, 1);
    for (std::vector<PlacedCell>& row : rows_) {
      for (PlacedCell& cell : row) {
        if (cell.column >= edge) ++cell.column;
        else if (cell.column + cell.span > edge - 1) ++cell.span;
      }
    }
  }

  // The line the table draws around its cells: the row's own (\trbrdrt and the like), else the
  // line most of the first row's cell sides have, in whole pixels as the table's border is
  // set; nothing when the row states none.
  std::optional<TBorderLine> RowBorder() const {
    for (int side = 0; side < 6; ++side)
      if (row_stated_[side]) return Whole(row_borders_[side]);
    std::vector<std::pair<TBorderLine, int>> counts;
    for (const CellDefinition& cell : row_cells_) {
      for (int side = 0; side < 4; ++side) {
        if (!cell.stated[side]) continue;
        const TBorderLine line = Whole(cell.borders[side]);
        auto it = std::find_if(counts.begin(), counts.end(), [&line](const auto& c) { return c.first == line; });
        if (it == counts.end()) counts.emplace_back(line, 1); else ++it->second;
      }
    }
    if (counts.empty()) return std::nullopt;
    return std::max_element(counts.begin(), counts.end(),
                            [](const auto& a, const auto& b) { return a.second < b.second; })->first;
  }

  static TBorderLine Whole(TBorderLine line) {
    line.Width = std::max(1.0, std::round(line.Width));
    line.Spacing = 0;
    return line;
  }

  // One cell of the table as the editor holds it: the rows and grid columns it covers, and the
  // row definitions' cells it is made of (its first, the last of its first row, the first of
  // its last row), whose sides are its sides.
  struct TableCell {
    int row = 0, column = 0, rows = 1, columns = 1;
    const CellDefinition* first = nullptr;
    const CellDefinition* right = nullptr;
    const CellDefinition* bottom = nullptr;
  };

  // Gives the table just read its column widths, merges the cells the rows made wide or the
  // row definitions merged (a first cell with the ones after it, \clmrg, and below it,
  // \clvmrg, of the same width) and gives the cells their backgrounds, alignments and sides.
  // Rows that leave columns of the grid uncovered and merges that do not make a rectangle
  // are named among the dropped parts.
  void FinishTable() {
    const int columns = static_cast<int>(grid_.size()) - 1;
    QTextTableFormat table_format = table_->format();
    QList<QTextLength> widths;
    for (int c = 0; c < columns; ++c)
      widths << QTextLength(QTextLength::FixedLength, (grid_[c + 1] - grid_[c]) / 15.0);
    table_format.setColumnWidthConstraints(widths);
    table_->setFormat(table_format);
    const int rows = std::min(static_cast<int>(rows_.size()), table_->rows());
    for (int r = 0; r < rows; ++r) {
      const std::vector<PlacedCell>& row = rows_[r];
      if (row.empty() || row.front().column != 0 || row.back().column + row.back().span != columns)
        dropped_.insert("table rows of different widths");
    }
    std::vector<std::vector<bool>> taken(rows_.size());
    for (size_t r = 0; r < rows_.size(); ++r) taken[r].assign(rows_[r].size(), false);
    // The cells from index i on that a \clmgf cell merges, and their width in grid columns.
    const auto merged_across = [this](int r, size_t i, int& columns_wide) {
      const std::vector<PlacedCell>& row = rows_[r];
      size_t j = i + 1;
      columns_wide = row[i].span;
      if (row[i].definition.merge & kMergeFirst)
        for (; j < row.size() && (row[j].definition.merge & kMergeNext); ++j) columns_wide += row[j].span;
      return j;
    };
    bool irregular = false;
    std::vector<TableCell> cells;
    for (int r = 0; r < rows; ++r) {
      const std::vector<PlacedCell>& row = rows_[r];
      for (size_t i = 0; i < row.size(); ++i) {
        if (taken[r][i]) continue;
        const int merge = row[i].definition.merge;
        if (merge & (kMergeNext | kMergeNextDown)) irregular = true;  // merged into no cell
        TableCell cell{r, row[i].column, 1, 1, &row[i].definition, nullptr, &row[i].definition};
        const size_t after = merged_across(r, i, cell.columns);
        for (size_t j = i; j < after; ++j) taken[r][j] = true;
        cell.right = &row[after - 1].definition;
        if (merge & kMergeFirstDown) {
          for (int below = r + 1; below < rows; ++below) {
            const std::vector<PlacedCell>& next = rows_[below];
            const auto k = std::find_if(next.begin(), next.end(),
                                        [&cell](const PlacedCell& p) { return p.column == cell.column; });
            if (k == next.end() || !(k->definition.merge & kMergeNextDown)) break;
            const size_t at = static_cast<size_t>(k - next.begin());
            int wide = 0;
            const size_t end = merged_across(below, at, wide);
            if (wide != cell.columns) {
              irregular = true;
              break;
            }
            for (size_t j = at; j < end; ++j) taken[below][j] = true;
            cell.bottom = &next[at].definition;
            ++cell.rows;
          }
        }
        cells.push_back(cell);
      }
    }
    if (irregular) dropped_.insert("irregularly merged table cells");
    const TBorderLine table_border = TableBorder(table_->format());
    for (const TableCell& cell : cells) {
      if (cell.rows > 1 || cell.columns > 1) table_->mergeCells(cell.row, cell.column, cell.rows, cell.columns);
      QTextTableCell table_cell = table_->cellAt(cell.row, cell.column);
      QTextCharFormat format = table_cell.format();
      if (cell.first->background.isValid()) format.setBackground(cell.first->background);
      if (cell.first->alignment != QTextCharFormat::AlignNormal) format.setVerticalAlignment(cell.first->alignment);
      // The sides that differ from the table's border are the cell's own.
      const std::pair<TBorderSide, const CellDefinition*> sides[] = {
          {bsTop, cell.first}, {bsLeft, cell.first}, {bsRight, cell.right}, {bsBottom, cell.bottom}};
      for (const auto& [side, definition] : sides) {
        TBorderLine line = definition->borders[side];
        line.Spacing = 0;
        if (definition->stated[side] && !(line == table_border)) SetCellBorder(format, side, line);
      }
      if (format != table_cell.format()) table_cell.setFormat(format);
    }
    rows_.clear();
    grid_.clear();
  }

  void EndCell() {
    Flush();
    in_table_ = true;
    Place();
    SetBlockFormat(par_);
    ++col_;
    cell_placed_ = false;
  }

  void EndRow() {
    Flush();
    if (table_ == nullptr || !row_started_) return;  // a row without cells is none
    ++row_;
    col_ = 0;
    row_started_ = false;
    cell_placed_ = false;
  }

  void Flush() {
    if (pending_.isEmpty()) return;
    Place();
    cursor_.insertText(pending_, pending_format_);
    pending_.clear();
  }

  void Paragraph() {
    Flush();
    Place();
    QTextBlockFormat format = par_;
    if (page_break_) format.setPageBreakPolicy(QTextFormat::PageBreak_AlwaysBefore);
    SetBlockFormat(format);
    cursor_.setBlockCharFormat(Top().chr);
    cursor_.insertBlock(format, Top().chr);
    page_break_ = false;
    ended_by_paragraph_ = true;
  }

  void PageBreak() {
    Flush();
    if (!cursor_.block().text().isEmpty()) Paragraph();
    page_break_ = true;
  }

  void FinishDocument() {
    in_table_ = false;
    Place();
    QTextBlockFormat format = par_;
    if (page_break_) format.setPageBreakPolicy(QTextFormat::PageBreak_AlwaysBefore);
    const bool trailing_empty = cursor_.block().text().isEmpty() && document_.blockCount() > 1 &&
                                ended_by_paragraph_ && !page_break_;
    if (trailing_empty) {
      // The final \par closed the last paragraph; the empty one after it is not the author's.
      cursor_.deletePreviousChar();
    } else {
      SetBlockFormat(format);
    }
  }

  const std::string& rtf_;
  QTextDocument& document_;
  QTextCursor cursor_;
  std::vector<State> stack_;
  QTextCharFormat base_;         // \plain
  QTextBlockFormat par_;         // the paragraph format in effect
  long line_spacing_ = 0;        // the last \sl
  bool page_break_ = false;      // the next paragraph begins on a new page
  bool ended_by_paragraph_ = false;
  bool group_start_ = false;
  int unicode_skip_ = 0;
  QString pending_;              // text not yet inserted, in pending_format_
  QTextCharFormat pending_format_;
  std::map<int, QString> fonts_;
  int font_number_ = 0;
  QString font_name_;
  int default_font_ = 0;
  std::vector<QColor> colors_;
  QColor color_{0, 0, 0};
  bool color_seen_ = false;
  QString instruction_;
  QString link_;
  std::set<std::string> dropped_;
  // Lists: the definitions of \listtable, the \listid of each \ls, the \ls and \ilvl of
  // the paragraph being read and the document's lists made so far by \ls and level.
  struct ListLevel {
    long nfc = 0;
    QString text;  // \leveltext: a bullet's character
  };
  struct ListDefinition {
    long id = -1;
    std::vector<ListLevel> levels;
  };
  std::vector<ListDefinition> list_defs_;
  std::vector<std::pair<long, long>> overrides_;  // \listid, \ls
  long par_ls_ = 0, par_ilvl_ = 0;
  std::map<std::pair<long, long>, QTextList*> lists_;  // owned by the document
  // The picture being read.
  struct PictureData {
    enum Kind { kNone, kPng, kJpeg, kOther } kind = kNone;
    QByteArray hex;
    long width_twips = 0, height_twips = 0;  // \picwgoal, \pichgoal; 0: the picture's own
    long scale_x = 100, scale_y = 100;       // percent
  } picture_;
  bool in_background_ = false;  // the picture being read lies under the page
  // The page's background: what its shape's properties gave so far.
  TBackground background_;
  QString shape_name_, shape_value_;
  QString* shape_field_ = nullptr;  // the property's name or value, while it is read
  // Tables: the row definition last read (its cells' right edges, its left edge, padding,
  // borders and cells), the table being read and the cell the next text goes into.
  std::vector<long> cellx_;
  long row_left_ = 0;            // \trleft: where the row's first cell begins
  long row_padding_ = -1;        // \trgaph in twips; -1: not stated
  // Borders: the line the border words describe now (null: none), the paragraph's sides, and
  // the row's: top, bottom, left, right, between rows, between columns.
  TBorderLine* border_ = nullptr;
  bool box_ = false;  // the line is all four sides of the paragraph (\box)
  TBorderLine ignored_border_;
  TBorderLines par_borders_;
  std::array<TBorderLine, 6> row_borders_;
  std::array<bool, 6> row_stated_{};
  CellDefinition next_cell_;                           // words read before the next \cellx
  std::vector<CellDefinition> row_cells_;              // of the last row definition
  bool in_table_ = false;  // the paragraph is in a table (\intbl)
  QTextTable* table_ = nullptr;
  // The table's column grid: the cell edges of all its rows in twips, left to right, one
  // column between each two; and each row read so far, cell by cell.
  std::vector<long> grid_;
  std::vector<std::vector<PlacedCell>> rows_;
  // Edges of different rows this close (in twips) are one edge; a cell the row definition
  // lacks is this wide; past this many columns a row's edges go to the nearest of the grid's.
  static constexpr long kEdgeTolerance = 10;
  static constexpr long kExtraCellWidth = 1440;
  static constexpr size_t kMostColumns = 63;
  int row_ = 0, col_ = 0;     // the row of the table and the cell of the row the text goes to
  bool row_started_ = false;  // rows_ holds row_
  bool cell_placed_ = false;  // the cursor stands in cell col_ of row row_

};

// ---- writing

class Writer {
 public:
  explicit Writer(const QTextDocument& document) : document_(document) {}

  std::string Write() {
    Collect();
    std::string body;
    for (auto it = document_.rootFrame()->begin(); !it.atEnd(); ++it) {
      if (auto* table = qobject_cast<QTextTable*>(it.currentFrame())) {
        body += Table(*table);
      } else if (it.currentBlock().isValid()) {
        body += Block(it.currentBlock(), "", "\\par");
      }
    }
    std::string head = "{\\rtf1\\ansi\\ansicpg1252\\deff0{\\fonttbl";
    for (size_t i = 0; i < fonts_.size(); ++i)
      head += "{\\f" + std::to_string(i) + "\\fnil\\fcharset0 " + Escape(fonts_[i]) + ";}";
    head += "}\r\n{\\colortbl ;";
    for (const QColor& c : colors_)
      head += "\\red" + std::to_string(c.red()) + "\\green" + std::to_string(c.green()) +
              "\\blue" + std::to_string(c.blue()) + ";";
    head += "}\r\n" + ListTables() + BackgroundShape() + "\\viewkind4\\uc1\r\n";
    return head + body + "}";
  }

 private:
  static QString Family(const QTextCharFormat& f) {
    const QStringList families = f.fontFamilies().toStringList();
    return families.isEmpty() ? QStringLiteral("Arial") : families.first();
  }

  void Collect() {
    fonts_ = {QStringLiteral("Arial")};
    for (QTextBlock block = document_.begin(); block.isValid(); block = block.next()) {
      if (const QTextList* list = block.textList(); list != nullptr && ListIndex(list) < 0)
        lists_.push_back(list);
      if (block.blockFormat().hasProperty(QTextFormat::BackgroundBrush))
        ColorIndex(block.blockFormat().background().color());
      for (auto it = block.begin(); !it.atEnd(); ++it) {
        const QTextCharFormat f = it.fragment().charFormat();
        FontIndex(Family(f));
        if (f.hasProperty(QTextFormat::ForegroundBrush)) ColorIndex(f.foreground().color());
        if (f.hasProperty(QTextFormat::BackgroundBrush)) ColorIndex(f.background().color());
      }
    }
  }

  // The position of list in lists_; -1 when it is not there.
  int ListIndex(const QTextList* list) const {
    const auto it = std::find(lists_.begin(), lists_.end(), list);
    return it == lists_.end() ? -1 : static_cast<int>(it - lists_.begin());
  }

  // Every list of the document as a list definition with its levels down to the list's own,
  // and the number (\ls) paragraphs refer to it by: the list's position plus one.
  std::string ListTables() const {
    if (lists_.empty()) return "";
    std::string table = "{\\*\\listtable";
    std::string overrides = "{\\*\\listoverridetable";
    for (size_t i = 0; i < lists_.size(); ++i) {
      const QTextListFormat format = lists_[i]->format();
      const std::string id = std::to_string(i + 1);
      const std::string nfc = std::to_string(NfcOf(format.style()));
      table += "\r\n{\\list\\listtemplateid" + id;
      for (int level = 0; level < std::max(1, format.indent()); ++level) {
        table += "{\\listlevel\\levelnfc" + nfc + "\\levelnfcn" + nfc +
                 "\\leveljc0\\levelfollow0\\levelstartat1";
        if (const char16_t bullet = BulletOf(format.style())) {
          table += "{\\leveltext\\'01" + Escape(QString(QChar(bullet))) + ";}{\\levelnumbers;}";
        } else {
          char text[48];
          std::snprintf(text, sizeof text, "{\\leveltext\\'02\\'%02x.;}{\\levelnumbers\\'01;}", level);
          table += text;
        }
        table += "\\fi-360\\li" + std::to_string(360 * (level + 1)) + "}";
      }
      table += "\\listid" + id + "}";
      overrides += "{\\listoverride\\listid" + id + "\\listoverridecount0\\ls" + id + "}";
    }
    return table + "}\r\n" + overrides + "}\r\n";
  }

  int FontIndex(const QString& family) {
    auto it = std::find(fonts_.begin(), fonts_.end(), family);
    if (it != fonts_.end()) return static_cast<int>(it - fonts_.begin());
    fonts_.push_back(family);
    return static_cast<int>(fonts_.size()) - 1;
  }

  // The colour table index of color (1 and up; 0 is the automatic colour).
  int ColorIndex(const QColor& color) {
    const QColor rgb = color.toRgb();
    for (size_t i = 0; i < colors_.size(); ++i)
      if (colors_[i].rgb() == rgb.rgb()) return static_cast<int>(i) + 1;
    colors_.push_back(rgb);
    return static_cast<int>(colors_.size());
  }

  // One paragraph: its page break, properties, text runs and end (\par or \cell).
  std::string Block(const QTextBlock& block, const char* in_table, const char* end) {
    const QTextBlockFormat p = block.blockFormat();
    std::string text;
    if (p.pageBreakPolicy() & QTextFormat::PageBreak_AlwaysBefore) text += "\\page";
    const QTextList* list = block.textList();
    text += std::string("\\pard") + in_table + ParagraphWords(p, list);
    if (list != nullptr) {
      // The marker as text too, for readers that do not number lists themselves.
      const char16_t bullet = BulletOf(list->format().style());
      text += "{\\listtext\\f0 " +
              Escape(bullet != 0 ? QString(QChar(bullet)) : list->itemText(block)) + "\\tab}";
    } else {
      text += " ";  // ends the last control word
    }
    for (auto it = block.begin(); !it.atEnd(); ++it) {
      const QTextFragment fragment = it.fragment();
      if (fragment.isValid()) text += Fragment(fragment);
    }
    return text + end + "\r\n";
  }

  // A table, row by row as word processors write it: the row definition with each cell's
  // right edge (a cell merged across columns is one wide cell), background, alignment and
  // sides, and a vertically merged cell's first (\clvmgf) and further (\clvmrg) parts; then
  // each cell's paragraphs, the last one ended by \cell. The further parts are empty cells.
  std::string Table(const QTextTable& table) {
    const QList<QTextLength> widths = table.format().columnWidthConstraints();
    std::vector<long> rights;
    long right = 0;
    for (int c = 0; c < table.columns(); ++c) {
      const bool fixed = c < widths.size() && widths[c].type() == QTextLength::FixedLength;
      right += fixed ? std::lround(widths[c].rawValue() * 15) : 9000 / table.columns();
      rights.push_back(right);
    }
    // The table's border is the row's; every cell states its four sides, its own or the table's.
    const std::string table_border = BorderWords(TableBorder(table.format()));
    std::string row_borders;
    for (const char* side : {"t", "l", "b", "r", "h", "v"})
      row_borders += std::string("\\trbrdr") + side + table_border;
    std::string text;
    for (int r = 0; r < table.rows(); ++r) {
      text += "\\trowd\\trgaph" + Twips(table.format().cellPadding()) + row_borders;
      std::vector<QTextTableCell> cells;  // the row's cells, left to right
      for (int c = 0, next = 0; c < table.columns(); c = next) {
        const QTextTableCell cell = table.cellAt(r, c);
        next = std::max(c + 1, cell.column() + cell.columnSpan());
        cells.push_back(cell);
        if (cell.rowSpan() > 1) text += cell.row() == r ? "\\clvmgf" : "\\clvmrg";
        if (cell.format().hasProperty(QTextFormat::BackgroundBrush))
          text += "\\clcbpat" + std::to_string(ColorIndex(cell.format().background().color()));
        switch (cell.format().verticalAlignment()) {
          case QTextCharFormat::AlignTop: text += "\\clvertalt"; break;
          case QTextCharFormat::AlignMiddle: text += "\\clvertalc"; break;
          case QTextCharFormat::AlignBottom: text += "\\clvertalb"; break;
          default: break;
        }
        const std::pair<const char*, TBorderSide> sides[] = {
            {"\\clbrdrt", bsTop}, {"\\clbrdrl", bsLeft}, {"\\clbrdrb", bsBottom}, {"\\clbrdrr", bsRight}};
        for (const auto& [word, side] : sides) text += word + BorderWords(CellBorder(cell.format(), side, table.format()));
        text += "\\cellx" + std::to_string(rights[std::min(next, table.columns()) - 1]);
      }
      text += "\r\n";
      for (const QTextTableCell& cell : cells) {
        if (cell.row() != r) {
          text += "\\pard\\intbl \\cell\r\n";
          continue;
        }
        std::vector<QTextBlock> blocks;
        for (auto it = cell.begin(); !it.atEnd(); ++it)
          if (it.currentBlock().isValid()) blocks.push_back(it.currentBlock());
        for (size_t b = 0; b < blocks.size(); ++b)
          text += Block(blocks[b], "\\intbl", b + 1 == blocks.size() ? "\\cell" : "\\par");
      }
      text += "\\row\r\n";
    }
    return text;
  }

  static std::string Twips(double px) { return std::to_string(static_cast<long>(px * 15.0 + (px < 0 ? -0.5 : 0.5))); }

  // The paragraph's properties; in a list, its list number and level, and the indents the
  // list adds.
  std::string ParagraphWords(const QTextBlockFormat& shown, const QTextList* list) {
    const QTextBlockFormat p = OwnMargins(shown);  // the borders' room is the layout's, not the file's
    std::string words;
    const Qt::Alignment a = p.alignment() & Qt::AlignHorizontal_Mask;
    if (a & Qt::AlignHCenter) words += "\\qc";
    else if (a & Qt::AlignRight) words += "\\qr";
    else if (a & Qt::AlignJustify) words += "\\qj";
    double left = p.leftMargin(), first = p.textIndent();
    if (list != nullptr) {
      const int level = std::max(1, list->format().indent());
      words += "\\ls" + std::to_string(ListIndex(list) + 1) + "\\ilvl" + std::to_string(level - 1);
      left += kListStep * level;
      first -= kListStep;
    }
    if (left != 0) words += "\\li" + Twips(left);
    if (p.rightMargin() != 0) words += "\\ri" + Twips(p.rightMargin());
    if (first != 0) words += "\\fi" + Twips(first);
    if (p.topMargin() != 0) words += "\\sb" + Twips(p.topMargin());
    if (p.bottomMargin() != 0) words += "\\sa" + Twips(p.bottomMargin());
    if (p.lineHeightType() == QTextBlockFormat::ProportionalHeight && p.lineHeight() != 100)
      words += "\\sl" + std::to_string(static_cast<long>(p.lineHeight() * 240 / 100)) + "\\slmult1";
    if (p.hasProperty(QTextFormat::BackgroundBrush))
      words += "\\cbpat" + std::to_string(ColorIndex(p.background().color()));
    // Our own word for a paragraph whose lines never wrap; other readers skip it.
    if (p.nonBreakableLines()) words += "\\nowordwrap";
    if (IsHorizontalLine(p)) {
      words += "\\brdrb\\brdrs\\brdrw15\\brsp20";
    } else {
      const TBorderLines borders = ParagraphBorders(p);
      const std::pair<const char*, TBorderSide> sides[] = {
          {"\\brdrt", bsTop}, {"\\brdrl", bsLeft}, {"\\brdrb", bsBottom}, {"\\brdrr", bsRight}};
      for (const auto& [word, side] : sides)
        if (borders[side].Shown()) words += word + BorderWords(borders[side]);
    }
    return words;
  }

  // A border's line: its style, width, colour and distance from the text.
  std::string BorderWords(const TBorderLine& line) {
    if (!line.Shown()) return "\\brdrnone";
    static const char* const styles[] = {"\\brdrnone", "\\brdrs", "\\brdrdb", "\\brdrth", "\\brdrdot", "\\brdrdash"};
    std::string words = std::string(styles[static_cast<int>(line.Style)]) + "\\brdrw" + Twips(line.Width);
    if (line.Color.isValid()) words += "\\brdrcf" + std::to_string(ColorIndex(line.Color));
    if (line.Spacing > 0) words += "\\brsp" + Twips(line.Spacing);
    return words;
  }

  std::string CharacterWords(const QTextCharFormat& f) {
    std::string words = "\\f" + std::to_string(FontIndex(Family(f)));
    // Text without a size of its own is shown in the document's default size; it is written so.
    const double fallback = document_.defaultFont().pointSizeF() > 0 ? document_.defaultFont().pointSizeF() : 12;
    const double size = f.fontPointSize() > 0 ? f.fontPointSize() : fallback;
    words += "\\fs" + std::to_string(static_cast<long>(size * 2 + 0.5));
    if (f.fontWeight() >= QFont::Bold) words += "\\b";
    if (f.fontItalic()) words += "\\i";
    if (f.fontUnderline()) words += "\\ul";
    if (f.fontStrikeOut()) words += "\\strike";
    if (f.fontOverline()) words += "\\overline";
    if (f.fontCapitalization() == QFont::AllUppercase) words += "\\caps";
    if (f.hasProperty(QTextFormat::ForegroundBrush))
      words += "\\cf" + std::to_string(ColorIndex(f.foreground().color()));
    if (f.hasProperty(QTextFormat::BackgroundBrush))
      words += "\\highlight" + std::to_string(ColorIndex(f.background().color()));
    return words;
  }

  // The page's background as the shape word processors keep it: a fill colour and a picture
  // repeated over the page.
  std::string BackgroundShape() const {
    const TBackground background = DocumentBackground(document_);
    if (!background.Color.isValid() && background.Picture.isEmpty()) return "";
    std::string shape = "{\\*\\background{\\shp{\\*\\shpinst";
    const auto property = [&shape](const char* name, const std::string& value) {
      shape += std::string("{\\sp{\\sn ") + name + "}{\\sv " + value + "}}";
    };
    if (background.Color.isValid()) {
      const QColor c = background.Color.toRgb();
      property("fillColor", std::to_string(c.red() | (c.green() << 8) | (c.blue() << 16)));
    }
    if (!background.Picture.isEmpty()) {
      property("fillType", "2");
      property("fillBlip", PictureOf(background.Picture, QTextImageFormat()));  // at its own size
    }
    property("fFilled", "1");
    return shape + "}}}\r\n\\viewbksp1";
  }

  // A picture as PNG or JPEG in hexadecimal, with its size on the page.
  std::string Picture(const QTextImageFormat& format) const {
    return PictureOf(PictureBytes(document_, format.name()), format);
  }

  static std::string PictureOf(const QByteArray& bytes, const QTextImageFormat& format) {
    QImage image;
    if (bytes.isEmpty() || !image.loadFromData(bytes)) return "";
    const double width = format.width() > 0 ? format.width() : image.width();
    const double height = format.height() > 0 ? format.height() : image.height();
    std::string text = std::string("{\\pict") + (bytes.startsWith("\xFF\xD8") ? "\\jpegblip" : "\\pngblip") +
                       "\\picw" + std::to_string(image.width()) + "\\pich" + std::to_string(image.height()) +
                       "\\picwgoal" + Twips(width) + "\\pichgoal" + Twips(height) + "\r\n";
    const QByteArray hex = bytes.toHex();
    for (qsizetype at = 0; at < hex.size(); at += 128)
      text += hex.mid(at, 128).toStdString() + "\r\n";
    return text + "}";
  }

  std::string Fragment(const QTextFragment& fragment) {
    const QTextCharFormat f = fragment.charFormat();
    if (f.isImageFormat()) {
      // Neighbouring copies of one picture share a fragment.
      const std::string picture = Picture(f.toImageFormat());
      std::string pictures;
      for (int i = 0; i < fragment.length(); ++i) pictures += picture;
      return pictures;
    }
    const std::string run = "{" + CharacterWords(f) + " " + Escape(fragment.text()) + "}";
    if (f.isAnchor() && !f.anchorHref().isEmpty()) {
      return "{\\field{\\*\\fldinst{HYPERLINK \"" + Escape(f.anchorHref()) + "\"}}{\\fldrslt" +
             run + "}}";
    }
    return run;
  }

  static std::string Escape(const QString& text) {
    std::string out;
    for (const QChar qc : text) {
      const char16_t c = qc.unicode();
      if (c == '\\' || c == '{' || c == '}') {
        out += '\\';
        out += static_cast<char>(c);
      } else if (c == '\t') {
        out += "\\tab ";
      } else if (c == 0x2028 || c == 0x2029 || c == '\n') {
        out += "\\line ";
      } else if (c == 0xA0) {
        out += "\\~";
      } else if (c >= 0x20 && c < 0x80) {
        out += static_cast<char>(c);
      } else if (c < 0x20) {
        // Other control characters are not text.
      } else {
        const int byte = ToCp1252(c);
        char hex[8];
        if (byte >= 0) {
          std::snprintf(hex, sizeof hex, "\\'%02x", byte);
          out += hex;
        } else {
          out += "\\u" + std::to_string(static_cast<int16_t>(c)) + "?";
        }
      }
    }
    return out;
  }

  const QTextDocument& document_;
  std::vector<QString> fonts_;  // the font table; 0 is the default
  std::vector<QColor> colors_;  // the colour table after its automatic entry
  std::vector<const QTextList*> lists_;  // in the order of their first paragraphs
};

}  // namespace

QTextTableFormat TemplateTableFormat(const QList<QTextLength>& widths) {
  QTextTableFormat format;
  format.setBorder(1);
  format.setBorderStyle(QTextFrameFormat::BorderStyle_Solid);
  format.setBorderCollapse(true);
  format.setCellPadding(2);
  if (!widths.isEmpty()) format.setColumnWidthConstraints(widths);
  return format;
}

TRtfLoad ReadRtfDocument(const std::string& rtf, QTextDocument& document) {
  return Reader(rtf, document).Read();
}

std::string WriteRtfDocument(const QTextDocument& document) { return Writer(document).Write(); }

// Component text: writing and reading objects with published properties in their text form.
// The table definitions of the database engine are stored this way, so the reader accepts
// everything the writer produces (split strings, #nn codes) and reports malformed text with
// its line instead of guessing. No dependency beyond the language library.
#include "platform/core/component_text.h"

#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace {

constexpr size_t kStringChunk = 64;  // longest string piece written on one line

// ---------------------------------------------------------------------------------------
// Writing

std::string FloatText(double value) {
  // Takes the shortest of 15, 16 or 17 digits that reads back as the same value, so 0.1 is written
  // as "0.1" and not as 0.10000000000000001. A whole value such as 2.0 comes out as "2" and is
  // later read as an integer, which TextPropertyFloat accepts.
  for (int precision = 15; precision <= 17; ++precision) {
    char text[64];
    std::snprintf(text, sizeof text, "%.*g", precision, value);
    if (std::strtod(text, nullptr) == value) return text;
  }
  // 17 digits restore every finite double, so only a NaN, which is unequal even to itself, gets
  // this far.
  char text[64];
  std::snprintf(text, sizeof text, "%.17g", value);
  return text;
}

// One piece of string: quoted runs of printable bytes, #nn for the others.
std::string QuoteChunk(const std::string& bytes) {
  // Without the quotes an empty string would leave no token behind the "=" for the reader.
  if (bytes.empty()) return "''";
  std::string out;
  bool quoted = false;
  // The bytes a, ', b and line feed become 'a''b'#10: a quote is doubled inside the run, and the
  // run is closed before a code. The loop variable is unsigned so that bytes above 127 give codes
  // from 128 to 255 rather than negative numbers.
  for (unsigned char c : bytes) {
    if (c >= 32 && c <= 126) {
      if (!quoted) out += '\'';
      quoted = true;
      out += static_cast<char>(c);
      if (c == '\'') out += '\'';
    } else {
      if (quoted) out += '\'';
      quoted = false;
      out += '#' + std::to_string(c);
    }
  }
  if (quoted) out += '\'';
  return out;
}

// Builds the text of an object tree in one buffer. Object calls itself for children and Properties
// is called again for collection items, each time with a deeper level, and all output goes through
// Line, which adds the indentation and the line ending.
class Writer {
 public:
  explicit Writer(bool crlf) : eol_(crlf ? "\r\n" : "\n") {}

  void Object(const TTextObject& object, int level) {
    // An unnamed object is written as "object TClass", a named one as "object Name: TClass"; the
    // parser tells them apart by the colon.
    Line(level, "object " + (object.name.empty() ? "" : object.name + ": ") + object.class_name);
    Properties(object.properties, level + 1);
    for (const TTextObject& child : object.children) Object(child, level + 1);
    Line(level, "end");
  }

  // Moves the buffer out, so it is meant to be called once, after the last Object call.
  std::string Result() { return std::move(out_); }

 private:
  void Properties(const std::vector<TTextProperty>& properties, int level) {
    for (const TTextProperty& property : properties) Property(property, level);
  }

  void Property(const TTextProperty& property, int level) {
    const TTextValue& value = property.value;
    const std::string head = property.name + " = ";
    switch (value.kind) {
      case TTextValue::Kind::vaInteger:
        Line(level, head + std::to_string(value.integer));
        break;
      case TTextValue::Kind::vaFloat:
        Line(level, head + FloatText(value.number));
        break;
      case TTextValue::Kind::vaIdent:
        Line(level, head + value.text);
        break;
      case TTextValue::Kind::vaSet: {
        std::string text = "[";
        for (size_t i = 0; i < value.names.size(); ++i)
          text += (i ? ", " : "") + value.names[i];
        Line(level, head + text + "]");
        break;
      }
      case TTextValue::Kind::vaString:
        if (value.text.size() <= kStringChunk) {
          Line(level, head + QuoteChunk(value.text));
        } else {
          // A string of 130 bytes becomes pieces of 64, 64 and 2 bytes on lines of their own, each
          // but the last followed by " +", which tells the parser to go on. The limit counts bytes
          // before quoting, so lines can be longer. A cut inside a UTF-8 character does no harm,
          // because its bytes are written as separate codes and joined again on reading.
          Line(level, property.name + " = ");
          for (size_t at = 0; at < value.text.size(); at += kStringChunk) {
            const bool last = at + kStringChunk >= value.text.size();
            Line(level + 1, QuoteChunk(value.text.substr(at, kStringChunk)) + (last ? "" : " +"));
          }
        }
        break;
      case TTextValue::Kind::vaCollection:
        // The closing ">" is otherwise attached to the last item's "end", so a collection without
        // items needs its brackets written here.
        if (value.items.empty()) {
          Line(level, head + "<>");
          break;
        }
        Line(level, head + "<");
        for (size_t i = 0; i < value.items.size(); ++i) {
          Line(level + 1, "item");
          Properties(value.items[i].properties, level + 2);
          Line(level + 1, i + 1 == value.items.size() ? "end>" : "end");
        }
        break;
    }
  }

  void Line(int level, const std::string& text) {
    out_.append(static_cast<size_t>(level) * 2, ' ');
    out_ += text;
    out_ += eol_;
  }

  const char* eol_;
  std::string out_;
};

// ---------------------------------------------------------------------------------------
// Reading

struct Token {
  // Symbol covers each single character that starts none of the other kinds, valid or not; the
  // parser decides whether it fits. End has an empty text.
  enum class Kind { End, Ident, Integer, Float, String, Symbol };
  Kind kind = Kind::End;
  std::string text;  // identifier, string bytes, number text, or the symbol
  int line = 1;
};

// Splits the text into tokens and always holds the next one ready. The constructor reads the first
// token, Peek shows the current one and Take hands it out while reading its successor. The text is
// kept by reference and must outlive the lexer.
class Lexer {
 public:
  explicit Lexer(const std::string& text) : text_(text) { Advance(); }

  const Token& Peek() const { return token_; }
  // The copy is needed because Advance overwrites token_. If the following token is malformed, the
  // error is thrown from here, before the current token is returned.
  Token Take() {
    Token token = token_;
    Advance();
    return token;
  }

  [[noreturn]] void Fail(int line, const std::string& what) const {
    throw EComponentTextError("Line " + std::to_string(line) + ": " + what);
  }

 private:
  void Advance() {
    SkipBlanks();
    token_ = Token();
    // Recorded after the blanks are skipped, so error messages name the line on which the token
    // starts.
    token_.line = line_;
    // The token keeps its default kind End, and further calls give End again, so the parser may
    // look past the end any number of times.
    if (pos_ >= text_.size()) return;
    const char c = text_[pos_];
    if (std::isalpha(static_cast<unsigned char>(c)) || c == '_') {
      const size_t start = pos_;
      // Dots belong to the identifier, which makes a property name like Font.Color a single token.
      while (pos_ < text_.size() && (std::isalnum(static_cast<unsigned char>(text_[pos_])) ||
                                     text_[pos_] == '_' || text_[pos_] == '.'))
        ++pos_;
      token_.kind = Token::Kind::Ident;
      token_.text = text_.substr(start, pos_ - start);
    } else if (std::isdigit(static_cast<unsigned char>(c)) || c == '-' ||
               (c == '+' && pos_ + 1 < text_.size() &&
                std::isdigit(static_cast<unsigned char>(text_[pos_ + 1])))) {
      // A "+" arrives here only with a digit directly behind it; otherwise it becomes the symbol
      // that joins string pieces. A "-" always arrives here, and one without digits is rejected
      // later by Value.
      Number();
    } else if (c == '\'' || c == '#') {
      String();
    } else {
      token_.kind = Token::Kind::Symbol;
      token_.text = std::string(1, c);
      ++pos_;
    }
  }

  void SkipBlanks() {
    while (pos_ < text_.size()) {
      const char c = text_[pos_];
      // Only the line feed counts, so a CR LF pair advances the line number once.
      if (c == '\n') {
        ++line_;
        ++pos_;
      } else if (c == ' ' || c == '\t' || c == '\r') {
        ++pos_;
      } else {
        break;
      }
    }
  }

  // Collects the characters loosely and leaves the real check to Value: "1.2.3" becomes one Float
  // token, which strtod does not consume fully and which is therefore refused.
  void Number() {
    const size_t start = pos_;
    if (text_[pos_] == '-' || text_[pos_] == '+') ++pos_;
    bool is_float = false;
    while (pos_ < text_.size()) {
      const char c = text_[pos_];
      if (std::isdigit(static_cast<unsigned char>(c))) {
        ++pos_;
      } else if (c == '.' || c == 'e' || c == 'E') {
        is_float = true;
        ++pos_;
        // A sign is part of the number only directly after the exponent letter, as in 1e-5.
        if ((c == 'e' || c == 'E') && pos_ < text_.size() &&
            (text_[pos_] == '-' || text_[pos_] == '+'))
          ++pos_;
      } else {
        break;
      }
    }
    token_.kind = is_float ? Token::Kind::Float : Token::Kind::Integer;
    token_.text = text_.substr(start, pos_ - start);
  }

  // Quoted runs and #nn codes written next to each other form one string.
  void String() {
    token_.kind = Token::Kind::String;
    while (pos_ < text_.size() && (text_[pos_] == '\'' || text_[pos_] == '#')) {
      if (text_[pos_] == '#') {
        ++pos_;
        const size_t start = pos_;
        while (pos_ < text_.size() && std::isdigit(static_cast<unsigned char>(text_[pos_]))) ++pos_;
        // A code has one to three decimal digits and, by the check below, a value of at most 255,
        // so that it fits one byte.
        if (start == pos_ || pos_ - start > 3) Fail(line_, "Invalid character code");
        const int code = std::atoi(text_.substr(start, pos_ - start).c_str());
        if (code > 255) Fail(line_, "Invalid character code");
        token_.text += static_cast<char>(code);
        continue;
      }
      ++pos_;  // opening quote
      for (;;) {
        // A quoted run must close on its own line. Longer strings are continued with "+" between
        // pieces, so a forgotten quote is reported where it happened.
        if (pos_ >= text_.size() || text_[pos_] == '\n' || text_[pos_] == '\r')
          Fail(line_, "Unterminated string");
        if (text_[pos_] == '\'') {
          // Two quotes in a row stand for one quote character and the run goes on; a single quote
          // ends it. The outer loop then continues if a code follows immediately, so 'a'#13#10'b'
          // is one token of four bytes.
          if (pos_ + 1 < text_.size() && text_[pos_ + 1] == '\'') {
            token_.text += '\'';
            pos_ += 2;
            continue;
          }
          ++pos_;
          break;
        }
        token_.text += text_[pos_++];
      }
    }
  }

  const std::string& text_;
  size_t pos_ = 0;
  int line_ = 1;
  Token token_;
};

// Recursive descent parser that decides with one token of lookahead. Document reads one Object,
// which reads nested objects and properties; Property calls Value, and a collection value calls
// Property again for its items. Errors leave through Lexer::Fail, so no partly filled object is
// returned.
class Parser {
 public:
  explicit Parser(const std::string& text) : lexer_(text) {}

  TTextObject Document() {
    TTextObject object = Object();
    // Anything other than blanks after the outermost "end" is an error, so a second object in the
    // same text is refused.
    if (lexer_.Peek().kind != Token::Kind::End)
      lexer_.Fail(lexer_.Peek().line, "Text after the end of the object");
    return object;
  }

 private:
  // Only the token is folded to lower case, so ident must be passed in lower case.
  static bool Is(const Token& token, const char* ident) {
    if (token.kind != Token::Kind::Ident) return false;
    const std::string& a = token.text;
    const std::string b = ident;
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
      if (std::tolower(static_cast<unsigned char>(a[i])) != b[i]) return false;
    return true;
  }

  bool IsSymbol(const Token& token, char symbol) const {
    return token.kind == Token::Kind::Symbol && token.text[0] == symbol;
  }

  void Expect(char symbol) {
    const Token token = lexer_.Take();
    if (!IsSymbol(token, symbol))
      lexer_.Fail(token.line, std::string("'") + symbol + "' expected" + Found(token));
  }

  static std::string Found(const Token& token) {
    if (token.kind == Token::Kind::End) return " but the text ended";
    return " but '" + token.text + "' found";
  }

  TTextObject Object() {
    const Token head = lexer_.Take();
    // The three keywords are read alike and the one used is not kept; the writer puts "object" for
    // each of them.
    if (!Is(head, "object") && !Is(head, "inherited") && !Is(head, "inline"))
      lexer_.Fail(head.line, "'object' expected" + Found(head));
    TTextObject object;
    const Token first = lexer_.Take();
    if (first.kind != Token::Kind::Ident) lexer_.Fail(first.line, "Class name expected" + Found(first));
    // The first identifier is the class name unless a colon follows, in which case it was the
    // object's name.
    if (IsSymbol(lexer_.Peek(), ':')) {
      lexer_.Take();
      const Token type = lexer_.Take();
      if (type.kind != Token::Kind::Ident)
        lexer_.Fail(type.line, "Class name expected" + Found(type));
      object.name = first.text;
      object.class_name = type.text;
    } else {
      object.class_name = first.text;
    }
    for (;;) {
      // Refers to the lexer's current token and changes with the next Take, so it must not be read
      // after a call that consumes tokens.
      const Token& next = lexer_.Peek();
      if (Is(next, "end")) {
        lexer_.Take();
        return object;
      }
      if (Is(next, "object") || Is(next, "inherited") || Is(next, "inline")) {
        object.children.push_back(Object());
        continue;
      }
      // Also ends the loop when the text stops early: Property finds the End token instead of a
      // name and throws.
      object.properties.push_back(Property());
    }
  }

  TTextProperty Property() {
    const Token name = lexer_.Take();
    if (name.kind != Token::Kind::Ident)
      lexer_.Fail(name.line, "Property name expected" + Found(name));
    Expect('=');
    TTextProperty property;
    property.name = name.text;
    // Kept so that a wrong type or unknown name found later, after parsing, can still be reported
    // with its line.
    property.line = name.line;
    property.value = Value();
    return property;
  }

  TTextValue Value() {
    const Token token = lexer_.Take();
    switch (token.kind) {
      case Token::Kind::Integer: {
        errno = 0;
        char* end = nullptr;
        const long long value = std::strtoll(token.text.c_str(), &end, 10);
        // ERANGE marks a value outside 64 bits; the second test catches a lone "-", for which
        // strtoll converts nothing.
        if (errno == ERANGE || *end != '\0') lexer_.Fail(token.line, "Invalid integer " + token.text);
        return TTextValue::Integer(value);
      }
      case Token::Kind::Float: {
        char* end = nullptr;
        const double value = std::strtod(token.text.c_str(), &end);
        // A value too large for a double, such as 1e999, comes back from strtod as infinity and is
        // refused here.
        if (*end != '\0' || !std::isfinite(value))
          lexer_.Fail(token.line, "Invalid number " + token.text);
        return TTextValue::Float(value);
      }
      case Token::Kind::String: {
        std::string text = token.text;
        // Joins the pieces into which the writer splits long strings. Line breaks between them do
        // not matter, since the lexer skips them as blanks.
        while (IsSymbol(lexer_.Peek(), '+')) {
          lexer_.Take();
          const Token more = lexer_.Take();
          if (more.kind != Token::Kind::String)
            lexer_.Fail(more.line, "String expected after '+'" + Found(more));
          text += more.text;
        }
        return TTextValue::String(std::move(text));
      }
      case Token::Kind::Ident:
        // The name is kept as text; its meaning depends on the property and is settled by
        // TextPropertyEnum or TextPropertyBoolean.
        return TTextValue::Ident(token.text);
      case Token::Kind::Symbol:
        if (token.text == "[") return SetValue();
        if (token.text == "<") return CollectionValue();
        break;
      case Token::Kind::End:
        break;
    }
    // Reached for the end of the text and for symbols other than "[" and "<". Fail does not
    // return, so no value is needed after it.
    lexer_.Fail(token.line, "Property value expected" + Found(token));
  }

  TTextValue SetValue() {
    std::vector<std::string> names;
    // The empty set is handled apart because the loop demands a name first and again after each
    // comma. "[a,]" is therefore an error.
    if (IsSymbol(lexer_.Peek(), ']')) {
      lexer_.Take();
      return TTextValue::Set(names);
    }
    for (;;) {
      const Token name = lexer_.Take();
      if (name.kind != Token::Kind::Ident) lexer_.Fail(name.line, "Set element expected" + Found(name));
      names.push_back(name.text);
      const Token separator = lexer_.Take();
      if (IsSymbol(separator, ']')) return TTextValue::Set(std::move(names));
      if (!IsSymbol(separator, ','))
        lexer_.Fail(separator.line, "',' or ']' expected" + Found(separator));
    }
  }

  TTextValue CollectionValue() {
    std::vector<TTextItem> items;
    for (;;) {
      const Token token = lexer_.Take();
      // The writer's final "end>" needs no special case: the identifier stops before ">", which
      // arrives as the next token.
      if (IsSymbol(token, '>')) return TTextValue::Collection(std::move(items));
      if (!Is(token, "item")) lexer_.Fail(token.line, "'item' or '>' expected" + Found(token));
      TTextItem item;
      while (!Is(lexer_.Peek(), "end")) {
        // Names the missing "end" in the message; without this test Property would complain about
        // a missing property name instead.
        if (lexer_.Peek().kind == Token::Kind::End)
          lexer_.Fail(lexer_.Peek().line, "'end' expected but the text ended");
        item.properties.push_back(Property());
      }
      lexer_.Take();
      items.push_back(std::move(item));
    }
  }

  Lexer lexer_;
};

[[noreturn]] void InvalidValue(const TTextProperty& property) {
  throw EComponentTextError("Line " + std::to_string(property.line) +
                            ": Invalid property value for " + property.name);
}

// Returns the position of the first name equal to name apart from the case of its letters, or -1
// if there is none.
int FindName(const std::string& name, const std::vector<std::string>& names) {
  for (size_t i = 0; i < names.size(); ++i) {
    if (names[i].size() != name.size()) continue;
    bool same = true;
    for (size_t k = 0; k < name.size() && same; ++k)
      same = std::tolower(static_cast<unsigned char>(names[i][k])) ==
             std::tolower(static_cast<unsigned char>(name[k]));
    if (same) return static_cast<int>(i);
  }
  return -1;
}

}  // namespace

// This and the functions below each set the kind together with the one field that belongs to it.
// Readers must look at kind before using a field.
TTextValue TTextValue::Integer(int64_t value) {
  TTextValue v;
  v.kind = Kind::vaInteger;
  v.integer = value;
  return v;
}

TTextValue TTextValue::Float(double value) {
  TTextValue v;
  v.kind = Kind::vaFloat;
  v.number = value;
  return v;
}

TTextValue TTextValue::String(std::string value) {
  TTextValue v;
  v.kind = Kind::vaString;
  v.text = std::move(value);
  return v;
}

// Shares the text field with String, so only kind separates the word True from the quoted string
// 'True'.
TTextValue TTextValue::Ident(std::string name) {
  TTextValue v;
  v.kind = Kind::vaIdent;
  v.text = std::move(name);
  return v;
}

TTextValue TTextValue::Set(std::vector<std::string> names) {
  TTextValue v;
  v.kind = Kind::vaSet;
  v.names = std::move(names);
  return v;
}

TTextValue TTextValue::Collection(std::vector<TTextItem> items) {
  TTextValue v;
  v.kind = Kind::vaCollection;
  v.items = std::move(items);
  return v;
}

std::string WriteObjectText(const TTextObject& object, bool crlf) {
  Writer writer(crlf);
  writer.Object(object, 0);
  return writer.Result();
}

// The parser refers to text without copying it, which is fine because it exists only during this
// call.
TTextObject ReadObjectText(const std::string& text) { return Parser(text).Document(); }

int64_t TextPropertyInteger(const TTextProperty& property) {
  if (property.value.kind != TTextValue::Kind::vaInteger) InvalidValue(property);
  return property.value.integer;
}

double TextPropertyFloat(const TTextProperty& property) {
  // Integers must be accepted because a float without a fraction is written without a decimal
  // point.
  if (property.value.kind == TTextValue::Kind::vaInteger)
    return static_cast<double>(property.value.integer);
  if (property.value.kind != TTextValue::Kind::vaFloat) InvalidValue(property);
  return property.value.number;
}

// The reference points into property and is valid only as long as that object is alive and
// unchanged.
const std::string& TextPropertyString(const TTextProperty& property) {
  if (property.value.kind != TTextValue::Kind::vaString) InvalidValue(property);
  return property.value.text;
}

// The order of the names matters: True has to be at index 1. As the enum reader also takes
// numbers, 0 reads as false and 1 as true.
bool TextPropertyBoolean(const TTextProperty& property) {
  static const std::vector<std::string> kNames = {"False", "True"};
  return TextPropertyEnum(property, kNames) == 1;
}

// Returns the index of the identifier in names, ignoring case. A number is limited to 0 to 255 but
// not to the size of names, so callers must check the result before indexing names with it.
int TextPropertyEnum(const TTextProperty& property, const std::vector<std::string>& names) {
  if (property.value.kind == TTextValue::Kind::vaInteger) {
    // Values without a name are written as numbers; read them back as they are.
    if (property.value.integer < 0 || property.value.integer > 255) InvalidValue(property);
    return static_cast<int>(property.value.integer);
  }
  if (property.value.kind != TTextValue::Kind::vaIdent) InvalidValue(property);
  const int index = FindName(property.value.text, names);
  if (index < 0) InvalidValue(property);
  return index;
}

// Sets bit i for the element that equals names[i]: with the names A, B and C, the text [C, A]
// gives 4 + 1 = 5. Order and repeated elements make no difference.
uint64_t TextPropertySet(const TTextProperty& property, const std::vector<std::string>& names) {
  if (property.value.kind != TTextValue::Kind::vaSet) InvalidValue(property);
  uint64_t bits = 0;
  for (const std::string& name : property.value.names) {
    const int index = FindName(name, names);
    // Besides unknown names this refuses positions from 64 on, since shifting a 64-bit value that
    // far is undefined.
    if (index < 0 || index >= 64) InvalidValue(property);
    bits |= uint64_t{1} << index;
  }
  return bits;
}

const std::vector<TTextItem>& TextPropertyItems(const TTextProperty& property) {
  if (property.value.kind != TTextValue::Kind::vaCollection) InvalidValue(property);
  return property.value.items;
}

// Always throws. It is meant for callers that walk the properties and meet a name they do not
// handle.
void UnknownTextProperty(const TTextProperty& property) {
  throw EComponentTextError("Line " + std::to_string(property.line) + ": Property " +
                            property.name + " does not exist");
}

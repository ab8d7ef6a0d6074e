// Lexers over the spans of syntax_spans.
#include "plugins/notewick/span_highlighters.h"

#include <Qsci/qsciscintilla.h>

// Styles text for a Scintilla editor from the spans a plain function returns. The two factories at
// the end pair a finder with a name, a colour and an underline flag. styleText widens the
// requested range to line bounds, runs the finder over those bytes and gives the spans one style
// and the gaps another.
TSpanHighlighter::TSpanHighlighter(const char* language, TFinder finder, const QColor& marked,
                                   bool underline, QObject* parent)
    : QsciLexerCustom(parent),
      language_(language),
      finder_(finder),
      marked_(marked),
      underline_(underline) {}

QString TSpanHighlighter::description(int style) const {
  switch (style) {
    case Default: return "Default";
    case Marked: return language_;
    default: return QString();
  }
}

QColor TSpanHighlighter::defaultColor(int style) const {
  return style == Marked ? marked_ : QColor(Qt::black);
}

void TSpanHighlighter::styleText(int start, int end) {
  QsciScintilla* memo = editor();
  if (memo == nullptr || end <= start) return;
  // A span can begin before start or finish after end, so the finder needs entire lines: a request
  // from the middle of an address would otherwise miss its beginning.
  const long first_line = memo->SendScintilla(QsciScintilla::SCI_LINEFROMPOSITION, start);
  const long last_line = memo->SendScintilla(QsciScintilla::SCI_LINEFROMPOSITION, end);
  const int from =
      static_cast<int>(memo->SendScintilla(QsciScintilla::SCI_POSITIONFROMLINE, first_line));
  const int to =
      static_cast<int>(memo->SendScintilla(QsciScintilla::SCI_GETLINEENDPOSITION, last_line));
  const QByteArray bytes = memo->bytes(from, to);
  // bytes() ends with a terminating zero.
  const std::string_view text(bytes.constData(), static_cast<size_t>(std::max(0, to - from)));
  startStyling(from);
  // at is the first byte not yet styled. The finder's spans must be in order and must not overlap,
  // since setStyling only moves forward; a span at bytes 4 to 9 of 12 gives runs of 4, 6 and 2.
  size_t at = 0;
  for (const TTextSpan& span : finder_(text)) {
    if (span.Start > at) setStyling(static_cast<int>(span.Start - at), Default);
    setStyling(static_cast<int>(span.Length), Marked);
    at = span.Start + span.Length;
  }
  if (text.size() > at) setStyling(static_cast<int>(text.size() - at), Default);
}

TSpanHighlighter* NewUrlHighlighter(QObject* parent) {
  return new TSpanHighlighter("URL", &FindUrls, QColor(0, 0, 255), true, parent);
}

TSpanHighlighter* NewNumberHighlighter(QObject* parent) {
  return new TSpanHighlighter("Numeric", &FindNumbers, QColor(255, 0, 0), false, parent);
}

// The URL and the numeric highlighter of the editor: lexers that mark the spans syntax_spans
// finds (addresses or numbers) in their own style and leave the rest of the text plain. The
// URL style is a hot spot: a click on an address opens it (see the editor window).
#pragma once

#include <Qsci/qscilexercustom.h>

#include <string_view>
#include <vector>

#include "plugins/notewick/syntax_spans.h"

class TSpanHighlighter : public QsciLexerCustom {
 public:
  enum { Default = 0, Marked = 1 };
  using TFinder = std::vector<TTextSpan> (*)(std::string_view);

  // language names the lexer; marked is the colour of the spans finder finds.
  TSpanHighlighter(const char* language, TFinder finder, const QColor& marked, bool underline,
                   QObject* parent = nullptr);

  const char* language() const override { return language_; }
  QString description(int style) const override;
  QColor defaultColor(int style) const override;
  // Styles whole lines from the one holding start to the one holding end.
  void styleText(int start, int end) override;

  bool Underlined() const { return underline_; }

 private:
  const char* language_;
  TFinder finder_;
  QColor marked_;
  bool underline_;
};

// The URL highlighter (blue, underlined addresses) and the numeric one (numbers in red).
TSpanHighlighter* NewUrlHighlighter(QObject* parent);
TSpanHighlighter* NewNumberHighlighter(QObject* parent);

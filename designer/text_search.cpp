// Find and replace over the editor's document.
#include "designer/text_search.h"

#include <QTextDocument>

namespace {

// The direction is a separate argument because IsMatch and ReplaceAll search forward whatever
// options.Backward says.
QTextDocument::FindFlags Flags(const TSearchOptions& options, bool backward) {
  QTextDocument::FindFlags flags;
  if (options.MatchCase) flags |= QTextDocument::FindCaseSensitively;
  if (options.WholeWord) flags |= QTextDocument::FindWholeWords;
  if (backward) flags |= QTextDocument::FindBackward;
  return flags;
}

}  // namespace

QTextCursor FindText(const QTextDocument& document, const QTextCursor& from,
                     const TSearchOptions& options) {
  if (options.Text.isEmpty()) return QTextCursor();
  // Starting at the far side of the selection passes over the current match. With 0 to 4 selected,
  // the search goes forward from 4 or backward from 0.
  const int start = options.Backward ? from.selectionStart() : from.selectionEnd();
  return document.find(options.Text, start, Flags(options, options.Backward));
}

bool IsMatch(const QTextCursor& cursor, const TSearchOptions& options) {
  if (!cursor.hasSelection() || options.Text.isEmpty()) return false;
  // Searching again from the selection's start applies the same case and whole-word rules as
  // FindText, which comparing the strings would not.
  const QTextCursor found =
      cursor.document()->find(options.Text, cursor.selectionStart(), Flags(options, false));
  return !found.isNull() && found.selectionStart() == cursor.selectionStart() &&
         found.selectionEnd() == cursor.selectionEnd();
}

int ReplaceAll(QTextDocument& document, const TSearchOptions& options, const QString& replacement) {
  if (options.Text.isEmpty()) return 0;
  int count = 0;
  QTextCursor edit(&document);
  // The edit block joins all the replacements into one undo step.
  edit.beginEditBlock();
  int position = 0;
  // Every round resumes behind the text just inserted. With an empty replacement, position stays
  // where the match began, and the loop still ends because the document gets shorter.
  for (;;) {
    QTextCursor found = document.find(options.Text, position, Flags(options, false));
    if (found.isNull()) break;
    edit.setPosition(found.selectionStart());
    edit.setPosition(found.selectionEnd(), QTextCursor::KeepAnchor);
    edit.insertText(replacement);
    position = edit.position();  // after the replacement, so it is never searched again
    ++count;
  }
  edit.endEditBlock();
  return count;
}

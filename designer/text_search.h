// Finding and replacing text in a template: the search the Find and Replace commands run,
// kept apart from their dialog so that it can be tested without one.
#pragma once

#include <QString>
#include <QTextCursor>

class QTextDocument;

struct TSearchOptions {
  QString Text;             // what to find; never empty when searching
  bool MatchCase = false;
  bool WholeWord = false;
  bool Backward = false;    // towards the start of the document
};

// The next match after from's selection (before it when searching backward); a null cursor
// when there is none up to the document's end (or start). The search does not wrap around.
QTextCursor FindText(const QTextDocument& document, const QTextCursor& from,
                     const TSearchOptions& options);

// True when cursor's selection is a match of options (what Replace replaces).
bool IsMatch(const QTextCursor& cursor, const TSearchOptions& options);

// Replaces every match in document by replacement as one undo step; returns how many.
int ReplaceAll(QTextDocument& document, const TSearchOptions& options, const QString& replacement);

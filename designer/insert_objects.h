// What the Insert menu puts into a template besides field tags: pictures (see
// rich_text_objects.h), horizontal lines, hyperlinks and symbols. Plain routines on the
// editor's cursor, so that tests can run them without a window.
#pragma once

#include <QString>

#include "platform/gui/rich_text_objects.h"

class QTextCursor;
class QTextDocument;

// A paragraph that is a line across the page, after the paragraph at cursor; the cursor
// goes to an empty paragraph below it.
void InsertHorizontalLine(QTextCursor& cursor);

// The target a link gets: trimmed, with "http://" before a bare "www." address.
QString LinkTarget(const QString& typed);

// Makes cursor's selection a link to target, or inserts text as one when nothing is
// selected; an empty target takes the link away from the selection.
void InsertHyperlink(QTextCursor& cursor, const QString& text, const QString& target);

// Inserts symbol at cursor in the current format, in font family (the current one when "");
// at the end of a link it is not part of the link.
void InsertSymbol(QTextCursor& cursor, QChar symbol, const QString& family);

// The Format menu's changes to a template: the fill colour of table cells and paragraphs and
// the size of a picture (the page's background is in rich_text_objects.h). Plain routines on
// the editor's document and cursor.
#pragma once

#include <QColor>
#include <QSizeF>
#include <QTextBlockFormat>
#include <QTextCursor>

#include <functional>

#include "platform/gui/rich_text_objects.h"

class QTextDocument;

// Changes the format of each paragraph of cursor's selection (the caret's paragraph) as one
// undo step.
void ChangeParagraphFormats(QTextCursor& cursor, const std::function<void(QTextBlockFormat&)>& change);

// The fill colour at cursor: of the cell at the caret in a table, else of the paragraph;
// invalid when it has none.
QColor FillColor(const QTextCursor& cursor);
// Fills the selected cells (the cell at the caret) in a table, otherwise the selected
// paragraphs, with color; an invalid color takes the fill away.
void SetFillColor(QTextCursor& cursor, const QColor& color);

// A cursor selecting the picture at cursor (the one selected, or the one just after or
// before the caret); a null cursor when there is none.
QTextCursor PictureAt(const QTextCursor& cursor);
// The size the picture selected by picture is shown at, in pixels.
QSizeF PictureSize(const QTextCursor& picture);
void SetPictureSize(QTextCursor& picture, const QSizeF& size);

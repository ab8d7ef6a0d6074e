// Printing a template: its pages as the text layout breaks them, with 2 cm margins, the page
// number at the foot of each, and the paragraphs' borders, which the layout itself does not
// draw.
#pragma once

#include <functional>

class QPagedPaintDevice;
class QPainter;
class QPrinter;
class QSizeF;
class QTextDocument;

// Prints document on printer: the pages the printer's range names (all when it names none).
void PrintTemplate(const QTextDocument& document, QPrinter& printer);

// Paints pages first to last (counted from 1; 0: to the end) of document laid out on pages of
// size (in painter's device pixels), calling new_page before every page but the first.
// Returns the number of pages the document has.
int PaintTemplatePages(const QTextDocument& document, QPainter& painter, const QSizeF& size, int first,
                       int last, const std::function<void()>& new_page);

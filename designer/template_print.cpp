// Printing templates page by page.
#include "designer/template_print.h"

#include <QAbstractTextDocumentLayout>
#include <QPainter>
#include <QPrinter>
#include <QTextDocument>
#include <QTextFrame>

#include <algorithm>
#include <memory>

#include "platform/gui/text_borders.h"

int PaintTemplatePages(const QTextDocument& document, QPainter& painter, const QSizeF& size, int first,
                       int last, const std::function<void()>& new_page) {
  // A copy laid out for the device, its lengths scaled from the screen's dots to the device's.
  std::unique_ptr<QTextDocument> copy(document.clone());
  QAbstractTextDocumentLayout* layout = copy->documentLayout();
  // The device has to be set before the pages are counted, because its font metrics decide where
  // lines and pages break.
  layout->setPaintDevice(painter.device());
  // The layout scales the document's lengths, in screen pixels, to the device.
  const double scale = painter.device()->logicalDpiY() / 96.0;
  // Works out at 75 screen pixels after rounding down. The page size below, by contrast, is
  // already in device pixels.
  const int margin = static_cast<int>(2 / 2.54 * 96);  // 2 cm
  QTextFrameFormat frame = copy->rootFrame()->frameFormat();
  frame.setMargin(margin);
  copy->rootFrame()->setFrameFormat(frame);
  copy->setPageSize(size);
  const int pages = copy->pageCount();
  // The point is the right end of the number's baseline, just below the bottom margin. On a 794 by
  // 1123 page at 96 dpi with an ascent of 12, it is (719, 1065).
  const QPointF number_at(size.width() - margin * scale,
                          size.height() - margin * scale +
                              QFontMetrics(copy->defaultFont(), painter.device()).ascent() + 5 * scale);
  first = std::max(1, first);
  // For five pages, 0 and 0 give 1 to 5, and 2 and 9 give 2 to 5. A first page past the end paints
  // nothing.
  last = last <= 0 ? pages : std::min(last, pages);
  for (int page = first; page <= last; ++page) {
    // The device starts with a page ready, so a new one is asked for only between pages.
    if (page > first) new_page();
    // The layout is one tall strip. With pages 1000 high, page 3 covers 2000 to 3000 and is moved
    // up by 2000.
    const QRectF view(0, (page - 1) * size.height(), size.width(), size.height());
    painter.save();
    painter.translate(0, -view.top());
    painter.setClipRect(view);
    QAbstractTextDocumentLayout::PaintContext context;
    context.clip = view;
    context.palette.setColor(QPalette::Text, Qt::black);
    layout->draw(&painter, context);
    DrawParagraphBorders(painter, *copy, QPointF(0, 0), view, scale);
    painter.setClipping(false);
    painter.setFont(copy->defaultFont());
    const QString number = QString::number(page);
    // The painter is still shifted up by view.top(), so that amount is added back.
    painter.drawText(QPointF(number_at.x() - painter.fontMetrics().horizontalAdvance(number),
                             number_at.y() + view.top()),
                     number);
    // Undoes the shift and the font, so that the next page's translation does not add to this
    // one's.
    painter.restore();
  }
  return pages;
}

void PrintTemplate(const QTextDocument& document, QPrinter& printer) {
  QPainter painter(&printer);
  // The painter is inactive when printing could not be started on the printer; nothing is painted
  // then.
  if (!painter.isActive()) return;
  const QSizeF size(printer.width(), printer.height());
  PaintTemplatePages(document, painter, size, printer.fromPage(), printer.toPage(), [&printer] { printer.newPage(); });
}

// The designer's text editor widget.
#include "designer/template_edit.h"

#include <QAbstractTextDocumentLayout>
#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QTextBlock>

#include "designer/table_cells.h"
#include "platform/gui/text_borders.h"

namespace {

// The editor's margin around the document.
constexpr double kDocumentMargin = 4;

}  // namespace

TTemplateEdit::TTemplateEdit(QWidget* parent) : QTextEdit(parent) {
  // Without mouse tracking, Qt reports moves only while a button is held, and mouseMoveEvent could
  // not change the cursor when the mouse merely passes over a link.
  viewport()->setMouseTracking(true);
  // The layout leaves out the top margin of a document's first paragraph, which holds the room
  // of its top border: the document's margin makes that room instead.
  connect(document(), &QTextDocument::contentsChanged, this, [this] {
    const double margin = kDocumentMargin + BorderRoom(document()->begin().blockFormat(), bsTop);
    // Setting the margin alters the document's root frame, which can raise contentsChanged again.
    // The comparison ends that second round.
    if (document()->documentMargin() != margin) document()->setDocumentMargin(margin);
  });
}

void TTemplateEdit::SetShowGridLines(bool show) {
  show_grid_lines_ = show;
  viewport()->update();
}

QString TTemplateEdit::LinkAt(const QPoint& point) const { return anchorAt(point); }

void TTemplateEdit::paintEvent(QPaintEvent* event) {
  // The base class paints the text first, so the lines and labels below lie on top of it.
  QTextEdit::paintEvent(event);
  // A dotted line with "Page Break" across the top of every paragraph that starts a page.
  QPainter painter(viewport());
  QPen pen(Qt::gray, 1, Qt::DashLine);
  painter.setPen(pen);
  QFont small = font();
  small.setPointSize(7);
  painter.setFont(small);
  // Cell and block rectangles are in document coordinates, and subtracting the scroll position
  // turns them into viewport ones. A block at 500 with the view scrolled to 480 has its top at 20.
  const QPoint scroll(horizontalScrollBar()->value(), verticalScrollBar()->value());
  QAbstractTextDocumentLayout* layout = document()->documentLayout();
  if (show_grid_lines_) {
    painter.setPen(QPen(Qt::lightGray, 1, Qt::DotLine));
    // The sides of cells that draw no line of their own.
    for (const TGridCell& cell : GridCells(*document())) {
      const QRectF r = cell.Rect.translated(-scroll);
      // The order top, bottom, left, right has to agree with cell.Lined, which the loop reads by
      // the same index.
      const QLineF sides[4] = {{r.topLeft(), r.topRight()}, {r.bottomLeft(), r.bottomRight()},
                               {r.topLeft(), r.bottomLeft()}, {r.topRight(), r.bottomRight()}};
      for (int side = 0; side < 4; ++side)
        if (!cell.Lined[side]) painter.drawLine(sides[side]);
    }
    painter.setPen(pen);
  }
  // The last rectangle is the visible part of the document, still in document coordinates; -scroll
  // is the shift to the viewport.
  DrawParagraphBorders(painter, *document(), -scroll, QRectF(scroll, viewport()->size()));
  painter.setPen(pen);
  for (QTextBlock block = document()->begin(); block.isValid(); block = block.next()) {
    // The policy is a set of flags, so a paragraph that also breaks after itself still passes this
    // test.
    if (!(block.blockFormat().pageBreakPolicy() & QTextFormat::PageBreak_AlwaysBefore)) continue;
    const QRectF rect = layout->blockBoundingRect(block).translated(-scroll);
    const int y = static_cast<int>(rect.top()) - 1;
    // The label is centred on the line and reaches above and below it, so lines slightly outside
    // the view are still drawn. In a view 300 high, y = 305 is drawn and y = 311 is skipped.
    if (y < -10 || y > viewport()->height() + 10) continue;
    painter.drawLine(0, y, viewport()->width(), y);
    const QString label = tr("Page Break");
    const int width = painter.fontMetrics().horizontalAdvance(label) + 6;
    const QRect box(viewport()->width() - width - 8, y - painter.fontMetrics().height() / 2,
                    width, painter.fontMetrics().height());
    // Filling the box first keeps the dashed line from running through the letters.
    painter.fillRect(box, viewport()->palette().base());
    painter.drawText(box, Qt::AlignCenter, label);
  }
}

void TTemplateEdit::mousePressEvent(QMouseEvent* event) {
  if (event->button() == Qt::RightButton) {
    // A right click puts the caret where it lands and leaves nothing selected.
    setTextCursor(cursorForPosition(event->position().toPoint()));
    // The base class does not see this press; the menu arrives separately through
    // contextMenuEvent.
    event->accept();
    return;
  }
  QTextEdit::mousePressEvent(event);
}

void TTemplateEdit::mouseReleaseEvent(QMouseEvent* event) {
  if (event->button() == Qt::LeftButton && (event->modifiers() & Qt::ControlModifier)) {
    const QString target = anchorAt(event->position().toPoint());
    if (!target.isEmpty()) {
      // The base class finishes the click before Jump goes out, because directly connected slots
      // run inside the emit. The target was read beforehand, so it does not depend on what either
      // of them changes.
      QTextEdit::mouseReleaseEvent(event);
      emit Jump(target);
      return;
    }
  }
  QTextEdit::mouseReleaseEvent(event);
}

void TTemplateEdit::mouseMoveEvent(QMouseEvent* event) {
  QTextEdit::mouseMoveEvent(event);
  const bool link = !anchorAt(event->position().toPoint()).isEmpty();
  viewport()->setCursor(link && (event->modifiers() & Qt::ControlModifier) ? Qt::PointingHandCursor
                                                                           : Qt::IBeamCursor);
}

void TTemplateEdit::keyPressEvent(QKeyEvent* event) {
  // Qt reports Shift+Tab as Key_Backtab, so only the plain Tab is checked for modifiers. Ctrl+Tab
  // is left to the base class.
  const bool tab = event->key() == Qt::Key_Tab && event->modifiers() == Qt::NoModifier;
  const bool back_tab = event->key() == Qt::Key_Backtab;
  QTextCursor cursor = textCursor();
  // The move is made on a copy of the cursor and shows only after setTextCursor. When it returns
  // false, the key is handled as ordinary typing.
  if ((tab || back_tab) && MoveToNextCell(cursor, back_tab)) {
    setTextCursor(cursor);
    event->accept();
    return;
  }
  QTextEdit::keyPressEvent(event);
}

void TTemplateEdit::contextMenuEvent(QContextMenuEvent* event) {
  // The caller owns the standard menu, and exec blocks until it closes, so the pointer deletes it
  // only afterwards. Adding an action does not pass its ownership to the menu.
  std::unique_ptr<QMenu> menu(createStandardContextMenu(event->pos()));
  if (!menu_actions_.isEmpty()) {
    menu->addSeparator();
    for (QAction* action : menu_actions_) {
      // A null entry in the list stands for a separator between groups of commands.
      if (action == nullptr) menu->addSeparator(); else menu->addAction(action);
    }
  }
  menu->exec(event->globalPos());
}

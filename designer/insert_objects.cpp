// Pictures, horizontal lines, hyperlinks and symbols in the editor's document.
#include "designer/insert_objects.h"

#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QUrl>

#include "platform/gui/text_borders.h"

void InsertHorizontalLine(QTextCursor& cursor) {
  cursor.beginEditBlock();
  QTextBlockFormat plain = cursor.blockFormat();
  plain.clearProperty(QTextFormat::BlockTrailingHorizontalRulerWidth);
  plain.setPageBreakPolicy(QTextFormat::PageBreak_Auto);
  if (!cursor.block().text().isEmpty()) {
    cursor.movePosition(QTextCursor::EndOfBlock);
    cursor.insertBlock(plain);
  }
  QTextBlockFormat line = plain;
  SetParagraphBorders(line, TBorderLines{});  // the line is the paragraph's only one
  line.setProperty(QTextFormat::BlockTrailingHorizontalRulerWidth,
                   QTextLength(QTextLength::PercentageLength, 100));
  cursor.setBlockFormat(line);
  cursor.insertBlock(plain);
  cursor.endEditBlock();
}

QString LinkTarget(const QString& typed) {
  const QString target = typed.trimmed();
  if (target.startsWith(QStringLiteral("www."), Qt::CaseInsensitive))
    return QStringLiteral("http://") + target;
  return target;
}

namespace {

// format without a link: no target, and neither the link's colour nor its underline.
QTextCharFormat Unlinked(QTextCharFormat format) {
  format.setAnchor(false);
  format.clearProperty(QTextFormat::AnchorHref);
  format.clearProperty(QTextFormat::ForegroundBrush);
  format.setFontUnderline(false);
  return format;
}

}  // namespace

void InsertHyperlink(QTextCursor& cursor, const QString& text, const QString& target) {
  const QString href = LinkTarget(target);
  if (href.isEmpty()) {
    if (cursor.hasSelection()) cursor.setCharFormat(Unlinked(cursor.charFormat()));
    return;
  }
  QTextCharFormat link;
  link.setAnchor(true);
  link.setAnchorHref(href);
  link.setForeground(QColor(0, 0, 255));
  link.setFontUnderline(true);
  if (cursor.hasSelection()) {
    cursor.mergeCharFormat(link);
    return;
  }
  QTextCharFormat run = cursor.charFormat();
  run.merge(link);
  cursor.insertText(text.isEmpty() ? href : text, run);
  cursor.setCharFormat(Unlinked(run));  // what is typed next is plain text again
}

void InsertSymbol(QTextCursor& cursor, QChar symbol, const QString& family) {
  QTextCharFormat format = cursor.charFormat();
  if (format.isAnchor()) {
    // At the end of a link the symbol follows it rather than joining it.
    QTextCursor next = cursor;
    next.clearSelection();
    const bool inside = next.movePosition(QTextCursor::NextCharacter) &&
                        next.charFormat().anchorHref() == format.anchorHref();
    if (!inside) format = Unlinked(format);
  }
  if (!family.isEmpty()) format.setFontFamilies({family});
  cursor.insertText(QString(symbol), format);
}

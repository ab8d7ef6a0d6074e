// The designer's toolbar pictures: the theme's icon names and our own drawings.
#include "designer/designer_icons.h"

#include <QFont>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

#include <functional>
#include <map>

namespace {

using TDraw = std::function<void(QPainter&)>;

// The default colour of letters and outlines; kBlue marks the moving or active part, such as
// arrows and list markers.
const QColor kInk(40, 40, 40);
const QColor kBlue(30, 90, 180);

// A letter in the middle of the canvas, in a face of the Liberation family.
void Letter(QPainter& p, const QString& text, int pixels, bool bold, bool italic = false, bool serif = false,
            const QRectF& box = QRectF(0, 0, 16, 16), QColor color = kInk) {
  QFont f(serif ? QStringLiteral("Liberation Serif") : QStringLiteral("Liberation Sans"));
  // Sized in pixels, not points, so that the letter is measured in canvas units whatever the
  // screen's resolution. The painter's scale then enlarges it with the rest of the picture.
  f.setPixelSize(pixels);
  f.setBold(bold);
  f.setItalic(italic);
  p.setFont(f);
  p.setPen(color);
  p.drawText(box, Qt::AlignCenter, text);
}

// Lines of text: their left and right ends at each height.
void TextLines(QPainter& p, const std::vector<std::pair<double, double>>& ends, double top = 3, double step = 3) {
  // Line i lies at top + i * step + 0.5. With a top of 2.5 and a step of 2.8, five lines fall at
  // 3, 5.8, 8.6, 11.4 and 14.2, which fills the canvas.
  p.setPen(QPen(kInk, 1.2));
  for (size_t i = 0; i < ends.size(); ++i)
    p.drawLine(QPointF(ends[i].first, top + i * step + 0.5), QPointF(ends[i].second, top + i * step + 0.5));
}

// A white sheet with its top right corner cut off by 3 units; the polyline then adds the two edges
// of the folded flap. Being filled, a page hides what was drawn beneath it, which the copy and
// paste pictures use.
void Page(QPainter& p, const QRectF& r) {
  p.setPen(kInk);
  p.setBrush(Qt::white);
  p.drawPolygon(QPolygonF() << r.topLeft() << QPointF(r.right() - 3, r.top()) << QPointF(r.right(), r.top() + 3)
                            << r.bottomRight() << r.bottomLeft());
  p.drawPolyline(QPolygonF() << QPointF(r.right() - 3, r.top()) << QPointF(r.right() - 3, r.top() + 3)
                             << QPointF(r.right(), r.top() + 3));
}

// A curved arrow turning left (undo) or right (redo).
TDraw Turn(bool right) {
  // The direction is captured by value, as in the other functions that return a TDraw, because the
  // drawing is kept in the table long after this call has returned.
  return [right](QPainter& p) {
    if (right) {
      // Mirrors the canvas, x becoming 16 - x, so that one set of coordinates serves both arrows:
      // the tail's end at 13 lands at 3. The transform isn't undone, which is fine as each picture
      // gets a painter of its own.
      p.translate(16, 0);
      p.scale(-1, 1);
    }
    QPainterPath path;
    path.moveTo(4, 7);
    path.cubicTo(7, 3, 14, 4, 13, 10);
    p.setPen(QPen(kBlue, 2, Qt::SolidLine, Qt::RoundCap));
    p.setBrush(Qt::NoBrush);
    p.drawPath(path);
    p.setPen(Qt::NoPen);
    p.setBrush(kBlue);
    p.drawPolygon(QPolygonF() << QPointF(1.5, 4) << QPointF(7, 5) << QPointF(3, 10));
  };
}

// A letter with a line over, through or under it.
TDraw Lined(const QString& letter, double y) {
  // The height y decides the kind of line: 1.5 passes over the letter, 8.5 through it and 14.5
  // under it.
  return [letter, y](QPainter& p) {
    Letter(p, letter, 12, true, false, false, QRectF(0, 1, 16, 14));
    p.setPen(QPen(kInk, 1.3));
    p.drawLine(QPointF(3, y), QPointF(13, y));
  };
}

// An "A" and a triangle pointing up (larger) or down (smaller).
TDraw Resize(bool larger) {
  return [larger](QPainter& p) {
    // The letter is confined to the left 11 units, and the triangle takes the space from 10.5 to
    // 15.5 beside its top.
    Letter(p, QStringLiteral("A"), larger ? 13 : 10, true, false, false, QRectF(0, 2, 11, 14));
    p.setPen(Qt::NoPen);
    p.setBrush(kBlue);
    if (larger)
      p.drawPolygon(QPolygonF() << QPointF(10.5, 6) << QPointF(13, 2) << QPointF(15.5, 6));
    else
      p.drawPolygon(QPolygonF() << QPointF(10.5, 2) << QPointF(13, 6) << QPointF(15.5, 2));
  };
}

// What a colour command colours, over a bar of the colour.
TDraw Coloured(QColor bar, const std::function<void(QPainter&)>& above) {
  // The inner drawing is copied into the closure, so a temporary lambda may be passed. It runs
  // first and sets its own pen and brush; the bar starts at 12.5, and the inner drawing should end
  // about there or be covered.
  return [bar, above](QPainter& p) {
    above(p);
    p.setPen(Qt::NoPen);
    p.setBrush(bar);
    p.drawRect(QRectF(1, 12.5, 14, 3));
  };
}

// Lines of a paragraph set to one side: 0 left, 1 centre, 2 right, 3 both.
TDraw Aligned(int side) {
  return [side](QPainter& p) {
    std::vector<std::pair<double, double>> ends;
    for (int i = 0; i < 5; ++i) {
      // Every second line is short, 8 units against 13, so that the ragged edge shows which side
      // is aligned. Justified text has full lines throughout.
      const double length = side == 3 || i % 2 == 0 ? 13 : 8;
      // Full lines run from 1.5 to 14.5 whatever the side. A short one starts at 1.5 when set
      // left, at (16 - 8) / 2 = 4 when centred and at 14.5 - 8 = 6.5 when set right.
      const double left = side == 0 || side == 3 ? 1.5 : side == 1 ? (16 - length) / 2 : 14.5 - length;
      ends.emplace_back(left, left + length);
    }
    TextLines(p, ends, 2.5, 2.8);
  };
}

// A list's lines with their markers: dots or small numbers.
TDraw Listed(bool numbered) {
  return [numbered](QPainter& p) {
    // The lines lie at 3.5, 8.5 and 13.5. The dots are centred on those heights, and so are the
    // number boxes, which begin at 0, 5 and 10 and are 7 high.
    TextLines(p, {{6, 15}, {6, 15}, {6, 15}}, 3, 5);
    for (int i = 0; i < 3; ++i) {
      if (numbered) {
        Letter(p, QString::number(i + 1), 6, true, false, false, QRectF(0, i * 5, 5, 7), kBlue);
      } else {
        p.setPen(Qt::NoPen);
        p.setBrush(kBlue);
        p.drawEllipse(QPointF(2.5, 3.5 + i * 5), 1.6, 1.6);
      }
    }
  };
}

// Indented lines and an arrow pointing the way the indent goes.
TDraw Indent(bool more) {
  return [more](QPainter& p) {
    // The three middle lines start at 7, leaving the strip from 1 to 5 free for the arrow, which
    // spans their heights.
    TextLines(p, {{1.5, 14.5}, {7, 14.5}, {7, 14.5}, {7, 14.5}, {1.5, 14.5}}, 2.5, 2.8);
    p.setPen(Qt::NoPen);
    p.setBrush(kBlue);
    if (more)
      p.drawPolygon(QPolygonF() << QPointF(1, 5) << QPointF(5, 8) << QPointF(1, 11));
    else
      p.drawPolygon(QPolygonF() << QPointF(5, 5) << QPointF(1, 8) << QPointF(5, 11));
  };
}

// What is known about one command's picture. The drawing is needed even with a theme name, as the
// fallback for a theme that lacks the icon.
struct TPicture {
  const char* theme;  // the theme's icon name; null when the theme has none
  TDraw draw;
};

// Builds the table that the lookups below share. The keys are the object names of actions and
// widgets, so renaming one of those without its key loses the picture. The map sorts by name, so
// the order of the entries here has no effect; a repeated key would replace the earlier entry.
std::map<QString, TPicture> Pictures() {
  std::map<QString, TPicture> d;
  d[QStringLiteral("rvActionNew1")] = {"document-new", [](QPainter& p) { Page(p, QRectF(3.5, 1.5, 10, 13)); }};
  d[QStringLiteral("rvActionOpen1")] = {"document-open", [](QPainter& p) {
    p.setPen(QColor(150, 110, 20));
    p.setBrush(QColor(240, 200, 90));
    p.drawPolygon(QPolygonF() << QPointF(1.5, 3.5) << QPointF(6, 3.5) << QPointF(7.5, 5) << QPointF(13.5, 5)
                              << QPointF(13.5, 13.5) << QPointF(1.5, 13.5));
    p.setBrush(QColor(250, 225, 130));
    // The lighter front is drawn over the back and leans to the right, which makes the folder look
    // open.
    p.drawPolygon(QPolygonF() << QPointF(3.5, 7.5) << QPointF(15.5, 7.5) << QPointF(13.5, 13.5) << QPointF(1.5, 13.5));
  }};
  d[QStringLiteral("rvActionSave1")] = {"document-save", [](QPainter& p) {
    p.setPen(kInk);
    p.setBrush(kBlue);
    p.drawRect(QRectF(1.5, 1.5, 13, 13));
    p.setBrush(Qt::white);
    p.drawRect(QRectF(4.5, 1.5, 7, 5));
    p.setBrush(QColor(200, 200, 200));
    p.drawRect(QRectF(4.5, 9.5, 7, 5));
  }};
  d[QStringLiteral("btnInsertDatabaseField")] = {nullptr, [](QPainter& p) {
    // A database and the backslashes of a tag.
    p.setPen(kInk);
    p.setBrush(QColor(90, 170, 120));
    p.drawRect(QRectF(1.5, 4, 9, 8));
    p.drawEllipse(QRectF(1.5, 9.5, 9, 4));
    p.setPen(Qt::NoPen);
    // Repaints the inside without a pen to wipe out the upper arc of the bottom ellipse. The
    // rectangle stops at x 2 and 10, just inside the side outlines, and at y 11.5, the middle of
    // that ellipse, so the sides and the lower arc stay. The lid must come after this.
    p.drawRect(QRectF(2, 4, 8, 7.5));
    p.setPen(kInk);
    p.setBrush(QColor(150, 210, 170));
    p.drawEllipse(QRectF(1.5, 2, 9, 4));
    p.setPen(QPen(QColor(200, 60, 30), 1.5));
    p.drawLine(QPointF(11, 5), QPointF(15, 14));
  }};
  d[QStringLiteral("rvActionCut1")] = {"edit-cut", [](QPainter& p) {
    p.setPen(QPen(kInk, 1.3));
    p.drawLine(QPointF(5, 1.5), QPointF(10.5, 10));
    p.drawLine(QPointF(11, 1.5), QPointF(5.5, 10));
    p.setPen(QPen(QColor(200, 40, 40), 1.5));
    p.setBrush(Qt::NoBrush);
    p.drawEllipse(QPointF(4.5, 12), 2.5, 2.5);
    p.drawEllipse(QPointF(11.5, 12), 2.5, 2.5);
  }};
  d[QStringLiteral("rvActionCopy1")] = {"edit-copy", [](QPainter& p) {
    Page(p, QRectF(1.5, 1.5, 8, 10));
    // Drawn second so that it covers part of the first sheet.
    Page(p, QRectF(6.5, 4.5, 8, 10));
  }};
  d[QStringLiteral("rvActionPaste1")] = {"edit-paste", [](QPainter& p) {
    p.setPen(QColor(110, 70, 20));
    p.setBrush(QColor(190, 140, 70));
    p.drawRoundedRect(QRectF(1.5, 2.5, 11, 12.5), 1.5, 1.5);
    p.setBrush(QColor(170, 170, 170));
    p.drawRect(QRectF(4.5, 1.5, 5, 3));
    Page(p, QRectF(6.5, 6.5, 8, 9));
  }};
  d[QStringLiteral("rvActionUndo1")] = {"edit-undo", Turn(false)};
  d[QStringLiteral("rvActionRedo1")] = {"edit-redo", Turn(true)};
  d[QStringLiteral("rvActionInsertPicture1")] = {"insert-image", [](QPainter& p) {
    p.setPen(kInk);
    p.setBrush(QColor(200, 230, 250));
    p.drawRect(QRectF(1.5, 2.5, 13, 11));
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(240, 190, 40));
    p.drawEllipse(QPointF(11, 6), 1.8, 1.8);
    p.setBrush(QColor(60, 150, 70));
    p.drawPolygon(QPolygonF() << QPointF(2, 13) << QPointF(6, 7) << QPointF(9, 11) << QPointF(11, 9) << QPointF(14, 13));
  }};
  d[QStringLiteral("rvActionInsertTable1")] = {"insert-table", [](QPainter& p) {
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(170, 200, 235));
    // The header band goes first and without an outline; the frame and grid are then drawn over it
    // with no brush, since a filled frame would hide it.
    p.drawRect(QRectF(1.5, 2.5, 13, 3.5));
    p.setPen(kInk);
    p.setBrush(Qt::NoBrush);
    p.drawRect(QRectF(1.5, 2.5, 13, 11));
    // The first line is the band's lower edge, 2.5 + 3.5 = 6, and the second halves the rest down
    // to 13.5. The upright lines divide the width of 13 into thirds: 1.5 + 4.33 = 5.83 and 1.5 +
    // 8.67 = 10.17.
    for (double y : {6.0, 9.75}) p.drawLine(QPointF(1.5, y), QPointF(14.5, y));
    for (double x : {5.83, 10.17}) p.drawLine(QPointF(x, 2.5), QPointF(x, 13.5));
  }};
  d[QStringLiteral("rvActionInsertHyperlink1")] = {"insert-link", [](QPainter& p) {
    p.setPen(QPen(kBlue, 1.8));
    p.setBrush(Qt::NoBrush);
    // With the origin at the canvas centre, the rotation keeps the chain centred. The two links
    // overlap from -1 to 1 and read as joined.
    p.translate(8, 8);
    p.rotate(-45);
    p.drawRoundedRect(QRectF(-7, -2.5, 8, 5), 2.5, 2.5);
    p.drawRoundedRect(QRectF(-1, -2.5, 8, 5), 2.5, 2.5);
  }};

  d[QStringLiteral("rvActionFontBold1")] = {"format-text-bold", [](QPainter& p) { Letter(p, QStringLiteral("B"), 13, true); }};
  d[QStringLiteral("rvActionFontItalic1")] = {"format-text-italic",
                                              [](QPainter& p) { Letter(p, QStringLiteral("I"), 14, true, true, true); }};
  d[QStringLiteral("rvActionFontUnderline1")] = {"format-text-underline", Lined(QStringLiteral("U"), 14.5)};
  d[QStringLiteral("rvActionFontStrikeout1")] = {"format-text-strikethrough", Lined(QStringLiteral("S"), 8.5)};
  d[QStringLiteral("rvActionFontOverline1")] = {nullptr, Lined(QStringLiteral("O"), 1.5)};
  d[QStringLiteral("rvActionFontGrowOnePoint1")] = {"format-font-size-more", Resize(true)};
  d[QStringLiteral("rvActionFontShrinkOnePoint1")] = {"format-font-size-less", Resize(false)};
  d[QStringLiteral("rvActionFontColor1")] = {"format-text-color", Coloured(QColor(220, 30, 30), [](QPainter& p) {
    // The box is 12 high instead of 16, which keeps the letter clear of the colour bar.
    Letter(p, QStringLiteral("A"), 12, true, false, false, QRectF(0, 0, 16, 12));
  })};
  d[QStringLiteral("rvActionFontBackColor1")] = {nullptr, Coloured(QColor(250, 220, 40), [](QPainter& p) {
    p.setPen(QPen(kInk, 1));
    p.setBrush(QColor(250, 220, 40));
    p.drawPolygon(QPolygonF() << QPointF(4, 10) << QPointF(10.5, 2) << QPointF(13.5, 4.5) << QPointF(7, 12));
    p.setBrush(kInk);
    // The dark tip shares the edge from (4, 10) to (7, 12) with the pen's body.
    p.drawPolygon(QPolygonF() << QPointF(4, 10) << QPointF(7, 12) << QPointF(3, 12));
  })};
  d[QStringLiteral("rvActionAlignLeft1")] = {"format-justify-left", Aligned(0)};
  d[QStringLiteral("rvActionAlignCenter1")] = {"format-justify-center", Aligned(1)};
  d[QStringLiteral("rvActionAlignRight1")] = {"format-justify-right", Aligned(2)};
  d[QStringLiteral("rvActionJustify1")] = {"format-justify-fill", Aligned(3)};
  d[QStringLiteral("rvActionParaBullets1")] = {"format-list-unordered", Listed(false)};
  d[QStringLiteral("rvActionParaNumbering1")] = {"format-list-ordered", Listed(true)};
  d[QStringLiteral("rvActionIndentDec1")] = {"format-indent-less", Indent(false)};
  d[QStringLiteral("rvActionIndentInc1")] = {"format-indent-more", Indent(true)};
  d[QStringLiteral("rvActionParaColor1")] = {nullptr, Coloured(QColor(120, 190, 240), [](QPainter& p) {
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(200, 230, 250));
    p.drawRect(QRectF(1, 1, 14, 11));
    TextLines(p, {{2.5, 13.5}, {2.5, 13.5}, {2.5, 9}}, 3, 3);
  })};

  d[QStringLiteral("cmbFont")] = {"preferences-desktop-font",
                                  [](QPainter& p) { Letter(p, QStringLiteral("F"), 14, false, false, true); }};
  d[QStringLiteral("cmbFontSize")] = {nullptr, [](QPainter& p) {
    Letter(p, QStringLiteral("A"), 14, false, false, true, QRectF(-1, 0, 11, 16));
    Letter(p, QStringLiteral("A"), 8, false, false, true, QRectF(9, 5, 7, 11));
  }};
  return d;
}

const std::map<QString, TPicture>& AllPictures() {
  // Built at the first call and kept for the rest of the program, so references and iterators into
  // it stay valid, and two calls can be compared as in the find and end() pairs below.
  static const std::map<QString, TPicture> pictures = Pictures();
  return pictures;
}

}  // namespace

// Draws the picture afresh at each call, into one pixmap of 16 pixels and one of 32, so that QIcon
// has a sharp one for a high-density screen as well.
QIcon DrawnDesignerIcon(const QString& name) {
  const auto it = AllPictures().find(name);
  if (it == AllPictures().end()) return {};
  QIcon icon;
  for (const int scale : {1, 2}) {
    QPixmap pixmap(16 * scale, 16 * scale);
    // A new pixmap's contents are undefined, so it has to be cleared before shapes are drawn with
    // transparent gaps.
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    // The drawings keep to their 16 x 16 units; at scale 2 a point at 8 lands on pixel 16.
    p.scale(scale, scale);
    it->second.draw(p);
    // Painting must be finished before the pixmap is copied into the icon.
    p.end();
    icon.addPixmap(pixmap);
  }
  return icon;
}

QIcon DesignerIcon(const QString& name) {
  const auto it = AllPictures().find(name);
  if (it == AllPictures().end()) return {};
  const QIcon drawn = DrawnDesignerIcon(name);
  // The drawn icon is passed as the fallback, which Qt returns when the current theme has no icon
  // of that name. A null theme name skips the theme altogether.
  return it->second.theme != nullptr ? QIcon::fromTheme(QString::fromLatin1(it->second.theme), drawn) : drawn;
}

QStringList DesignerIconNames() {
  QStringList names;
  // The names come out in the map's sorted order.
  for (const auto& [name, picture] : AllPictures()) names << name;
  return names;
}

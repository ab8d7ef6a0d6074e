// Rendering of the ring-binder notebook. Builds the three cached pictures the notebook control
// copies to the screen: the closed cover, the open book, and the open book with the tabs and
// the current page. Sits between the drawing library (tab_draw_lib) and the control
// (tab_notebook); uses the control's geometry so that drawing and hit tests agree.
#include "organizer/controls/tab_notebook_render.h"

#include <QPainter>

#include <algorithm>
#include <optional>

#include "organizer/controls/tab_draw_lib.h"
#include "organizer/controls/tab_resources.h"
#include "platform/core/exception.h"

namespace {

// A rectangle as the class library draws it from its corners (Right and Bottom excluded):
// with a pen, a 1-pixel outline on Left..Right-1 x Top..Bottom-1 around the filled inside;
// without a pen, only the inside Left..Right-2 x Top..Bottom-2 is filled. No brush fills
// nothing.
void DrawRectangle(QImage& Image, int Left, int Top, int Right, int Bottom,
                   std::optional<QColor> Pen, std::optional<QColor> Brush) {
  // Without a pen the rectangle ends one pixel earlier: from Left 10 to Right 20 it covers 10 to
  // 19 with a pen and 10 to 18 without. Callers that switch the border off add 1 to Right and
  // Bottom to make up for it.
  const int shrink = Pen ? 1 : 2;
  const QRect outer = EdgeRect(Left, Top, Right - shrink, Bottom - shrink);
  // Margins larger than the picture can turn the corners around; nothing is drawn then.
  if (outer.isEmpty()) return;
  QPainter p(&Image);
  p.setRenderHint(QPainter::Antialiasing, false);
  if (Brush) p.fillRect(outer, *Brush);
  if (Pen) {
    p.setPen(QPen(*Pen, 1));
    p.setBrush(Qt::NoBrush);
    // A 1-pixel pen makes drawRect cover one column and one row more than the rectangle's size, so
    // the rectangle is shrunk by one to keep the outline within outer.
    p.drawRect(outer.adjusted(0, 0, -1, -1));
  }
}

void DrawBackground(QImage& Image, const TNoteBookLook& Look) {
  const TCoverData c = SaneSettings(*Look.Cover);
  // A new QImage holds undefined pixels, so the whole picture is filled before a texture may be
  // laid over it.
  Image.fill(c.BackgroundColor.rgb());
  if (c.BackgroundBmpMode && !Look.SpeedMode)
    TileBitmap(Image, 0, 0, Image.width(), Image.height(), c.BackgroundBmp);
}

// Cover colour over (Left, Top)-(Right, Bottom), or the cover texture over Width x Height.
void DrawCoverFace(QImage& Image, const TNoteBookLook& Look, int Left, int Top, int Right,
                   int Bottom, int Width, int Height) {
  // The colour is passed as both pen and brush so that the face reaches Right - 1 and Bottom - 1,
  // as DrawRectangle does with a pen.
  const TCoverData c = SaneSettings(*Look.Cover);
  if (c.CoverBmpMode && !Look.SpeedMode) TileBitmap(Image, Left, Top, Width, Height, c.CoverBmp);
  else DrawRectangle(Image, Left, Top, Right, Bottom, c.CoverColor, c.CoverColor);
}

// A fold: a light band ending at column X, then a dark band starting there.
void DrawFold(QImage& Image, const TNoteBookLook& Look, int X, int Top, int Bottom) {
  const TCoverData c = SaneSettings(*Look.Cover);
  ShadeBand(Image, X - c.FoldingWidth, Top, X, Bottom, c.FoldingIntensity, 0, 0, 0, Look.Mode);
  ShadeBand(Image, X, Top, X + c.FoldingWidth, Bottom, -c.FoldingIntensity, 0, 0, 0, Look.Mode);
}

QImage NewImage(int Width, int Height) {
  Assert(Width > 0 && Height > 0, "Notebook picture needs a positive size", "tab_notebook_render");
  return QImage(Width, Height, QImage::Format_RGB32);
}

// The tab-row indexes k (0 .. TabsVisible - 1) that draw a tab, in drawing order. Rows of
// pages that do not exist are skipped without walking them.
std::vector<long long> TabRowsToDraw(const TNoteBookGeometry& g, int A) {
  // Row k stands for two pages at once: FirstTab + k in the left column, counted from the top, and
  // FirstTab + rows - 1 - k in the right column, counted from the bottom. The clamps need rows not
  // to be negative; DrawNoteBookTabs calls this only with TabsVisible above 0.
  const long long rows = g.TabsVisible;
  const long long leftEnd = std::clamp<long long>(static_cast<long long>(A) - g.FirstTab, 0, rows);
  // Right column: j = FirstTab + rows - 1 - k must be <= PageCount - 1 and >= A.
  const long long rightFrom = std::clamp<long long>(g.FirstTab + rows - g.PageCount, 0, rows);
  const long long rightEnd = std::clamp<long long>(g.FirstTab + rows - A, 0, rows);
  std::vector<long long> ks;
  for (long long k = 0; k < leftEnd; ++k) ks.push_back(k);
  for (long long k = rightFrom; k < rightEnd; ++k) ks.push_back(k);
  // The two ranges can overlap, and a repeated k would draw its tabs twice. With FirstTab 1, 4
  // rows, 4 pages and A 2, the left range is 0 and the right range 1 to 2, so k runs 0, 1, 2 and
  // draws page 1 on the left, then 3 and 2 on the right.
  std::sort(ks.begin(), ks.end());
  ks.erase(std::unique(ks.begin(), ks.end()), ks.end());
  return ks;
}

}  // namespace

QImage RenderCoverImage(const TNoteBookLook& Look, int Width, int Height) {
  const TCoverData c = SaneSettings(*Look.Cover);
  QImage image = NewImage(Width, Height);
  DrawBackground(image, Look);
  // The same formulas as CoverWidth() and CoverLeft() in the geometry, on equally clamped
  // settings; change them together, or the picture and CoverRect() drift apart. Width 640 with
  // VSpace 20 gives a cover 300 wide starting at 170.
  const int cw = (Width - 2 * c.VSpace) / 2;
  const int cx = (Width - cw) / 2;
  const int hs = c.HSpace;
  DrawCoverFace(image, Look, cx, hs, Width - cx, Height - hs, cw, Height - 2 * hs);
  if (Look.SpeedMode) return image;
  if (c.Border)
    ShadeFrame(image, cx, hs, Width - cx - 2, Height - hs - 1, c.BorderWidth, c.BorderIntensity, 8, 1, Look.Mode);
  if (c.Shadow)
    DropShadow(image, cx - 2, hs - 2, Width - cx - 2, Height - hs - 1, c.ShadowWidth, c.ShadowIntensity, 3, Look.Mode);
  if (c.Folding) DrawFold(image, Look, cx + 15, hs, Height - hs - 1);
  return image;
}

QImage RenderBookImage(const TNoteBookLook& Look, int Width, int Height) {
  const TCoverData c = SaneSettings(*Look.Cover);
  QImage image = NewImage(Width, Height);
  DrawBackground(image, Look);
  const int vs = c.VSpace, hs = c.HSpace;
  DrawCoverFace(image, Look, vs, hs, Width - vs, Height - hs, Width - 2 * vs, Height - 2 * hs);
  if (!Look.SpeedMode) {
    if (c.Border)
      ShadeFrame(image, vs, hs, Width - vs - 1, Height - hs - 1, c.BorderWidth, c.BorderIntensity, 8, 1, Look.Mode);
    if (c.Shadow)
      DropShadow(image, vs, hs, Width - vs - 1, Height - hs - 1, c.ShadowWidth, c.ShadowIntensity, 3, Look.Mode);
    if (c.Folding) {
      // The folds lie on either side of the spine: at Width 640 and FoldingSpace 60 they are at
      // columns 290 and 350.
      const int m = Width / 2, f = c.FoldingSpace / 2;
      DrawFold(image, Look, m - f, hs, Height - hs - 1);
      DrawFold(image, Look, m + f, hs, Height - hs - 1);
    }
  }
  const int m = Width / 2;
  // The bar is drawn in speed mode too, and after the folds, so a wide bar covers them.
  DrawBar(image, m - c.BarWidth / 2, hs + c.BarSpace, m + c.BarWidth / 2, Height - hs - c.BarSpace,
          c.BarColor, c.BarBmp, c.BarBmpMode, Look.SpeedMode);
  return image;
}

QImage RenderPageImage(const QImage& BookImage, const TNoteBookLook& Look,
                       TNoteBookGeometry& Geometry, int A) {
  if (BookImage.width() <= 0 || A < 0 || A >= static_cast<int>(Look.Pages.size())) return QImage();
  // A deep copy leaves BookImage without tabs or page, which DrawNoteBookTabs relies on to restore
  // the columns later.
  QImage image = BookImage.copy();
  DrawNoteBookTabs(image, BookImage, Look, Geometry, A);
  DrawNoteBookPage(image, Look, Geometry, A);
  return image;
}

void DrawNoteBookTabs(QImage& PageImage, const QImage& BookImage, const TNoteBookLook& Look,
                      TNoteBookGeometry& Geometry, int A) {
  TNoteBookGeometry& g = Geometry;
  const TPagesTabsData pt = SaneSettings(*Look.PagesTabs);
  const int W = PageImage.width(), H = PageImage.height();
  const int L = g.L(), T = g.T();
  const int rightX = W - L - g.TabsWidth;
  if (g.TabsVisible > 0) {
    {
      // The painter lives in its own block because the drawing calls below work on the same image,
      // and Qt allows one active painter per image. Restoring the columns removes the old tabs and
      // their shading before new ones go on. The right column is taken ShadowWidth wider to
      // include the shadow beyond it, while both stop short of the page, so scrolling the tabs
      // needs no redraw of the page.
      QPainter p(&PageImage);
      for (const QRect& column : {EdgeRect(rightX, T, W - L + pt.ShadowWidth - 1, H - T - 1),
                                  EdgeRect(L, T, L + g.TabsWidth - 1, H - T - 1)})
        if (column.isValid()) p.drawImage(column.topLeft(), BookImage, column);
    }
    // The new height must be stored before the shadow and the rows below, which compute their
    // positions from it; the caller's TabAt() then uses the same value.
    g.TabHeight = g.TabHeightForRows();
    if (pt.Shadow) {
      const long long lastShown = static_cast<long long>(g.FirstTab) + g.TabsVisible - 1;
      // The right column is empty beside pages before A, so the page's shadow shows there. It runs
      // one row past the top of A's tab, which is then drawn over it, or down the whole column
      // when A lies below the last row shown. With A 3, FirstTab 1, T 35 and a step of 78, e is
      // 269.
      const int e = lastShown < A ? H - T : (A - g.FirstTab + 1) * (g.TabHeight - 8) + T;
      ShadeBand(PageImage, rightX, T + pt.ShadowWidth, rightX + pt.ShadowWidth - 1, e,
                -pt.ShadowIntensity, 0, 0, 1, Look.Mode);
    }
    for (long long k : TabRowsToDraw(g, A)) {
      const long long j = static_cast<long long>(g.FirstTab) + g.TabsVisible - 1 - k;
      const long long i = g.FirstTab + k;
      auto drawTab = [&](long long page, int x, TTabPosition position) {
        // Pages are indexed up to g.PageCount - 1, so Look.Pages has to hold at least PageCount
        // entries.
        const TPageTabData& d = *Look.Pages[page];
        DrawTab(PageImage, x, g.TabRowY(static_cast<int>(page)), g.TabsWidth, g.TabHeight,
                d.Caption, pt.TabsFontName, pt.TabsFontSize, d.TabTextColor, d.TabColor, d.TabBmp,
                d.TabBmpMode, pt.TabsStyle, position, pt.Shadow, pt.ShadowWidth,
                pt.ShadowIntensity, Look.SpeedMode, Look.Mode, kTabOverlap);
      };
      // A row may come from only one of the two ranges, so each column checks its own condition
      // again.
      if (A <= j && j <= g.PageCount - 1) drawTab(j, rightX, TTabPosition::taLeft);
      if (i < A) drawTab(i, L, TTabPosition::taRight);
    }
  }
  if (pt.Shadow) {
    // This shadow goes on after the tabs, so it falls on those following A. It starts at the lower
    // end of A's own tab, which stays unshaded as if joined to the page: with A 3, FirstTab 1, T
    // 35 and height 86, the tab spans 191 to 276 and f is 277. When A is scrolled off above, the
    // shadow starts at the top.
    const int f = A < g.FirstTab ? T : (A - g.FirstTab + 1) * (g.TabHeight - 8) + T + 8;
    ShadeBand(PageImage, rightX, f, rightX + pt.ShadowWidth - 1, H - T - 2, -pt.ShadowIntensity, 0,
              0, 1, Look.Mode);
  }
}

void DrawNoteBookPage(QImage& PageImage, const TNoteBookLook& Look,
                      const TNoteBookGeometry& Geometry, int A) {
  if (A < 1 || A >= static_cast<int>(Look.Pages.size())) return;
  const TPageTabData& d = *Look.Pages[A];
  const TPagesTabsData pt = SaneSettings(*Look.PagesTabs);
  const TCoverData c = SaneSettings(*Look.Cover);
  const TNoteBookGeometry& g = Geometry;
  const int W = PageImage.width(), H = PageImage.height();
  const int L = g.L(), T = g.T(), tw = g.TWp();
  const int p = pt.PagesSpace / 2;
  const bool leftBmp = d.LeftPgBmpMode && !Look.SpeedMode;
  const bool rightBmp = d.RightPgBmpMode && !Look.SpeedMode;
  // eL and eR are 1 for a half without a border. Added to Right and Bottom, they offset the pixel
  // DrawRectangle drops without a pen, so a half covers the same area either way. In the texture
  // calls below they move the start and size: inside a border the texture begins one pixel in and
  // is two smaller, without one it fills the half.
  const int eL = d.LeftPgBorder ? 0 : 1;
  const int eR = d.RightPgBorder ? 0 : 1;
  auto pen = [](bool border, const QColor& color) { return border ? std::optional<QColor>(color) : std::nullopt; };
  // No brush is passed for a textured half, so DrawRectangle draws at most the border and leaves
  // the inside to the texture.
  auto brush = [](bool bmp, const QColor& color) { return bmp ? std::nullopt : std::optional<QColor>(color); };

  if (d.DoublePg) {
    // At W 640 with default settings the right half covers columns 342 to 584 and the left half 55
    // to 297. The gap is 44, not 45, because half of PagesSpace is truncated to 22.
    DrawRectangle(PageImage, W / 2 + p, T, W + eR - L - tw, H + eR - T,
                  pen(d.RightPgBorder, d.RightPgBorderColor), brush(rightBmp, d.RightPgColor));
    DrawRectangle(PageImage, L + tw, T, W / 2 + eL - p, H + eL - T,
                  pen(d.LeftPgBorder, d.LeftPgBorderColor), brush(leftBmp, d.LeftPgColor));
    if (rightBmp)
      TileBitmap(PageImage, (1 - eR) + W / 2 + p, (1 - eR) + T, W + 2 * eR - L - W / 2 - p - tw - 2,
                 H + 2 * eR - 2 * T - 2, d.RightPgBmp);
    if (leftBmp)
      TileBitmap(PageImage, (1 - eL) + L + tw, (1 - eL) + T, W / 2 + 2 * eL - p - L - tw - 2,
                 H + 2 * eL - 2 * T - 2, d.LeftPgBmp);
    if (pt.Shadow) {
      DropShadow(PageImage, L + tw, T, W / 2 - p - 1, H - T - 1, pt.ShadowWidth, pt.ShadowIntensity, 3, Look.Mode);
      // The right half gets only its bottom shadow here; the one along its right edge is drawn by
      // DrawNoteBookTabs.
      ShadeBand(PageImage, W / 2 + p + pt.ShadowWidth, H - T - 1, W + pt.ShadowWidth - L - tw - 1,
                H + pt.ShadowWidth - T - 1, -pt.ShadowIntensity, 0, 0, 1, Look.Mode);
    }
    // Rings are centred on the spine and drawn after both halves and their shadows, so they lie on
    // top. At W 640 and RingWidth 80 they start at column 280 and reach over the gap onto each
    // half. Their shading strength is the cover's ShadowIntensity, not the one of the pages.
    const int ringX = W / 2 - c.RingWidth / 2;
    for (int y : RingRowsY(c, H, T))
      DrawRing(PageImage, ringX, y, c.RingWidth, c.ShadowIntensity, c.RingShadow, true, true,
               c.RingColor, c.RingBmp, c.RingBmpMode, Look.SpeedMode);
  } else {
    // A single page takes its colour, border and texture from the left half's settings. The
    // texture covers the full page first and the border is then drawn over its edge, the reverse
    // of the double page, where it is fitted inside the border.
    if (leftBmp) TileBitmap(PageImage, L + tw, T, W - 2 * L - 2 * tw, H - 2 * T, d.LeftPgBmp);
    DrawRectangle(PageImage, L + tw, T, W + eL - L - tw, H + eL - T,
                  pen(d.LeftPgBorder, d.LeftPgBorderColor), brush(leftBmp, d.LeftPgColor));
    if (pt.Shadow)
      ShadeBand(PageImage, L + tw + pt.ShadowWidth, H - T - 1, W + pt.ShadowWidth - L - tw - 1,
                H + pt.ShadowWidth - T - 1, -pt.ShadowIntensity, 0, 0, 1, Look.Mode);
  }

  const QRgb white = qRgb(255, 255, 255);
  // The curls come last so that neither the page's fill nor its border hides them. They apply to
  // single pages as well, which therefore still use RightCurl.
  if (d.LeftCurl)
    DrawTransparentBitmap(PageImage, (1 - eL) + L + tw, H - T - 18, TabResourceBitmap("LeftCurl_"), white, 0);
  if (d.RightCurl)
    DrawTransparentBitmap(PageImage, W - L - tw - 14, H - T - 18, TabResourceBitmap("RightCurl_"), white, 0);
}

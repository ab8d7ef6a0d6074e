// Drawing of the ring-binder notebook into its cached pictures: the closed cover, the open
// book (background, covers, spine folds, bar) and, on a copy of the open book, the tab columns
// and the current page with its rings and page curls. All shading uses the notebook's quality
// as pixel Mode. Where things go comes from TNoteBookGeometry.
#pragma once

#include <QImage>

#include <vector>

#include "organizer/controls/tab_notebook_geometry.h"
#include "organizer/controls/tab_notebook_settings.h"

// Everything the drawing needs to know of a notebook besides its geometry. Borrowed.
struct TNoteBookLook {
  const TCoverData* Cover = nullptr;
  const TPagesTabsData* PagesTabs = nullptr;
  std::vector<const TPageTabData*> Pages;  // page 0 (the cover) first; captions are the tabs'
  bool SpeedMode = false;                  // solid colours, no borders, folds or tab shadows
  TPixelMode Mode = 1;                     // pixel Mode of all shading
};

// The closed cover, Width x Height. REQUIRES: Width > 0, Height > 0.
QImage RenderCoverImage(const TNoteBookLook& Look, int Width, int Height);

// The open book without pages and tabs, Width x Height. REQUIRES: Width > 0, Height > 0.
QImage RenderBookImage(const TNoteBookLook& Look, int Width, int Height);

// The open book turned to page A: a copy of BookImage with the tabs and page A drawn on it.
// Sets Geometry.TabHeight when tabs are shown. Returns a null image when BookImage is empty or
// A is not a page.
QImage RenderPageImage(const QImage& BookImage, const TNoteBookLook& Look,
                       TNoteBookGeometry& Geometry, int A);

// Draws the two tab columns for current page A on PageImage, first restoring the columns from
// BookImage; used alone when the tab rows scroll. Sets Geometry.TabHeight when tabs are shown.
void DrawNoteBookTabs(QImage& PageImage, const QImage& BookImage, const TNoteBookLook& Look,
                      TNoteBookGeometry& Geometry, int A);

// Draws page A (>= 1) with its halves, shadows, rings and page curls; the cover draws nothing.
void DrawNoteBookPage(QImage& PageImage, const TNoteBookLook& Look,
                      const TNoteBookGeometry& Geometry, int A);

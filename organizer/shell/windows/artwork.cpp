// Procedural artwork: textures from periodic value noise, frame pieces from gradients.
#include "organizer/shell/windows/artwork.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>

#include <array>
#include <cmath>
#include <cstdint>

namespace {

// Computes the pictures from constants and the arguments alone, so the same call gives the same
// image again. DrawTexture looks up a recipe by number, lets Sample turn periodic noise and sine
// waves into a brightness from 0 to 1 for each pixel, and has Mix blend the recipe's two colours
// by it. Frame pieces, clasps and plates use no noise: they are painted with gradients whose stops
// follow the distance from an edge or a centre. No state is kept apart from the constant recipe
// table.
constexpr int kSize = 128;

// A small deterministic generator, so every build draws the same pictures.
uint32_t Hash(uint32_t x, uint32_t y, uint32_t seed) {
  // Unsigned arithmetic wraps modulo 2^32, so the overflow here is defined. Multiplication carries
  // changes upwards only; the shifts with xor bring them back down, which matters because Noise
  // reads just the low 16 bits.
  uint32_t h = x * 374761393u + y * 668265263u + seed * 2246822519u;
  h = (h ^ (h >> 13)) * 1274126177u;
  return h ^ (h >> 16);
}

// Value noise of a period of Cells cells over the 128-pixel tile, 0..1.
double Noise(double x, double y, int cells, uint32_t seed) {
  // Pixel to lattice position: with 16 cells, pixel 20 gives 20 * 16 / 128 = 2.5, that is cell 2
  // and a fraction of 0.5.
  const double fx = x * cells / kSize, fy = y * cells / kSize;
  const int x0 = static_cast<int>(std::floor(fx)), y0 = static_cast<int>(std::floor(fy));
  const double tx = fx - x0, ty = fy - y0;
  auto v = [&](int cx, int cy) {
    // The lattice wraps, so the last cell of the tile interpolates towards column 0 and the right
    // edge meets the left one without a seam. Adding cells before the second remainder keeps
    // negative coordinates in range.
    return (Hash(((cx % cells) + cells) % cells, ((cy % cells) + cells) % cells, seed) & 0xffff) / 65535.0;
  };
  // This curve has slope 0 at 0 and 1, so neighbouring cells join smoothly; plain linear blending
  // would show the grid.
  auto s = [](double t) { return t * t * (3 - 2 * t); };
  const double a = v(x0, y0) + (v(x0 + 1, y0) - v(x0, y0)) * s(tx);
  const double b = v(x0, y0 + 1) + (v(x0 + 1, y0 + 1) - v(x0, y0 + 1)) * s(tx);
  return a + (b - a) * s(ty);
}

// Sums four layers, each with twice the cells and half the weight of the one before. The weights
// add up to 0.9375, and dividing by that keeps the result in 0..1. Doubling keeps a whole number
// of cells per tile, so the sum still tiles. From 128 cells on, whole pixels fall on lattice
// points and the layer is plain noise per pixel.
double Fractal(double x, double y, int cells, uint32_t seed) {
  double sum = 0, amp = 0.5, norm = 0;
  for (int o = 0; o < 4; ++o, cells *= 2, amp /= 2) {
    sum += Noise(x, y, cells, seed + o) * amp;
    norm += amp;
  }
  return sum / norm;
}

// The clamp is needed because fromRgbF accepts only 0..1. A t of 0 gives a, 1 gives b.
QColor Mix(const QColor& a, const QColor& b, double t) {
  t = std::clamp(t, 0.0, 1.0);
  return QColor::fromRgbF(a.redF() + (b.redF() - a.redF()) * t, a.greenF() + (b.greenF() - a.greenF()) * t,
                          a.blueF() + (b.blueF() - a.blueF()) * t);
}

enum class Kind { Leather, Linen, Wood, Marble, Paper, Felt };

// A sample of 0 gives dark and 1 gives light.
struct Recipe {
  Kind kind;
  QColor dark, light;
};

// The 25 textures: six kinds of surface in several colours.
const std::array<Recipe, 25>& Recipes() {
  // The position is the texture number less one, so inserting an entry in the middle would
  // renumber all those after it. The range check in DrawTexture has to match the size.
  static const std::array<Recipe, 25> r = {{
      {Kind::Leather, QColor(60, 30, 18), QColor(120, 64, 36)},     // 1 brown leather
      {Kind::Leather, QColor(20, 32, 60), QColor(52, 76, 128)},     // 2 blue leather
      {Kind::Leather, QColor(24, 48, 24), QColor(62, 104, 56)},     // 3 green leather
      {Kind::Leather, QColor(70, 14, 20), QColor(136, 36, 44)},     // 4 red leather
      {Kind::Leather, QColor(22, 22, 24), QColor(70, 70, 76)},      // 5 black leather
      {Kind::Linen, QColor(150, 136, 110), QColor(214, 202, 176)},  // 6 natural linen
      {Kind::Linen, QColor(60, 78, 110), QColor(118, 138, 172)},    // 7 blue linen
      {Kind::Linen, QColor(96, 40, 44), QColor(158, 86, 88)},       // 8 wine linen
      {Kind::Linen, QColor(52, 78, 62), QColor(110, 140, 116)},     // 9 sage linen
      {Kind::Wood, QColor(84, 48, 22), QColor(150, 96, 52)},        // 10 walnut
      {Kind::Leather, QColor(30, 58, 40), QColor(70, 118, 80)},     // 11 the default: bottle green
      {Kind::Wood, QColor(140, 96, 52), QColor(206, 160, 104)},     // 12 oak
      {Kind::Wood, QColor(64, 22, 14), QColor(124, 52, 34)},        // 13 mahogany
      {Kind::Wood, QColor(170, 140, 100), QColor(226, 204, 164)},   // 14 birch
      {Kind::Marble, QColor(150, 150, 156), QColor(236, 236, 240)}, // 15 white marble
      {Kind::Marble, QColor(18, 20, 24), QColor(96, 100, 110)},     // 16 black marble
      {Kind::Marble, QColor(70, 110, 90), QColor(160, 200, 176)},   // 17 green marble
      {Kind::Marble, QColor(150, 110, 100), QColor(228, 196, 186)}, // 18 rose marble
      {Kind::Paper, QColor(200, 190, 160), QColor(246, 240, 220)},  // 19 parchment
      {Kind::Paper, QColor(150, 160, 176), QColor(214, 222, 236)},  // 20 grey paper
      {Kind::Paper, QColor(176, 150, 110), QColor(226, 206, 168)},  // 21 kraft
      {Kind::Felt, QColor(20, 70, 40), QColor(40, 120, 70)},        // 22 card-table green
      {Kind::Felt, QColor(30, 36, 80), QColor(60, 70, 140)},        // 23 navy felt
      {Kind::Felt, QColor(90, 20, 30), QColor(150, 44, 56)},        // 24 claret felt
      {Kind::Felt, QColor(70, 70, 70), QColor(130, 130, 130)},      // 25 grey felt
  }};
  return r;
}

// The weights in each case add up to 1, so the result stays within 0..1. Whatever depends on x or
// y must repeat a whole number of times in 128 pixels, or the tile would show a seam.
double Sample(Kind kind, int x, int y, uint32_t seed) {
  switch (kind) {
    case Kind::Leather: {
      // Pebbled grain: cells of noise with creases between them.
      const double cells = Fractal(x, y, 16, seed);
      // Folding the noise around its middle gives 0 where it crosses 0.5 and 1 at either extreme,
      // which leaves thin dark lines. The offset 9 keeps clear of seed to seed + 3, which Fractal
      // uses.
      const double crease = std::abs(Noise(x, y, 32, seed + 9) - 0.5) * 2;
      return 0.25 + 0.55 * cells + 0.2 * crease;
    }
    case Kind::Linen: {
      // One thread takes 4 pixels, 32 to the tile: x = 0, 1, 2, 3 gives 0.5, 1, 0.5, 0.
      const double warp = 0.5 + 0.5 * std::sin(x * 2 * M_PI / 4.0);
      const double weft = 0.5 + 0.5 * std::sin(y * 2 * M_PI / 4.0);
      return 0.3 + 0.25 * warp * weft + 0.45 * Fractal(x, y, 8, seed);
    }
    case Kind::Wood: {
      const double wobble = Fractal(x, y, 4, seed) * 6.0;
      // Six rings to the tile, running along x because y drives the phase. The wobble, up to 6 * 8
      // = 48 pixels, bends them and is itself periodic.
      const double rings = 0.5 + 0.5 * std::sin((y + wobble * 8) * 2 * M_PI * 6 / kSize);
      return 0.2 + 0.5 * rings + 0.3 * Noise(x, y, 64, seed + 3);
    }
    case Kind::Marble: {
      const double turbulence = Fractal(x, y, 4, seed) * 5.0;
      // Two periods along either axis, bent by up to 5 radians. The veins are the zeros of the
      // sine; the power below narrows them by lifting low values, for example 0.1 to about 0.45.
      const double veins = std::abs(std::sin((x + y) * 2 * M_PI / kSize * 2 + turbulence));
      return 0.15 + 0.85 * std::pow(veins, 0.35);
    }
    case Kind::Paper:
      // Starting at 0.55 keeps paper in the lighter half of its two colours.
      return 0.55 + 0.45 * Fractal(x, y, 32, seed);
    case Kind::Felt:
      return 0.3 + 0.7 * Fractal(x, y, 64, seed);
  }
  // The cases above all return, so this is reached only by a value outside the enumeration.
  return 0.5;
}

}  // namespace

// The seed is the number times 7919, far more than the offsets of up to 9 added in Sample, so no
// two textures share a noise layer.
QImage DrawTexture(int Number) {
  if (Number < 1 || Number > 25) Number = 11;
  const Recipe& recipe = Recipes()[Number - 1];
  QImage image(kSize, kSize, QImage::Format_RGB32);
  for (int y = 0; y < kSize; ++y)
    for (int x = 0; x < kSize; ++x)
      image.setPixelColor(x, y, Mix(recipe.dark, recipe.light, Sample(recipe.kind, x, y, Number * 7919u)));
  return image;
}

// Number 7 gives "TEXTURE07". Unlike DrawTexture, this does not replace a number out of range.
std::string TextureResourceName(int Number) {
  char name[16];
  std::snprintf(name, sizeof name, "TEXTURE%02d", Number);
  return name;
}

namespace {

const QColor kEdgeDark(24, 16, 10, 230);
const QColor kEdgeLight(255, 240, 210, 110);
// Must not be smaller than kEdge, or the first gradient stop in Corner, 1 - kEdge / kCorner, would
// fall below 0.
constexpr int kCorner = 22;
constexpr int kEdge = 12;  // thickness of the frame's edge pieces

// A bevelled rim of Thickness pixels along one side of Rect, seen from outside to inside.
void Bevel(QPainter& p, const QRect& r, Qt::Edge side) {
  // The gradient starts at the outer side and ends at the inner one. QRect's bottom and right are
  // the last pixels inside, so a 12-pixel piece runs from 0 to 11.
  QPointF from, to;
  switch (side) {
    case Qt::TopEdge: from = r.topLeft(); to = r.bottomLeft(); break;
    case Qt::BottomEdge: from = r.bottomLeft(); to = r.topLeft(); break;
    case Qt::LeftEdge: from = r.topLeft(); to = r.topRight(); break;
    case Qt::RightEdge: from = r.topRight(); to = r.topLeft(); break;
  }
  QLinearGradient g(from, to);
  // From outside to inside: a nearly opaque dark line, a shadow, the highlight at 0.45, then a
  // fade to fully clear, so that the rim blends into what lies beneath it.
  g.setColorAt(0.0, kEdgeDark);
  g.setColorAt(0.25, QColor(0, 0, 0, 90));
  g.setColorAt(0.45, kEdgeLight);
  g.setColorAt(0.7, QColor(0, 0, 0, 40));
  g.setColorAt(1.0, QColor(0, 0, 0, 0));
  p.fillRect(r, g);
}

QImage Corner(int index) {
  QImage image(kCorner, kCorner, QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::transparent);
  QPainter p(&image);
  p.setRenderHint(QPainter::Antialiasing);
  // Drawn as the top-left corner, mirrored for the others.
  if (index == 1 || index == 3) p.translate(kCorner, 0), p.scale(-1, 1);
  // Index 3 passes both tests and is mirrored both ways. The translation comes first, so that a
  // mirrored coordinate 0 lands on 22 and the picture stays inside the image.
  if (index == 2 || index == 3) p.translate(0, kCorner), p.scale(1, -1);
  QRadialGradient g(QPointF(kCorner, kCorner), kCorner);
  // The rim is the outer 12 of 22 pixels of radius: clear up to 0.45, highlight at 0.70, shadow at
  // 0.84. Qt keeps the stops sorted by position, so the order of these calls does not matter.
  g.setColorAt(1.0 - kEdge / double(kCorner), QColor(0, 0, 0, 0));
  g.setColorAt(1.0 - kEdge / double(kCorner) * 0.3, QColor(0, 0, 0, 40));
  g.setColorAt(1.0 - kEdge / double(kCorner) * 0.55, kEdgeLight);
  g.setColorAt(0.97, QColor(0, 0, 0, 90));
  g.setColorAt(1.0, kEdgeDark);
  QPainterPath path;
  path.moveTo(kCorner, kCorner);
  path.lineTo(kCorner, 0);
  // Qt counts angles anticlockwise from three o'clock, so the arc runs from the top (22, 0) to the
  // left (0, 22) around the inner corner. Closing the path makes it a quarter disc.
  path.arcTo(QRectF(0, 0, 2 * kCorner, 2 * kCorner), 90, 90);
  path.closeSubpath();
  p.fillPath(path, g);
  // Outside the rounded corner the window is see-through.
  return image;
}

QImage Ornament(bool top) {
  // A brass clasp over the spine.
  QImage image(78, kEdge, QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::transparent);
  QPainter p(&image);
  p.setRenderHint(QPainter::Antialiasing);
  QLinearGradient g(0, 0, 0, kEdge);
  g.setColorAt(0.0, QColor(120, 88, 30));
  g.setColorAt(0.4, QColor(236, 204, 120));
  g.setColorAt(1.0, QColor(110, 78, 24));
  QPainterPath path;
  // The body leaves one row free on the outer side: above the top clasp, below the bottom one.
  const QRectF body(2, top ? 1 : 0, 74, kEdge - 1);
  path.addRoundedRect(body, 4, 4);
  p.fillPath(path, g);
  p.setPen(QPen(QColor(80, 56, 18), 1));
  p.drawPath(path);
  for (int x : {10, 68}) {
    // The gradient reaches slightly past the rivet's radius of 3, so the rim stays a little
    // lighter than the last stop.
    QRadialGradient rivet(QPointF(x, kEdge / 2.0), 3.5);
    rivet.setColorAt(0, QColor(255, 240, 190));
    rivet.setColorAt(1, QColor(120, 90, 40));
    p.setBrush(rivet);
    p.setPen(Qt::NoPen);
    p.drawEllipse(QPointF(x, kEdge / 2.0), 3, 3);
  }
  return image;
}

}  // namespace

// The bevel does not change along its side, so 4 pixels of length are enough for an edge piece.
// Index 10 and unknown ones give a transparent pixel rather than a null image.
QImage DrawFramePiece(int Index) {
  switch (Index) {
    case 0: case 1: case 2: case 3:
      return Corner(Index);
    case 4: case 6: {
      QImage image(4, kEdge, QImage::Format_ARGB32_Premultiplied);
      image.fill(Qt::transparent);
      QPainter p(&image);
      Bevel(p, image.rect(), Index == 4 ? Qt::TopEdge : Qt::BottomEdge);
      return image;
    }
    case 5: case 7: {
      QImage image(kEdge, 4, QImage::Format_ARGB32_Premultiplied);
      image.fill(Qt::transparent);
      QPainter p(&image);
      Bevel(p, image.rect(), Index == 5 ? Qt::LeftEdge : Qt::RightEdge);
      return image;
    }
    case 8: return Ornament(true);
    case 9: return Ornament(false);
    case 11: return DrawTexture(11);
    default: {
      QImage image(1, 1, QImage::Format_ARGB32_Premultiplied);
      image.fill(Qt::transparent);
      return image;
    }
  }
}

namespace {

// A plate of Size with a 12-pixel brass frame around a dark inside; the windows lay the
// user's texture over the inside and keep the frame.
QImage FramePlate(QSize Size) {
  QImage image(Size, QImage::Format_RGB32);
  image.fill(QColor(48, 40, 32));
  QPainter p(&image);
  // The half pixel puts the 1-pixel lines on pixel centres, where they stay sharp.
  const QRectF outer = QRectF(image.rect()).adjusted(0.5, 0.5, -0.5, -0.5);
  QLinearGradient brass(0, 0, Size.width(), Size.height());
  brass.setColorAt(0, QColor(238, 208, 128));
  brass.setColorAt(0.5, QColor(176, 132, 54));
  brass.setColorAt(1, QColor(120, 84, 30));
  QPainterPath ring;
  ring.addRect(outer);
  // A path fills by the odd-even rule, so the second rectangle cuts a hole in the first. Its line
  // at 0.5 + 11 = 11.5 covers the twelfth pixel, the last of the frame.
  ring.addRect(outer.adjusted(11, 11, -11, -11));
  p.fillPath(ring, brass);
  p.setPen(QColor(70, 48, 16));
  p.drawRect(outer);
  p.drawRect(outer.adjusted(11, 11, -11, -11));
  p.setPen(QColor(250, 232, 176));
  p.drawRect(outer.adjusted(4, 4, -4, -4));
  return image;
}

}  // namespace

// Names are compared exactly, including case.
QImage DrawNamedBitmap(const std::string& Name) {
  if (Name == "SHUT") return FramePlate(QSize(200, 236));
  if (Name == "ABOUT") return FramePlate(QSize(380, 300));
  return QImage();
}

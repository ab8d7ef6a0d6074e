// Artwork of the tab controls, painted procedurally: tileable marble and wood textures from
// periodic value noise, page-curl corners, the two scroll glyphs and three hand cursors.
// Each picture is made once, on first request, and copied out afterwards. Used by the
// settings objects of the notebook and by the cursor registration in tab_types.
#include "organizer/controls/tab_resources.h"

#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>
#include <map>
#include <vector>

#include "platform/core/random.h"

namespace {

constexpr double kPi = 3.14159265358979323846;

// Value noise on a square lattice that wraps every Period cells, so a texture whose size is a
// multiple of its cell size tiles without seams.
class TPeriodicNoise {
 public:
  TPeriodicNoise(int Period, uint64_t Seed) : period_(Period), values_(Period * Period) {
    RandomSource random(Seed);
    for (double& v : values_) v = random.NextDouble();
  }

  // Smoothly interpolated value in [0, 1) at lattice coordinates (x, y).
  double At(double x, double y) const {
    const int x0 = static_cast<int>(std::floor(x));
    const int y0 = static_cast<int>(std::floor(y));
    const double fx = Smooth(x - x0);
    const double fy = Smooth(y - y0);
    const double a = Value(x0, y0), b = Value(x0 + 1, y0);
    const double c = Value(x0, y0 + 1), d = Value(x0 + 1, y0 + 1);
    return (a + (b - a) * fx) * (1 - fy) + (c + (d - c) * fx) * fy;
  }

 private:
  static double Smooth(double t) { return t * t * (3 - 2 * t); }
  double Value(int x, int y) const {
    const int px = ((x % period_) + period_) % period_;
    const int py = ((y % period_) + period_) % period_;
    return values_[py * period_ + px];
  }

  int period_;                  // lattice cells per texture side
  std::vector<double> values_;  // one random value per lattice point
};

// Sum of noise octaves over a Size x Size texture, each octave tiling the texture exactly.
// Returns a value in [0, 1).
double Turbulence(const std::vector<TPeriodicNoise>& octaves, int Size, int x, int y) {
  double sum = 0, weight = 0.5, total = 0;
  int period = 4;
  for (const TPeriodicNoise& octave : octaves) {
    const double scale = static_cast<double>(period) / Size;
    sum += weight * octave.At(x * scale, y * scale);
    total += weight;
    weight /= 2;
    period *= 2;
  }
  return sum / total;
}

std::vector<TPeriodicNoise> Octaves(int Count, uint64_t Seed) {
  std::vector<TPeriodicNoise> octaves;
  int period = 4;
  for (int i = 0; i < Count; ++i) {
    octaves.emplace_back(period, Seed + i);
    period *= 2;
  }
  return octaves;
}

int Channel(double v) { return std::clamp(static_cast<int>(std::lround(v)), 0, 255); }

// Grey-blue marble with dark veins running diagonally.
QImage MakeMarble() {
  constexpr int kSize = 128;
  QImage image(kSize, kSize, QImage::Format_RGB32);
  const std::vector<TPeriodicNoise> octaves = Octaves(4, 1201);
  for (int y = 0; y < kSize; ++y) {
    for (int x = 0; x < kSize; ++x) {
      const double t = Turbulence(octaves, kSize, x, y);
      const double phase = 2 * kPi * (x + y) / kSize * 2 + t * 9;
      const double vein = std::pow(std::abs(std::sin(phase)), 0.35);
      const double base = 150 + 70 * vein + 25 * (t - 0.5);
      image.setPixel(x, y, qRgb(Channel(base - 4), Channel(base), Channel(base + 8)));
    }
  }
  return image;
}

// Brown wood with growth rings across the grain and fine streaks along it.
QImage MakeWood() {
  constexpr int kSize = 96;
  QImage image(kSize, kSize, QImage::Format_RGB32);
  const std::vector<TPeriodicNoise> octaves = Octaves(3, 3407);
  for (int y = 0; y < kSize; ++y) {
    for (int x = 0; x < kSize; ++x) {
      const double t = Turbulence(octaves, kSize, x, y);
      const double rings = 0.5 + 0.5 * std::sin(2 * kPi * (3.0 * y / kSize + 0.6 * t));
      const double streak = 0.5 + 0.5 * std::sin(2 * kPi * 12.0 * x / kSize + 4 * t);
      const double light = 0.72 + 0.18 * rings + 0.08 * streak;
      image.setPixel(x, y, qRgb(Channel(150 * light), Channel(92 * light), Channel(48 * light)));
    }
  }
  return image;
}

// A page corner folded up: the flap lies along the diagonal, the uncovered corner is in shade.
// Mirrored for the right-hand page. White stays transparent when drawn.
QImage MakeCurl(int Width, int Height, bool Right) {
  QImage image(Width, Height, QImage::Format_RGB32);
  image.fill(Qt::white);
  for (int y = 0; y < Height; ++y) {
    for (int x = 0; x < Width; ++x) {
      const int cx = Right ? Width - 1 - x : x;  // distance from the page's outer edge
      const int cy = Height - 1 - y;             // distance from the page's bottom edge
      const double u = static_cast<double>(cx) / (Width - 1);
      const double v = static_cast<double>(cy) / (Height - 1);
      if (u + v < 0.62) {
        image.setPixel(x, y, qRgb(96, 96, 104));  // uncovered corner
      } else if (u + v < 0.72) {
        image.setPixel(x, y, qRgb(64, 64, 72));  // fold edge
      } else if (u < 0.72 && v < 0.72 && u + v < 1.12) {
        const bool rim = u > 0.64 || v > 0.64 || u + v > 1.04;
        const int shade = rim ? 140 : Channel(190 + 45 * (u + v - 0.72) / 0.4);
        image.setPixel(x, y, qRgb(shade, shade, std::min(255, shade + 6)));  // flap
      }
    }
  }
  return image;
}

// A 5 x 5 triangle, pointing down (next) or up (prior), black on white.
QImage MakeScrollGlyph(bool Down) {
  QImage image(5, 5, QImage::Format_RGB32);
  image.fill(Qt::white);
  for (int row = 0; row < 3; ++row) {
    const int y = Down ? 1 + row : 3 - row;
    for (int x = row; x <= 4 - row; ++x) image.setPixel(x, y, qRgb(0, 0, 0));
  }
  return image;
}

// A white hand with a black outline, index finger pointing up; turned for the other two.
TCursorArt MakeHand(int Rotation) {
  QImage image(32, 32, QImage::Format_ARGB32);
  image.fill(Qt::transparent);
  {
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing, true);
    p.translate(16, 16);
    p.rotate(Rotation);
    p.translate(-16, -16);
    QPainterPath hand;
    hand.addRoundedRect(QRectF(13, 1, 5, 17), 2.5, 2.5);    // index finger
    hand.addRoundedRect(QRectF(17.5, 10, 4.5, 9), 2, 2);    // middle finger
    hand.addRoundedRect(QRectF(21.5, 11, 4.5, 8), 2, 2);    // ring finger
    hand.addRoundedRect(QRectF(25.5, 12.5, 4, 7), 2, 2);    // little finger
    hand.addRoundedRect(QRectF(8, 13, 6, 5), 2.5, 2.5);     // thumb
    hand.addRoundedRect(QRectF(11, 15, 18.5, 14), 4, 4);    // palm
    hand = hand.simplified();
    p.setPen(QPen(Qt::black, 1.2));
    p.setBrush(Qt::white);
    p.drawPath(hand);
  }
  // The fingertip (15, 1) turned with the picture.
  const QPoint tips[] = {QPoint(15, 1), QPoint(30, 15), QPoint(16, 30), QPoint(1, 16)};
  return TCursorArt{image, tips[(Rotation / 90) % 4]};
}

}  // namespace

QImage TabResourceBitmap(const std::string& Name) {
  static const std::map<std::string, QImage> bitmaps = {
      {"Marble_", MakeMarble()},
      {"Wood_", MakeWood()},
      {"LeftCurl_", MakeCurl(13, 17, false)},
      {"RightCurl_", MakeCurl(14, 17, true)},
      {"vnextbtn_", MakeScrollGlyph(true)},
      {"vpriorbtn_", MakeScrollGlyph(false)},
  };
  auto it = bitmaps.find(Name);
  return it == bitmaps.end() ? QImage() : it->second;
}

TCursorArt TabResourceCursor(const std::string& Name) {
  if (Name == "TopHand_T") return MakeHand(0);
  if (Name == "RightHand_T") return MakeHand(90);
  if (Name == "LeftHand_T") return MakeHand(270);
  return TCursorArt{};
}

// kestrum_artwork FOLDER: draws the organizer's artwork (the 25 textures and the named
// bitmaps) into FOLDER as PNG files and writes kestrum.qrc listing them, from which the
// build packs the resource library.
#include <QGuiApplication>

#include <cstdio>
#include <fstream>

#include <QDir>

#include "organizer/shell/windows/artwork.h"

int main(int argc, char** argv) {
  QGuiApplication app(argc, argv);
  if (argc != 2) {
    std::fprintf(stderr, "usage: kestrum_artwork FOLDER\n");
    return 2;
  }
  const QString folder = QString::fromLocal8Bit(argv[1]);
  if (!QDir().mkpath(folder)) {
    std::fprintf(stderr, "kestrum_artwork: cannot make %s\n", argv[1]);
    return 1;
  }
  std::ofstream qrc((folder + "/kestrum.qrc").toStdString());
  qrc << "<!DOCTYPE RCC>\n<RCC version=\"1.0\">\n<qresource>\n";
  auto save = [&](const std::string& name, const QImage& image) {
    if (!image.save(folder + "/" + QString::fromStdString(name) + ".png")) return false;
    qrc << "  <file>" << name << ".png</file>\n";
    return true;
  };
  bool ok = true;
  for (int n = 1; n <= 25; ++n) ok = save(TextureResourceName(n), DrawTexture(n)) && ok;
  for (const char* name : {"SHUT", "ABOUT"}) ok = save(name, DrawNamedBitmap(name)) && ok;
  qrc << "</qresource>\n</RCC>\n";
  qrc.close();
  if (!ok || !qrc) {
    std::fprintf(stderr, "kestrum_artwork: cannot write into %s\n", argv[1]);
    return 1;
  }
  return 0;
}

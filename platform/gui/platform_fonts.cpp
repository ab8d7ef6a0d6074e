// Platform fonts: the Windows face names the windows are designed with, served by the
// Liberation faces (Debian's fonts-liberation2), and the class library's default font.
#include "platform/gui/platform_fonts.h"

#include <QApplication>
#include <QStringList>

void InstallPlatformFonts() {
  const QString sans = QStringLiteral("Liberation Sans");
  for (const char* face : {"Arial", "MS Sans Serif", "Microsoft Sans Serif", "Tahoma"})
    QFont::insertSubstitution(QString::fromLatin1(face), sans);
  QFont::insertSubstitution(QStringLiteral("Times New Roman"), QStringLiteral("Liberation Serif"));
  QFont::insertSubstitution(QStringLiteral("Courier New"), QStringLiteral("Liberation Mono"));
  QApplication::setFont(DefaultFont());
}

QFont DefaultFont() { return QFont(QStringLiteral("MS Sans Serif"), 8); }

// The pictures of the designer's toolbar buttons: for each command the desktop theme's icon
// where the theme has one, otherwise our own, drawn with a few shapes on a 16 x 16 canvas (a
// desktop without an icon theme shows only these).
#pragma once

#include <QIcon>
#include <QString>
#include <QStringList>

// The picture of the command whose action (or button) has object name name; an empty icon for
// a name without one.
QIcon DesignerIcon(const QString& name);

// The drawn picture of name, which the theme's icon replaces where there is one; an empty
// icon for a name without one.
QIcon DrawnDesignerIcon(const QString& name);

// The names that have a picture.
QStringList DesignerIconNames();

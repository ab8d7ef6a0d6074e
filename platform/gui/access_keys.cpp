// Access keys of menus: the letters are chosen when a menu opens, from the captions its items
// have then, and kept beside the plain caption in two properties of each action.
#include "platform/gui/access_keys.h"

#include <QAction>
#include <QMenu>
#include <QMenuBar>
#include <QSet>

namespace {

constexpr const char* kPlain = "kestrumPlainCaption";   // the caption as set
constexpr const char* kMarked = "kestrumMarkedCaption";  // the caption with its access key

bool Eligible(QChar c) { return c.isLetterOrNumber(); }

// The position in caption of the character that becomes its access key; -1 for none.
int ChooseKey(const QString& caption, QSet<QString>& taken) {
  auto free = [&](int i) { return Eligible(caption[i]) && !taken.contains(caption[i].toLower()); };
  int chosen = -1;
  for (int i = 0; i < caption.size() && chosen < 0; ++i)
    if ((i == 0 || caption[i - 1].isSpace()) && free(i)) chosen = i;
  for (int i = 0; i < caption.size() && chosen < 0; ++i)
    if (free(i)) chosen = i;
  if (chosen >= 0) taken.insert(caption[chosen].toLower());
  return chosen;
}

QString Marked(const QString& caption, int key) {
  QString marked;
  for (int i = 0; i < caption.size(); ++i) {
    if (i == key) marked += QLatin1Char('&');
    if (caption[i] == QLatin1Char('&')) marked += QLatin1Char('&');
    marked += caption[i];
  }
  return marked;
}

void Mark(const std::vector<QAction*>& actions) {
  std::vector<QString> plain;
  for (const QAction* a : actions) plain.push_back(PlainCaption(a));
  const std::vector<QString> marked = WithAccessKeys(plain);
  for (size_t i = 0; i < actions.size(); ++i) {
    actions[i]->setProperty(kPlain, plain[i]);
    actions[i]->setProperty(kMarked, marked[i]);
    if (actions[i]->text() != marked[i]) actions[i]->setText(marked[i]);
  }
}

}  // namespace

std::vector<QString> WithAccessKeys(const std::vector<QString>& captions) {
  QSet<QString> taken;
  std::vector<QString> result;
  for (const QString& caption : captions) result.push_back(Marked(caption, ChooseKey(caption, taken)));
  return result;
}

QString PlainCaption(const QAction* action) {
  const QVariant marked = action->property(kMarked);
  if (marked.isValid() && marked.toString() == action->text()) return action->property(kPlain).toString();
  return action->text();
}

void GiveAccessKeys(QMenu& menu) {
  std::vector<QAction*> items;
  for (QAction* a : menu.actions())
    if (!a->isSeparator() && a->isVisible() && !a->text().isEmpty()) items.push_back(a);
  Mark(items);
}

void GiveAccessKeys(QMenuBar& bar) {
  std::vector<QAction*> items;
  for (QAction* a : bar.actions())
    if (!a->isSeparator() && !a->text().isEmpty()) items.push_back(a);
  Mark(items);
}

void KeepAccessKeys(QWidget& root) {
  QList<QMenu*> menus = root.findChildren<QMenu*>();
  if (auto* self = qobject_cast<QMenu*>(&root)) menus.prepend(self);
  for (QMenu* menu : menus) {
    if (menu->property(kMarked).isValid()) continue;  // already kept
    menu->setProperty(kMarked, true);
    QObject::connect(menu, &QMenu::aboutToShow, menu, [menu] { GiveAccessKeys(*menu); });
  }
}

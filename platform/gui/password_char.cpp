// Password characters of edits, through a style that changes only the masking character.
#include "platform/gui/password_char.h"

#include <QLineEdit>
#include <QProxyStyle>

namespace {

// The application's style with another password character; owned by its edit.
class TPasswordCharStyle : public QProxyStyle {
 public:
  TPasswordCharStyle(char ch, QObject* owner) : ch_(ch) { setParent(owner); }

  int styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                QStyleHintReturn* data) const override {
    if (hint == SH_LineEdit_PasswordCharacter) return ch_;
    return QProxyStyle::styleHint(hint, option, widget, data);
  }

 private:
  char ch_;
};

}  // namespace

void SetPasswordChar(QLineEdit& edit, char ch) {
  if (ch == 0) {
    edit.setEchoMode(QLineEdit::Normal);
    return;
  }
  auto* previous = dynamic_cast<TPasswordCharStyle*>(edit.style());
  edit.setStyle(new TPasswordCharStyle(ch, &edit));
  delete previous;
  edit.setEchoMode(QLineEdit::Password);
}

/*
 * Takes one line edit through masking, another mask, clear text and masking again, checking the
 * displayed text after each step and, at the end, that the stored text is unchanged.
 */
#include "platform/gui/password_char.h"

#include <QLineEdit>
#include <gtest/gtest.h>

namespace {

TEST(PasswordCharTest, EditShowsTheChosenCharacterAndKeepsTheText) {
  QLineEdit edit;
  edit.setText("Secret 1");
  SetPasswordChar(edit, '#');
  EXPECT_EQ(QString("########"), edit.displayText());
  SetPasswordChar(edit, '*');
  EXPECT_EQ(QString("********"), edit.displayText());
  SetPasswordChar(edit, 0);
  EXPECT_EQ(QString("Secret 1"), edit.displayText());
  SetPasswordChar(edit, '#');
  EXPECT_EQ(QString("########"), edit.displayText());
  EXPECT_EQ(QString("Secret 1"), edit.text());
}

}  // namespace

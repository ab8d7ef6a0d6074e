/*
 * Runs MessageDlg and CentreOverOwner against real Qt widgets. MessageDlg blocks in its own event
 * loop, so a test queues the answer with a zero timer first and then opens the box, and the queued
 * code finds it as the active modal widget. Another test installs a handler, which answers without
 * a box. The centring tests compare the middles of frames, for dialogs with a set size and for
 * ones sized by their layout.
 */
#include "platform/gui/dialog_basics.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QScreen>
#include <QVBoxLayout>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>
#include <QWidget>

namespace {

// Presses the button with the given text on the message box that is about to open.
void PressLater(const QString& text) {
  QTimer::singleShot(0, [text] {
    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    ASSERT_NE(box, nullptr);
    // The style or translation may put a mnemonic & into a caption, so it is removed before
    // comparing.
    for (QAbstractButton* button : box->buttons())
      if (button->text().remove('&') == text) button->click();
  });
}

TEST(DialogBasicsTest, MessageDlgShowsKindAndReturnsThePressedButton) {
  QString caption;
  QTimer::singleShot(0, [&] {
    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    ASSERT_NE(box, nullptr);
    caption = box->windowTitle();
    EXPECT_EQ(box->text(), "Really?");
    EXPECT_EQ(box->icon(), QMessageBox::Critical);
    box->button(QMessageBox::No)->click();
  });
  EXPECT_EQ(MessageDlg("Really?", TMsgDlgType::mtError, mbYes | mbNo), mrNo);
  EXPECT_EQ(caption, "Error");
  PressLater("Yes");
  EXPECT_EQ(MessageDlg("Sure?", TMsgDlgType::mtConfirmation, mbYes | mbNo), mrYes);
  PressLater("OK");
  // Leaves out the buttons argument, which covers the mbOK default.
  EXPECT_EQ(MessageDlg("Done", TMsgDlgType::mtInformation), mrOk);
}

TEST(DialogBasicsTest, AHandlerAnswersInPlaceOfTheBox) {
  std::string shown;
  auto previous = SetMessageDlgHandler([&](const std::string& text, TMsgDlgType type, int buttons) {
    shown = text;
    EXPECT_EQ(type, TMsgDlgType::mtWarning);
    EXPECT_EQ(buttons, mbOK);
    return static_cast<int>(mrOk);
  });
  EXPECT_EQ(MessageDlg("Careful", TMsgDlgType::mtWarning), mrOk);
  EXPECT_EQ(shown, "Careful");
  // The handler captures the local shown by reference, so it must be taken out before the test
  // returns.
  SetMessageDlgHandler(previous);
}

TEST(DialogBasicsTest, CentreOverOwnerPlacesTheMiddleOverTheOwnersMiddle) {
  QWidget owner;
  owner.setGeometry(100, 100, 400, 300);
  owner.show();
  QWidget dialog;
  dialog.resize(200, 100);
  CentreOverOwner(dialog, &owner);
  // One pixel of tolerance covers the integer halving of odd sizes.
  EXPECT_NEAR(dialog.frameGeometry().center().x(), owner.frameGeometry().center().x(), 1);
  EXPECT_NEAR(dialog.frameGeometry().center().y(), owner.frameGeometry().center().y(), 1);
}

TEST(DialogBasicsTest, ADialogNotShownYetIsCentredWithTheSizeItShowsWith) {
  QWidget owner;
  owner.setGeometry(60, 60, 560, 420);
  auto* inner = new QWidget(&owner);  // a page inside the owner's window
  inner->setGeometry(300, 220, 240, 180);
  owner.show();
  struct Case {
    const QWidget* owner;
    QPoint centre;
  };
  // Built after owner.show(), so the expected middles come from the places the widgets have on the
  // screen.
  for (const Case& c : {Case{&owner, owner.frameGeometry().center()},
                        Case{inner, QRect(inner->mapToGlobal(QPoint(0, 0)), inner->size()).center()},
                        Case{nullptr, QGuiApplication::primaryScreen()->availableGeometry().center()}}) {
    QDialog dialog;
    auto* layout = new QVBoxLayout(&dialog);
    auto* body = new QLabel("Body");
    // A fixed body makes the layout alone decide the dialog's size, as no resize is called.
    body->setFixedSize(160, 80);
    layout->addWidget(body);
    CentreOverOwner(dialog, c.owner);
    // Shown only after centring: had CentreOverOwner measured another size than the one shown, the
    // middle would be off here.
    dialog.show();
    EXPECT_NEAR(dialog.frameGeometry().center().x(), c.centre.x(), 1);
    EXPECT_NEAR(dialog.frameGeometry().center().y(), c.centre.y(), 1);
  }
}

}  // namespace

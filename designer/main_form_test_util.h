// The designer's window under a script: a fixture whose dialogs answer from its members,
// and helpers that type, click and read files.
#pragma once

#include <QComboBox>
#include <QFile>
#include <QListWidget>
#include <QPrinter>
#include <QToolButton>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTextEdit>
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "designer/insert_field.h"
#include "designer/main_form.h"
#include "designer/template_edit.h"

inline std::string Bytes(const QString& path) {
  QFile file(path);
  file.open(QIODevice::ReadOnly);
  return file.readAll().toStdString();
}

inline void WriteFile(const QString& path, const std::string& bytes) {
  QFile file(path);
  file.open(QIODevice::WriteOnly);
  file.write(bytes.data(), static_cast<qint64>(bytes.size()));
}

class Designer : public ::testing::Test {
 protected:
  Designer() : window_(Dialogs()) {
    window_.show();
    window_.activateWindow();
    EXPECT_TRUE(QTest::qWaitForWindowActive(&window_));
    window_.RichViewEdit1->setFocus();
  }

  TDesignerDialogs Dialogs() {
    TDesignerDialogs d;
    d.OpenFile = [this](QWidget*, const QString& title) {
      asked_.push_back(title.toStdString());
      return open_path_;
    };
    d.SaveFile = [this](QWidget*, const QString& title, const QString&) {
      asked_.push_back(title.toStdString());
      return save_path_;
    };
    d.AskSave = [this](QWidget*, const QString& text) {
      asked_.push_back(text.toStdString());
      return answer_;
    };
    d.ShowMessage = [this](QWidget*, const QString& text) { messages_.push_back(text.toStdString()); };
    d.PickColor = [this](QWidget* parent, const QColor& initial) {
      picked_from_ = initial.name().toStdString();
      auto* button = qobject_cast<QToolButton*>(parent);
      picker_under_ = button == nullptr ? "" : button->objectName().toStdString() +
                                                   (button->isDown() ? " down" : " up");
      return picked_color_;
    };
    d.AskBackground = [this](QWidget*, TBackground& background) {
      ++background_asked_;
      background = background_answer_;
      return true;
    };
    d.AskPictureSize = [this](QWidget*, QSizeF& size, const QSizeF&) {
      size_asked_ = size;
      if (size_answer_.isEmpty()) return false;
      size = size_answer_;
      return true;
    };
    d.Beep = [this] { ++beeps_; };
    d.AskTableSize = [](QWidget*, int& rows, int& columns) {
      rows = 1;
      columns = 2;
      return true;
    };
    d.AskListFormat = [this](QWidget*, QTextListFormat& format) {
      list_asked_ = format;
      if (list_answer_.style() == QTextListFormat::ListStyleUndefined && !list_none_) return false;
      format = list_answer_;
      return true;
    };
    d.OpenPicture = [this](QWidget*) { return picture_path_; };
    d.AskHyperlink = [this](QWidget*, QString& text, bool text_fixed, QString& target) {
      link_asked_ = {text.toStdString(), text_fixed ? "fixed" : "free", target.toStdString()};
      if (!text_fixed) text = link_text_;
      target = link_target_;
      return true;
    };
    d.AskSymbol = [this](QWidget*, QString& family, QChar& symbol) {
      if (symbol_.isNull()) return false;
      family = symbol_family_;
      symbol = symbol_;
      return true;
    };
    d.OpenLink = [this](const QString& target) { opened_links_.push_back(target.toStdString()); };
    d.AskFont = [this](QWidget*, QFont& font) {
      font_asked_ = font;
      if (font_answer_.family().isEmpty()) return false;
      font = font_answer_;
      return true;
    };
    d.AskCharFormat = [this](QWidget*, QTextCharFormat& format) {
      char_format_asked_ = format;
      if (char_format_answer_.isEmpty()) return false;
      format = char_format_answer_;
      return true;
    };
    d.AskParagraph = [this](QWidget*, QTextBlockFormat& format) {
      paragraph_asked_ = format;
      if (paragraph_answer_.isEmpty()) return false;
      format = paragraph_answer_;
      return true;
    };
    d.AskParagraphBorders = [this](QWidget*, TBorderLines& borders) {
      borders_asked_ = borders;
      if (!borders_answer_) return false;
      borders = *borders_answer_;
      return true;
    };
    d.AskTableProperties = [this](QWidget*, int& border, int& padding) {
      table_asked_ = {border, padding};
      if (table_answer_.first < 0) return false;
      border = table_answer_.first;
      padding = table_answer_.second;
      return true;
    };
    d.AskPrinter = [this](QWidget*, QPrinter& printer) {
      printed_title_ = printer.docName().toStdString();
      printer.setOutputFormat(QPrinter::PdfFormat);
      printer.setOutputFileName(print_path_);
      return !print_path_.isEmpty();
    };
    return d;
  }

  TfrmInsertField& Dialog() { return *window_.frmInsertField(); }

  void Type(const QString& text) { QTest::keyClicks(window_.RichViewEdit1, text); }
  void Enter() { QTest::keyClick(window_.RichViewEdit1, Qt::Key_Return); }

  void ChooseCategory(const char* name) {
    Dialog().cmbFields->setCurrentIndex(Dialog().cmbFields->findText(QString::fromLatin1(name)));
  }
  QListWidgetItem* Entry(const char* text) {
    const auto found = Dialog().lstFields->findItems(QString::fromLatin1(text), Qt::MatchExactly);
    EXPECT_EQ(found.size(), 1) << text;
    return found.value(0);
  }
  void DoubleClick(const char* text) {
    QListWidget* list = Dialog().lstFields;
    QListWidgetItem* item = Entry(text);
    list->scrollToItem(item);
    const QPoint at = list->visualItemRect(item).center();
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, at);
    QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, at);
  }
  void SelectAndInsert(const char* text) {
    Dialog().lstFields->setCurrentItem(Entry(text));
    QTest::mouseClick(Dialog().btnInsert, Qt::LeftButton);
  }
  void Shortcut(int key) {
    window_.activateWindow();
    QTest::keyClick(window_.RichViewEdit1, static_cast<Qt::Key>(key), Qt::ControlModifier);
  }
  QString Text() const { return window_.RichViewEdit1->toPlainText(); }
  // Saves the document as name in the test's folder and opens that file again.
  void SaveAndReopen(const char* name) {
    save_path_ = dir_.filePath(QString::fromLatin1(name));
    ASSERT_TRUE(window_.SaveAs());
    ASSERT_TRUE(window_.OpenTemplate(save_path_));
  }
  QAction* Command(const char* name) {
    QAction* action = window_.findChild<QAction*>(QString::fromLatin1(name));
    EXPECT_NE(action, nullptr) << name;
    return action;
  }

  QTemporaryDir dir_;
  QString open_path_, save_path_;
  QMessageBox::StandardButton answer_ = QMessageBox::Cancel;
  std::vector<std::string> asked_, messages_;
  int beeps_ = 0;
  QTextListFormat list_answer_;  // Bullets and Numbering answers this; undefined cancels
  bool list_none_ = false;       // ... unless None is meant
  QTextListFormat list_asked_;   // what the dialog was shown
  QString picture_path_;                  // Insert Picture opens this
  QString link_text_, link_target_;       // the Hyperlink dialog answers these
  std::vector<std::string> link_asked_;   // text, "fixed" or "free", target it was shown
  QString symbol_family_;                 // the Symbol dialog answers these; a null symbol cancels
  QChar symbol_;
  std::vector<std::string> opened_links_;
  QColor picked_color_{0, 0, 160};        // the colour picker answers this; invalid cancels
  std::string picked_from_;               // the colour it started from
  std::string picker_under_;              // the button it dropped under, "down" or "up" then
  TBackground background_answer_;         // the Background dialog answers this
  int background_asked_ = 0;
  QSizeF size_answer_;                    // the picture size asked answers this; empty cancels
  QSizeF size_asked_;
  QFont font_answer_{QString()};        // the simple font dialog answers this; no family cancels
  QFont font_asked_;
  QTextCharFormat char_format_answer_;  // the advanced one answers this; empty cancels
  QTextCharFormat char_format_asked_;
  QTextBlockFormat paragraph_answer_;   // the paragraph dialog answers this; empty cancels
  QTextBlockFormat paragraph_asked_;
  std::optional<TBorderLines> borders_answer_;  // the borders dialog answers this; none cancels
  TBorderLines borders_asked_;
  std::pair<int, int> table_answer_{-1, -1};  // border and padding; a negative border cancels
  std::pair<int, int> table_asked_{-1, -1};
  QString print_path_;          // where printing goes, as PDF; "" cancels the print dialog
  std::string printed_title_;   // the document name the printer was given
  TfrmMain window_;
};


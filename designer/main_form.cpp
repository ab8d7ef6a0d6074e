// The designer's editor window.
#include "designer/main_form.h"

#include <QAction>
#include <algorithm>
#include <cmath>
#include <QApplication>
#include <QCloseEvent>
#include <QColorDialog>
#include <QComboBox>
#include <QDesktopServices>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QImage>
#include <QFontDatabase>
#include <QFontDialog>
#include <QInputDialog>
#include <QPrintDialog>
#include <QPrinter>
#include <QKeyEvent>
#include <QLabel>
#include <QMenuBar>
#include <QScreen>
#include <QSpinBox>
#include <QStatusBar>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextEdit>
#include <QTextTable>
#include <QToolBar>
#include <QToolButton>

#include "designer/insert_field.h"
#include "designer/designer_icons.h"
#include "designer/borders_dialog.h"
#include "designer/designer_language.h"
#include "designer/font_dialog.h"
#include "designer/format_dialogs.h"
#include "designer/insert_dialogs.h"
#include "designer/insert_objects.h"
#include "designer/list_format.h"
#include "designer/paragraph_dialog.h"
#include "designer/search_dialog.h"
#include "designer/table_cells.h"
#include "designer/template_edit.h"
#include "designer/template_print.h"
#include "designer/text_search.h"
#include "platform/gui/rtf_document.h"

namespace {

// Shared by the open and save dialogs, so both offer the same kind of file. SaveFile below adds
// the matching ending to a name typed without one.
const char kFilter[] = "Kestrum Report Templates (*.rtf)";

// "Hint|Status text": the short part becomes the tooltip, the long part the status bar text.
void SetHint(QAction* action, const QString& hint) {
  // Without a bar the whole hint serves as both texts. In "Open|Opens a report from disk" the bar
  // is at index 4, so the tooltip is the first 4 characters, "Open", and the status text starts at
  // index 5.
  const int bar = hint.indexOf('|');
  action->setToolTip(bar < 0 ? hint : hint.left(bar));
  action->setStatusTip(bar < 0 ? hint : hint.mid(bar + 1));
}

// The desktop's colour dialog over parent, for the dialogs that let the user pick colours.
auto ColorDialogOver(QWidget* parent) {
  // The returned function keeps the bare pointer, so it must not outlive parent. Its users here
  // are dialogs that run and end within one call. An invalid colour means the user cancelled.
  return [parent](const QColor& initial) { return QColorDialog::getColor(initial, parent); };
}

}  // namespace

// Connects the window's questions to the real Qt dialogs. The commands of TfrmMain reach these
// dialogs through the functions stored here, so a different set can be passed to its constructor
// without touching the commands. A cancelled dialog is reported as false, an empty path or an
// invalid colour, and the commands then return before they change the document. Values passed by
// reference hold the user's choice only when true is returned.
TDesignerDialogs TDesignerDialogs::Standard() {
  TDesignerDialogs d;
  d.OpenFile = [](QWidget* parent, const QString& title) {
    return QFileDialog::getOpenFileName(parent, title, QString(), QString::fromLatin1(kFilter));
  };
  d.SaveFile = [](QWidget* parent, const QString& title, const QString& name) {
    QString path =
        QFileDialog::getSaveFileName(parent, title, name, QString::fromLatin1(kFilter));
    // The dialog can return a name typed without an ending. "report" becomes "report.rtf", while
    // "report.txt" is left as it is, and so is "report.v2", whose last part counts as an ending.
    if (!path.isEmpty() && QFileInfo(path).suffix().isEmpty()) path += QStringLiteral(".rtf");
    return path;
  };
  d.AskSave = [](QWidget* parent, const QString& text) {
    // Three answers are needed because FormCloseQuery has to tell throwing the changes away (No)
    // from staying in the document (Cancel).
    return QMessageBox::question(parent, QStringLiteral("Kestrum Report Designer"), text,
                                 QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
  };
  d.ShowMessage = [](QWidget* parent, const QString& text) {
    QMessageBox::warning(parent, QStringLiteral("Kestrum Report Designer"), text);
  };
  d.PickColor = [](QWidget* parent, const QColor& initial) {
    // Sixteen greys from white to black are offered as the custom colours.
    for (int i = 0; i < 16; ++i) {
      // The step of 17 spreads sixteen values over the full range, as 15 * 17 = 255: i = 0 gives
      // 255 (white), i = 1 gives 238 and i = 15 gives 0 (black).
      const int grey = 255 - i * 17;
      QColorDialog::setCustomColor(i, QColor(grey, grey, grey));
    }
    // PickColorUnder passes the toolbar button itself as parent; this is how the function knows
    // that the picker belongs under a button. With another parent the standard dialog is used.
    auto* button = qobject_cast<QToolButton*>(parent);
    if (button == nullptr) return QColorDialog::getColor(initial, parent);
    // A toolbar button's picker drops down under it.
    QColorDialog dialog(initial, button->window());
    // A dialog is a window of its own and is placed in screen coordinates, so the button's lower
    // left corner has to be mapped to the screen first.
    dialog.move(button->mapToGlobal(QPoint(0, button->height())));
    // Cancel gives an invalid colour, just as QColorDialog::getColor does, so callers need one
    // test, isValid, for both kinds of picker.
    return dialog.exec() == QDialog::Accepted ? dialog.selectedColor() : QColor();
  };
  d.Beep = [] { QApplication::beep(); };
  d.AskTableSize = [](QWidget* parent, int& rows, int& columns) {
    bool ok = false;
    // The values passed in are the ones first shown. The questions come one after the other, and
    // cancelling the first skips the second. When the second is cancelled, rows already holds the
    // new answer, so callers may use the numbers only after true.
    rows = QInputDialog::getInt(parent, QStringLiteral("Insert Table"), QStringLiteral("Rows:"),
                                rows, 1, 500, 1, &ok);
    if (!ok) return false;
    columns = QInputDialog::getInt(parent, QStringLiteral("Insert Table"),
                                   QStringLiteral("Columns:"), columns, 1, 63, 1, &ok);
    return ok;
  };
  d.AskListFormat = [](QWidget* parent, QTextListFormat& format) {
    TfrmListFormat dialog(parent);
    dialog.SetFormat(format);
    if (dialog.exec() != QDialog::Accepted) return false;
    format = dialog.Format();
    return true;
  };
  d.OpenPicture = [](QWidget* parent) {
    return QFileDialog::getOpenFileName(
        parent, QStringLiteral("Insert Picture"), QString(),
        QStringLiteral("Pictures (*.png *.jpg *.jpeg *.bmp *.gif);;All files (*)"));
  };
  d.AskHyperlink = [](QWidget* parent, QString& text, bool text_fixed, QString& target) {
    TfrmHyperlink dialog(text, text_fixed, target, parent);
    if (dialog.exec() != QDialog::Accepted) return false;
    text = dialog.edtText->text();
    target = dialog.edtTarget->text();
    return true;
  };
  d.AskSymbol = [](QWidget* parent, QString& family, QChar& symbol) {
    TfrmSymbol dialog(parent);
    dialog.Choose(family, symbol);
    // OK without a chosen character counts as Cancel, so a true result always comes with a
    // character to insert.
    if (dialog.exec() != QDialog::Accepted || dialog.Symbol().isNull()) return false;
    family = dialog.Family();
    symbol = dialog.Symbol();
    return true;
  };
  d.OpenLink = [](const QString& target) { QDesktopServices::openUrl(QUrl::fromUserInput(target)); };
  d.AskBackground = [](QWidget* parent, TBackground& background) {
    TfrmBackground dialog(
        background,
        [parent] {
          return QFileDialog::getOpenFileName(parent, QStringLiteral("Background Picture"), QString(),
                                              QStringLiteral("Pictures (*.png *.jpg *.jpeg)"));
        },
        ColorDialogOver(parent), parent);
    if (dialog.exec() != QDialog::Accepted) return false;
    background = dialog.Background();
    return true;
  };
  d.AskPictureSize = [](QWidget* parent, QSizeF& size, const QSizeF& natural) {
    TfrmPictureSize dialog(size, natural, parent);
    if (dialog.exec() != QDialog::Accepted) return false;
    size = dialog.Size();
    return true;
  };
  d.AskFont = [](QWidget* parent, QFont& font) {
    bool ok = false;
    // getFont returns a font even when the user cancels, so the result is kept apart and copied to
    // font only when ok was set.
    const QFont chosen = QFontDialog::getFont(&ok, font, parent);
    if (ok) font = chosen;
    return ok;
  };
  d.AskCharFormat = [](QWidget* parent, QTextCharFormat& format) {
    TfrmFont dialog(format, ColorDialogOver(parent), parent);
    if (dialog.exec() != QDialog::Accepted) return false;
    format = dialog.Format();
    return true;
  };
  d.AskParagraph = [](QWidget* parent, QTextBlockFormat& format) {
    TfrmParagraph dialog(format, parent);
    if (dialog.exec() != QDialog::Accepted) return false;
    format = dialog.Format();
    return true;
  };
  d.AskParagraphBorders = [](QWidget* parent, TBorderLines& borders) {
    TfrmParagraphBorders dialog(borders, ColorDialogOver(parent), parent);
    if (dialog.exec() != QDialog::Accepted) return false;
    borders = dialog.Borders();
    return true;
  };
  d.AskTableProperties = [](QWidget* parent, int& border, int& padding) {
    TfrmTableProperties dialog(border, padding, parent);
    if (dialog.exec() != QDialog::Accepted) return false;
    border = dialog.spnBorder->value();
    padding = dialog.spnPadding->value();
    return true;
  };
  d.AskPrinter = [](QWidget* parent, QPrinter& printer) {
    // The dialog works on the caller's printer directly. After true it carries the chosen printer
    // and page settings, and nothing needs to be copied back.
    QPrintDialog dialog(&printer, parent);
    return dialog.exec() == QDialog::Accepted;
  };
  return d;
}

// Builds the window in the order in which its parts need each other: the editor first, because the
// actions connect to it; then the actions, which the menus and toolbars pick up; then the two
// modeless dialogs, whose callbacks lead back into this window. The empty document is started
// last. Later, user commands change the document through cursors taken from RichViewEdit1, and the
// signals connected here keep the title, combo boxes and check marks in step with it.
TfrmMain::TfrmMain(TDesignerDialogs dialogs, QWidget* parent)
    : QMainWindow(parent), dialogs_(std::move(dialogs)) {
  setObjectName(QStringLiteral("frmMain"));
  RichViewEdit1 = new TTemplateEdit(this);
  RichViewEdit1->setObjectName(QStringLiteral("RichViewEdit1"));
  QTextCharFormat normal;
  normal.setFontFamilies({QStringLiteral("Arial")});
  normal.setFontPointSize(8);
  // The default font covers text that names no font of its own, while the character format below
  // makes typed text carry the family and size itself, where the font commands and combo boxes
  // read them.
  RichViewEdit1->document()->setDefaultFont(QFont(QStringLiteral("Arial"), 8));
  RichViewEdit1->setCurrentCharFormat(normal);
  setCentralWidget(RichViewEdit1);
  CreateActions();
  CreateMenusAndToolbars();
  statusBar();
  resize(798, 530 + menuBar()->sizeHint().height() + statusBar()->sizeHint().height() + 60);

  // The dialogs are children of the window and also owned by members. The members are destroyed
  // before QWidget deletes the remaining children, and a deleted child leaves its parent's list,
  // so each dialog is deleted once. Do not move this ownership to a place that outlives the
  // window.
  insert_field_ = std::make_unique<TfrmInsertField>(this);
  // The dialogs know nothing of the editor. They report through these functions, which capture
  // this, and are destroyed with the window.
  insert_field_->OnInsert = [this](const QString& tag) { InsertTag(tag); };
  search_ = std::make_unique<TfrmSearch>(this);
  search_->OnFindNext = [this](const TSearchOptions& options) { FindNextWith(options); };
  search_->OnReplace = [this](const TSearchOptions& options, const QString& replacement) {
    Replace(options, replacement);
  };
  search_->OnReplaceAll = [this](const TSearchOptions& options, const QString& replacement) {
    ReplaceAllWith(options, replacement);
  };

  connect(RichViewEdit1, &TTemplateEdit::Jump, this, &TfrmMain::RichViewEdit1Jump);
  connect(RichViewEdit1, &QTextEdit::currentCharFormatChanged, this,
          &TfrmMain::RichViewEdit1CurTextStyleChanged);
  connect(RichViewEdit1->document(), &QTextDocument::modificationChanged, this,
          &TfrmMain::UpdateDesignerTitle);
  // Needs the menus and font actions, because it changes their captions; it therefore comes after
  // CreateMenusAndToolbars.
  LocalizeDesigner(TDesignerLanguage::EnglishUS());
  // Start with an empty document named "Untitled.rtf".
  file_.New(*RichViewEdit1->document());
  // Set again after file_.New has worked on the document, so typing starts in Arial 8 whatever
  // happened to the caret's format there.
  RichViewEdit1->setCurrentCharFormat(normal);
  UpdateDesignerTitle();
  // Called by hand, since the signal comes only with a change; the combo boxes and check marks are
  // then right before the caret first moves.
  RichViewEdit1CurTextStyleChanged();
}

// Stays in this file, where the dialogs held by the unique_ptr members are complete types, as
// deleting them requires.
TfrmMain::~TfrmMain() = default;

// Makes an action owned by the window. The object name is more than a label: the toolbars and the
// icon loop find actions again by it with findChild, so it has to be unique and spelled the same
// in all places. The caller still has to connect the action and put it into a menu or toolbar.
QAction* TfrmMain::Action(const QString& name, const QString& caption, const QString& hint,
                          const QKeySequence& shortcut) {
  auto* action = new QAction(caption, this);
  action->setObjectName(name);
  // Without a hint the caption is used, freed of its shortcut mark and dots: "Bullets and
  // &Numbering..." becomes "Bullets and Numbering".
  SetHint(action, hint.isEmpty() ? QString(caption).remove('&').remove(QStringLiteral("...")) : hint);
  if (!shortcut.isEmpty()) action->setShortcut(shortcut);
  return action;
}

// Makes the actions that are kept in members, before any menu exists. The file commands and the
// field command are placed later by CreateMenusAndToolbars; the search and print commands are
// placed here.
void TfrmMain::CreateActions() {
  rvActionNew1 = Action(QStringLiteral("rvActionNew1"), QStringLiteral("&New"),
                        QStringLiteral("New|Creates a new blank report"), QKeySequence(Qt::CTRL | Qt::Key_N));
  rvActionOpen1 = Action(QStringLiteral("rvActionOpen1"), QStringLiteral("&Open..."),
                         QStringLiteral("Open|Opens a report from disk"), QKeySequence(Qt::CTRL | Qt::Key_O));
  rvActionSave1 = Action(QStringLiteral("rvActionSave1"), QStringLiteral("&Save"),
                         QStringLiteral("Save|Saves the report to disk"), QKeySequence(Qt::CTRL | Qt::Key_S));
  rvActionSaveAs1 = Action(QStringLiteral("rvActionSaveAs1"), QStringLiteral("Save &As..."),
                           QStringLiteral("Save As...|Saves the report to disk with a new name"));
  mitExit = Action(QStringLiteral("mitExit"), QStringLiteral("E&xit"), QString());
  mnuInsertDatabaseField = Action(
      QStringLiteral("mnuInsertDatabaseField"), QStringLiteral("Kestrum Database Field..."),
      QStringLiteral("Insert Field|Insert one of the available Kestrum database fields into the report"));
  connect(rvActionNew1, &QAction::triggered, this, &TfrmMain::New);
  connect(rvActionOpen1, &QAction::triggered, this, &TfrmMain::Open);
  connect(rvActionSave1, &QAction::triggered, this, &TfrmMain::Save);
  connect(rvActionSaveAs1, &QAction::triggered, this, &TfrmMain::SaveAs);
  connect(mitExit, &QAction::triggered, this, &TfrmMain::mitExitClick);
  connect(mnuInsertDatabaseField, &QAction::triggered, this, &TfrmMain::mnuInsertDatabaseFieldClick);
  // Searching and printing live on their shortcuts and the editor's context menu.
  rvActionFind1 = Action(QStringLiteral("rvActionFind1"), QStringLiteral("&Find..."),
                         QStringLiteral("Find|Finds text"), QKeySequence(Qt::CTRL | Qt::Key_F));
  rvActionFindNext1 = Action(QStringLiteral("rvActionFindNext1"), QStringLiteral("Find &Next"),
                             QStringLiteral("Find Next|Finds the next occurrence of the text"),
                             QKeySequence(Qt::Key_F3));
  rvActionReplace1 = Action(QStringLiteral("rvActionReplace1"), QStringLiteral("&Replace..."),
                            QStringLiteral("Replace|Replaces text"), QKeySequence(Qt::CTRL | Qt::Key_H));
  rvActionPrint1 = Action(QStringLiteral("rvActionPrint1"), QStringLiteral("&Print..."),
                          QStringLiteral("Print|Prints the report"), QKeySequence(Qt::CTRL | Qt::Key_P));
  // A lambda, because triggered carries a bool of its own (the checked state), which a direct
  // connection would pass to Find as its replace argument.
  connect(rvActionFind1, &QAction::triggered, this, [this] { Find(false); });
  connect(rvActionFindNext1, &QAction::triggered, this, &TfrmMain::FindNext);
  connect(rvActionReplace1, &QAction::triggered, this, [this] { Find(true); });
  connect(rvActionPrint1, &QAction::triggered, this, &TfrmMain::Print);
  // A shortcut works only when a widget holds its action. These four are in none of the menu bar's
  // menus, so the window itself has to hold them.
  addActions({rvActionFind1, rvActionFindNext1, rvActionReplace1, rvActionPrint1});
  RichViewEdit1->SetMenuActions(
      {rvActionFind1, rvActionFindNext1, rvActionReplace1, nullptr, rvActionPrint1});
}

// Builds the menus first and the toolbars after them, because the toolbars show the same actions.
// An action that is needed again is carried along in a local variable, such as bold or aligns, or
// found again by its object name. A command in both places is therefore one object, and its check
// mark, icon and shortcut are set once. When adding a toolbar button, create its menu command
// above the toolbar code.
void TfrmMain::CreateMenusAndToolbars() {
  QTextEdit* edit = RichViewEdit1;
  // handler may take the bool of triggered, as Word Wrap does, or nothing at all. The action is
  // returned for the toolbars further down.
  const auto add = [this](QMenu* menu, const QString& name, const QString& caption,
                          const QKeySequence& keys, auto handler) {
    QAction* action = Action(name, caption, QString(), keys);
    connect(action, &QAction::triggered, this, handler);
    menu->addAction(action);
    return action;
  };
  // A style command: apply sets or clears the style in a format, shown tells whether a
  // format has it (the command's check mark follows the text at the caret).
  const auto toggle = [this](QMenu* menu, const QString& name, const QString& caption,
                             const QKeySequence& keys, auto apply, auto shown) {
    QAction* action = Action(name, caption, QString(), keys);
    action->setCheckable(true);
    // Remembered so that RichViewEdit1CurTextStyleChanged can set the mark by calling shown with
    // the format at the caret.
    style_commands_.push_back({action, shown});
    // A checkable action flips its mark before it emits triggered, so on is the new state. The
    // format built here holds just the one property, and merging it leaves the family, size,
    // colours and other styles of the selected text alone.
    connect(action, &QAction::triggered, this, [this, apply](bool on) {
      QTextCharFormat format;
      apply(format, on);
      MergeFormat(format);
    });
    menu->addAction(action);
    return action;
  };

  QMenu* file = mnuFile = menuBar()->addMenu(QStringLiteral("&File"));
  file->addActions({rvActionNew1, rvActionOpen1, rvActionSave1, rvActionSaveAs1});
  file->addSeparator();
  file->addAction(mitExit);

  QMenu* editMenu = mnuEdit = menuBar()->addMenu(QStringLiteral("&Edit"));
  QAction* undo = add(editMenu, QStringLiteral("rvActionUndo1"), QStringLiteral("&Undo"),
                      QKeySequence(Qt::CTRL | Qt::Key_Z), [edit] { edit->undo(); });
  QAction* redo = add(editMenu, QStringLiteral("rvActionRedo1"), QStringLiteral("&Redo"),
                      QKeySequence(Qt::CTRL | Qt::Key_Y), [edit] { edit->redo(); });
  editMenu->addSeparator();
  QAction* cut = add(editMenu, QStringLiteral("rvActionCut1"), QStringLiteral("Cu&t"),
                     QKeySequence(Qt::CTRL | Qt::Key_X), [edit] { edit->cut(); });
  QAction* copy = add(editMenu, QStringLiteral("rvActionCopy1"), QStringLiteral("&Copy"),
                      QKeySequence(Qt::CTRL | Qt::Key_C), [edit] { edit->copy(); });
  QAction* paste = add(editMenu, QStringLiteral("rvActionPaste1"), QStringLiteral("&Paste"),
                       QKeySequence(Qt::CTRL | Qt::Key_V), [edit] { edit->paste(); });
  editMenu->addSeparator();
  add(editMenu, QStringLiteral("rvActionInsertPageBreak1"), QStringLiteral("Insert Page &Break"),
      QKeySequence(Qt::CTRL | Qt::Key_Return), [this] { InsertPageBreak(); });
  add(editMenu, QStringLiteral("rvActionRemovePageBreak1"), QStringLiteral("R&emove Page Break"),
      QKeySequence(), [this] { RemovePageBreak(); });
  editMenu->addSeparator();
  add(editMenu, QStringLiteral("rvActionSelectAll1"), QStringLiteral("Select &All"),
      QKeySequence(Qt::CTRL | Qt::Key_A), [edit] { edit->selectAll(); });

  QMenu* font = mnuFont = menuBar()->addMenu(QStringLiteral("Fo&nt"));
  // The simple font dialog (the desktop's) and the advanced one with every format kept.
  rvActionFontEx1 = add(font, QStringLiteral("rvActionFontEx1"), QStringLiteral("&Font..."),
                        QKeySequence(), [this, edit] {
                          // The dialog is started with the first family the text names, or Arial,
                          // and with 8 points when the text has no size, the same fallbacks that
                          // the combo boxes show.
                          const QTextCharFormat current = edit->currentCharFormat();
                          QFont chosen = current.font();
                          const QStringList families = current.fontFamilies().toStringList();
                          const QString family = families.isEmpty() ? QStringLiteral("Arial") : families.first();
                          chosen.setFamilies({family});
                          if (current.fontPointSize() <= 0) chosen.setPointSize(8);
                          if (!dialogs_.AskFont(this, chosen)) return;
                          // Starts from an empty format and sets just what this dialog can change,
                          // so colours, capitals and overline in the selection survive the merge.
                          QTextCharFormat format;
                          // family still holds what the text had before the dialog opened, and
                          // chosen holds what came back; both are needed to decide which name is
                          // stored.
                          format.setFontFamilies({KeptFamily(family, chosen.family())});
                          format.setFontPointSize(chosen.pointSizeF());
                          format.setFontWeight(chosen.bold() ? QFont::Bold : QFont::Normal);
                          format.setFontItalic(chosen.italic());
                          format.setFontUnderline(chosen.underline());
                          format.setFontStrikeOut(chosen.strikeOut());
                          MergeFormat(format);
                        });
  rvActionFonts1 = add(font, QStringLiteral("rvActionFonts1"), QStringLiteral("F&ont..."),
                       QKeySequence(), [this, edit] {
                         QTextCharFormat format = edit->currentCharFormat();
                         // Text that names no family is shown as Arial here too, as in the simple
                         // dialog, the font combo box and the symbol command.
                         if (format.fontFamilies().toStringList().isEmpty())
                           format.setFontFamilies({QStringLiteral("Arial")});
                         if (!dialogs_.AskCharFormat(this, format)) return;
                         MergeFormat(format);
                       });
  font->addSeparator();
  QMenu* style = font->addMenu(QStringLiteral("&Style"));
  // A weight above Normal counts as bold, not just Bold itself. Text in DemiBold therefore shows
  // the check mark, and a click takes it to Normal.
  QAction* bold = toggle(style, QStringLiteral("rvActionFontBold1"), QStringLiteral("&Bold"),
                         QKeySequence(Qt::CTRL | Qt::Key_B), [](QTextCharFormat& f, bool on) {
                           f.setFontWeight(on ? QFont::Bold : QFont::Normal);
                         },
                         [](const QTextCharFormat& f) { return f.fontWeight() > QFont::Normal; });
  QAction* italic = toggle(style, QStringLiteral("rvActionFontItalic1"), QStringLiteral("&Italic"),
                           QKeySequence(Qt::CTRL | Qt::Key_I),
                           [](QTextCharFormat& f, bool on) { f.setFontItalic(on); },
                           [](const QTextCharFormat& f) { return f.fontItalic(); });
  QAction* underline = toggle(style, QStringLiteral("rvActionFontUnderline1"),
                              QStringLiteral("&Underline"), QKeySequence(Qt::CTRL | Qt::Key_U),
                              [](QTextCharFormat& f, bool on) { f.setFontUnderline(on); },
                              [](const QTextCharFormat& f) { return f.fontUnderline(); });
  QAction* strike = toggle(style, QStringLiteral("rvActionFontStrikeout1"),
                           QStringLiteral("&Strikeout"), QKeySequence(),
                           [](QTextCharFormat& f, bool on) { f.setFontStrikeOut(on); },
                           [](const QTextCharFormat& f) { return f.fontStrikeOut(); });
  toggle(style, QStringLiteral("rvActionFontAllCaps1"), QStringLiteral("&All Capitals"),
         QKeySequence(), [](QTextCharFormat& f, bool on) {
           f.setFontCapitalization(on ? QFont::AllUppercase : QFont::MixedCase);
         },
         [](const QTextCharFormat& f) { return f.fontCapitalization() == QFont::AllUppercase; });
  QAction* overline = toggle(style, QStringLiteral("rvActionFontOverline1"), QStringLiteral("&Overline"),
                             QKeySequence(), [](QTextCharFormat& f, bool on) { f.setFontOverline(on); },
                             [](const QTextCharFormat& f) { return f.fontOverline(); });
  QMenu* size = font->addMenu(QStringLiteral("Si&ze"));
  // 0.8 is 1 / 1.25, so Shrink takes back a Grow: 8 points grow to 10, and 10 * 0.8 is 8 again.
  add(size, QStringLiteral("rvActionFontShrink1"), QStringLiteral("&Shrink"), QKeySequence(),
      [this] { ChangeSize(0.8, true); });
  add(size, QStringLiteral("rvActionFontGrow1"), QStringLiteral("&Grow"), QKeySequence(),
      [this] { ChangeSize(1.25, true); });
  QAction* shrink1 = add(size, QStringLiteral("rvActionFontShrinkOnePoint1"),
                         QStringLiteral("Shrink by One &Point"), QKeySequence(),
                         [this] { ChangeSize(-1, false); });
  QAction* grow1 = add(size, QStringLiteral("rvActionFontGrowOnePoint1"),
                       QStringLiteral("Grow by One P&oint"), QKeySequence(),
                       [this] { ChangeSize(1, false); });
  font->addSeparator();
  QAction* color = add(font, QStringLiteral("rvActionFontColor1"), QStringLiteral("Text &Color..."),
                       QKeySequence(), [this] { ColorAction(false); });
  QAction* background = add(font, QStringLiteral("rvActionFontBackColor1"),
                            QStringLiteral("Text &Background Color..."), QKeySequence(),
                            [this] { ColorAction(true); });

  QMenu* para = mnuParagraph = menuBar()->addMenu(QStringLiteral("&Paragraph"));
  add(para, QStringLiteral("rvActionParagraph1"), QStringLiteral("&Paragraph..."), QKeySequence(),
      [this, edit] {
        QTextCursor cursor = edit->textCursor();
        // The dialog shows and sets the paragraphs' own margins, without their borders' room.
        QTextBlockFormat format = OwnMargins(cursor.blockFormat());
        if (!dialogs_.AskParagraph(this, format)) return;
        // Runs for each paragraph of the selection on that paragraph's own format, so what the
        // dialog's format does not mention can differ between them and stays so.
        ChangeParagraphFormats(cursor, [&format](QTextBlockFormat& paragraph) {
          // The room for the borders is part of the stored margins. It is taken out before the
          // dialog's margins are merged and added again afterwards; without this step the result
          // would mix margins with and without that room.
          paragraph = OwnMargins(paragraph);
          paragraph.merge(format);
          AddBorderRoom(paragraph);
        });
      });
  add(para, QStringLiteral("rvActionParaBorder1"), QStringLiteral("B&orders..."), QKeySequence(),
      [this, edit] {
        QTextCursor cursor = edit->textCursor();
        // The dialog starts with the borders of the caret's paragraph, and its answer then goes to
        // all the paragraphs selected.
        TBorderLines borders = ParagraphBorders(cursor.blockFormat());
        if (!dialogs_.AskParagraphBorders(this, borders)) return;
        ChangeParagraphFormats(cursor, [&borders](QTextBlockFormat& paragraph) { SetParagraphBorders(paragraph, borders); });
      });
  para->addSeparator();
  // Kept in menu order for the Formatting toolbar, which shows these four as one group.
  QList<QAction*> aligns;
  const std::pair<const char*, Qt::Alignment> alignments[] = {
      {"Align &Left", Qt::AlignLeft}, {"Align &Center", Qt::AlignHCenter},
      {"Align &Right", Qt::AlignRight}, {"&Justify", Qt::AlignJustify}};
  const char* align_names[] = {"rvActionAlignLeft1", "rvActionAlignCenter1",
                               "rvActionAlignRight1", "rvActionJustify1"};
  // alignments and align_names are read with the same index, so their entries have to stay in the
  // same order.
  for (int i = 0; i < 4; ++i) {
    // Copied into the handler, because the arrays are gone by the time the command is used.
    const Qt::Alignment a = alignments[i].second;
    aligns << add(para, QString::fromLatin1(align_names[i]), QString::fromLatin1(alignments[i].first),
                  QKeySequence(), [edit, a] { edit->setAlignment(a); });
  }
  para->addSeparator();
  add(para, QStringLiteral("rvActionParaList1"), QStringLiteral("Bullets and &Numbering..."),
      QKeySequence(), [this, edit] {
        // textCursor returns a copy, but edits made through it change the shared document. The
        // editor's own caret and selection are adjusted by Qt, so nothing has to be handed back
        // here.
        QTextCursor cursor = edit->textCursor();
        QTextListFormat format = CurrentListFormat(cursor);
        if (!dialogs_.AskListFormat(this, format)) return;
        ApplyListFormat(cursor, format);
      });
  QAction* bullets = add(para, QStringLiteral("rvActionParaBullets1"), QStringLiteral("&Bullets"),
                         QKeySequence(), [edit] {
                           QTextCursor cursor = edit->textCursor();
                           ToggleList(cursor, QTextListFormat::ListDisc);
                         });
  QAction* numbering = add(para, QStringLiteral("rvActionParaNumbering1"),
                           QStringLiteral("N&umbering"), QKeySequence(), [edit] {
                             QTextCursor cursor = edit->textCursor();
                             ToggleList(cursor, QTextListFormat::ListDecimal);
                           });
  // Word Wrap is on for a paragraph unless it was set to keep each line whole.
  rvActionParaWordWrap1 = add(para, QStringLiteral("rvActionParaWordWrap1"), QStringLiteral("&Word Wrap"),
                              QKeySequence(), [edit](bool wrap) {
                                // Holds one property only, so merging it does not level the
                                // margins, borders or alignment of the selected paragraphs.
                                QTextBlockFormat change;
                                change.setNonBreakableLines(!wrap);
                                edit->textCursor().mergeBlockFormat(change);  // every selected paragraph
                              });
  rvActionParaWordWrap1->setCheckable(true);
  rvActionParaWordWrap1->setChecked(true);
  // Makes the mark follow the paragraph at the caret. setChecked does not emit triggered, so
  // moving the caret changes no paragraph.
  connect(edit, &QTextEdit::cursorPositionChanged, this, [this, edit] {
    rvActionParaWordWrap1->setChecked(!edit->textCursor().blockFormat().nonBreakableLines());
  });
  para->addSeparator();
  QAction* indentDec = add(para, QStringLiteral("rvActionIndentDec1"),
                           QStringLiteral("&Decrease Indent"), QKeySequence(),
                           [this] { ChangeIndent(-1); });
  QAction* indentInc = add(para, QStringLiteral("rvActionIndentInc1"),
                           QStringLiteral("&Increase Indent"), QKeySequence(),
                           [this] { ChangeIndent(1); });
  para->addSeparator();
  add(para, QStringLiteral("rvActionLineSpacing1001"), QStringLiteral("Single Line Spacing"),
      QKeySequence(), [this] { SetLineSpacing(100); });
  add(para, QStringLiteral("rvActionLineSpacing1501"), QStringLiteral("1.5 Line Spacing"),
      QKeySequence(), [this] { SetLineSpacing(150); });
  add(para, QStringLiteral("rvActionLineSpacing2001"), QStringLiteral("Double Line Spacing"),
      QKeySequence(), [this] { SetLineSpacing(200); });
  para->addSeparator();
  QAction* paraColor = add(para, QStringLiteral("rvActionParaColor1"),
                           QStringLiteral("Paragraph &Background Color..."), QKeySequence(), [this] {
                             QTextBlockFormat format = RichViewEdit1->textCursor().blockFormat();
                             // ToolButton39 is assigned near the end of this function. That is
                             // early enough, because the handler reads the member when the command
                             // is used, not now.
                             const QColor picked = PickColorUnder(ToolButton39, format.background().color());
                             if (!picked.isValid()) return;
                             QTextBlockFormat change;
                             change.setBackground(picked);
                             RichViewEdit1->textCursor().mergeBlockFormat(change);
                           });

  QMenu* format = mnuFormat = menuBar()->addMenu(QStringLiteral("F&ormat"));
  add(format, QStringLiteral("rvActionBackground1"), QStringLiteral("&Background..."), QKeySequence(),
      [this, edit] {
        TBackground background = DocumentBackground(*edit->document());
        if (!dialogs_.AskBackground(this, background)) return;
        // The result is an error text, empty on success.
        const std::string error = SetDocumentBackground(*edit->document(), background);
        if (!error.empty()) dialogs_.ShowMessage(this, QString::fromStdString(error));
      });
  add(format, QStringLiteral("rvActionBackgroundColor1"), QStringLiteral("Background &Color..."),
      QKeySequence(), [this, edit] {
        // Begins with the present background and replaces just its colour, so its other settings
        // are handed back unchanged. Without a colour the picker starts at white.
        TBackground background = DocumentBackground(*edit->document());
        const QColor picked = dialogs_.PickColor(
            this, background.Color.isValid() ? background.Color : QColor(Qt::white));
        if (!picked.isValid()) return;
        background.Color = picked;
        SetDocumentBackground(*edit->document(), background);
      });
  add(format, QStringLiteral("rvActionFillColor1"), QStringLiteral("&Fill Color..."), QKeySequence(),
      [this, edit] {
        QTextCursor cursor = edit->textCursor();
        // The colour is invalid when there is none to show, and the picker then starts at white.
        const QColor now = FillColor(cursor);
        const QColor picked = dialogs_.PickColor(this, now.isValid() ? now : QColor(Qt::white));
        if (picked.isValid()) SetFillColor(cursor, picked);
      });
  format->addSeparator();
  add(format, QStringLiteral("rvActionItemProperties1"), QStringLiteral("Item &Properties..."),
      QKeySequence(Qt::ALT | Qt::Key_Return), [this, edit] {
        // The item at the caret that has properties of its own: a picture.
        QTextCursor picture = PictureAt(edit->textCursor());
        // Without a picture at the caret there is nothing to edit, and the user hears a beep
        // instead of seeing an empty dialog.
        if (picture.isNull()) {
          dialogs_.Beep();
          return;
        }
        const QTextImageFormat image = picture.charFormat().toImageFormat();
        QImage natural;
        // Decoded just to learn the picture's own size in pixels, which the dialog gets beside the
        // present size. Bytes that cannot be decoded leave natural null, with a size of 0 by 0.
        natural.loadFromData(PictureBytes(*edit->document(), image.name()));
        QSizeF size = PictureSize(picture);
        if (!dialogs_.AskPictureSize(this, size, QSizeF(natural.size()))) return;
        SetPictureSize(picture, size);
      });

  QMenu* insert = mnuInsert = menuBar()->addMenu(QStringLiteral("&Insert"));
  insert->addAction(mnuInsertDatabaseField);
  insert->addSeparator();
  QAction* picture = add(insert, QStringLiteral("rvActionInsertPicture1"),
                         QStringLiteral("&Picture..."), QKeySequence(), [this] { InsertPictureClick(); });
  add(insert, QStringLiteral("rvActionInsertHLine1"), QStringLiteral("&Horizontal Line"),
      QKeySequence(), [edit] {
        QTextCursor cursor = edit->textCursor();
        InsertHorizontalLine(cursor);
        // InsertHorizontalLine leaves its cursor in the paragraph below the line; handing it back
        // puts the caret there.
        edit->setTextCursor(cursor);
      });
  QAction* hyperlink = add(insert, QStringLiteral("rvActionInsertHyperlink1"),
                           QStringLiteral("Hyper&link..."), QKeySequence(),
                           [this] { InsertHyperlinkClick(); });
  add(insert, QStringLiteral("rvActionInsertSymbol1"), QStringLiteral("&Symbol..."), QKeySequence(),
      [this] { InsertSymbolClick(); });

  // Has to come before the toolbars. They look up the table actions by name, and cell_borders_bar_
  // is created on this call's way through CreateCellBorders. A lookup made earlier would give a
  // null action.
  CreateTableMenu();

  auto* main = addToolBar(QStringLiteral("Main"));
  main->setObjectName(QStringLiteral("Main"));
  main->addActions({rvActionNew1, rvActionOpen1, rvActionSave1});
  btnInsertDatabaseField = new QToolButton(main);
  btnInsertDatabaseField->setObjectName(QStringLiteral("btnInsertDatabaseField"));
  btnInsertDatabaseField->setText(QStringLiteral("Field"));
  // The icon is found by the object name, so the name has to be set first.
  btnInsertDatabaseField->setIcon(DesignerIcon(btnInsertDatabaseField->objectName()));
  btnInsertDatabaseField->setToolTip(QStringLiteral("Insert Field"));
  btnInsertDatabaseField->setStatusTip(
      QStringLiteral("Insert one of the available Kestrum database fields into the report"));
  connect(btnInsertDatabaseField, &QToolButton::clicked, this,
          &TfrmMain::btnInsertDatabaseFieldClick);
  main->addWidget(btnInsertDatabaseField);
  main->addSeparator();
  main->addActions({cut, copy, paste});
  main->addSeparator();
  main->addActions({undo, redo});
  main->addSeparator();
  main->addAction(picture);
  main->addAction(findChild<QAction*>(QStringLiteral("rvActionInsertTable1")));
  main->addAction(hyperlink);
  findChild<QAction*>(QStringLiteral("rvActionInsertTable1"))->setIconText(QStringLiteral("Table"));

  auto* fonts = addToolBar(QStringLiteral("Font"));
  fonts->setObjectName(QStringLiteral("Font"));
  cmbFont = new QComboBox(fonts);
  cmbFont->setObjectName(QStringLiteral("cmbFont"));
  cmbFont->setEditable(true);
  // With the completer off and NoInsert set, the text stays as typed until Enter applies it, and a
  // name that is not in the list does not become an entry of it.
  cmbFont->setCompleter(nullptr);
  cmbFont->setInsertPolicy(QComboBox::NoInsert);
  cmbFont->addItems(DesignerFontFamilies());
  cmbFont->setMinimumWidth(160);
  cmbFontSize = new QComboBox(fonts);
  cmbFontSize->setObjectName(QStringLiteral("cmbFontSize"));
  cmbFontSize->setEditable(true);
  cmbFontSize->setCompleter(nullptr);
  cmbFontSize->setInsertPolicy(QComboBox::NoInsert);
  // Each combo box has its picture before it; its caption is its tool tip.
  for (const auto& [combo, caption] : {std::pair{cmbFont, "Font"}, {cmbFontSize, "Font Size"}}) {
    auto* picture = new QLabel(fonts);
    picture->setObjectName(combo->objectName() + QStringLiteral("Picture"));
    picture->setPixmap(DesignerIcon(combo->objectName()).pixmap(16, 16));
    picture->setContentsMargins(4, 0, 2, 0);
    for (QWidget* widget : {static_cast<QWidget*>(picture), static_cast<QWidget*>(combo)})
      widget->setToolTip(QString::fromLatin1(caption));
    fonts->addWidget(picture);
    fonts->addWidget(combo);
  }
  // Enter in either box is handled in eventFilter, which tells the two apart by their pointers.
  for (QComboBox* combo : {cmbFont, cmbFontSize}) combo->installEventFilter(this);

  addToolBarBreak();
  auto* formatting = addToolBar(QStringLiteral("Formatting"));
  formatting->setObjectName(QStringLiteral("Formatting"));
  formatting->addActions({bold, italic, underline, strike, overline, grow1, shrink1, color, background});
  formatting->addSeparator();
  formatting->addActions(aligns);
  formatting->addSeparator();
  formatting->addActions({bullets, numbering, indentDec, indentInc, paraColor});
  // The commands of the Main and Formatting toolbars show pictures, their captions as tool tips
  // (the menus show the same pictures beside the captions).
  for (const QString& name : DesignerIconNames())
    if (auto* action = findChild<QAction*>(name)) action->setIcon(DesignerIcon(name));
  // The buttons whose colour pickers drop down under them.
  const auto button_of = [formatting](QAction* action, const char* name) {
    // The toolbar has a button for an action only after the action was added to it, so this must
    // follow the addActions calls above.
    auto* button = qobject_cast<QToolButton*>(formatting->widgetForAction(action));
    button->setObjectName(QString::fromLatin1(name));
    return button;
  };
  // These three buttons are the places under which PickColorUnder opens the colour picker.
  ToolButton36 = button_of(color, "ToolButton36");
  ToolButton38 = button_of(background, "ToolButton38");
  ToolButton39 = button_of(paraColor, "ToolButton39");

  // The Table menu's commands on buttons, in the menu's order, after the cell borders'.
  addToolBarBreak();
  addToolBar(cell_borders_bar_);
  auto* tables = addToolBar(QStringLiteral("Table"));
  tables->setObjectName(QStringLiteral("Table"));
  tables->setToolButtonStyle(Qt::ToolButtonTextOnly);  // Insert Table has a picture for the Main toolbar
  const std::pair<const char*, const char*> table_buttons[] = {
      {"rvActionInsertTable1", nullptr},       {nullptr, nullptr},
      {"rvActionTableInsertRowsAbove1", "Row+ Above"}, {"rvActionTableInsertRowsBelow1", "Row+ Below"},
      {"rvActionTableInsertColLeft1", "Col+ Left"},    {"rvActionTableInsertColRight1", "Col+ Right"},
      {nullptr, nullptr},
      {"rvActionTableDeleteRows1", "Row-"},    {"rvActionTableDeleteCols1", "Col-"},
      {"rvActionTableDeleteTable1", "Table-"}, {nullptr, nullptr},
      {"rvActionTableMergeCells1", "Merge"},   {"rvActionTableSplitCells1", "Split"},
      {nullptr, nullptr},
      {"rvActionTableGrid1", "Grid"},          {"rvActionTableProperties1", "Props"}};
  for (const auto& [name, text] : table_buttons) {
    // A null name stands for a separator between the groups of buttons.
    if (name == nullptr) {
      tables->addSeparator();
      continue;
    }
    QAction* action = findChild<QAction*>(QString::fromLatin1(name));
    // The icon text is what a text-only button shows, while the menu keeps the full caption.
    // Insert Table has no text here because it already got "Table" for the Main toolbar, and both
    // buttons share one action.
    if (text != nullptr) action->setIconText(QString::fromLatin1(text));
    tables->addAction(action);
  }

  // activated comes from a choice made by the user, not from setCurrentIndex in code, so
  // refreshing the boxes does not come back as a command.
  connect(cmbFont, &QComboBox::activated, this, &TfrmMain::cmbFontClick);
  connect(cmbFontSize, &QComboBox::activated, this, &TfrmMain::cmbFontSizeClick);
}

// Builds the Table menu, its submenus and, through CreateCellBorders, the cell border toolbar. The
// handlers take a new cursor from the editor on each use, because tables and cells come and go
// between commands. Commands that go through the here helper do nothing outside a table, while the
// selecting, aligning, merging, splitting and property commands beep there.
void TfrmMain::CreateTableMenu() {
  QMenu* menu = mnuTable = menuBar()->addMenu(QStringLiteral("&Table"));
  QTextEdit* edit = RichViewEdit1;
  const auto add = [this, menu](const char* name, const char* caption, auto handler) {
    QAction* action = Action(QString::fromLatin1(name), QString::fromLatin1(caption), QString());
    connect(action, &QAction::triggered, this, handler);
    menu->addAction(action);
  };
  // The table and cell at the caret; nothing when the caret is outside a table.
  const auto here = [edit](auto change) {
    // change gets the table and the caret's cell by reference for the length of this call. A
    // command that deletes the table must not touch either of them afterwards.
    QTextCursor cursor = edit->textCursor();
    if (QTextTable* table = cursor.currentTable()) change(*table, table->cellAt(cursor));
  };
  add("rvActionInsertTable1", "&Insert Table...", [this, edit] {
    int rows = 2, columns = 3;
    if (!dialogs_.AskTableSize(this, rows, columns)) return;
    QList<QTextLength> widths;  // the page's width in equal columns
    // With 3 columns each width is 9000 / 3 / 15 = 200, and with 4 it is 150; the sum is 600 for
    // any number of columns.
    for (int c = 0; c < columns; ++c)
      widths << QTextLength(QTextLength::FixedLength, 9000.0 / columns / 15.0);
    QTextCursor cursor = edit->textCursor();
    // The table and the joining below it are undone together, as one step.
    cursor.beginEditBlock();
    const QTextBlock at = cursor.block();
    // At the start of a paragraph (an empty one too) the table goes before it: inserting splits
    // the paragraph, and the empty part left above the table would show as a blank line. That
    // part is joined to the paragraph before it when that one is in the same frame (the
    // document's first paragraph and a cell's first one have none).
    const bool join_above = cursor.atBlockStart() && !cursor.hasSelection() && at.previous().isValid() &&
                            QTextCursor(at.previous()).currentFrame() == cursor.currentFrame();
    // The position of the separator that ends the paragraph before. With "ab" at positions 0 and 1
    // its separator is at 2 and the next paragraph starts at 3, so joint is 2. It is taken before
    // the table goes in, and text inserted after it does not move it.
    const int joint = at.position() - 1;
    cursor.insertTable(rows, columns, TemplateTableFormat(widths));  // the caret goes into the first cell
    if (join_above) {
      QTextCursor join(edit->document());
      join.setPosition(joint);
      // Deletes the separator at joint, which joins the empty part above the table to the
      // paragraph before it.
      join.deleteChar();
    }
    cursor.endEditBlock();
    edit->setTextCursor(cursor);
  });
  menu->addSeparator();
  add("rvActionTableInsertRowsAbove1", "Insert Row &Above", [here] {
    here([](QTextTable& t, const QTextTableCell& c) { t.insertRows(c.row(), 1); });
  });
  add("rvActionTableInsertRowsBelow1", "Insert Row &Below", [here] {
    // The row after the caret's. On the last row, index 2 in a table of 3, this gives 3, which
    // equals the row count and appends the new row.
    here([](QTextTable& t, const QTextTableCell& c) { t.insertRows(c.row() + 1, 1); });
  });
  add("rvActionTableInsertColLeft1", "Insert Column &Left", [here] {
    here([](QTextTable& t, const QTextTableCell& c) { t.insertColumns(c.column(), 1); });
  });
  add("rvActionTableInsertColRight1", "Insert Column &Right", [here] {
    here([](QTextTable& t, const QTextTableCell& c) { t.insertColumns(c.column() + 1, 1); });
  });
  menu->addSeparator();
  // Deletes the caret's table; the caret goes to the paragraph after it.
  const auto remove_table = [edit](QTextTable& table) {
    QTextCursor caret = edit->textCursor();
    // DeleteTable returns the position where the caret belongs. table refers to an object that is
    // gone after this call.
    caret.setPosition(DeleteTable(table));
    edit->setTextCursor(caret);
  };
  // Deletes the selected rows or columns (or the caret's). The caret stays in the table, in the
  // row or column that took their place (the last one when they were at the end), so the next
  // table command still finds it; deleting them all deletes the table.
  const auto remove = [edit, remove_table](bool rows) {
    QTextCursor cursor = edit->textCursor();
    QTextTable* table = cursor.currentTable();
    if (table == nullptr) return;
    // Covers the selected cells, or the caret's cell when none are selected, so the command needs
    // no selection.
    const TCellRange range = SelectedCells(cursor);
    int row = range.Row, column = range.Column;
    if (rows) {
      // Tested before anything is removed, because QTextTable deletes itself when it loses all its
      // rows, and the code below still uses the table.
      if (range.Rows >= table->rows()) {
        remove_table(*table);
        return;
      }
      table->removeRows(range.Row, range.Rows);
      // Row numbers start at 0. Deleting 2 rows from row 2 of a table of 4 leaves 2 rows, and
      // min(2, 1) = 1 puts the caret in the new last row. Deleting row 0 instead keeps row = 0,
      // which is then the row that moved up.
      row = std::min(range.Row, table->rows() - 1);
    } else {
      if (range.Columns >= table->columns()) {
        remove_table(*table);
        return;
      }
      table->removeColumns(range.Column, range.Columns);
      column = std::min(range.Column, table->columns() - 1);
    }
    edit->setTextCursor(table->cellAt(std::min(row, table->rows() - 1),
                                      std::min(column, table->columns() - 1)).firstCursorPosition());
  };
  add("rvActionTableDeleteRows1", "Delete R&ows", [remove] { remove(true); });
  add("rvActionTableDeleteCols1", "Delete &Columns", [remove] { remove(false); });
  add("rvActionTableDeleteTable1", "Delete &Table", [here, remove_table] {
    here([remove_table](QTextTable& t, const QTextTableCell&) { remove_table(t); });
  });
  menu->addSeparator();
  // The Select and Align Cell Contents submenus work on the selected cells or the caret's.
  const auto sub_add = [this](QMenu* sub, const char* name, const char* caption,
                              const QKeySequence& keys, auto handler) {
    QAction* action = Action(QString::fromLatin1(name), QString::fromLatin1(caption), QString(), keys);
    connect(action, &QAction::triggered, this, handler);
    sub->addAction(action);
  };
  // The frame shared by the four Select commands: range_of gets the table and the cells selected
  // now, and returns the cells to select instead. Each command thus only has to widen or replace
  // the range.
  const auto select = [this, edit](auto range_of) {
    QTextCursor cursor = edit->textCursor();
    QTextTable* table = cursor.currentTable();
    if (table == nullptr) {
      dialogs_.Beep();
      return;
    }
    edit->setTextCursor(SelectCells(*table, range_of(*table, SelectedCells(cursor))));
  };
  QMenu* select_menu = menu->addMenu(QStringLiteral("&Select"));
  sub_add(select_menu, "rvActionTableSelectTable1", "Select &Table", QKeySequence(Qt::ALT | Qt::Key_Clear),
          [select] { select([](QTextTable& t, TCellRange) { return TCellRange{0, t.rows(), 0, t.columns()}; }); });
  sub_add(select_menu, "rvActionTableSelectCols1", "Select &Columns", QKeySequence(), [select] {
    // A TCellRange holds the first row, the number of rows, the first column and the number of
    // columns. With columns 1 and 2 selected in a table of 5 rows this gives {0, 5, 1, 2}: all the
    // rows, the same columns.
    select([](QTextTable& t, TCellRange r) { return TCellRange{0, t.rows(), r.Column, r.Columns}; });
  });
  sub_add(select_menu, "rvActionTableSelectRows1", "Select &Rows", QKeySequence(), [select] {
    select([](QTextTable& t, TCellRange r) { return TCellRange{r.Row, r.Rows, 0, t.columns()}; });
  });
  sub_add(select_menu, "rvActionTableSelectCell1", "Select C&ell", QKeySequence(), [select, edit] {
    // Goes by the caret and not by the present selection. The spans make the range cover a merged
    // cell as a whole.
    select([edit](QTextTable& t, TCellRange) {
      const QTextTableCell cell = t.cellAt(edit->textCursor());
      return TCellRange{cell.row(), cell.rowSpan(), cell.column(), cell.columnSpan()};
    });
  });
  QMenu* align_menu = menu->addMenu(QStringLiteral("&Align Cell Contents"));
  const std::pair<const char*, QTextCharFormat::VerticalAlignment> alignments[] = {
      {"rvActionTableCellVAlignTop1", QTextCharFormat::AlignTop},
      {"rvActionTableCellVAlignMiddle1", QTextCharFormat::AlignMiddle},
      {"rvActionTableCellVAlignBottom1", QTextCharFormat::AlignBottom}};
  const char* align_captions[] = {"&Top", "&Center", "&Bottom"};
  // The captions are in an array of their own, matched to alignments by index.
  for (int i = 0; i < 3; ++i) {
    const QTextCharFormat::VerticalAlignment alignment = alignments[i].second;
    sub_add(align_menu, alignments[i].first, align_captions[i], QKeySequence(), [this, edit, alignment] {
      QTextCursor cursor = edit->textCursor();
      if (cursor.currentTable() == nullptr) dialogs_.Beep(); else SetCellAlignment(cursor, alignment);
    });
  }
  // Adds its submenu at this point, so the place of this call decides where Cell Borders stands in
  // the menu.
  CreateCellBorders(menu);
  menu->addSeparator();
  // Merging needs cells selected; splitting needs a merged cell at the caret.
  add("rvActionTableMergeCells1", "&Merge Cells", [this, edit] {
    QTextCursor cursor = edit->textCursor();
    QTextTable* table = cursor.currentTable();
    // selectedTableCells gives -1 when no cells are selected, and the same start value covers the
    // case without a table. A single selected cell gives 1 * 1 = 1, which is below 2 and refused
    // as well.
    int first_row = -1, rows = 0, first_column = -1, columns = 0;
    if (table != nullptr) cursor.selectedTableCells(&first_row, &rows, &first_column, &columns);
    if (table == nullptr || first_row < 0 || rows * columns < 2) {
      dialogs_.Beep();
      return;
    }
    table->mergeCells(cursor);
    // The merged cell is found at the upper left corner of the old selection; the caret goes
    // there, and the cell selection ends.
    edit->setTextCursor(table->cellAt(first_row, first_column).firstCursorPosition());
  });
  add("rvActionTableSplitCells1", "S&plit Cells", [this, edit] {
    QTextCursor cursor = edit->textCursor();
    QTextTable* table = cursor.currentTable();
    // An invalid cell stands for "no table here", so the test below covers that case together with
    // a cell that is not merged.
    const QTextTableCell cell = table != nullptr ? table->cellAt(cursor) : QTextTableCell();
    if (!cell.isValid() || (cell.rowSpan() == 1 && cell.columnSpan() == 1)) {
      dialogs_.Beep();
      return;
    }
    // The last two numbers are the size the cell shrinks to. With 1 by 1 the rest of its area
    // becomes single cells again.
    table->splitCell(cell.row(), cell.column(), 1, 1);
  });
  menu->addSeparator();
  QAction* grid = Action(QStringLiteral("rvActionTableGrid1"), QStringLiteral("Show &Grid Lines"), QString());
  grid->setCheckable(true);
  // Set before the connection, so taking over the editor's setting does not send it back. The
  // signal is toggled and not triggered, so a change of the mark made by code reaches the editor
  // too.
  grid->setChecked(RichViewEdit1->ShowGridLines());
  connect(grid, &QAction::toggled, RichViewEdit1, &TTemplateEdit::SetShowGridLines);
  menu->addAction(grid);
  add("rvActionTableProperties1", "Table P&roperties...", [this, edit] {
    QTextTable* table = edit->textCursor().currentTable();
    if (table == nullptr) {
      dialogs_.Beep();
      return;
    }
    QTextTableFormat format = table->format();
    // The format stores real numbers and the dialog works with whole ones, so a border of 1.5 is
    // shown as 2.
    int border = static_cast<int>(std::lround(format.border()));
    int padding = static_cast<int>(std::lround(format.cellPadding()));
    if (!dialogs_.AskTableProperties(this, border, padding)) return;
    format.setBorder(border);
    format.setCellPadding(padding);
    // format is a copy, so the changes have no effect on the table until it is set again. Starting
    // from the table's format keeps its column widths and other properties.
    table->setFormat(format);
  });
}

// Turns the table of commands below into one action each, shown both in the submenu and on the
// Cell Borders toolbar. A click takes the editor's cursor, lets ToggleCellEdges change the
// document and then refreshes all the marks, since drawing one edge can complete or break a group
// such as Outside or All. The toolbar is only created here; CreateMenusAndToolbars puts it into
// the window.
void TfrmMain::CreateCellBorders(QMenu* menu) {
  QTextEdit* edit = RichViewEdit1;
  QMenu* borders = menu->addMenu(QStringLiteral("Cell B&orders"));
  cell_borders_bar_ = new QToolBar(QStringLiteral("Cell Borders"), this);
  cell_borders_bar_->setObjectName(QStringLiteral("Cell Borders"));
  struct Command {
    const char* name;
    const char* caption;
    const char* button;
    TCellEdges edges;
  };
  const Command commands[] = {
      {"rvActionTableCellAllBorders1", "&All Borders", "All", TCellEdges::All},
      {"rvActionTableCellOutsideBorders1", "&Outside Borders", "Outside", TCellEdges::Outside},
      {"rvActionTableCellInsideBorders1", "&Inside Borders", "Inside", TCellEdges::Inside},
      {nullptr, nullptr, nullptr, TCellEdges::None},
      {"rvActionTableCellTopBorder1", "&Top Border", "Top", TCellEdges::Top},
      {"rvActionTableCellBottomBorder1", "&Bottom Border", "Bottom", TCellEdges::Bottom},
      {"rvActionTableCellLeftBorder1", "&Left Border", "Left", TCellEdges::Left},
      {"rvActionTableCellRightBorder1", "&Right Border", "Right", TCellEdges::Right},
      {nullptr, nullptr, nullptr, TCellEdges::None},
      {"rvActionTableCellInsideHBorder1", "Inside &Horizontal Border", "Inside H", TCellEdges::InsideHorizontal},
      {"rvActionTableCellInsideVBorder1", "Inside &Vertical Border", "Inside V", TCellEdges::InsideVertical},
      {nullptr, nullptr, nullptr, TCellEdges::None},
      {"rvActionTableCellNoBorders1", "&No Border", "None", TCellEdges::None}};
  // Each command draws its edges of the selected cells or takes them away when all are drawn;
  // its check mark tells which, as the caret moves.
  auto checked = std::make_shared<std::vector<std::pair<QAction*, TCellEdges>>>();
  // This function is copied into several connections, and it is made before the list is filled.
  // The shared pointer lets the copies see the complete list and keeps it alive as long as a
  // connection holds one.
  const auto show_checks = [edit, checked] {
    const QTextCursor cursor = edit->textCursor();
    for (const auto& [action, edges] : *checked) action->setChecked(CellEdgesShown(cursor, edges));
  };
  for (const Command& command : commands) {
    if (command.name == nullptr) {
      borders->addSeparator();
      cell_borders_bar_->addSeparator();
      continue;
    }
    QAction* action = Action(QString::fromLatin1(command.name), QString::fromLatin1(command.caption), QString());
    action->setIconText(QString::fromLatin1(command.button));
    const TCellEdges edges = command.edges;
    // "No Border" has no state of its own to show, so it stays an ordinary command without a mark.
    if (edges != TCellEdges::None) {
      action->setCheckable(true);
      checked->emplace_back(action, edges);
    }
    connect(action, &QAction::triggered, this, [this, edit, edges, show_checks] {
      QTextCursor cursor = edit->textCursor();
      // false means nothing could be changed, for example because the caret is in no table.
      if (!ToggleCellEdges(cursor, edges)) dialogs_.Beep();
      show_checks();  // the click toggled the mark, whatever the command did
    });
    borders->addAction(action);
    cell_borders_bar_->addAction(action);
  }
  connect(edit, &QTextEdit::cursorPositionChanged, this, show_checks);
  // A selection can end or grow without a move of the caret that this list would notice, so its
  // own signal is needed beside the one for the position.
  connect(edit, &QTextEdit::selectionChanged, this, show_checks);
  connect(edit->document(), &QTextDocument::contentsChanged, this, show_checks);  // undo and redo too
}

// Makes Enter in the font and size boxes apply their text. It is installed on those two alone, so
// a combo box that is not cmbFont has to be cmbFontSize; a third one would need a case of its own.
// All other events go on to the base class.
bool TfrmMain::eventFilter(QObject* watched, QEvent* event) {
  auto* combo = qobject_cast<QComboBox*>(watched);
  if (combo != nullptr && event->type() == QEvent::KeyPress) {
    // The cast is valid because the event's type was checked first. The main Enter key and the one
    // on the number pad have different codes, so both are compared.
    const int key = static_cast<QKeyEvent*>(event)->key();
    if (key == Qt::Key_Return || key == Qt::Key_Enter) {
      // Enter is swallowed: it applies what the combo box shows.
      combo == cmbFont ? cmbFontClick() : cmbFontSizeClick();
      return true;
    }
  }
  return QMainWindow::eventFilter(watched, event);
}

// Puts a language's captions on the menus, the Exit command and the two font commands. The number
// beside each menu is its entry in the language's messages. An empty message leaves the caption as
// it was, so a partial translation does not produce blank menus. It may be called again for
// another language.
void TfrmMain::LocalizeDesigner(const TDesignerLanguage& language) {
  // Text is Unicode throughout, so the fonts need no character set of the language's.
  const std::pair<QMenu*, int> menus[] = {{mnuFile, 1},      {mnuEdit, 2},   {mnuFormat, 3},
                                          {mnuFont, 4},      {mnuParagraph, 5}, {mnuInsert, 6},
                                          {mnuTable, 7}};
  for (const auto& [menu, entry] : menus) {
    const std::string caption = language.Message(entry);
    if (!caption.empty()) menu->setTitle(QString::fromStdString(caption));
  }
  if (const std::string exit = language.Message(10); !exit.empty())
    mitExit->setText(QString::fromStdString(exit));
  // The two font dialogs tell themselves apart; the captions are built afresh each time.
  if (!rvActionFontEx1->property("caption").isValid()) {
    // The first call stores the plain captions. Later calls build on these, since adding to the
    // present text would repeat the ending: "&Font... (Standard) (Standard)".
    rvActionFontEx1->setProperty("caption", rvActionFontEx1->text());
    rvActionFonts1->setProperty("caption", rvActionFonts1->text());
  }
  rvActionFontEx1->setText(rvActionFontEx1->property("caption").toString() + QStringLiteral(" (Standard)"));
  rvActionFonts1->setText(rvActionFonts1->property("caption").toString() + QStringLiteral(" (Advanced)"));
}

// ---- the document and its file

void TfrmMain::UpdateDesignerTitle() {
  // Print uses this name for its job, so it is refreshed together with the window title. New,
  // Open, OpenTemplate and WriteTo call this function, and so does each change of the document's
  // modified state.
  print_title_ = QFileInfo(QString::fromStdString(file_.FileName())).fileName();
  setWindowTitle(QString::fromStdString(DesignerTitle(file_.FileName(), file_.IsNew())));
}

// Has to be asked before the document is replaced or the window closes; true means the caller may
// go on. An unchanged document passes without a question. Yes passes only when Save succeeded, so
// a cancelled Save As or a failed write keeps the document open, as Cancel does.
bool TfrmMain::FormCloseQuery() {
  if (!RichViewEdit1->document()->isModified()) return true;
  const QString name = QFileInfo(QString::fromStdString(file_.FileName())).fileName();
  switch (dialogs_.AskSave(this, QStringLiteral("Save changes to %1?").arg(name))) {
    case QMessageBox::Yes: return Save();
    case QMessageBox::No: return true;
    default: return false;
  }
}

void TfrmMain::closeEvent(QCloseEvent* event) {
  if (FormCloseQuery()) {
    // The field dialog is modeless and a window of its own, so it is put away together with the
    // main window.
    insert_field_->hide();
    event->accept();
  } else {
    event->ignore();
  }
}

// close leads to closeEvent, so Exit asks about unsaved changes just as the window's close button
// does.
void TfrmMain::mitExitClick() { close(); }

void TfrmMain::New() {
  if (!FormCloseQuery()) return;
  file_.New(*RichViewEdit1->document());
  UpdateDesignerTitle();
}

void TfrmMain::Open() {
  // Asked before the file dialog opens, so the user settles the old document first. Cancelling the
  // file dialog afterwards leaves that document in the editor.
  if (!FormCloseQuery()) return;
  const QString path = dialogs_.OpenFile(this, QStringLiteral("Open Kestrum Report"));
  if (path.isEmpty()) return;
  const std::string error = file_.Open(path.toStdString(), *RichViewEdit1->document());
  if (!error.empty()) dialogs_.ShowMessage(this, QString::fromStdString(error));
  // Done after a failure as well, so the title agrees with whatever file_ now holds.
  UpdateDesignerTitle();
}

// Opens a path that is already known, such as the one from the command line. false covers both a
// user who kept the present document and a file that could not be read; only the second shows a
// message.
bool TfrmMain::OpenTemplate(const QString& path) {
  if (!FormCloseQuery()) return false;
  const std::string error = file_.Open(path.toStdString(), *RichViewEdit1->document());
  UpdateDesignerTitle();
  if (error.empty()) return true;
  dialogs_.ShowMessage(this, QString::fromStdString(error));
  return false;
}

// A new document has no file yet, and one that lost content on reading must not replace its
// original; both go to SaveAs. The result is true only when the file was written, and
// FormCloseQuery relies on that.
bool TfrmMain::Save() {
  if (file_.IsNew()) return SaveAs();
  if (!file_.Dropped().empty()) {
    // Overwriting would lose what the editor could not read; the original stays.
    dialogs_.ShowMessage(this, QString::fromStdString(file_.DroppedMessage()));
    return SaveAs();
  }
  return WriteTo(QString::fromStdString(file_.FileName()));
}

bool TfrmMain::SaveAs() {
  const QString proposed = QString::fromStdString(file_.FileName());
  const QString path = dialogs_.SaveFile(this, QStringLiteral("Save Kestrum Report As"), proposed);
  if (path.isEmpty()) return false;
  // Compared as files and not as text, so another way of writing the same path is recognised too.
  // With dropped content the original must not be overwritten under any spelling, and the user can
  // try again with another name.
  if (!file_.Dropped().empty() && QFileInfo(path) == QFileInfo(proposed)) {
    dialogs_.ShowMessage(this, QString::fromStdString(file_.DroppedMessage()));
    return false;
  }
  return WriteTo(path);
}

// The last step of both Save and SaveAs. On an error the document stays marked as modified, so
// closing the window asks about it again.
bool TfrmMain::WriteTo(const QString& path) {
  const std::string error = file_.Save(path.toStdString(), *RichViewEdit1->document());
  if (!error.empty()) {
    dialogs_.ShowMessage(this, QString::fromStdString(error));
    return false;
  }
  RichViewEdit1->document()->setModified(false);
  // setModified leads here by its signal only when the document was modified. Saving an unchanged
  // document under a new name sends no signal, so the title is refreshed directly.
  UpdateDesignerTitle();
  return true;
}

// ---- editing

void TfrmMain::MergeFormat(const QTextCharFormat& format) {
  RichViewEdit1->mergeCurrentCharFormat(format);
  // The command may have come from a toolbar or a dialog; the focus goes back so that typing
  // continues in the text.
  RichViewEdit1->setFocus();
}

QColor TfrmMain::PickColorUnder(QToolButton* button, const QColor& initial) {
  // The command can also come from the menu while its toolbar is hidden. There is no button to
  // open under then, and the picker goes over the window.
  if (button == nullptr || !button->isVisible()) return dialogs_.PickColor(this, initial);
  // The button stays pressed while its picker is open.
  button->setDown(true);
  const QColor picked = dialogs_.PickColor(button, initial);
  // The button was pressed by code, so it has to be released by code, whether a colour was picked
  // or not.
  button->setDown(false);
  return picked;
}

void TfrmMain::ColorAction(bool background) {
  const QTextCharFormat current = RichViewEdit1->currentCharFormat();
  const QColor picked =
      PickColorUnder(background ? ToolButton38 : ToolButton36,
                     background ? current.background().color() : current.foreground().color());
  // The user cancelled; merging an invalid colour would still change the text's format.
  if (!picked.isValid()) return;
  QTextCharFormat format;
  if (background) format.setBackground(picked); else format.setForeground(picked);
  MergeFormat(format);
}

void TfrmMain::ChangeSize(double delta, bool relative) {
  const double size = RichViewEdit1->currentCharFormat().fontPointSize();
  // A size of 0 or less means the format names none, so the designer's normal 8 points are taken
  // as the start.
  const double now = size > 0 ? size : 8;
  QTextCharFormat format;
  // Relative changes are rounded to whole points: 11 * 1.25 = 13.75 becomes 14. Added points keep
  // a fraction: 10.5 + 1 = 11.5. The lower bound stops 1 - 1 at 1, since a point size of 0 is not
  // valid. The whole selection gets this one size, worked out from the caret's format.
  format.setFontPointSize(std::max(1.0, relative ? std::round(now * delta) : now + delta));
  MergeFormat(format);
}

void TfrmMain::ChangeIndent(int steps) {
  QTextCursor cursor = RichViewEdit1->textCursor();
  // The indent is the paragraph's own, beside its borders' room.
  QTextBlockFormat format = OwnMargins(cursor.blockFormat());
  // A step is 24, and the margin stops at 0: from 10, one step back would be -14 and gives 0,
  // while one step forward gives 34.
  format.setLeftMargin(std::max(0.0, format.leftMargin() + steps * 24.0));
  // OwnMargins took the borders' room out, and the new format has to carry it again before it is
  // set.
  AddBorderRoom(format);
  cursor.setBlockFormat(format);
}

void TfrmMain::SetLineSpacing(int percent) {
  QTextCursor cursor = RichViewEdit1->textCursor();
  QTextBlockFormat format;
  // A percentage of the line's natural height, so 150 stays one and a half lines when the font
  // size changes.
  format.setLineHeight(percent, QTextBlockFormat::ProportionalHeight);
  cursor.mergeBlockFormat(format);
}

// ---- searching and printing

void TfrmMain::Find(bool replace) {
  const QTextCursor cursor = RichViewEdit1->textCursor();
  // A selection within one paragraph is what to look for.
  QString selected = cursor.selectedText();
  // selectedText marks the break between paragraphs with this character, so finding it means that
  // the selection spans more than one paragraph. The dialog then opens without a proposed text.
  if (selected.contains(QChar::ParagraphSeparator)) selected.clear();
  search_->ShowFor(replace, selected);
}

void TfrmMain::FindNext() {
  // F3 repeats the last search. Before the first search, or with an empty text, there is nothing
  // to repeat, so the dialog opens instead.
  if (!searched_ || search_->Options().Text.isEmpty()) {
    Find(false);
    return;
  }
  FindNextWith(search_->Options());
}

void TfrmMain::FindNextWith(const TSearchOptions& options) {
  // Set before the result is known, so F3 repeats the search even when this one finds nothing.
  searched_ = true;
  const QTextCursor found = FindText(*RichViewEdit1->document(), RichViewEdit1->textCursor(), options);
  if (found.isNull()) {
    dialogs_.ShowMessage(this, QStringLiteral("Cannot find \"%1\".").arg(options.Text));
    return;
  }
  // The match becomes the editor's selection. The next search starts from there, and Replace tests
  // this selection.
  RichViewEdit1->setTextCursor(found);
  RichViewEdit1->ensureCursorVisible();
}

void TfrmMain::Replace(const TSearchOptions& options, const QString& replacement) {
  QTextCursor cursor = RichViewEdit1->textCursor();
  // Replaces only when the selection is a match, and searches on in either case. The first click
  // in a fresh document therefore just finds, and the next one replaces what was found and moves
  // on. insertText puts the replacement in the place of the selected text.
  if (IsMatch(cursor, options)) {
    cursor.insertText(replacement);
    RichViewEdit1->setTextCursor(cursor);
  }
  FindNextWith(options);
}

void TfrmMain::ReplaceAllWith(const TSearchOptions& options, const QString& replacement) {
  searched_ = true;
  const int count = ReplaceAll(*RichViewEdit1->document(), options, replacement);
  // The count decides the message: 0 is reported in the same words as a failed Find Next.
  dialogs_.ShowMessage(this, count == 0 ? QStringLiteral("Cannot find \"%1\".").arg(options.Text)
                                        : QStringLiteral("%1 replacement(s) made.").arg(count));
}

void TfrmMain::Print() {
  QPrinter printer(QPrinter::HighResolution);
  // The name is set before the dialog opens, so the print job carries the template's file name
  // without its folder.
  printer.setDocName(print_title_);
  if (!dialogs_.AskPrinter(this, printer)) return;
  PrintTemplate(*RichViewEdit1->document(), printer);
}

// ---- inserting pictures, links and symbols

void TfrmMain::InsertPictureClick() {
  const QString path = dialogs_.OpenPicture(this);
  if (path.isEmpty()) return;
  QFile file(path);
  std::string error;
  if (!file.open(QIODevice::ReadOnly)) {
    // A file that cannot be opened and data that cannot be inserted both end as a text in error,
    // so one message at the end serves the two.
    error = file.errorString().toStdString();
  } else {
    QTextCursor cursor = RichViewEdit1->textCursor();
    error = InsertPicture(cursor, file.readAll());
    // The caret follows the picture only when it went in; after an error the editor keeps its
    // cursor and selection.
    if (error.empty()) RichViewEdit1->setTextCursor(cursor);
  }
  if (!error.empty())
    dialogs_.ShowMessage(this, QStringLiteral("Cannot insert %1: %2").arg(path, QString::fromStdString(error)));
}

void TfrmMain::InsertHyperlinkClick() {
  QTextCursor cursor = RichViewEdit1->textCursor();
  // Selected text is shown read-only in the dialog, because InsertHyperlink then turns the
  // selection into the link and does not use text. Without a selection the text typed in the
  // dialog is inserted.
  const bool selected = cursor.hasSelection();
  QString text = cursor.selectedText();
  // Empty outside a link. Inside one the dialog shows its target, and clearing it there takes the
  // link away from the selected text.
  QString target = cursor.charFormat().anchorHref();
  if (!dialogs_.AskHyperlink(this, text, selected, target)) return;
  InsertHyperlink(cursor, text, target);
  // After inserting new text the cursor stands behind the link and carries a format without it;
  // handing it back gives both to the editor.
  RichViewEdit1->setTextCursor(cursor);
}

void TfrmMain::InsertSymbolClick() {
  QTextCursor cursor = RichViewEdit1->textCursor();
  const QStringList families = cursor.charFormat().fontFamilies().toStringList();
  QString family = families.isEmpty() ? QStringLiteral("Arial") : families.first();
  QChar symbol(0xA9);
  if (!dialogs_.AskSymbol(this, family, symbol)) return;
  // family and symbol went into the dialog as its first choice and hold the user's choice now;
  // without true from AskSymbol this line is not reached.
  InsertSymbol(cursor, symbol, family);
  RichViewEdit1->setTextCursor(cursor);
}

void TfrmMain::RichViewEdit1Jump(const QString& target) { dialogs_.OpenLink(target); }

void TfrmMain::InsertPageBreak() {
  QTextCursor cursor = RichViewEdit1->textCursor();
  QTextBlockFormat format = cursor.blockFormat();
  // The break is a property of the new paragraph, not a character in the text. insertBlock splits
  // the paragraph at the caret, and what stood behind the caret starts the next page.
  format.setPageBreakPolicy(QTextFormat::PageBreak_AlwaysBefore);
  cursor.insertBlock(format);
  RichViewEdit1->setTextCursor(cursor);
}

// The counterpart of InsertPageBreak: the break belongs to the paragraph that starts the new page,
// so the caret has to be in that paragraph and not in the one above the break.
void TfrmMain::RemovePageBreak() {
  QTextCursor cursor = RichViewEdit1->textCursor();
  QTextBlockFormat format = cursor.blockFormat();
  format.setPageBreakPolicy(QTextFormat::PageBreak_Auto);
  cursor.setBlockFormat(format);
}

void TfrmMain::InsertTag(const QString& tag) {
  // Plain text in the current style, at the caret.
  RichViewEdit1->textCursor().insertText(tag, RichViewEdit1->currentCharFormat());
  // The field dialog was the active window when its button was clicked. setFocus alone works
  // within a window, so the main window has to be activated first for typing to go on in the
  // editor.
  RichViewEdit1->activateWindow();
  RichViewEdit1->setFocus();
}

void TfrmMain::btnInsertDatabaseFieldClick() {
  insert_field_->show();
  // show changes nothing when the dialog is already open, and raise then brings it to the front.
  insert_field_->raise();
}

void TfrmMain::mnuInsertDatabaseFieldClick() { btnInsertDatabaseFieldClick(); }

// ---- the font combo boxes

void TfrmMain::RichViewEdit1CurTextStyleChanged() {
  // The combo boxes are about to be set from the text. While this flag is up, cmbFontClick stops
  // after refreshing the size list and cmbFontSizeClick returns at once. Without it, moving the
  // caret would write the boxes' values back into the text.
  updating_combos_ = true;
  const QTextCharFormat format = RichViewEdit1->currentCharFormat();
  const QStringList families = format.fontFamilies().toStringList();
  // A family that is not in the list gives -1, which leaves the font box blank rather than showing
  // the previous name.
  cmbFont->setCurrentIndex(
      cmbFont->findText(families.isEmpty() ? QStringLiteral("Arial") : families.first()));
  // Fills the size list for this family. The shown size is set after this call, because the call
  // rebuilds the size box.
  cmbFontClick();
  const double size = format.fontPointSize() > 0 ? format.fontPointSize() : 8;
  // Set as text and not as an index, so sizes missing from the list, such as 8.5, can be shown.
  cmbFontSize->setEditText(QString::number(size));
  updating_combos_ = false;
  // The style commands show the style at the caret, so each one switches off a style that
  // is on there instead of setting it again.
  for (const TStyleCommand& command : style_commands_) command.Action->setChecked(command.Shown(format));
}

// Serves two purposes: it refreshes the sizes offered for the family shown and then, when the user
// made the choice, applies the family to the text. Choosing an entry, pressing Enter in the box
// and moving the caret all lead here, the last with updating_combos_ set.
void TfrmMain::cmbFontClick() {
  const QString name = cmbFont->currentText().trimmed();
  // clear also empties the text of an editable combo box, so the size shown is kept here and put
  // back below.
  const QString current = cmbFontSize->currentText();
  cmbFontSize->clear();
  QList<int> sizes = QFontDatabase::pointSizes(name);
  // The font database may know no sizes for a name, such as a half-typed one; the standard sizes
  // keep the list from being empty.
  if (sizes.isEmpty()) sizes = QFontDatabase::standardSizes();
  for (int size : sizes) cmbFontSize->addItem(QString::number(size));
  cmbFontSize->setEditText(current);
  if (updating_combos_) return;
  // MatchFixedString ignores case, so a typed "arial" finds "Arial". The list's own spelling is
  // then shown and stored in the text.
  const int index = cmbFont->findText(name, Qt::MatchFixedString);
  if (index < 0) {
    // The typed name is left in the box, and the text keeps its font.
    dialogs_.Beep();
  } else {
    cmbFont->setCurrentIndex(index);
    QTextCharFormat format;
    format.setFontFamilies({cmbFont->itemText(index)});
    RichViewEdit1->mergeCurrentCharFormat(format);
  }
  // Also after a beep the focus leaves the box, so typing goes into the text again.
  RichViewEdit1->setFocus();
}

void TfrmMain::cmbFontSizeClick() {
  if (updating_combos_) return;
  bool whole = false;
  const int size = cmbFontSize->currentText().trimmed().toInt(&whole);
  // Whole numbers above 0 are accepted: "12" is applied, while "12.5", "abc" and "0" give a beep
  // and leave the text as it is.
  if (!whole || size <= 0) {
    dialogs_.Beep();
  } else {
    QTextCharFormat format;
    format.setFontPointSize(size);
    RichViewEdit1->mergeCurrentCharFormat(format);
  }
  RichViewEdit1->setFocus();
}

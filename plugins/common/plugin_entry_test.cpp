// Tests of the common plug-in entry: the eight start values into the globals, the window made
// a borderless child at the page's top left, refused calls, and the per-user section names.
#include "plugins/common/plugin_entry.h"

#include <gtest/gtest.h>

#include <QLabel>
#include <QMainWindow>
#include <QShowEvent>

#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "plugins/common/plugin_globals.h"

namespace {

// What this test program's "plug-in" does when asked for its window.
std::function<QWidget*(QWidget*)> create_form;

// The host's side of a call: eight values over texts that live only as long as this object.
struct StartValues {
  QWidget* page;
  QWidget* main_window;
  std::vector<std::string> texts{"/opt/kestrum/", "/opt/kestrum/Plugins/", "/opt/kestrum/Data/",
                                 "/opt/kestrum/Settings.ini", "/opt/kestrum/Data/Probe.ini"};
  std::vector<TPluginStartValue> values;

  StartValues(QWidget* page_window, QWidget* main, int user) : page(page_window), main_window(main) {
    values.push_back(TPluginStartValue::Window(page));
    for (const std::string& text : texts) values.push_back(TPluginStartValue::Text(text.c_str()));
    values.push_back(TPluginStartValue::Window(main_window));
    values.push_back(TPluginStartValue::Integer(user));
  }
};

class PluginEntryTest : public ::testing::Test {
 protected:
  void SetUp() override {
    PluginGlobals = TPluginGlobals();
    create_form = [](QWidget* parent) { return new QMainWindow(parent); };
    page_.resize(400, 300);
  }
  void TearDown() override {
    delete PluginGlobals.frmMain;
    PluginGlobals = TPluginGlobals();
  }
  QWidget page_;
  QWidget main_;
};

// A window that counts its show events, as a plug-in loads its settings in the first one.
class CountingForm : public QWidget {
 public:
  using QWidget::QWidget;
  int shows = 0;

 protected:
  void showEvent(QShowEvent*) override { ++shows; }
};

}  // namespace

QWidget* CreatePluginMainForm(QWidget* parent) { return create_form(parent); }

TEST_F(PluginEntryTest, EightValuesFillTheGlobalsAndTheWindowSitsBorderlessInThePage) {
  page_.show();
  QWidget* form = nullptr;
  {
    StartValues start(&page_, &main_, 12);
    form = Cargar(start.values.data(), 7);
  }  // the host's texts are gone: the library keeps copies
  ASSERT_NE(form, nullptr);
  EXPECT_EQ(PluginGlobals.frmMain, form);
  EXPECT_EQ(PluginGlobals.AppDir, "/opt/kestrum/");
  EXPECT_EQ(PluginGlobals.PluginsDir, "/opt/kestrum/Plugins/");
  EXPECT_EQ(PluginGlobals.DataDir, "/opt/kestrum/Data/");
  EXPECT_EQ(PluginGlobals.SettingsFile, "/opt/kestrum/Settings.ini");
  EXPECT_EQ(PluginGlobals.PluginSettingsFile, "/opt/kestrum/Data/Probe.ini");
  EXPECT_EQ(PluginGlobals.MainWindowHandle, reinterpret_cast<intptr_t>(&main_));
  EXPECT_EQ(PluginGlobals.ResourceID, 12);

  // A main window class becomes a child window of the page: no frame, no caption buttons.
  EXPECT_EQ(form->parentWidget(), &page_);
  EXPECT_FALSE(form->isWindow());
  EXPECT_EQ(form->windowFlags() & Qt::WindowType_Mask, Qt::Widget);
  EXPECT_EQ(form->pos(), QPoint(0, 0));
  EXPECT_TRUE(form->isVisible());
}

TEST_F(PluginEntryTest, AnyOtherNumberOfValuesIsRefusedAndChangesNoGlobal) {
  int created = 0;
  create_form = [&](QWidget* parent) {
    ++created;
    return new QWidget(parent);
  };
  StartValues start(&page_, &main_, 3);
  for (int high : {6, 8, 0, -1}) {
    EXPECT_EQ(Cargar(start.values.data(), high), nullptr) << high;
    EXPECT_TRUE(PluginGlobals.AppDir.empty());
    EXPECT_EQ(PluginGlobals.ResourceID, 0);
  }
  EXPECT_EQ(Cargar(nullptr, 7), nullptr);

  // After a started call a refused one keeps the values of the first.
  ASSERT_NE(Cargar(start.values.data(), 7), nullptr);
  StartValues other(&page_, &main_, 9);
  other.texts[0] = "/elsewhere/";
  EXPECT_EQ(Cargar(other.values.data(), 8), nullptr);
  EXPECT_EQ(PluginGlobals.ResourceID, 3);
  EXPECT_EQ(PluginGlobals.AppDir, "/opt/kestrum/");
  EXPECT_EQ(created, 1);
}

TEST_F(PluginEntryTest, AWindowNotCreatedGivesNothingAndAFailurePassesToTheHost) {
  StartValues start(&page_, &main_, 3);
  create_form = [](QWidget*) -> QWidget* { return nullptr; };
  EXPECT_EQ(Cargar(start.values.data(), 7), nullptr);
  EXPECT_EQ(PluginGlobals.frmMain, nullptr);

  create_form = [](QWidget*) -> QWidget* { throw std::runtime_error("no window"); };
  EXPECT_THROW(Cargar(start.values.data(), 7), std::runtime_error);
}

TEST_F(PluginEntryTest, PerUserSectionsCarryThePluginsOwnUser) {
  struct Case {
    int user;
    const char* own;
    const char* section;
  } cases[] = {{3, "Settings", "3 - Settings"},
               {12, "Statistics", "12 - Statistics"},
               {12, "MAIN-", "12 - MAIN-"},
               {7, "", "7 - "}};
  for (const Case& c : cases) {
    StartValues start(&page_, &main_, c.user);
    ASSERT_NE(Cargar(start.values.data(), 7), nullptr);
    EXPECT_EQ(UserSectionName(c.own), c.section);
    delete PluginGlobals.frmMain;
    PluginGlobals.frmMain = nullptr;
  }
}

TEST_F(PluginEntryTest, TheShowHandlerRunsInsideCargarAlsoWhenThePageIsNotInView) {
  CountingForm* form = nullptr;
  create_form = [&form](QWidget* parent) { return form = new CountingForm(parent); };
  StartValues start(&page_, &main_, 3);
  ASSERT_FALSE(page_.isVisible());
  ASSERT_NE(Cargar(start.values.data(), 7), nullptr);
  EXPECT_EQ(form->shows, 1);
  // The page coming into view shows it again.
  page_.show();
  EXPECT_EQ(form->shows, 2);

  page_.hide();
  delete PluginGlobals.frmMain;
  page_.show();
  ASSERT_NE(Cargar(start.values.data(), 7), nullptr);
  EXPECT_EQ(form->shows, 1);  // a page in view shows it once
}

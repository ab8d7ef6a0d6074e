/*
 * Exercises TIniFile against real files, checking both what the reads return and the exact bytes a
 * write leaves. Each test works on one path in a folder of its own, either filled with raw text
 * beforehand or left for the first write to create. Forked children stand in for the other
 * programs that share a settings file, so the tests cover fresh reads and locking between
 * processes as well as parsing. The remaining cases are a symbolic link and a folder that does not
 * exist.
 */
#include "platform/core/ini_file.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "platform/core/string_list.h"

namespace {

// A settings file in a fresh folder under /tmp, removed with the folder.
class IniFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // An array and not a pointer to a literal, because mkdtemp writes the chosen name into it.
    char name[] = "/tmp/kestrum_ini_XXXXXX";
    ASSERT_NE(mkdtemp(name), nullptr);
    folder_ = name;
    path_ = folder_ + "/Settings.ini";
  }
  void TearDown() override { std::filesystem::remove_all(folder_); }

  // The temporary stream closes at the end of the statement, so the content is in the file before
  // the next line of a test opens it.
  void Put(const std::string& content) { std::ofstream(path_, std::ios::binary) << content; }
  // The raw bytes, so that line ends can be compared too.
  std::string Content() const {
    std::ifstream in(path_, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
  }
  // Runs body in a forked child and returns its exit code.
  static int InChild(const std::function<int()>& body) {
    const pid_t pid = fork();
    // _exit ends the child at once; returning would let it carry on with the test run and remove
    // the folder its parent still uses.
    if (pid == 0) _exit(body());
    int status = 0;
    waitpid(pid, &status, 0);
    // -1 stands for a child that did not exit normally, such as one ended by a signal.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }

  std::string folder_;
  // The file itself does not exist until a test puts or writes something.
  std::string path_;
};

TEST_F(IniFileTest, ReadsFindSectionsAndKeysWhateverTheirLetterCase) {
  Put("; settings of Kestrum\r\n"
      "Loose=before any section\r\n"
      "[Settings]\r\n"
      "  DatabaseName =  Kestrum.qvo  \r\n"
      "Quoted=\"  padded  \"\r\n"
      "Single='x'\r\n"
      "Empty=\r\n"
      "; Hidden=comment\r\n"
      "DatabaseName=second occurrence\r\n"
      "[7 - Settings]\r\n"
      "Magnetic=0\r\n"
      "[settings]\r\n"
      "Late=in a second section of the same name\r\n");
  const TIniFile ini(path_);
  // "<default>" appears nowhere in the file, so an empty stored value ("Empty") can be told from
  // an absent key. "Late" is absent because only the first of the two sections named alike is
  // searched.
  struct Case {
    const char* section;
    const char* key;
    const char* expected;
  } cases[] = {
      {"Settings", "DatabaseName", "Kestrum.qvo"},
      {"SETTINGS", "databasename", "Kestrum.qvo"},
      {"Settings", "Quoted", "  padded  "},
      {"Settings", "Single", "x"},
      {"Settings", "Empty", ""},
      {"Settings", "Hidden", "<default>"},
      {"Settings", "Loose", "<default>"},
      {"7 - settings", "MAGNETIC", "0"},
      {"7 - Settings", "DatabaseName", "<default>"},
      {"Settings", "Late", "<default>"},
      {"Missing", "DatabaseName", "<default>"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(c.expected, ini.ReadString(c.section, c.key, "<default>")) << c.section << "/" << c.key;
  EXPECT_TRUE(ini.SectionExists("7 - SETTINGS"));
  // Letter case is ignored but blanks inside the name are not.
  EXPECT_FALSE(ini.SectionExists("7 -Settings"));
  EXPECT_TRUE(ini.ValueExists("settings", "EMPTY"));
  EXPECT_FALSE(ini.ValueExists("Settings", "Hidden"));
}

TEST_F(IniFileTest, NumbersAndBooleansFallBackToTheirDefault) {
  // -7 and -0.5 are stored by no case, so seeing them proves the fallback. "99999999999" shows the
  // difference between the types: too large for an int, yet a valid double. "$FFFFFF" is the
  // reverse, since ReadFloat knows no hexadecimal.
  struct Case {
    const char* stored;
    int integer;  // ReadInteger with default -7
    bool boolean;  // ReadBool with default true
    double number;  // ReadFloat with default -0.5
  } cases[] = {
      {"12", 12, true, 12},         {"-3", -3, true, -3},
      {"0", 0, false, 0},           {"$FFFFFF", 16777215, true, -0.5},
      {"0x10", 16, true, -0.5},     {"$FFFFFFFF", -1, true, -0.5},
      {"9.5", -7, true, 9.5},       {"abc", -7, true, -0.5},
      {"", -7, true, -0.5},         {"99999999999", -7, true, 99999999999.0},
      {"+4", 4, true, 4},           {"1e3", -7, true, 1000},
  };
  TIniFile ini(path_);
  for (const Case& c : cases) {
    // Every case overwrites the same key, the first one creating file and section.
    ini.WriteString("Values", "Key", c.stored);
    EXPECT_EQ(c.integer, ini.ReadInteger("Values", "Key", -7)) << c.stored;
    EXPECT_EQ(c.boolean, ini.ReadBool("Values", "Key", true)) << c.stored;
    EXPECT_EQ(c.number, ini.ReadFloat("Values", "Key", -0.5)) << c.stored;
  }
  // The loop's default is true; this one shows that false is passed through as well.
  EXPECT_FALSE(ini.ReadBool("Values", "Missing", false));
  ini.WriteBool("Values", "Flag", true);
  ini.WriteFloat("Values", "Hours", 9.0);
  ini.WriteFloat("Values", "Part", 0.1);
  // Written in decimal, whatever base the source uses: 0xFFFFFF is 16777215.
  ini.WriteInteger("Values", "Colour", 0xFFFFFF);
  EXPECT_EQ("1", ini.ReadString("Values", "Flag", ""));
  EXPECT_EQ("9", ini.ReadString("Values", "Hours", ""));
  // Exact comparison is right here, because the shortest form written reads back as the same
  // double.
  EXPECT_EQ(0.1, ini.ReadFloat("Values", "Part", 0));
  EXPECT_EQ("16777215", ini.ReadString("Values", "Colour", ""));
}

TEST_F(IniFileTest, RewriteKeepsOrderCommentsAndLineEnds) {
  Put("; kept\r\n"
      "[General]\r\n"
      "PromptOnExit=1\r\n"
      "MinimizeOnClose=0\r\n"
      "\r\n"
      "[7 - Settings]\r\n"
      "Top=10\r\n"
      "Left=20\r\n");
  TIniFile ini(path_);
  ini.WriteInteger("7 - settings", "top", 11);      // existing key: spelling kept
  ini.WriteBool("GENERAL", "SaveTabOrder", true);    // new key: after the section's last key
  ini.WriteString("8 - Tool Entry", "Title", "Editor");  // new section: appended as named
  ini.WriteInteger("7 - Settings", "Left", 20);      // unchanged value
  // The blank line before "[8 - Tool Entry]" was added by the write, as the file ended in a key
  // line. The new lines end in CR LF because the file already did.
  EXPECT_EQ("; kept\r\n"
            "[General]\r\n"
            "PromptOnExit=1\r\n"
            "MinimizeOnClose=0\r\n"
            "SaveTabOrder=1\r\n"
            "\r\n"
            "[7 - Settings]\r\n"
            "Top=11\r\n"
            "Left=20\r\n"
            "\r\n"
            "[8 - Tool Entry]\r\n"
            "Title=Editor\r\n",
            Content());
  TStringList keys;
  ini.ReadSection("general", keys);
  EXPECT_EQ("PromptOnExit,MinimizeOnClose,SaveTabOrder", keys.CommaText());
  TStringList sections;
  ini.ReadSections(sections);
  EXPECT_EQ((std::vector<std::string>{"General", "7 - Settings", "8 - Tool Entry"}),
            (std::vector<std::string>{sections[0], sections[1], sections[2]}));
}

TEST_F(IniFileTest, ValuesReadBackAsWritten) {
  TIniFile ini(path_);
  // Each value would be altered if stored or split carelessly: outer blanks are trimmed, a pair of
  // quotes is taken off, and "=", ";" and "[" have a meaning elsewhere in a line.
  for (const std::string& value : {std::string("  two blanks  "), std::string("\"quoted\""),
                                   std::string("'single'"), std::string("a=b;c"),
                                   std::string("[not a section]"), std::string()}) {
    ini.WriteString("Texts", "Value", value);
    EXPECT_EQ(value, ini.ReadString("Texts", "Value", "<default>"));
  }
  ini.WriteString("Texts", "Value", "line one\r\n[Injected]\nKey=1");
  // CR LF turns into two blanks and the lone LF into one, so the would-be header and key stay
  // inside the value.
  EXPECT_EQ("line one  [Injected] Key=1", ini.ReadString("Texts", "Value", ""));
  EXPECT_FALSE(ini.SectionExists("Injected"));
  // All writes went to one key, so a single line remains; a file created by the writes has plain
  // LF ends.
  EXPECT_EQ("[Texts]\nValue=line one  [Injected] Key=1\n", Content());
}

TEST_F(IniFileTest, EraseSectionAndDeleteKey) {
  Put("[A]\nx=1\n[7 - TabOrder]\n1=CALENDAR\n2=TASKS\n[B]\ny=2\nz=3\n");
  TIniFile ini(path_);
  // Takes out three lines, the header and its two keys, up to "[B]".
  ini.EraseSection("7 - taborder");
  ini.DeleteKey("b", "Y");
  // This call and the next find nothing and must leave the text as it is.
  ini.DeleteKey("B", "missing");
  ini.EraseSection("missing");
  EXPECT_EQ("[A]\nx=1\n[B]\nz=3\n", Content());
  TStringList values;
  ini.ReadSectionValues("B", values);
  EXPECT_EQ("z=3", values.CommaText());
}

TEST_F(IniFileTest, SeesWhatAnotherProcessWroteSinceItWasOpened) {
  TIniFile ini(path_);
  ini.WriteString("Settings", "DatabasePath", "/first/");
  EXPECT_EQ("/first/", ini.ReadString("Settings", "DatabasePath", ""));
  // The child writes through an object of its own while the parent's stays in use, so the parent
  // can see the change only by reading the file again.
  ASSERT_EQ(0, InChild([&] {
              TIniFile other(path_);
              other.WriteString("SETTINGS", "databasepath", "/second/");
              other.WriteBool("1 - General", "PromptOnExit", false);
              return 0;
            }));
  EXPECT_EQ("/second/", ini.ReadString("Settings", "DatabasePath", ""));
  EXPECT_FALSE(ini.ReadBool("1 - General", "PromptOnExit", true));
  // A write of this object keeps what the other process added.
  ini.WriteInteger("Settings", "Count", 1);
  EXPECT_TRUE(ini.ValueExists("1 - General", "PromptOnExit"));
}

TEST_F(IniFileTest, WritersInSeveralProcessesLoseNoKey) {
  // Four processes make 25 writes each, and every write replaces the whole file. A writer that
  // started from an outdated text would wipe out keys of the others, although each has its own
  // section.
  constexpr int kWriters = 4;
  constexpr int kKeys = 25;
  std::vector<pid_t> children;
  for (int w = 0; w < kWriters; ++w) {
    const pid_t pid = fork();
    if (pid == 0) {
      TIniFile ini(path_);
      for (int k = 0; k < kKeys; ++k)
        ini.WriteInteger(std::to_string(w) + " - Settings", "Key" + std::to_string(k), k);
      // Leaves without running the rest of the test, which belongs to the parent.
      _exit(0);
    }
    children.push_back(pid);
  }
  for (pid_t pid : children) {
    int status = 0;
    waitpid(pid, &status, 0);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  }
  // Read after all children have ended. The default -1 is no value of k, so a lost key fails the
  // comparison, including k = 0.
  const TIniFile ini(path_);
  for (int w = 0; w < kWriters; ++w)
    for (int k = 0; k < kKeys; ++k)
      EXPECT_EQ(k, ini.ReadInteger(std::to_string(w) + " - Settings", "Key" + std::to_string(k), -1))
          << w << "/" << k;
  // No temporary file stays behind.
  int files = 0;
  // A leftover would lie in this folder, since Replace makes its temporary file beside the target.
  for (const auto& entry : std::filesystem::directory_iterator(folder_)) (void)entry, ++files;
  EXPECT_EQ(1, files);
}

TEST_F(IniFileTest, WritingThroughALinkKeepsTheLink) {
  const std::string real = folder_ + "/real.ini";
  std::ofstream(real) << "[S]\na=1\n";
  // path_ becomes the link, so the write goes through it.
  std::filesystem::create_symlink(real, path_);
  TIniFile ini(path_);
  ini.WriteInteger("S", "b", 2);
  EXPECT_TRUE(std::filesystem::is_symlink(path_));
  // Reading by the real name shows that the new key reached the file behind the link and not a
  // plain file put in the link's place.
  EXPECT_EQ(2, TIniFile(real).ReadInteger("S", "b", 0));
}

TEST_F(IniFileTest, AFileThatCannotBeWrittenRaises) {
  // O_CREAT makes a file but no folder, so opening fails for the write, while the read just gives
  // its default.
  TIniFile ini(folder_ + "/missing folder/Settings.ini");
  EXPECT_EQ("fallback", ini.ReadString("Settings", "Key", "fallback"));
  try {
    ini.WriteString("Settings", "Key", "value");
    FAIL() << "no exception";
  } catch (const EIniFileException& error) {
    // The message carries the name the object was given.
    EXPECT_EQ("Unable to write to " + folder_ + "/missing folder/Settings.ini", error.Message());
  }
}

}  // namespace

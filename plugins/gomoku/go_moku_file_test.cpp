// Tests of the game file: its record byte by byte, what reading takes from it and what it
// ignores, files without a whole record, and files that are no game files.
#include "plugins/gomoku/go_moku_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

namespace {

namespace fs = std::filesystem;

class GameFileTest : public ::testing::Test {
 protected:
  GameFileTest() {
    dir_ = fs::temp_directory_path() /
           ("gomoku_file_" + std::to_string(getpid()) + "_" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir_);
    fs::create_directories(dir_);
  }
  ~GameFileTest() override { fs::remove_all(dir_); }

  std::string Path(const std::string& name) const { return (dir_ / name).string(); }
  void WriteBytes(const std::string& name, const std::vector<uint8_t>& bytes) const {
    std::ofstream out(Path(name), std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  }
  std::vector<uint8_t> ReadBytes(const std::string& name) const {
    std::ifstream in(Path(name), std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  }

  fs::path dir_;
};

TEST_F(GameFileTest, RecordHoldsHeaderPlayersAndCellsColumnByColumn) {
  TGoBoard board;
  board.Set(1, 2, 2);
  board.Set(2, 1, 1);
  board.Set(19, 19, 2);
  WriteGameFile(Path("game.gmk"), EncodeGameRecord(board.Cells(), false, true));
  const std::vector<uint8_t> bytes = ReadBytes("game.gmk");
  ASSERT_EQ(bytes.size(), 746u);
  EXPECT_EQ(std::string(bytes.begin(), bytes.begin() + 13), "YqGoMoku.File");
  for (int i = 13; i < 17; ++i) EXPECT_EQ(bytes[i], 0) << i;
  EXPECT_EQ(bytes[18] | bytes[19] << 8, 1);  // player 1 human
  EXPECT_EQ(bytes[20] | bytes[21] << 8, 2);  // player 2 computer
  EXPECT_EQ(bytes[22], 1);
  // Column 1 first: (1,1) at 24, (1,2) at 26; column 2 starts at 24 + 2 * 19.
  EXPECT_EQ(bytes[24], 0);
  EXPECT_EQ(bytes[26], 2);
  EXPECT_EQ(bytes[27], 0);
  EXPECT_EQ(bytes[24 + 38], 1);
  EXPECT_EQ(bytes[744], 2);

  TGoBoard::TCells cells{};
  ASSERT_TRUE(ReadGameFile(Path("game.gmk"), cells));
  EXPECT_EQ(cells, board.Cells());

  // Saving again replaces the file and leaves nothing beside it.
  WriteGameFile(Path("game.gmk"), EncodeGameRecord(TGoBoard().Cells(), true, true));
  ASSERT_TRUE(ReadGameFile(Path("game.gmk"), cells));
  EXPECT_EQ(cells, TGoBoard().Cells());
  EXPECT_EQ(std::distance(fs::directory_iterator(dir_), fs::directory_iterator()), 1);
}

TEST_F(GameFileTest, ReadingTakesOnlyTheCellsOfTheFirstRecord) {
  std::vector<uint8_t> bytes(746 * 2 + 100, 0);
  // A wrong header, odd player words and byte 22: all ignored.
  for (int i = 0; i < 24; ++i) bytes[i] = 'Z';
  bytes[24] = 1;          // (1,1): player 1
  bytes[26] = 2;          // (1,2): player 2
  bytes[28] = 3;          // (1,3): no stone
  bytes[30] = 1;          // (1,4): 0x0101 is no stone either
  bytes[31] = 1;
  bytes[746 + 32] = 2;    // the second record's (1,5): not read
  WriteBytes("odd.gmk", bytes);
  TGoBoard::TCells cells{};
  ASSERT_TRUE(ReadGameFile(Path("odd.gmk"), cells));
  EXPECT_EQ(cells[0], 1);
  EXPECT_EQ(cells[1], 2);
  EXPECT_EQ(cells[2], kEmpty);
  EXPECT_EQ(cells[3], kEmpty);
  EXPECT_EQ(cells[4], kEmpty);
}

TEST_F(GameFileTest, MissingEmptyOrShortFilesGiveNothing) {
  TGoBoard::TCells cells{};
  cells[5] = 1;
  const TGoBoard::TCells before = cells;
  EXPECT_FALSE(ReadGameFile(Path("missing.gmk"), cells));
  WriteBytes("empty.gmk", {});
  EXPECT_FALSE(ReadGameFile(Path("empty.gmk"), cells));
  WriteBytes("short.gmk", std::vector<uint8_t>(745, 1));
  EXPECT_FALSE(ReadGameFile(Path("short.gmk"), cells));
  EXPECT_EQ(cells, before);
}

TEST_F(GameFileTest, FoldersPipesAndUnwritablePlacesAreErrorsNamingTheFile) {
  TGoBoard::TCells cells{};
  fs::create_directories(dir_ / "folder.gmk");
  EXPECT_THROW(ReadGameFile(Path("folder.gmk"), cells), EGameFileError);
  // A pipe nobody writes to: refused at once, not waited on.
  ASSERT_EQ(mkfifo(Path("pipe.gmk").c_str(), 0600), 0);
  EXPECT_THROW(ReadGameFile(Path("pipe.gmk"), cells), EGameFileError);

  const TGameRecord record = EncodeGameRecord(cells, false, false);
  try {
    WriteGameFile(Path("no such folder/game.gmk"), record);
    FAIL() << "written into a missing folder";
  } catch (const EGameFileError& e) {
    EXPECT_NE(e.Message().find("no such folder/game.gmk"), std::string::npos) << e.Message();
  }
  EXPECT_THROW(WriteGameFile(Path("folder.gmk"), record), EGameFileError);
  EXPECT_TRUE(fs::is_directory(dir_ / "folder.gmk"));
}

}  // namespace

// Tests of the system header and of the database component: header bytes and checksum,
// version checks, properties refused while connected, master keys, logins, the in-memory
// database and transactions over real files.

#include "engine/storage/qvo_database.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <cstring>
#include <fstream>
#include <functional>
#include <stdexcept>
#include <vector>

#include "engine/storage/binary_le.h"
#include "engine/storage/dataset_test_support.h"
#include "engine/storage/db_logger.h"
#include "engine/storage/disk_mgr.h"
#include "engine/storage/storage_test_util.h"
#include "platform/db/test_dataset.h"

namespace {

using dataset_test::ErrorCodeOf;
using dataset_test::MakeDatabaseFile;
using dataset_test::SampleHeader;

// Reads the first count bytes of the file. The vector starts out zeroed, so a file shorter than
// count, or one that cannot be opened, leaves the unread tail as zeros instead of raising an
// error.
std::vector<uint8_t> FileBytes(const std::string& path, size_t count) {
  std::vector<uint8_t> bytes(count);
  std::ifstream in(path, std::ios::binary);
  in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(count));
  return bytes;
}

// Gives each test its own folder and a database object that points at Book.qvo there. The file
// itself is not created: a test calls MakeDatabaseFile first if the connection is meant to
// succeed.
class QvoDataBaseFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    db.SetDirectory(folder.Path());
    db.SetDataBaseName("Book.qvo");
    db.SetLockRetryInterval(5);
  }
  std::string Path() const { return folder.File("Book.qvo"); }

  // Declared before db and therefore destroyed after it: db is gone, with its file closed, before
  // the folder that holds the file goes away.
  TTempFolder folder;
  TQvoDataBase db;
};

// A test dataset that runs a hook inside its Open and counts the refreshes it receives,
// noting any that came while its cursor was not open.
class THookedDataSet : public TTestDataSet {
 public:
  std::function<void()> on_open;     // runs at the start of InternalOpen
  std::function<void()> on_refresh;  // runs in InternalRefresh
  int refreshes = 0;
  int refreshes_while_closed = 0;

 protected:
  void InternalOpen() override {
    // The hook must run before the base class opens the cursor. That is the window in which a
    // rollback meets a registered client that is not yet able to refresh.
    if (on_open) on_open();
    TTestDataSet::InternalOpen();
  }
  void InternalRefresh() override {
    // Counted before the hook runs, so a hook can read refreshes to see which round it is in and
    // stop itself.
    ++refreshes;
    if (!IsCursorOpen()) {
      // The count is kept as well as the exception, so a refresh at the wrong time still shows in
      // the test if a caller swallows what is thrown here.
      ++refreshes_while_closed;
      throw std::runtime_error("refresh of a dataset whose cursor is not open");
    }
    if (on_refresh) on_refresh();
  }
};

}  // namespace

// Pins the byte offsets as literal numbers instead of going through the decoder, so a change made
// to encoder and decoder alike, which a round trip would not notice, still fails here.
TEST(SystemHeader, BytesFollowTheStoredLayout) {
  uint8_t bytes[kSystemHeaderSize];
  EncodeSystemHeader(SampleHeader(), bytes);
  EXPECT_EQ(1, GetLE16(bytes));
  // UTF-16 name "Book.qvo" with its zero unit at offset 2.
  const char* name = "Book.qvo";
  for (int i = 0; i < 8; ++i) EXPECT_EQ(name[i], GetLE16(bytes + 2 + 2 * i)) << i;
  EXPECT_EQ(0, GetLE16(bytes + 2 + 16));
  // The texts at offsets 2 and 134 each take 62 bytes up to the field after them (64 and 196). A
  // text of 29 UTF-16 units and its zero unit needs 60 of those.
  EXPECT_EQ('X', GetLE16(bytes + 64));
  double date;
  // Copied with memcpy because offset 126 is not aligned for a double. The value 46000.5 has an
  // exact binary form, so comparing with EXPECT_EQ is sound.
  std::memcpy(&date, bytes + 126, 8);
  EXPECT_EQ(46000.5, date);
  EXPECT_EQ('a', GetLE16(bytes + 134));
  EXPECT_EQ(0u, GetLE32(bytes + 196));
  EXPECT_EQ(1u, GetLE32(bytes + 200));
  const char* version = "1.41.02";
  for (int i = 0; i < 7; ++i) EXPECT_EQ(version[i], GetLE16(bytes + 204 + 2 * i)) << i;
  EXPECT_EQ(0u, GetLE32(bytes + 246));

  const TSystemHeader back = DecodeSystemHeader(bytes);
  EXPECT_EQ("Book.qvo", back.DatabaseName);
  EXPECT_EQ("XX:  0.6.1.0  Linux", back.OSDescription);
  EXPECT_EQ("anna", back.UserName);
  EXPECT_EQ("1.41.02", back.Version);
  EXPECT_EQ(1u, back.SortOrder);
}

// Encoding cuts overlong texts silently: 40 characters come back as 29, and a version of 25
// characters comes back as 19. The zero unit must still fit behind the cut text, or decoding would
// run on into the next field.
TEST(SystemHeader, TextsAreCutTo29AndVersionTo19Characters) {
  TSystemHeader header = SampleHeader();
  header.DatabaseName = std::string(40, 'n');
  header.UserName = "J\xC3\xBCrgen";  // non-ASCII survives the round trip
  header.Version = std::string(25, '9');
  uint8_t bytes[kSystemHeaderSize];
  EncodeSystemHeader(header, bytes);
  const TSystemHeader back = DecodeSystemHeader(bytes);
  EXPECT_EQ(std::string(29, 'n'), back.DatabaseName);
  EXPECT_EQ("J\xC3\xBCrgen", back.UserName);
  EXPECT_EQ(std::string(19, '9'), back.Version);
}

// Rebuilds the checksum by hand: the 256 byte values 0 to 255 come first, then the header image,
// and zlib's crc32 runs over all 510 bytes. An image of 254 bytes with its checksum in the last
// four, at offset 250, gives 256 + 254 = 510.
TEST(SystemHeader, ChecksumIsCrc32OfSaltedImageWithZeroChecksumField) {
  TSystemHeader header = SampleHeader();
  header.Checksum = 0xDEADBEEF;  // ignored by the checksum
  uint8_t bytes[kSystemHeaderSize];
  EncodeSystemHeader(header, bytes);
  uint8_t salted[510];
  for (int i = 0; i < 256; ++i) salted[i] = static_cast<uint8_t>(i);
  std::memcpy(salted + 256, bytes, kSystemHeaderSize);
  // Zeroes the checksum field in the copy only. The checksum cannot cover its own stored value, so
  // it has to be computed as if the field were zero, whatever the field holds.
  std::memset(salted + 256 + 250, 0, 4);
  const uint32_t expected = static_cast<uint32_t>(crc32(0L, salted, 510));
  EXPECT_EQ(expected, SystemHeaderChecksum(bytes));
  // The image still carries 0xDEADBEEF, so it is invalid until the computed value is stored at
  // offset 250 below.
  EXPECT_FALSE(SystemHeaderChecksumValid(bytes));
  PutLE32(bytes + 250, expected);
  EXPECT_TRUE(SystemHeaderChecksumValid(bytes));
  // Offset 10 is the low byte of the fifth character of the name, the full stop in "Book.qvo".
  // CRC-32 detects any change of a single bit, so this one flip has to make the header invalid.
  bytes[10] ^= 1;
  EXPECT_FALSE(SystemHeaderChecksumValid(bytes));
}

// The number before the first full stop is the major version, the one after the last is the
// release, and the minor is what lies between. "1.41" therefore gives release 41 and minor 0, and
// "7", with no full stop, is a release alone. A part that is not a number counts as 0, and nothing
// is raised.
TEST(SystemHeader, ParseVersionSplitsAtFullStops) {
  struct Case {
    const char* text;
    int major, minor, release;
  } cases[] = {
      {"1.41.02", 1, 41, 2}, {"2.00.01", 2, 0, 1}, {"1.41", 1, 0, 41},
      {"7", 0, 0, 7},        {"x.41.z", 0, 41, 0}, {"", 0, 0, 0},
  };
  for (const Case& c : cases) {
    const TDatabaseVersion v = ParseDatabaseVersion(c.text);
    EXPECT_EQ(c.major, v.Major) << c.text;
    EXPECT_EQ(c.minor, v.Minor) << c.text;
    EXPECT_EQ(c.release, v.Release) << c.text;
  }
}

TEST_F(QvoDataBaseFileTest, WriteSystemHeaderStoresBytesAndChecksumAtOffsetZero) {
  MakeDatabaseFile(Path(), SampleHeader());
  // The clock is replaced before the header is built, so the creation date can be compared
  // exactly. InitSystemHeader fills the header in memory and WriteSystemHeader puts it on disk, so
  // they have to be called in this order.
  db.SetNow([] { return 45000.25; });
  db.Open();
  db.InitSystemHeader();
  db.WriteSystemHeader();
  db.Close();
  const std::vector<uint8_t> bytes = FileBytes(Path(), kSystemHeaderSize);
  EXPECT_TRUE(SystemHeaderChecksumValid(bytes.data()));
  const TSystemHeader back = DecodeSystemHeader(bytes.data());
  EXPECT_EQ("Book.qvo", back.DatabaseName);
  EXPECT_EQ(45000.25, back.CreationDate);
  EXPECT_EQ("1.41.02", back.Version);
  // The header keeps 29 characters of a text, so the login name is cut to the same length before
  // comparing.
  EXPECT_EQ(GetLoginUserName().substr(0, 29), back.UserName);
}

// The sort order and the three version numbers come from the file's header on connecting. The
// sample header yields soASCII, which differs from the soANSI that a memory database reports, so
// the check shows that the value was really read.
TEST_F(QvoDataBaseFileTest, ConnectReadsHeaderSortOrderAndVersion) {
  MakeDatabaseFile(Path(), SampleHeader());
  db.Open();
  EXPECT_TRUE(db.Connected());
  EXPECT_EQ(soASCII, db.DefaultSortOrder());
  EXPECT_EQ(1, db.MajorVersion());
  EXPECT_EQ(41, db.MinorVersion());
  EXPECT_EQ(2, db.ReleaseVersion());
  // ErrorCodeOf gives 0 when the call raises nothing. The file's minor version is 41, so asking
  // for 41 passes while asking for 42 raises 12041 and names 42 in the message.
  EXPECT_EQ(0, ErrorCodeOf([&] { db.CheckMinorVersion(41); }));
  std::string message;
  EXPECT_EQ(12041, ErrorCodeOf([&] { db.CheckMinorVersion(42); }, &message));
  EXPECT_NE(std::string::npos,
            message.find("This database version does not support this operation 42"));
}

// A failed Open has to undo what it began: the file was already opened to read the header, so the
// disk manager must be closed again as well as the database being left disconnected.
TEST_F(QvoDataBaseFileTest, ChecksumMismatchRaisesCorruptHeaderAndStaysDisconnected) {
  MakeDatabaseFile(Path(), SampleHeader(), "", /*corrupt_crc=*/true);
  EXPECT_EQ(8961, ErrorCodeOf([&] { db.Open(); }));
  EXPECT_FALSE(db.Connected());
  EXPECT_FALSE(db.DiskMgr()->IsOpen());
}

// Of these versions only 1.41.03, whose release number 3 is above the 2 of 1.41.02, is refused. A
// lower minor version (1.40.02) and a higher major version (2.00.01) both connect.
TEST_F(QvoDataBaseFileTest, VersionCasesOnConnect) {
  struct Case {
    const char* version;
    int error;
  } cases[] = {{"1.41.02", 0}, {"1.41.03", 12041}, {"1.40.02", 0}, {"2.00.01", 0}};
  for (const Case& c : cases) {
    TSystemHeader header = SampleHeader();
    header.Version = c.version;
    // Removes the file of the previous round so that each version starts from a new one. In the
    // first round there is nothing to remove, and the failure is ignored.
    std::remove(Path().c_str());
    MakeDatabaseFile(Path(), header);
    std::string message;
    EXPECT_EQ(c.error, ErrorCodeOf([&] { db.Open(); }, &message)) << c.version;
    if (c.error != 0) {
      EXPECT_NE(std::string::npos, message.find(std::string("Current database disk format is ") +
                                                c.version))
          << message;
      EXPECT_FALSE(db.Connected());
    }
    // Also reached after a refused Open, so Close must be harmless on a database that is not
    // connected.
    db.Close();
  }
}

// The two cases are told apart by code: 9988 when the named file does not exist, 10118 when no
// name was set at all.
TEST_F(QvoDataBaseFileTest, MissingFileAndEmptyNameAreRefused) {
  EXPECT_EQ(9988, ErrorCodeOf([&] { db.Open(); }));
  EXPECT_FALSE(db.Connected());
  TQvoDataBase unnamed;
  EXPECT_EQ(10118, ErrorCodeOf([&] { unnamed.Open(); }));
}

// Uses a memory database because it connects without a file. A refused setter must raise 10120 and
// also leave the old value in place, which is why the getters are read after the loop.
TEST(QvoDataBase, PropertySettersRefusedWhileConnected) {
  TQvoDataBase db;
  db.SetDataBaseName("MEMORY");
  db.Open();
  const std::vector<std::pair<const char*, std::function<void()>>> setters = {
      {"Exclusive", [&] { db.SetExclusive(true); }},
      {"ReadOnly", [&] { db.SetReadOnly(true); }},
      {"Directory", [&] { db.SetDirectory("/tmp"); }},
      {"DataBaseName", [&] { db.SetDataBaseName("x.qvo"); }},
      {"DefaultSortOrder", [&] { db.SetDefaultSortOrder(soASCII); }},
      {"MasterKey", [&] { db.SetMasterKey("abcdef"); }},
  };
  for (const auto& [name, set] : setters) EXPECT_EQ(10120, ErrorCodeOf(set)) << name;
  EXPECT_FALSE(db.Exclusive());
  EXPECT_FALSE(db.ReadOnly());
  EXPECT_EQ("", db.Directory());
  EXPECT_EQ("MEMORY", db.DataBaseName());
  EXPECT_EQ(soANSI, db.DefaultSortOrder());
  // The lock settings and Version may be written at any time.
  db.SetLockRetryMaximum(3);
  db.SetLockRetryInterval(7);
  // Accepted without an error but with no effect on what Version() returns: it still gives 1.41.02
  // afterwards.
  db.SetVersion("9.9.9");
  EXPECT_EQ(3, db.LockRetryMaximum());
  EXPECT_EQ(7, db.LockRetryInterval());
  EXPECT_EQ("1.41.02", db.Version());
  EXPECT_EQ(10120, ErrorCodeOf([&] { db.CheckNotConnected(); }));
  db.Close();
  // Close lifts the restriction, so the setter that was refused above now works on the same
  // object.
  db.SetExclusive(true);
  EXPECT_TRUE(db.Exclusive());
}

// A key may be empty or have 4 to 100 characters. The error text gives the length of a refused key
// but must not contain the key, and neither may the lines logged meanwhile.
TEST(QvoDataBase, MasterKeyLengthsAndErrorTextWithoutTheKey) {
  struct Case {
    int length;
    bool accepted;
  } cases[] = {{0, true}, {3, false}, {4, true}, {100, true}, {101, false}, {1, false}};
  for (const Case& c : cases) {
    // A new database for each length, so that a refused key leaves MasterKey() empty and not at
    // the key accepted in the round before.
    TQvoDataBase db;
    // The tilde is a character the message is unlikely to contain itself. With a letter, the
    // search for the one-character key would find it in ordinary words of the error text.
    const std::string key(static_cast<size_t>(c.length), '~');
    // Remembers how many lines the shared log already has, so that only lines added by this call
    // are searched for the key.
    const int before = DBLogger().Lines().Count();
    std::string message;
    const int code = ErrorCodeOf([&] { db.SetMasterKey(key); }, &message);
    EXPECT_EQ(c.accepted ? 0 : 9602, code) << c.length;
    EXPECT_EQ(c.accepted ? key : "", db.MasterKey()) << c.length;
    if (!c.accepted) {
      EXPECT_NE(std::string::npos, message.find(std::to_string(c.length) + " characters"));
      EXPECT_EQ(std::string::npos, message.find(key)) << message;
      for (int i = before; i < DBLogger().Lines().Count(); ++i)
        EXPECT_EQ(std::string::npos, DBLogger().Lines()[i].find(key));
    }
  }
  // Characters, not bytes: four two-byte characters make a valid key.
  TQvoDataBase db;
  EXPECT_EQ(0, ErrorCodeOf([&] { db.SetMasterKey("\xC3\xA4\xC3\xB6\xC3\xBC\xC3\x9F"); }));
}

// A path given as the name replaces the directory too. A directory gets a closing slash if it
// lacks one, except that an empty one stays empty, since a slash there would mean the root. A bare
// name leaves the directory as it was.
TEST(QvoDataBase, PathAsDatabaseNameIsSplitIntoDirectoryAndName) {
  TQvoDataBase db;
  db.SetDataBaseName("/data/kestrum/x.qvo");
  EXPECT_EQ("x.qvo", db.DataBaseName());
  EXPECT_EQ("/data/kestrum/", db.Directory());
  db.SetDirectory("/other");
  EXPECT_EQ("/other/", db.Directory());
  db.SetDirectory("");
  EXPECT_EQ("", db.Directory());
  db.SetDataBaseName("y.qvo");
  EXPECT_EQ("y.qvo", db.DataBaseName());
  EXPECT_EQ("", db.Directory());
}

// A memory database has no disk manager, so whatever needs a file is refused with 10880 or does
// nothing. It also connects without a login, so BeforeLogin is not called.
TEST(QvoDataBase, MemoryDatabaseConnectsWithoutAFile) {
  TQvoDataBase db;
  db.SetDataBaseName("MEMORY");
  bool asked = false;
  db.BeforeLogin = [&](TQvoDataBase&, std::string&, std::string&, std::string&) { asked = true; };
  db.Open();
  EXPECT_TRUE(db.Connected());
  EXPECT_TRUE(db.IsMemoryDatabase());
  EXPECT_FALSE(asked);
  EXPECT_EQ(nullptr, db.DiskMgr());
  // The argument says whether a memory database will do for the caller. With false the check
  // raises 10880 although the database is connected; after Close even true raises 10113.
  EXPECT_EQ(0, ErrorCodeOf([&] { db.CheckConnected(true); }));
  EXPECT_EQ(10880, ErrorCodeOf([&] { db.CheckConnected(false); }));
  EXPECT_EQ(10880, ErrorCodeOf([&] { db.StartTransaction(); }));
  EXPECT_FALSE(db.InTransaction());
  TTableDef memory_table;
  memory_table.SetMemory(true);
  // LockTable returns false here without raising: no lock is taken for a memory table, so a caller
  // can't read false as a failed attempt by another program.
  EXPECT_FALSE(db.LockTable(memory_table, kLockWrite));
  db.Close();
  EXPECT_EQ(10113, ErrorCodeOf([&] { db.CheckConnected(true); }));

  // Another letter case is a file name.
  TTempFolder folder;
  TQvoDataBase file_db;
  file_db.SetDirectory(folder.Path());
  file_db.SetDataBaseName("memory");
  EXPECT_EQ(9988, ErrorCodeOf([&] { file_db.Open(); }));
}

// The first argument of CheckConnectedExclusive asks for the connection check and the second for
// the exclusive check. With (false, true) an unconnected database passes once Exclusive is set, so
// that check looks at the property and not at a lock on the file.
TEST(QvoDataBase, CheckExclusiveAndConnectedExclusive) {
  TQvoDataBase db;
  EXPECT_EQ(10121, ErrorCodeOf([&] { db.CheckExclusive(); }));
  EXPECT_EQ(10113, ErrorCodeOf([&] { db.CheckConnectedExclusive(true, false); }));
  EXPECT_EQ(10121, ErrorCodeOf([&] { db.CheckConnectedExclusive(false, true); }));
  db.SetExclusive(true);
  EXPECT_EQ(0, ErrorCodeOf([&] { db.CheckConnectedExclusive(false, true); }));
}

// The security level in the file's header decides about login and encryption, not the presence of
// a master key. Close forgets the key in any case, so it must be set again before each connection
// that needs it.
TEST_F(QvoDataBaseFileTest, OpenDatabaseConnectsWithoutLoginEvenWithMasterKey) {
  MakeDatabaseFile(Path(), SampleHeader());
  int asked = 0;
  db.BeforeLogin = [&](TQvoDataBase&, std::string&, std::string&, std::string&) { ++asked; };
  db.SetMasterKey("secret key");
  db.Open();
  EXPECT_EQ(0, asked);
  EXPECT_FALSE(db.Encrypted());
  db.Close();
  EXPECT_EQ("", db.MasterKey());
}

// Goes through the sources of the key in order: the one set beforehand, then BeforeLogin, then
// LoginDialog. The steps share one database and build on each other, since Close and a failed Open
// both clear the key and so force the next Open to ask again.
TEST_F(QvoDataBaseFileTest, EncryptedDatabaseAsksForTheMasterKeyOnlyWhenNotSet) {
  TSystemHeader header = SampleHeader();
  header.SecurityLevel = kSecurityEncrypted;
  MakeDatabaseFile(Path(), header, "right key");

  // Set beforehand: no login at all.
  int asked = 0;
  db.BeforeLogin = [&](TQvoDataBase&, std::string& user, std::string& password,
                       std::string& key) {
    ++asked;
    EXPECT_EQ("", user);
    EXPECT_EQ("", password);
    key = "right key";
  };
  db.SetMasterKey("right key");
  db.Open();
  EXPECT_EQ(0, asked);
  EXPECT_TRUE(db.Encrypted());
  EXPECT_FALSE(db.Secured());
  db.Close();
  EXPECT_EQ("", db.MasterKey());

  // Not set: BeforeLogin hands it over.
  db.Open();
  EXPECT_EQ(1, asked);
  EXPECT_EQ("right key", db.MasterKey());
  db.Close();

  // A wrong key is refused, not asked again, and not kept.
  db.BeforeLogin = [&](TQvoDataBase&, std::string&, std::string&, std::string& key) {
    ++asked;
    key = "wrong key";
  };
  EXPECT_EQ(8451, ErrorCodeOf([&] { db.Open(); }));
  // One call more than before: the wrong key leads straight to error 8451 and not to a second
  // question.
  EXPECT_EQ(2, asked);
  EXPECT_FALSE(db.Connected());
  EXPECT_EQ("", db.MasterKey());
  EXPECT_FALSE(db.DiskMgr()->IsOpen());

  // Neither BeforeLogin nor a login dialog: the login counts as cancelled.
  db.BeforeLogin = nullptr;
  EXPECT_EQ(10015, ErrorCodeOf([&] { db.Open(); }));
  int dialog_mode = -1;
  // Called because BeforeLogin is now unset. Mode 1 is what an encrypted database that is not
  // secured passes, and returning true accepts the login, with the key handed back through the
  // reference.
  db.LoginDialog = [&](const std::string& name, int mode, std::string& key, std::string&,
                       std::string&) {
    EXPECT_EQ("Book.qvo", name);
    dialog_mode = mode;
    key = "right key";
    return true;
  };
  db.Open();
  EXPECT_EQ(1, dialog_mode);
  EXPECT_TRUE(db.Connected());
}

// A secured file whose security tables are missing cannot log anybody on.
TEST_F(QvoDataBaseFileTest, SecuredDatabaseWithoutSecurityTablesIsRefused) {
  TSystemHeader header = SampleHeader();
  header.SecurityLevel = kSecuritySecured;
  MakeDatabaseFile(Path(), header, "right key");
  std::string user_seen;
  db.BeforeLogin = [&](TQvoDataBase&, std::string& user, std::string& password,
                       std::string& key) {
    user = "anna";
    password = "pw";
    // The right key is supplied so that the refusal cannot come from the key, which would raise
    // 8451. The error 8581 then belongs to the logon itself.
    key = "right key";
  };
  EXPECT_EQ(8581, ErrorCodeOf([&] { db.Open(); }));
  EXPECT_FALSE(db.Connected());
}

// Start and end have to pair up: InTransaction() is true only between them, and after either
// Rollback or Commit a new transaction can begin.
TEST_F(QvoDataBaseFileTest, TransactionsNeedAConnectionAndRollBackPages) {
  EXPECT_EQ(10113, ErrorCodeOf([&] { db.StartTransaction(); }));
  MakeDatabaseFile(Path(), SampleHeader());
  db.Open();
  EXPECT_FALSE(db.InTransaction());
  db.StartTransaction();
  EXPECT_TRUE(db.InTransaction());
  db.Rollback();
  EXPECT_FALSE(db.InTransaction());
  db.StartTransaction();
  db.Commit();
  EXPECT_FALSE(db.InTransaction());
}

// The record is stored with ID 1 and changed to 5 in the edit buffer. Rollback cancels that edit,
// so the dataset is back in browse state showing 1, while a client that was only browsing stays
// open. Close then closes both.
TEST_F(QvoDataBaseFileTest, RollbackCancelsClientsInEditAndDisconnectClosesThem) {
  MakeDatabaseFile(Path(), SampleHeader());
  db.Open();
  TTestDataSet editing, browsing;
  editing.defs = {TFieldDef("ID", ftInteger, 0, false)};
  browsing.defs = editing.defs;
  db.RegisterClient(&editing);
  db.RegisterClient(&browsing);
  editing.Open();
  editing.AppendRecord({Variant(1)});
  browsing.Open();
  editing.Edit();
  editing.FieldByName("ID").SetAsInteger(5);
  db.StartTransaction();
  db.Rollback();
  EXPECT_EQ(TDataSetState::dsBrowse, editing.State());
  EXPECT_EQ(1, editing.FieldByName("ID").AsInteger());
  EXPECT_TRUE(browsing.Active());
  db.Close();
  EXPECT_FALSE(editing.Active());
  EXPECT_FALSE(browsing.Active());
  // The datasets are locals and die before the fixture's database, which was given their
  // addresses, so they are taken off its client list first.
  db.UnRegisterClient(&editing);
  db.UnRegisterClient(&browsing);
}

TEST_F(QvoDataBaseFileTest, RollbackDuringADatasetOpenDoesNotRefreshIt) {
  // A dataset whose Open fails half-way rolls its transaction back before its cursor exists;
  // the rollback must leave it alone and still refresh the clients that are open.
  MakeDatabaseFile(Path(), SampleHeader());
  db.Open();
  THookedDataSet opening, open;
  opening.defs = {TFieldDef("ID", ftInteger, 0, false)};
  open.defs = opening.defs;
  db.RegisterClient(&opening);
  db.RegisterClient(&open);
  open.Open();
  // Runs a whole transaction while opening is registered but has no cursor, and open already has
  // one. Only the latter may be refreshed, hence the expected counts 0 and 1.
  opening.on_open = [&] {
    db.StartTransaction();
    db.Rollback();
  };
  opening.Open();
  EXPECT_EQ(0, opening.refreshes);
  EXPECT_EQ(0, opening.refreshes_while_closed);
  EXPECT_EQ(1, open.refreshes);
  EXPECT_EQ(TDataSetState::dsBrowse, opening.State());
  EXPECT_FALSE(db.InTransaction());
  db.UnRegisterClient(&opening);
  db.UnRegisterClient(&open);
}

TEST_F(QvoDataBaseFileTest, RollbackRunFromAClientRefreshDoesNotRefreshAgain) {
  // A refresh that itself ends in a rollback (a query rerun that fails) must not start a
  // second round of refreshes, which would come back to the same dataset without end.
  MakeDatabaseFile(Path(), SampleHeader());
  db.Open();
  THookedDataSet rerunning, other;
  rerunning.defs = {TFieldDef("ID", ftInteger, 0, false)};
  other.defs = rerunning.defs;
  db.RegisterClient(&rerunning);
  db.RegisterClient(&other);
  rerunning.Open();
  other.Open();
  // The rollback inside this hook runs while the outer one is still going round the clients. It
  // must end its own transaction without starting refreshes, so each dataset is refreshed once for
  // the two rollbacks together.
  rerunning.on_refresh = [&] {
    if (rerunning.refreshes > 3) return;  // bounds the test when the guard is missing
    db.StartTransaction();
    db.Rollback();
  };
  db.StartTransaction();
  db.Rollback();
  EXPECT_EQ(1, rerunning.refreshes);
  EXPECT_EQ(1, other.refreshes);
  EXPECT_FALSE(db.InTransaction());
  // The guard ends with the rollback: the next one refreshes again.
  rerunning.on_refresh = nullptr;
  db.StartTransaction();
  db.Rollback();
  EXPECT_EQ(2, rerunning.refreshes);
  EXPECT_EQ(2, other.refreshes);
  db.UnRegisterClient(&rerunning);
  db.UnRegisterClient(&other);
}

// SetHeaderLock(true) takes a write lock through the disk manager, and the flag of the database
// must agree with it. Closing with the lock still held has to release it, or other programs would
// stay locked out of the header.
TEST_F(QvoDataBaseFileTest, HeaderLockIsTakenAndReleased) {
  MakeDatabaseFile(Path(), SampleHeader());
  db.Open();
  db.SetHeaderLock(true);
  EXPECT_TRUE(db.HeaderLocked());
  EXPECT_TRUE(db.DiskMgr()->HeaderWriteLocked());
  db.SetHeaderLock(false);
  EXPECT_FALSE(db.HeaderLocked());
  EXPECT_FALSE(db.DiskMgr()->HeaderLocked());
  db.SetHeaderLock(true);
  db.Close();  // releases it
  EXPECT_FALSE(db.HeaderLocked());
}

// Needs a second process, because holders within one program share its lock and would not hold
// each other off. The child reports through its exit code: 0 only if its first read lock was
// refused and its second, after the release, was granted.
TEST_F(QvoDataBaseFileTest, TableLockOfOneProgramHoldsOffTheOther) {
  MakeDatabaseFile(Path(), SampleHeader());
  // With few attempts at short intervals, a lock that cannot be had is given up quickly.
  db.SetLockRetryMaximum(2);
  db.Open();
  TTableDef table;
  table.SetTableID(5);
  ASSERT_TRUE(db.LockTable(table, kLockWrite));
  TChildProcess child([&](TChildChannel& channel) {
    TQvoDataBase other;
    other.SetDirectory(folder.Path());
    other.SetDataBaseName("Book.qvo");
    other.SetLockRetryMaximum(2);
    other.SetLockRetryInterval(5);
    other.Open();
    const int first = ErrorCodeOf([&] { other.LockTable(table, kLockRead); });
    channel.Send('a');
    channel.Receive();
    const int second = ErrorCodeOf([&] { other.LockTable(table, kLockRead); });
    return first != 0 && second == 0 ? 0 : 1;
  });
  // The exchange of letters fixes the order. The parent waits for 'a', so it does not unlock
  // before the first attempt has failed, and the child waits for 'b', so it does not try again
  // before the unlock.
  EXPECT_EQ('a', child.Receive());
  db.UnlockTable(table);
  child.Send('b');
  EXPECT_EQ(0, child.Wait());
}

// Whether another program, trying once, can write-lock table 5 now.
bool OtherProgramCanWriteTable5(const std::string& folder) {
  TChildProcess child([&](TChildChannel&) {
    TQvoDataBase other;
    other.SetDirectory(folder);
    other.SetDataBaseName("Book.qvo");
    other.SetLockRetryMaximum(1);
    other.SetLockRetryInterval(5);
    other.Open();
    TTableDef table;
    table.SetTableID(5);
    return ErrorCodeOf([&] { other.LockTable(table, kLockWrite); }) == 0 ? 0 : 1;
  });
  return child.Wait() == 0;
}

// Two datasets of one program over one table (a statement and its sub-query) share the
// program's lock of it: the one that lets go first must not take it from the other.
TEST_F(QvoDataBaseFileTest, TableLockStaysUntilTheLastOfTheProgramsHoldersLetsGo) {
  MakeDatabaseFile(Path(), SampleHeader());
  db.Open();
  TTableDef walking, nested;  // each dataset's own definition of table 5
  walking.SetTableID(5);
  nested.SetTableID(5);
  ASSERT_TRUE(db.LockTable(walking, kLockRead));
  ASSERT_TRUE(db.LockTable(nested, kLockRead));
  db.UnlockTable(nested);
  EXPECT_FALSE(OtherProgramCanWriteTable5(folder.Path()));
  db.UnlockTable(walking);
  EXPECT_TRUE(OtherProgramCanWriteTable5(folder.Path()));
}

// A statement (a correlated sub-query locking its table once per row) holds every table lock
// its datasets take until it ends, the nested statements' included.
TEST_F(QvoDataBaseFileTest, StatementHoldsTheLocksItsDatasetsGaveBackUntilItEnds) {
  MakeDatabaseFile(Path(), SampleHeader());
  db.Open();
  TTableDef table;
  table.SetTableID(5);
  // Statements nest, so this makes the depth 2. The unlock inside gives nothing back yet, the
  // first EndStatementLocks only lowers the depth to 1, and the second, at 0, releases the lock.
  db.BeginStatementLocks();
  db.BeginStatementLocks();
  ASSERT_TRUE(db.LockTable(table, kLockRead));
  db.UnlockTable(table);
  db.EndStatementLocks();
  EXPECT_FALSE(OtherProgramCanWriteTable5(folder.Path()));
  db.EndStatementLocks();
  EXPECT_TRUE(OtherProgramCanWriteTable5(folder.Path()));
  // Without a statement the lock goes with its holder.
  ASSERT_TRUE(db.LockTable(table, kLockRead));
  db.UnlockTable(table);
  EXPECT_TRUE(OtherProgramCanWriteTable5(folder.Path()));
}

namespace {

// Exclusive use is added to an open shared connection and depends on no other program being
// connected. A refusal must change nothing: the connection stays usable and shared.
TEST_F(QvoDataBaseFileTest, ExclusiveUseIsTakenInPlaceOnlyWhileNoOtherProgramHasTheFile) {
  MakeDatabaseFile(Path(), SampleHeader());
  db.Open();
  // Another program connected: exclusive use is refused and the connection stays shared.
  TChildProcess holder([&](TChildChannel& channel) {
    TQvoDataBase other;
    other.SetDirectory(folder.Path());
    other.SetDataBaseName("Book.qvo");
    other.Open();
    channel.Send('o');
    // Keeps the child connected until the parent has tried for exclusive use. The 'c' is sent only
    // after Close, so the parent's next attempt cannot meet a connection that is still open.
    channel.Receive();
    other.Close();
    channel.Send('c');
    return 0;
  });
  ASSERT_EQ('o', holder.Receive());
  EXPECT_EQ(10121, ErrorCodeOf([&] { db.BeginExclusiveUse(); }));
  EXPECT_FALSE(db.Exclusive());
  holder.Send('x');
  ASSERT_EQ('c', holder.Receive());
  EXPECT_EQ(0, holder.Wait());

  // Alone now: taken without reconnecting, and while it lasts no other program gets in.
  db.BeginExclusiveUse();
  EXPECT_TRUE(db.Exclusive());
  EXPECT_TRUE(db.Connected());
  // Tries a plain shared Open from another process and reports whether it worked. It waits for the
  // child to end, so no foreign connection is left to block a later BeginExclusiveUse.
  auto other_program_connects = [&] {
    TChildProcess child([&](TChildChannel&) {
      TQvoDataBase other;
      other.SetDirectory(folder.Path());
      other.SetDataBaseName("Book.qvo");
      return ErrorCodeOf([&] { other.Open(); }) == 0 ? 0 : 1;
    });
    return child.Wait() == 0;
  };
  EXPECT_FALSE(other_program_connects());
  db.EndExclusiveUse();
  EXPECT_FALSE(db.Exclusive());
  EXPECT_TRUE(other_program_connects());

  // Ending the connection ends exclusive use too; an exclusive connection stays exclusive.
  db.BeginExclusiveUse();
  // Closed without EndExclusiveUse: Exclusive() must fall back to false, or the next Open would be
  // exclusive without anyone having asked for it.
  db.Close();
  EXPECT_FALSE(db.Exclusive());
  db.SetExclusive(true);
  db.Open();
  db.BeginExclusiveUse();
  // EndExclusiveUse returns to the mode the connection was opened in, not simply to shared. Here
  // that mode is exclusive, so other programs are still kept out.
  db.EndExclusiveUse();
  EXPECT_TRUE(db.Exclusive());
  EXPECT_FALSE(other_program_connects());
}

}  // namespace

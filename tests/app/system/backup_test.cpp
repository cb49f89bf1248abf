// The data folder's backup into PDATA.ZIP and its restore: byte-for-byte round trip,
// and the refusals that leave the data folder as it was.
#include "app/libs/backup.h"

#include <gtest/gtest.h>
#include <zip.h>

#include <map>
#include <string>

#include "platform/core/env.h"
#include "tests/support/app_fixture.h"
#include "tests/support/peer_process.h"
#include "tests/support/status_testing.h"
#include "tests/support/test_util.h"

namespace {

using status_testing::has_code;
using status_testing::is_ok;

using Files = std::map<std::string, std::string>;

// Backup and restore are tested at two levels over real files in a temporary directory: first the
// library calls with their status codes, then the dialogs that a user would click. Most tests take
// a snapshot of the data folder as a map from file name to contents, act, and compare a second
// snapshot with the first. One comparison thus catches a changed, missing or extra file.
// Subfolders are left out of the snapshot. The last test needs no folder and checks how the
// archive's path is made from the backup setting.
Files read_folder(core::Env& env, const std::string& dir) {
  Files out;
  const std::vector<core::DirEntry> entries = env.list(dir).value();
  for (const auto& e : entries) {
    if (!e.is_dir) out[e.name] = core::read_file(env, dir + "/" + e.name).value();
  }
  return out;
}

// An archive whose one entry "../x" would land beside the folder it is extracted to.
void write_archive_leaving_the_folder(const std::string& archive) {
  int err = 0;
  zip_t* za = zip_open(archive.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &err);
  ASSERT_NE(za, nullptr);
  // libzip reads the buffer when the archive is closed, not when the entry is added, and the final
  // 0 of zip_source_buffer tells it not to free the memory. The text therefore has to live until
  // zip_close; subtracting 1 from sizeof leaves out the closing NUL.
  static const char kText[] = "outside";
  ASSERT_GE(zip_file_add(za, "../x", zip_source_buffer(za, kText, sizeof kText - 1, 0), 0), 0);
  // Nothing is on disk until the close succeeds, so its result is checked as well.
  ASSERT_EQ(zip_close(za), 0);
}

// Sets up three files: a table with one row, an empty table and a text file. The archive's place
// is outside the data folder, as both backup and restore require.
class BackupRulesTest : public ::testing::Test {
 protected:
  BackupRulesTest() : fixture_(env_, dir_.file("work")) {
    fixture_.install("rinvloc");
    fixture_.add("rinvloc", {{"loc", core::Value::text("MAIN")}});
    fixture_.install("rawtype");
    // The CR LF ending would show a line-ending conversion on the way in or out of the archive.
    EXPECT_TRUE(is_ok(core::write_file_atomic(env_, data() + "/NOTES.TXT", "notes\r\n")));
    place_ = {dir_.file("PDATA.ZIP"), fixture_.data_dir()};
  }

  std::string data() const { return fixture_.folder() + "/data"; }

  // The folder beside the data folder holds nothing but the data folder and the files
  // the test put there: no temporary was left.
  void expect_no_leftovers() {
    const std::vector<core::DirEntry> entries = env_.list(fixture_.folder()).value();
    for (const auto& e : entries) {
      EXPECT_EQ(e.name.find(".tmp"), std::string::npos) << e.name;
    }
  }

  // The real file system, because one test opens a table from a second process, which could not
  // see files held in this one's memory. dir_ precedes fixture_, which works inside it and so must
  // be destroyed first.
  core::Env& env_ = *core::posix_env();
  testing_support::TempDir dir_;
  testing_support::AppFixture fixture_;
  libs::BackupPlace place_;
};

TEST_F(BackupRulesTest, RestorePutsEveryFileBackByteForByte) {
  const Files before = read_folder(env_, data());
  // Guards the comparison below: two empty snapshots would be equal as well.
  ASSERT_EQ(before.size(), 3u);
  auto made = libs::back_up_data(env_, place_);
  ASSERT_TRUE(is_ok(made));
  EXPECT_EQ(made->files, 3u);

  // Work goes on after the backup: a table grows, a file comes, a file goes.
  fixture_.add("rinvloc", {{"loc", core::Value::text("SHOP")}});
  // The three changes cover the three ways a folder can drift from its archive. The restore has to
  // overwrite the grown table, remove LATER.TXT, which the archive does not hold, and bring
  // NOTES.TXT back.
  ASSERT_TRUE(is_ok(core::write_file_atomic(env_, data() + "/LATER.TXT", "later")));
  ASSERT_TRUE(is_ok(env_.remove(data() + "/NOTES.TXT")));

  auto restored = libs::restore_data(fixture_.catalog(), place_);
  ASSERT_TRUE(is_ok(restored));
  EXPECT_EQ(restored->files, 3u);
  EXPECT_EQ(read_folder(env_, data()), before);
  expect_no_leftovers();
  const libs::BackupOutcome outcome = libs::restore_outcome(place_, restored);
  EXPECT_TRUE(outcome.ok);
  EXPECT_EQ(outcome.text, "The data files were restored from " + place_.archive + ".\n3 files, " +
                              std::to_string(restored->bytes) + " bytes.");
}

TEST_F(BackupRulesTest, RestoreIsRefusedWhileATableIsOpenHereOrElsewhere) {
  ASSERT_TRUE(is_ok(libs::back_up_data(env_, place_)));
  // Makes the folder differ from the archive. Without this change, a restore that went ahead in
  // spite of the open table would leave the same bytes and pass unnoticed.
  ASSERT_TRUE(is_ok(core::write_file_atomic(env_, data() + "/NOTES.TXT", "changed")));
  const Files before = read_folder(env_, data());

  {
    // The handle is open for this block only. The table is empty and opened by this same process,
    // and that is already enough to refuse the restore.
    auto held = fixture_.catalog().open(fixture_.table_path("rawtype"));
    ASSERT_TRUE(is_ok(held));
    auto r = libs::restore_data(fixture_.catalog(), place_);
    EXPECT_TRUE(has_code(r, core::StatusCode::kInUse));
    EXPECT_EQ(r.status().message(), "tables in use: rawtype.dbf");
    const libs::BackupOutcome outcome = libs::restore_outcome(place_, r);
    EXPECT_FALSE(outcome.ok);
    EXPECT_EQ(outcome.text,
              "The data files were not restored:\ntables in use: rawtype.dbf\n"
              "Close them on every workstation, then restore again.");
  }
  testing_support::PeerProcess peer;
  // A shared open in another process blocks the restore too. The list below names rinvloc.dbf
  // alone, which also shows that the rawtype handle from the block above is gone.
  ASSERT_EQ(peer.send("table.open " + fixture_.table_path("rinvloc") + " shared"), "ok");
  EXPECT_EQ(libs::tables_in_use(fixture_.catalog(), data()).value(),
            std::vector<std::string>{"rinvloc.dbf"});
  EXPECT_TRUE(has_code(libs::restore_data(fixture_.catalog(), place_), core::StatusCode::kInUse));
  EXPECT_EQ(read_folder(env_, data()), before);
  expect_no_leftovers();

  // The peer's table closes when its process ends. The same restore call then succeeds, so the
  // refusals came from the open tables and not from the archive.
  ASSERT_EQ(peer.exit(), 0);
  EXPECT_TRUE(is_ok(libs::restore_data(fixture_.catalog(), place_)));
  EXPECT_EQ(read_folder(env_, data())["NOTES.TXT"], "notes\r\n");
}

TEST_F(BackupRulesTest, AnArchiveLeavingTheFolderRestoresNothing) {
  write_archive_leaving_the_folder(place_.archive);
  const Files before = read_folder(env_, data());

  auto r = libs::restore_data(fixture_.catalog(), place_);
  // The whole restore is refused, not just the one entry, and the message names both the entry and
  // the path part that is at fault.
  EXPECT_TRUE(has_code(r, core::StatusCode::kInvalidArgument));
  EXPECT_EQ(libs::restore_outcome(place_, r).text,
            "The data files were not restored:\nthe archive entry \"../x\" leaves the folder "
            "(\"..\")");
  EXPECT_EQ(read_folder(env_, data()), before);
  // Resolved against the data folder, "../x" is x in the fixture's folder. The second check covers
  // x in the temporary directory itself, in case the entry was resolved from a higher folder.
  EXPECT_FALSE(env_.exists(fixture_.folder() + "/x"));
  EXPECT_FALSE(env_.exists(dir_.file("x")));
  expect_no_leftovers();
}

TEST_F(BackupRulesTest, ArchiveInsideTheDataFolderOrMissing) {
  const libs::BackupPlace inside{data() + "/PDATA.ZIP", place_.data_folder};
  EXPECT_TRUE(has_code(libs::back_up_data(env_, inside), core::StatusCode::kInvalidArgument));
  // With the file in place, the refusal that follows must come from where the archive lies. Were
  // it absent, kNotFound would be an equally good answer, as it is for place_, where no archive
  // has been made.
  ASSERT_TRUE(is_ok(core::write_file_atomic(env_, inside.archive, "x")));
  EXPECT_TRUE(
      has_code(libs::restore_data(fixture_.catalog(), inside), core::StatusCode::kInvalidArgument));
  EXPECT_TRUE(
      has_code(libs::restore_data(fixture_.catalog(), place_), core::StatusCode::kNotFound));
}

// The dialogs, opened by name and driven as a user would.
class BackupDialogTest : public ::testing::Test {
 protected:
  // The default argument lets TEST_F build the fixture without arguments, while a derived fixture
  // can pass a backup folder. The setting goes in as a program variable, where the dialogs find
  // it.
  explicit BackupDialogTest(const std::string& cfbakdrv = "")
      : fixture_(env_, dir_.file("work"), {{"cfbakdrv", core::Value::text(cfbakdrv)}}) {
    fixture_.install("rinvloc");
    fixture_.add("rinvloc", {{"loc", core::Value::text("MAIN")}});
    EXPECT_TRUE(is_ok(core::write_file_atomic(env_, data() + "/NOTES.TXT", "notes\r\n")));
  }
  // Failures seen by the fixture's host are only collected there, so they are turned into test
  // failures here.
  void TearDown() override {
    for (const std::string& f : fixture_.failures()) ADD_FAILURE() << f;
  }

  std::string data() const { return fixture_.folder() + "/data"; }
  // Opens the dialog, checks its face and clicks `button`.
  void run(const char* form, const char* caption, const char* title, const char* button) {
    ASSERT_TRUE(is_ok(fixture_.host().open(form)));
    ui::Form* dialog = fixture_.runtime().find_form(form);
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->caption(), caption);
    EXPECT_EQ(dialog->find("Label1")->caption(), title);
    fixture_.host().active().click(button);
    // Looked up again by name, because the pointer taken above may no longer be valid once the
    // dialog has closed.
    EXPECT_EQ(fixture_.runtime().find_form(form), nullptr) << "the dialog closes";
  }
  void back_up() {
    // Queued before the click, since the outcome box opens and is answered while the button's code
    // is still running.
    fixture_.host().answer_box(ui::Answer::kOk);
    run("forms/databack", "Back Up Data", "Please place backup media in backup drive",
        "cmdContinue");
  }
  void restore() {
    fixture_.host().answer_box(ui::Answer::kOk);
    run("forms/datarest", "Restore Data", "Please place media in drive for Restore", "cmdContinue");
  }
  core::Env& env_ = *core::posix_env();
  testing_support::TempDir dir_;
  testing_support::AppFixture fixture_;
};

TEST_F(BackupDialogTest, BackupGoesToTheCurrentFolderWhenNoBackupFolderIsSet) {
  const Files before = read_folder(env_, data());
  back_up();
  const std::string archive = fixture_.folder() + "/PDATA.ZIP";
  ASSERT_TRUE(env_.exists(archive));
  const auto& messages = fixture_.host().messages();
  ASSERT_EQ(messages.size(), 3u);  // the wait window, its clearing, the outcome
  EXPECT_EQ(messages[0].kind, ui::HeadlessHost::Message::Kind::kNoWait);
  EXPECT_EQ(messages[0].text, "Backing Up Data Files - Please do not interrupt");
  EXPECT_EQ(messages[2].icon, ui::Icon::kInformation);
  EXPECT_EQ(messages[2].title, "Back Up Data");
  EXPECT_TRUE(messages[2].text.starts_with("The data files were backed up to " + archive + ".\n"))
      << messages[2].text;

  // An independent reader checks the archive, so a fault shared by the backup and the restore
  // cannot hide itself. When unzip_test returns nothing, this check is skipped and the rest of the
  // test still runs.
  if (const auto listed = testing_support::unzip_test(archive)) {
    EXPECT_EQ(listed->exit_code, 0) << listed->output;
    EXPECT_NE(listed->output.find("testing: rinvloc.dbf"), std::string::npos) << listed->output;
  }

  // The restore dialog puts the folder back as it was.
  ASSERT_TRUE(is_ok(core::write_file_atomic(env_, data() + "/NOTES.TXT", "changed")));
  restore();
  EXPECT_EQ(read_folder(env_, data()), before);
  EXPECT_EQ(fixture_.host().messages().back().icon, ui::Icon::kInformation);
  EXPECT_EQ(fixture_.host().messages().back().title, "Restore Data");
}

TEST_F(BackupDialogTest, RestoreOfAnArchiveLeavingTheFolderIsRefusedAndSaidSo) {
  // The place where the dialog looks when no backup folder is set, so the restore finds this
  // archive without further setup.
  const std::string archive = fixture_.folder() + "/PDATA.ZIP";
  write_archive_leaving_the_folder(archive);
  const Files before = read_folder(env_, data());
  restore();
  EXPECT_EQ(read_folder(env_, data()), before);
  EXPECT_FALSE(env_.exists(dir_.file("x")));
  EXPECT_EQ(fixture_.host().messages().back().icon, ui::Icon::kStop);
  EXPECT_NE(fixture_.host().messages().back().text.find("\"../x\" leaves the folder"),
            std::string::npos);
}

TEST_F(BackupDialogTest, ExitDoesNothing) {
  run("forms/databack", "Back Up Data", "Please place backup media in backup drive", "cmdExit");
  run("forms/datarest", "Restore Data", "Please place media in drive for Restore", "cmdExit");
  // No box answer is queued in this test: leaving either dialog must neither ask nor report, and
  // must not create an archive.
  EXPECT_TRUE(fixture_.host().messages().empty());
  EXPECT_FALSE(env_.exists(fixture_.folder() + "/PDATA.ZIP"));
}

class BackupFolderDialogTest : public BackupDialogTest {
 protected:
  // The setting is relative and ends in a backslash. The archive is still expected at
  // bak/PDATA.ZIP under the current folder, so the separator has to be translated for the file
  // system.
  BackupFolderDialogTest() : BackupDialogTest("bak\\") {}
};

TEST_F(BackupFolderDialogTest, BackupGoesToTheBackupFolder) {
  ASSERT_TRUE(is_ok(env_.create_dir(fixture_.folder() + "/bak")));
  back_up();
  EXPECT_TRUE(env_.exists(fixture_.folder() + "/bak/PDATA.ZIP"));
  // A copy in the default place as well would mean that the setting was added to the default
  // instead of replacing it.
  EXPECT_FALSE(env_.exists(fixture_.folder() + "/PDATA.ZIP"));
  EXPECT_EQ(fixture_.host().messages().back().icon, ui::Icon::kInformation);
}

TEST(BackupSettingTest, ArchivePathFromTheBackupFolder) {
  // Trailing blanks go first, so a blank setting counts as none. A separator is added only where
  // one is needed: "F:\BACKUP  " becomes F:\BACKUP\PDATA.ZIP, while a setting that already ends in
  // a slash, a backslash or a drive colon takes the name directly. "A:" thus gives A:PDATA.ZIP,
  // relative to that drive's current folder.
  const std::pair<const char*, const char*> cases[] = {
      {"", "PDATA.ZIP"},
      {"   ", "PDATA.ZIP"},
      {"A:", "A:PDATA.ZIP"},
      {"F:\\BACKUP\\", "F:\\BACKUP\\PDATA.ZIP"},
      {"F:\\BACKUP  ", "F:\\BACKUP\\PDATA.ZIP"},
      {"backup/", "backup/PDATA.ZIP"},
  };
  for (const auto& [setting, want] : cases) {
    EXPECT_EQ(libs::backup_archive_setting(setting), want) << '"' << setting << '"';
  }
}

}  // namespace

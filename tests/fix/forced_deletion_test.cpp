// Forced deletion over a built installation: attributes and streams, files
// that cannot go now end in the target's own restart list, read back from
// the SYSTEM hive as the next run opens it.
#include "fix/forced_deletion.h"

#include <gtest/gtest.h>

#include <fstream>

#include "fix/locked_folder.h"
#include "fix/services_installation.h"
#include "platform/file_ops.h"
#include "platform/restart_operations.h"

namespace kv::fix {
namespace {
namespace fs = std::filesystem;
using test::LockedFolder;
using test::ServicesInstallation;

using Pending = std::vector<std::pair<std::string, std::string>>;

// Folder the tools library is loaded from in WithTheToolsComponent.
const fs::path kProgram = KV_PROGRAM_DIR;

// The request names the stream with its ":$DATA" type and spells the file name in a different case
// than on disk. Even so, only the "evil" stream goes, and the "keep" stream and the file's unnamed
// data stay.
TEST(DeleteFileForced, AStreamPathDeletesOnlyThatStream) {
  ServicesInstallation installation;
  const platform::FileOps files(installation.target().drives());
  ASSERT_TRUE(files.writeStream("C:\\Windows\\System32\\evilsvc.exe:evil", {'x'}).ok());
  ASSERT_TRUE(files.writeStream("C:\\Windows\\System32\\evilsvc.exe:keep", {'k'}).ok());

  const DeletionOutcome outcome = DeleteFileForced(installation.removal(), "C:\\Windows\\System32\\EVILSVC.EXE:evil:$DATA");
  EXPECT_EQ(outcome.result, DeletionResult::Deleted);
  EXPECT_EQ(files.state("C:\\Windows\\System32\\evilsvc.exe:evil"), platform::PathState::Missing);
  EXPECT_EQ(files.readStream("C:\\Windows\\System32\\evilsvc.exe:keep").value(), std::vector<std::uint8_t>{'k'});
  // These 15 bytes are the unnamed data of the file the installation built, not the single byte
  // written to each stream.
  EXPECT_EQ(files.readFile("C:\\Windows\\System32\\evilsvc.exe").value().size(), 15u) << "the data stays";
}

// A folder and an unknown drive fail, a deletable or absent file counts as Deleted, and none of
// them may reach the restart list.
TEST(DeleteFileForced, DeletesWhatCanGoNowAndNeverSchedulesTheRest) {
  ServicesInstallation installation;
  const platform::FileOps files(installation.target().drives());
  struct Case {
    const char* path;
    DeletionResult result;
    std::errc firstFailure;
  };
  // Order matters: all cases share one installation, so the second entry finds the file the first
  // one deleted and must still report Deleted.
  const Case cases[] = {
      {"C:\\Windows\\System32\\evilsvc.exe", DeletionResult::Deleted, {}},  // read-only, hidden, system
      {"C:\\Windows\\System32\\evilsvc.exe", DeletionResult::Deleted, {}},  // already gone
      {"C:\\Windows\\System32\\drivers", DeletionResult::Failed, std::errc::is_a_directory},
      {"Q:\\evil.exe", DeletionResult::Failed, std::errc::no_such_device},  // unknown, never missing
  };
  for (const Case& c : cases) {
    const DeletionOutcome outcome = DeleteFileForced(installation.removal(), c.path);
    EXPECT_EQ(outcome.result, c.result) << c.path;
    if (c.result == DeletionResult::Deleted) {
      EXPECT_TRUE(outcome.failures.empty()) << c.path;
      EXPECT_EQ(files.state(c.path), platform::PathState::Missing) << c.path;
    } else {
      ASSERT_FALSE(outcome.failures.empty()) << c.path;
      // Only the first recorded failure's code is compared; later attempts may add more entries.
      EXPECT_EQ(outcome.failures.front().code, std::make_error_code(c.firstFailure)) << c.path;
    }
  }
  // The refused folder deletion must leave the folder's contents untouched.
  EXPECT_EQ(files.state("C:\\Windows\\System32\\drivers\\evildrv.sys"), platform::PathState::Exists);
  // Reopening reads the SYSTEM hive back the way the next run would, so an empty list shows that
  // no failure was written for restart.
  installation.reopen();
  EXPECT_TRUE(platform::pendingRestartOperations(installation.target().registry()).empty());
}

// A file in a folder that refuses changes can be neither deleted nor
// renamed; it is scheduled, and a name already ending "_old" is not renamed
// again.
TEST(DeleteFileForced, SchedulesWhatCannotGoAtRestart) {
  ServicesInstallation installation;
  fs::create_directories(installation.drive() / "Locked");
  std::ofstream(installation.drive() / "Locked" / "evil.dll") << "MZ";
  // Gives the second call a file name that already ends in "_old".
  std::ofstream(installation.drive() / "Locked" / "evil.dll_old") << "MZ";
  // The lock is set only after both files exist; the probe file it tries to create decides
  // locked().
  LockedFolder lock(installation.drive() / "Locked");
  if (!lock.locked()) GTEST_SKIP() << "this machine cannot lock a folder";

  // The request uses a lower-case drive and folder. The scheduled path comes back with only the
  // drive letter upper-cased and the rest kept as given.
  const DeletionOutcome renamable = DeleteFileForced(installation.removal(), "c:\\locked\\EVIL.dll");
  EXPECT_EQ(renamable.result, DeletionResult::ScheduledAtRestart);
  EXPECT_EQ(renamable.scheduledPath, "C:\\locked\\EVIL.dll");
  // Two failures, in this order: the delete, then the move to another name, both refused by the
  // locked folder.
  ASSERT_EQ(renamable.failures.size(), 2u);
  EXPECT_EQ(renamable.failures[0].action, "delete file");
  EXPECT_EQ(renamable.failures[1].action, "move");

  const DeletionOutcome old = DeleteFileForced(installation.removal(), "C:\\Locked\\evil.dll_old");
  EXPECT_EQ(old.result, DeletionResult::ScheduledAtRestart);
  // Because the name already ends in "_old", the move is skipped, so the delete is the only
  // failure recorded.
  ASSERT_EQ(old.failures.size(), 1u) << "no second rename";
  EXPECT_EQ(old.failures[0].action, "delete file");

  // Scheduling leaves the file in place until the restart.
  EXPECT_TRUE(fs::exists(installation.drive() / "Locked" / "evil.dll"));
  installation.reopen();
  // Each scheduled entry has an empty second string, and the entries appear in the order the calls
  // were made.
  EXPECT_EQ(platform::pendingRestartOperations(installation.target().registry()),
            (Pending{{"C:\\locked\\EVIL.dll", ""}, {"C:\\Locked\\evil.dll_old", ""}}));
}

// The tools component deletes first; where it cannot, the program's own
// steps still schedule the file.
TEST(DeleteFileForced, WithTheToolsComponent) {
  ServicesInstallation installation;
  rules::TTVXToolsLibrary tools(kProgram);
  // Problem() says why loading failed and is printed when this assertion stops the test.
  ASSERT_TRUE(tools.Loaded()) << tools.Problem();
  // Gives the tools the installation's drive map, so that both see the same drives.
  ASSERT_TRUE(tools.SetDriveMap(installation.target().drives()));
  fs::create_directories(installation.drive() / "Locked");
  std::ofstream(installation.drive() / "Locked" / "evil.dll") << "MZ";

  // While the folder is still unlocked, the tools delete the file, and the host copy is gone.
  EXPECT_EQ(DeleteFileForced(installation.removal(&tools), "C:\\Windows\\System32\\evilsvc.exe").result,
            DeletionResult::Deleted);
  EXPECT_FALSE(fs::exists(installation.drive() / "Windows" / "System32" / "evilsvc.exe"));

  // Locking only at this point lets the first deletion succeed; evil.dll was created before the
  // lock.
  LockedFolder lock(installation.drive() / "Locked");
  if (!lock.locked()) GTEST_SKIP() << "this machine cannot lock a folder";
  const DeletionOutcome outcome = DeleteFileForced(installation.removal(&tools), "C:\\Locked\\evil.dll");
  EXPECT_EQ(outcome.result, DeletionResult::ScheduledAtRestart);
  EXPECT_FALSE(outcome.failures.empty()) << "the reason comes from the program's own attempt";
}

}  // namespace
}  // namespace kv::fix

// Replacing a file through a temporary file beside it: whole or not at all,
// and never through something that is no regular file.
#include "platform/durable_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <functional>
#include <set>
#include <string>

#include "platform/regular_file.h"
#include "support/temp_dir.h"

namespace kv::platform {
namespace {

namespace fs = std::filesystem;

std::string readBytes(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void writeBytes(const fs::path& file, const std::string& bytes) { std::ofstream(file, std::ios::binary) << bytes; }

// Collects file names in a set, so comparisons ignore directory order; used to show that no
// temporary file is left behind.
std::set<std::string> namesIn(const fs::path& folder) {
  std::set<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder)) names.insert(entry.path().filename().string());
  return names;
}

// The n-th temporary name this process tries beside `file`.
fs::path temporaryName(const fs::path& file, int n) {
  // Built the same way as the names writeFileDurably tries: a leading dot, the final name, .kv-,
  // the process id and the attempt number. The tests plant links at these names to occupy them.
  return file.parent_path() /
         ("." + file.filename().string() + ".kv-" + std::to_string(::getpid()) + "-" + std::to_string(n));
}

TEST(DurableFile, ReplacesWholeWithTheModeAskedAndLeavesNothingBehind) {
  test::TempDir dir;
  const fs::path file = dir.path() / "sub" / "Configuration.ini";
  // createFolders makes the missing sub folder; with no mode given the file ends up readable and
  // writable by its owner only.
  writeFileDurably(file, "first", {.createFolders = true});
  EXPECT_EQ(fs::status(file).permissions() & fs::perms::all, fs::perms::owner_read | fs::perms::owner_write);
  // The explicit mode 0644 replaces the permissions of the earlier file, not just its content.
  writeFileDurably(file, "second", {.mode = 0644});
  EXPECT_EQ(readBytes(file), "second");
  EXPECT_EQ(fs::status(file).permissions() & fs::perms::all,
            fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read | fs::perms::others_read);
  // Only the final name remains in the folder, so no temporary file outlived the write.
  EXPECT_EQ(namesIn(file.parent_path()), std::set<std::string>{"Configuration.ini"});
}

struct RefusalCase {
  const char* label;
  // Prepares the folder; `file` is the final name, `victim` a file outside.
  std::function<void(const fs::path& file, const fs::path& victim)> setUp;
  DurableWriteOptions options;
  // Compared through default_error_condition, so an errc value and the matching system error code
  // count as equal.
  std::error_code expected;
};

TEST(DurableFile, AFailedWriteLeavesEverythingAsItWas) {
  // Each row arranges a different way for the write to fail; the loop below checks the error and
  // that the folder, the final name and the victim stay as they were.
  const RefusalCase cases[] = {
      {"folder missing", [](const fs::path& file, const fs::path&) { fs::remove(file.parent_path()); }, {},
       std::make_error_code(std::errc::no_such_file_or_directory)},
      // Opening a FIFO would block; renaming over it would hide the refusal.
      {"final name is a FIFO", [](const fs::path& file, const fs::path&) { ASSERT_EQ(::mkfifo(file.c_str(), 0600), 0); },
       {}, FileTypeError::notRegularFile},
      {"final name is a link", [](const fs::path& file, const fs::path& victim) { fs::create_symlink(victim, file); },
       {}, FileTypeError::link},
      {"final name is a folder", [](const fs::path& file, const fs::path&) { fs::create_directories(file / "inside"); },
       {}, std::make_error_code(std::errc::is_a_directory)},
      {"every temporary name taken",
       [](const fs::path& file, const fs::path& victim) {
         // The old file is written first, so its bytes must survive the failed write.
         writeBytes(file, "old");
         // A link at each of the kMaxTemporaryNames names leaves none free, so the write gives up
         // with file_exists instead of writing through a link to the victim.
         for (int n = 0; n < kMaxTemporaryNames; ++n) fs::create_symlink(victim, temporaryName(file, n));
       },
       {}, std::make_error_code(std::errc::file_exists)},
      {"preparing the new file fails",
       [](const fs::path& file, const fs::path&) { writeBytes(file, "old"); },
       {.prepare = [](const fs::path&) { return std::make_error_code(std::errc::operation_not_supported); }},
       std::make_error_code(std::errc::operation_not_supported)},
  };
  for (const RefusalCase& c : cases) {
    SCOPED_TRACE(c.label);
    test::TempDir dir;
    const fs::path victim = dir.path() / "victim";
    writeBytes(victim, "victim");
    fs::create_directory(dir.path() / "folder");
    const fs::path file = dir.path() / "folder" / "a.ini";
    c.setUp(file, victim);
    // symlink_status records a link at the final name as a link, not as its target.
    const fs::file_status before = fs::symlink_status(file);
    // Only a regular file's bytes are read; reading the FIFO would block.
    const std::string oldBytes = fs::is_regular_file(before) ? readBytes(file) : "";
    const std::set<std::string> namesBefore = namesIn(dir.path());
    // The folder-missing row removes the folder, so its listing is taken only when it exists.
    const bool folderThere = fs::exists(file.parent_path());
    const std::set<std::string> folderBefore = folderThere ? namesIn(file.parent_path()) : std::set<std::string>{};
    try {
      writeFileDurably(file, "new", c.options);
      // Reached only if writeFileDurably returned normally, which counts as a failure in every
      // row.
      ADD_FAILURE() << "written";
    } catch (const FileWriteError& e) {
      EXPECT_EQ(e.code().default_error_condition(), c.expected.default_error_condition()) << e.what();
      // The message must name the final path.
      EXPECT_NE(std::string(e.what()).find(file.string()), std::string::npos) << e.what();
    }
    // After the error the final name has the same type and bytes, the victim is untouched and both
    // folders list the same names, so any temporary file was removed again.
    EXPECT_EQ(fs::symlink_status(file).type(), before.type());
    EXPECT_EQ(fs::is_regular_file(before) ? readBytes(file) : "", oldBytes);
    EXPECT_EQ(readBytes(victim), "victim");
    EXPECT_EQ(namesIn(dir.path()), namesBefore);
    EXPECT_EQ(folderThere ? namesIn(file.parent_path()) : std::set<std::string>{}, folderBefore);
  }
}

// A leftover of a crashed run, or a link planted at the name: passed over,
// never written through, never removed.
TEST(DurableFile, ATakenTemporaryNameIsPassedOver) {
  test::TempDir dir;
  const fs::path file = dir.path() / "a.ini";
  const fs::path victim = dir.path() / "victim";
  writeBytes(victim, "victim");
  // The first temporary name is occupied by a link to the victim, so the write must pass it over
  // and use a later name.
  fs::create_symlink(victim, temporaryName(file, 0));
  writeFileDurably(file, "new");
  EXPECT_EQ(readBytes(file), "new");
  EXPECT_EQ(readBytes(victim), "victim");
  // The planted link is left in place and is the only extra name in the folder.
  EXPECT_TRUE(fs::is_symlink(temporaryName(file, 0)));
  EXPECT_EQ(namesIn(dir.path()), (std::set<std::string>{"a.ini", "victim", temporaryName(file, 0).filename().string()}));
}

// What a library wrote into the temporary file takes the final name, or is
// removed when it may not.
TEST(DurableFile, CommitOfATemporaryFileWrittenElsewhere) {
  test::TempDir dir;
  const fs::path file = dir.path() / "archive.zip";
  writeBytes(file, "old");
  // createTemporaryBeside returns a path in the same folder as the final file, for a caller that
  // writes it by other means.
  fs::path temporary = createTemporaryBeside(file, 0600);
  EXPECT_EQ(temporary.parent_path(), dir.path());
  writeBytes(temporary, "new");
  // commitDurably puts the temporary file's bytes under the final name; afterwards the folder
  // holds only archive.zip.
  commitDurably(temporary, file);
  EXPECT_EQ(readBytes(file), "new");
  EXPECT_EQ(namesIn(dir.path()), std::set<std::string>{"archive.zip"});

  const fs::path link = dir.path() / "link.zip";
  fs::create_symlink(file, link);
  temporary = createTemporaryBeside(link, 0600);
  writeBytes(temporary, "other");
  // Committing onto a link throws; the link stays a link, its target keeps its bytes and the
  // temporary file is gone, leaving only the two earlier names.
  EXPECT_THROW(commitDurably(temporary, link), FileWriteError);
  EXPECT_TRUE(fs::is_symlink(link));
  EXPECT_EQ(readBytes(file), "new");
  EXPECT_EQ(namesIn(dir.path()), (std::set<std::string>{"archive.zip", "link.zip"}));

  // Committing a temporary path that does not exist throws and leaves the final file as it was.
  EXPECT_THROW(commitDurably(dir.path() / "never-written", file), FileWriteError);
  EXPECT_EQ(readBytes(file), "new");
}

}  // namespace
}  // namespace kv::platform

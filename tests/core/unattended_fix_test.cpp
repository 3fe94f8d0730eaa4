// The whole cycle as a technician runs it from a shell: an unattended scan
// that fixes what it found, then listing, restoring and purging the backups.
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "config/ini_file.h"
#include "fix/backup_archives.h"
#include "core/exit_codes.h"
#include "file_text.h"
#include "program_runs.h"
#include "platform/byte_view.h"
#include "platform/hive_base_block.h"
#include "support/real_fixtures.h"
#include "support/temp_dir.h"
#include "support/tree_snapshot.h"

// Declared for posix_spawn, which takes the environment for the child as an explicit argument.
extern char** environ;

namespace kv::core {
namespace {
namespace fs = std::filesystem;
using test::fileText;
using test::runCommand;
using test::contains;
using test::kProgramDir;
using test::quoted;

std::vector<fs::path> archives(const fs::path& folder) {
  std::vector<fs::path> found;
  // A missing Recovery folder gives an empty list rather than an iterator error.
  if (!fs::is_directory(folder)) return found;
  for (const auto& entry : fs::directory_iterator(folder))
    if (entry.path().extension() == ".zip") found.push_back(entry.path());
  // Sorted so the list has a fixed order, since directory_iterator promises none.
  std::sort(found.begin(), found.end());
  return found;
}

class UnattendedFixTest : public ::testing::Test {
 protected:
  UnattendedFixTest() {
    // Each test gets its own copy of the whole program folder, since runs write results.xml and
    // rule files beside the program, and a fresh copy of the demo target.
    fs::copy(kProgramDir, program(), fs::copy_options::recursive);
    fs::copy(kProgramDir / "Demo", target(), fs::copy_options::recursive);
    // The very first start of an account never fixes; make it here.
    const auto first = runCommand(command(""));
    EXPECT_EQ(first.status, 0) << first.out;
  }

  fs::path program() const { return dir_.path() / "program"; }
  fs::path target() const { return dir_.path() / "target"; }
  fs::path data() const { return dir_.path() / "data"; }
  fs::path recovery() const { return data() / "Recovery"; }
  fs::path software() const { return target() / "Windows/System32/config/SOFTWARE"; }

  std::string environment() const {
    return "XDG_RUNTIME_DIR=" + quoted(dir_.path()) + " XDG_CONFIG_HOME=" + quoted(dir_.path() / "config") +
           " XDG_DATA_HOME=" + quoted(dir_.path() / "share");
  }
  // Standard error joins the output unless it goes to a file of its own.
  std::string command(const std::string& args, const std::string& errors = "&1") const {
    // Every command carries the same target, data folder and /taskbarhide, so a run needs no
    // display. errors names where stderr goes; the default "&1" merges it into the captured
    // output.
    return environment() + " " + quoted(program() / "tarvexkv") + " --target=" + quoted(target()) +
           " --data=" + quoted(data()) + " /taskbarhide " + args + " 2>" + errors;
  }
  test::CommandResult run(const std::string& args) const { return runCommand(command(args)); }

  // What an independent reader finds in the SOFTWARE hive.
  std::string softwareKeys() const { return runCommand("reglookup -t KEY " + quoted(software())).out; }

  test::TempDir dir_;
};

TEST_F(UnattendedFixTest, AutoFixRemovesEveryDetectedItemBacksEachUpAndASecondScanFindsNothing) {
  // The planted item must be present before the fix, or the later absence checks would prove
  // nothing.
  ASSERT_TRUE(contains(softwareKeys(), "/FunBar"));
  const auto fix = run("/autocheck /autofix /createresultsxml /autoclose");
  ASSERT_EQ(fix.status, kExitClean) << fix.out;
  EXPECT_TRUE(contains(fix.out, "16 problems fixed")) << fix.out;
  EXPECT_FALSE(contains(fix.out, "could not be fixed")) << fix.out;

  // Fix log and statistics.
  bool fixLog = false;
  // The fix log's name only begins with Fixes., so any file with that prefix counts.
  for (const auto& entry : fs::directory_iterator(data() / "Logs"))
    fixLog = fixLog || entry.path().filename().string().starts_with("Fixes.");
  EXPECT_TRUE(fixLog);
  const std::string statistics = fileText(data() / "Statistics.ini");
  EXPECT_TRUE(contains(statistics, "CountRemoved=")) << statistics;

  // Gone from the hive on disk, from the drive and from the hosts file.
  EXPECT_FALSE(contains(softwareKeys(), "/FunBar")) << "the FunBar key is still in the hive";
  EXPECT_FALSE(fs::exists(target() / "Program Files (x86)/FunBar"));
  EXPECT_FALSE(contains(fileText(target() / "Windows/System32/drivers/etc/hosts"), "203.0.113.66"));

  // One archive per item, each a valid encrypted ZIP with its index.
  const std::vector<fs::path> written = archives(recovery());
  EXPECT_EQ(written.size(), 14u);  // hosts entries have no archive
  for (const fs::path& archive : written) {
    // Testing with the password checks every entry's decryption and stored checksum; the plain
    // listing then finds the index by name.
    const auto tested = runCommand("unzip -P plumtide -t " + quoted(archive) + " 2>&1");
    EXPECT_EQ(tested.status, 0) << archive << "\n" << tested.out;
    const auto listed = runCommand("unzip -l " + quoted(archive));
    EXPECT_TRUE(contains(listed.out, "tvRecovery.ini")) << archive;
  }

  // The second scan must come back clean, and its results file must name none of the fixed
  // products.
  const auto again = run("/autocheck /createresultsxml /autoclose");
  ASSERT_EQ(again.status, kExitClean) << again.out;
  const std::string xml = fileText(program() / "results.xml");
  for (const char* product : {"FunBar", "SearchHijack", "FastDial", "BankRedirect"})
    EXPECT_FALSE(contains(xml, "<product>" + std::string(product) + "</product>")) << product << " found again";
}

TEST_F(UnattendedFixTest, OnlySpywareFixesOnlyTheItemsThatArrivedChecked) {
  // Products listed here arrive unchecked.
  std::ofstream(program() / "Includes/Revision.tvs") << "SearchHijack\r\n";
  const auto fix = run("/autocheck /autofix /onlyspyware /createresultsxml /autoclose");
  ASSERT_EQ(fix.status, kExitClean) << fix.out;
  EXPECT_TRUE(contains(fix.out, "14 problems fixed")) << fix.out;
  const std::string jane = runCommand("reglookup -p '/Software/Microsoft/Internet Explorer/Main' " +
                                      quoted(target() / "Users/Jane/NTUSER.DAT"))
                               .out;
  EXPECT_TRUE(contains(jane, "search-hijack.example")) << jane;
  EXPECT_FALSE(contains(softwareKeys(), "/FunBar"));
}

TEST_F(UnattendedFixTest, RerunAfterFixScansOnceMoreAfterTheFix) {
  const fs::path settingsFile = data() / "Configuration.ini";
  // Turns on RerunAfterFix in the settings file that the fixture's first run wrote into the data
  // folder.
  config::IniFile settings = config::loadIniFile(settingsFile);
  settings.write("Automation\\ProgramStart", "RerunAfterFix", "1");
  config::saveIniFile(settingsFile, settings);
  const auto fix = run("/autocheck /autofix /autoclose");
  ASSERT_EQ(fix.status, kExitClean) << fix.out;
  // Output before the marker belongs to the fixing scan and output after it to the rescan, so each
  // half is checked on its own.
  const auto rescan = fix.out.find("Scanning again after the fix");
  ASSERT_NE(rescan, std::string::npos) << fix.out;
  EXPECT_TRUE(contains(fix.out.substr(0, rescan), "16 problems fixed")) << fix.out;
  // The second scan finds nothing and starts no third one.
  EXPECT_TRUE(contains(fix.out.substr(rescan), "\n0 problems found")) << fix.out;
  // Searching from just past the marker finds any repeat, which would mean a third scan.
  EXPECT_EQ(fix.out.find("Scanning again", rescan + 1), std::string::npos) << fix.out;
}

TEST_F(UnattendedFixTest, BackupsAreListedRestoredAndPurgedFromTheCommandLine) {
  ASSERT_EQ(run("/autocheck /autofix /autoclose").status, kExitClean);
  const auto list = run("/listbackups");
  ASSERT_EQ(list.status, kExitClean) << list.out;
  std::string valueBackup, fileBackup;
  std::istringstream lines(list.out);
  // Each listing line starts with the archive name up to a tab; the rest of the line tells what
  // was backed up.
  for (std::string line; std::getline(lines, line);) {
    const std::string name = line.substr(0, line.find('\t'));
    if (contains(line, "Run\\FunBarUpdater")) valueBackup = name;
    if (contains(line, "FunBar\\funbar.exe")) fileBackup = name;
  }
  ASSERT_FALSE(valueBackup.empty()) << list.out;
  ASSERT_FALSE(fileBackup.empty()) << list.out;

  // Repeating --backup names several archives in one restore.
  const auto restored = run("/restorebackups --backup=" + valueBackup + " --backup=" + fileBackup);
  ASSERT_EQ(restored.status, kExitClean) << restored.out;
  // The value lives in the 32-bit view and comes back there.
  const std::string runKey =
      runCommand("reglookup -p '/Wow6432Node/Microsoft/Windows/CurrentVersion/Run' " + quoted(software())).out;
  EXPECT_TRUE(contains(runKey, "FunBarUpdater")) << runKey;
  EXPECT_TRUE(fs::exists(target() / "Program Files (x86)/FunBar/funbar.exe")) << restored.out;
  EXPECT_FALSE(fs::exists(recovery() / valueBackup)) << "a restored backup leaves the store";

  // An unknown archive name and a purge with no name end as usage errors, not as failures.
  const auto unknown = run("/restorebackups --backup=Nothing.zip");
  EXPECT_EQ(unknown.status, kExitUsage) << unknown.out;
  const auto noName = run("/purgebackups");
  EXPECT_EQ(noName.status, kExitUsage) << noName.out;

  const std::size_t before = archives(recovery()).size();
  // With old, the just-made backups are all kept; with all, every one is removed.
  const auto purged = run("/purgebackups --backup=old");
  EXPECT_EQ(purged.status, kExitClean) << purged.out;
  EXPECT_EQ(archives(recovery()).size(), before) << "nothing is old yet";
  ASSERT_EQ(run("/purgebackups --backup=all").status, kExitClean);
  EXPECT_TRUE(archives(recovery()).empty());
}

// Windows hibernated on the volume resumes from its session and would undo
// or corrupt any change: one line says so and what to do, the scan runs,
// and no fix touches the target.
TEST_F(UnattendedFixTest, HibernatedWindowsIsScannedButNeverFixed) {
  // The file begins with hibr followed by 4092 zero bytes, 4096 bytes in all, and the run takes it
  // as a hibernated Windows.
  std::ofstream(target() / "hiberfil.sys") << "hibr" << std::string(4092, '\0');
  const auto before = test::snapshotTree(target());
  const auto r = run("/autocheck /autofix /autoclose");
  EXPECT_EQ(r.status, kExitFixIncomplete) << r.out;
  EXPECT_TRUE(contains(r.out, "was hibernated or shut down with Fast Startup")) << r.out;
  EXPECT_TRUE(contains(r.out, "shut it down fully")) << r.out;
  EXPECT_TRUE(contains(r.out, "16 problems found")) << r.out;
  // Every found item is reported as not fixed, so the exit status says the fix is incomplete.
  EXPECT_TRUE(contains(r.out, "0 problems fixed\n16 problems could not be fixed")) << r.out;
  // treeChanges lists the differences between two snapshots; an empty list means the snapshot saw
  // no change in the target.
  EXPECT_EQ(test::treeChanges(before, test::snapshotTree(target())), std::vector<std::string>{});
  EXPECT_TRUE(archives(recovery()).empty());
}

// A hive Windows had not written back, with no logs beside it, is scanned as
// it lies with a warning naming it, and never written.
TEST_F(UnattendedFixTest, HiveNotWrittenBackWithoutItsLogsIsNeverWritten) {
  namespace bb = platform::base_block;
  std::string bytes = fileText(software());
  std::vector<std::uint8_t> header(bytes.begin(), bytes.begin() + bb::kSize);
  // Makes the second sequence number one less than the first, then recomputes the header checksum.
  // The block still reads as valid, and only the sequence mismatch marks a write that was not
  // finished.
  platform::setLe32(header, bb::kSequence2, *platform::ByteView(header).u32(bb::kSequence1) - 1);
  platform::setLe32(header, bb::kChecksum, bb::checksum(header));
  // Copies the edited header over the first bytes of the hive image, which is then written back
  // whole.
  std::copy(header.begin(), header.end(), bytes.begin());
  std::ofstream(software(), std::ios::binary | std::ios::trunc) << bytes;
  const auto before = test::snapshotTree(target());
  const auto r = run("/autocheck /autofix /autoclose");
  EXPECT_EQ(r.status, kExitFixIncomplete) << r.out;
  EXPECT_TRUE(contains(r.out, "warning: hive " + software().string() +
                                  " was not written back by Windows and its transaction logs are missing"))
      << r.out;
  // The hive file must keep exactly the bytes written above.
  EXPECT_EQ(fileText(software()), bytes);
  // Other files in the target may change, but none of the changes may concern the SOFTWARE hive.
  for (const std::string& change : test::treeChanges(before, test::snapshotTree(target())))
    EXPECT_EQ(change.find("SOFTWARE"), std::string::npos) << change;
}

// A user's classes hive from a Windows 10 machine, its latest changes still
// in its logs: the run says it brought the hive up to date, in the check log
// too, and the scan reads it without touching it.
TEST_F(UnattendedFixTest, HiveBroughtUpToDateFromItsLogsIsNamed) {
  const fs::path classes = target() / "Users/Jane/AppData/Local/Microsoft/Windows/UsrClass.dat";
  // Replaces the demo classes hive with a real one and both its logs, unpacked from compressed
  // fixtures.
  fs::remove(classes);
  for (const std::string name : {"UsrClass.dat", "UsrClass.dat.LOG1", "UsrClass.dat.LOG2"})
    fs::copy_file(test::realFixture("hives/" + name + ".xz", dir_.path()), classes.parent_path() / name);
  std::string settings = fileText(data() / "Configuration.ini");
  // 15 is the length of WriteCheckLog=0, so the replace swaps just that setting's value.
  settings.replace(settings.find("WriteCheckLog=0"), 15, "WriteCheckLog=1");
  std::ofstream(data() / "Configuration.ini", std::ios::trunc) << settings;
  const auto before = test::snapshotTree(target());
  const auto r = run("/autocheck /autoclose");
  EXPECT_EQ(r.status, kExitClean) << r.out;
  const std::string note = "hive " + classes.string() +
                           " was brought up to date from its transaction logs (UsrClass.dat.LOG1, UsrClass.dat.LOG2)";
  // The same note goes to the output with a note: prefix and to the check logs with a ### prefix.
  EXPECT_TRUE(contains(r.out, "note: " + note)) << r.out;
  std::string checkLogs;
  for (const auto& entry : fs::directory_iterator(data() / "Logs"))
    if (entry.path().extension() == ".log") checkLogs += fileText(entry.path());
  EXPECT_TRUE(contains(checkLogs, "### " + note)) << checkLogs;
  EXPECT_EQ(test::treeChanges(before, test::snapshotTree(target())), std::vector<std::string>{});
}

TEST_F(UnattendedFixTest, RestoreOntoAHiveThatCannotBeWrittenKeepsTheArchiveAndSaysWhy) {
  ASSERT_EQ(run("/autocheck /autofix /autoclose").status, kExitClean);
  // Leaves only read permission on the hive, so the registry part of the restore cannot write it.
  fs::permissions(software(), fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
  const auto restored = run("/restorebackups --backup=all");
  // The restore fails and names the hive, yet the archives it could not apply stay in the store.
  EXPECT_EQ(restored.status, kExitFailed) << restored.out;
  EXPECT_TRUE(contains(restored.out, "SOFTWARE")) << restored.out;
  EXPECT_FALSE(archives(recovery()).empty());
  // The files came back; the registry backups wait for a writable hive.
  EXPECT_TRUE(fs::exists(target() / "Windows/System32/dialfast.exe"));
  // Adding the owner's write bit back lets a second restore apply the remaining archives and empty
  // the store.
  fs::permissions(software(), fs::perms::owner_write, fs::perm_options::add);
  EXPECT_EQ(run("/restorebackups --backup=all").status, kExitClean);
  EXPECT_TRUE(archives(recovery()).empty());
}

TEST_F(UnattendedFixTest, PlantedArchiveWithAPathOutOfItsFolderIsRefused) {
  fs::create_directories(recovery());
  const fs::path work = dir_.path() / "planted";
  fs::create_directories(work / "a");
  // The index says the archive holds a file x to restore into a user's folder.
  std::ofstream(work / "tvRecovery.ini") << "[Main1]\r\nProduct=Evil\r\nDescription=x\r\nDate=2026-01-01 00:00:00\r\n"
                                            "Type=File\r\nFile=x\r\nDestination=C:\\Users\\Jane\\\r\n";
  std::ofstream(work / "x") << "planted";
  // zip stores "../x" as it is given; the index lies at the root.
  const std::string archive = quoted(recovery() / "Evil.zip");
  // Running the first zip from inside a keeps ../x pointing at the planted file; the second zip
  // adds the index to the same archive.
  ASSERT_EQ(runCommand("cd " + quoted(work / "a") + " && zip -q -P plumtide " + archive + " ../x && cd .. && zip -q -P plumtide " +
                       archive + " tvRecovery.ini")
                .status,
            0);
  const auto restored = run("/restorebackups --backup=Evil.zip");
  EXPECT_EQ(restored.status, kExitFailed) << restored.out;
  // Neither the folder above the destination nor the destination itself gets x, and the refused
  // archive stays in the store.
  EXPECT_FALSE(fs::exists(target() / "Users/x"));
  EXPECT_FALSE(fs::exists(target() / "Users/Jane/x"));
  EXPECT_TRUE(fs::exists(recovery() / "Evil.zip"));
}

// Planted archives beside a good one: the damaged ones are named, the
// hostile ones refused whole, the good one restored, and nothing but that
// changes outside the data folder.
TEST_F(UnattendedFixTest, RestoringAllNamesDamagedArchivesAndRefusesHostileOnes) {
  fs::create_directories(recovery());
  // Builds an archive whose index carries the given type, file and destination, appending the
  // index entry after the supplied entries.
  const auto archive = [&](const std::string& name, const std::string& type, const std::string& file,
                           const std::string& destination, std::vector<fix::test::Entry> entries) {
    fix::test::Index index;
    index.type = type;
    index.file = file;
    index.destination = destination;
    entries.push_back({"tvRecovery.ini", fix::test::indexBytes(index)});
    fix::test::writeArchive(recovery() / name, entries);
  };
  archive("Good.zip", "File", "bar.dll", "C:\\Restored\\", {{"bar.dll", fix::test::bytes("MZ")}});
  // A File archive whose destination is the hive folder, so restoring it would overwrite a hive.
  archive("Hive.zip", "File", "SOFTWARE", "C:\\Windows\\System32\\config", {{"SOFTWARE", fix::test::bytes("regf")}});
  const std::string run = "HKEY_LOCAL_MACHINE\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Run";
  // Its stored export writes into the Run key, while the index gives a different key as its
  // location.
  archive("Registry.zip", "Registry", "tvRecovery.reg", "HKEY_LOCAL_MACHINE\\SOFTWARE\\FunBar",
          {{"tvRecovery.reg", fix::test::bytes("REGEDIT4\r\n\r\n[" + run + "]\r\n\"Evil\"=\"c:\\\\evil.exe\"\r\n")}});
  fix::test::writeArchive(recovery() / "NoIndex.zip", {{"bar.dll", fix::test::bytes("MZ")}});
  std::ofstream(recovery() / "NotAZip.zip") << "not an archive";
  // Confirms the planted registry archive is a sound ZIP, so its refusal comes from its content.
  ASSERT_EQ(runCommand("unzip -P plumtide -tq " + quoted(recovery() / "Registry.zip")).status, 0);

  // The snapshot covers the whole temporary folder, not only the target, to catch writes anywhere
  // outside the data folder.
  const kv::test::TreeSnapshot before = kv::test::snapshotTree(dir_.path());
  const fs::path errors = dir_.path() / "errors.txt";
  // stderr goes to a file of its own, so the refusal lines can be counted apart from the progress
  // output.
  const auto restored = runCommand(command("/restorebackups --backup=all", quoted(errors)));
  EXPECT_EQ(restored.status, kExitFailed) << restored.out;
  EXPECT_TRUE(contains(restored.out, "restored Good.zip")) << restored.out;
  const std::string stderrText = fileText(errors);
  struct Named {
    const char* archive;
    const char* reason;
  };
  // Only the fixed prefix of the reason is matched for the file that is not a ZIP.
  const Named named[] = {
      {"NotAZip.zip", " is damaged and cannot be restored: "},
      {"NoIndex.zip", " is damaged and cannot be restored: the archive holds no index tvRecovery.ini"},
      {"Hive.zip", " kept: restoring Hive.zip: the entry \"SOFTWARE\" would overwrite the registry hive "
                   "C:\\Windows\\System32\\config\\SOFTWARE"},
      {"Registry.zip", " kept: restoring Registry.zip: its registry export touches HKEY_LOCAL_MACHINE\\SOFTWARE\\"
                       "Microsoft\\Windows\\CurrentVersion\\Run, outside its location "
                       "HKEY_LOCAL_MACHINE\\SOFTWARE\\FunBar"},
  };
  for (const Named& n : named) {
    EXPECT_TRUE(contains(stderrText, "tarvexkv: " + std::string(n.archive) + n.reason)) << stderrText;
    EXPECT_TRUE(fs::exists(recovery() / n.archive)) << n.archive;
  }
  std::istringstream lines(stderrText);
  int reported = 0;
  for (std::string line; std::getline(lines, line);) reported += line.starts_with("tarvexkv: ") ? 1 : 0;
  // Exactly four lines carry the program prefix: one per bad archive and none for the good one.
  EXPECT_EQ(reported, 4) << stderrText;

  std::vector<std::string> changes;
  for (const std::string& change : kv::test::treeChanges(before, kv::test::snapshotTree(dir_.path())))
    if (!contains(change, " data/") && !contains(change, " errors.txt")) changes.push_back(change.substr(0, change.find(" (")));
  // The good archive's destination folder and file are the only other changes.
  EXPECT_EQ(changes, (std::vector<std::string>{"added target/Restored", "added target/Restored/bar.dll"}));
}

// An infection of many items, each a file and a registry key.
void plantJunk(const fs::path& target, const fs::path& program, int count) {
  fs::create_directories(target / "Junk");
  std::ofstream rules(program / "Includes/Tarvexs.tvi.txt");
  rules << "// info: many items\r\n\r\n:: Junk|Leftovers of a bundle installer\r\n";
  std::ofstream reg(target / "junk.reg");
  reg << "REGEDIT4\r\n";
  // A fixed seed gives the same file contents on every run while still making each file different.
  std::mt19937 random(7);
  std::string content(4096, '\0');
  for (int i = 0; i < count; ++i) {
    // Numbers start at 10000, so every name carries the same five digits.
    const std::string n = std::to_string(10000 + i);
    for (char& c : content) c = static_cast<char>(random());
    std::ofstream(target / "Junk" / ("j" + n + ".exe"), std::ios::binary) << content;
    // Each item gets a key named after its number with one Id value, and the rules list the
    // matching file and key lines under the one product.
    reg << "\r\n[HKEY_LOCAL_MACHINE\\SOFTWARE\\Junk" << n << "]\r\n\"Id\"=\"" << n << "\"\r\n";
    rules << "File:<$FILE_PROG>,<$SYSDRIVE>\\Junk\\j" << n << ".exe\r\n";
    rules << "RegyKey:<$REG_SETTINGS>,HKEY_LOCAL_MACHINE,\\SOFTWARE,Junk" << n << "\r\n";
  }
}

// With kJunk items and a kill after kArchivesBeforeKill archives, the fix is stopped with most
// items still to back up.
constexpr int kJunk = 150;
// The fix is stopped once this many archives are complete; the test hook
// in the backup writer kills it there.
constexpr int kArchivesBeforeKill = 20;

TEST_F(UnattendedFixTest, FixKilledInTheMiddleLeavesWholeHivesAndRestorableArchives) {
  plantJunk(target(), program(), kJunk);
  // kvreg writes the planted keys from the export into the target's hives; the export file is
  // deleted afterwards.
  ASSERT_EQ(runCommand(quoted(program() / "kvreg") + " import --target=" + quoted(target()) + " " +
                       quoted(target() / "junk.reg") + " 2>&1")
                .status,
            0);
  fs::remove(target() / "junk.reg");
  // Packs the plain-text rules into the enciphered form with a checksum, written beside the text
  // as Tarvexs.tvi.
  ASSERT_EQ(runCommand(quoted(program() / "kvrules") + " pack --form=enciphered --checksum " +
                       quoted(program() / "Includes/Tarvexs.tvi.txt") + " " + quoted(program() / "Includes/Tarvexs.tvi") +
                       " 2>&1")
                .status,
            0);
  const std::string hiveBefore = fileText(software());

  // exec makes the program replace the shell, so the SIGKILL from the test hook ends the very
  // process waitpid watches. The variable sets the archive count at which the hook fires.
  const std::string line = "exec env KV_TEST_KILL_AFTER_ARCHIVES=" + std::to_string(kArchivesBeforeKill) + " " +
                           command("/autocheck /autofix /autoclose") + " >/dev/null";
  const char* argv[] = {"/bin/sh", "-c", line.c_str(), nullptr};
  pid_t pid = 0;
  // Spawning directly gives the raw wait status, so the killing signal can be seen.
  ASSERT_EQ(::posix_spawn(&pid, "/bin/sh", nullptr, nullptr, const_cast<char**>(argv), environ), 0);
  int status = 0;
  ASSERT_EQ(::waitpid(pid, &status, 0), pid);
  // A normal exit would mean the hook never fired, and the rest would not test an interrupted fix.
  ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL)
      << "the fix was not killed after its " << kArchivesBeforeKill << "th archive";

  // Every hive opens; SOFTWARE is as it was, since the fix commits its
  // hives only at its end.
  for (const char* hive : {"SOFTWARE", "SYSTEM"}) {
    // Exporting from the root fails on a hive that cannot be parsed, so status 0 means each hive
    // is whole.
    const auto read = runCommand("hivexregedit --export " + quoted(target() / "Windows/System32/config" / hive) +
                                 " '\\' >/dev/null 2>&1");
    EXPECT_EQ(read.status, 0) << hive;
  }
  EXPECT_TRUE(fileText(software()) == hiveBefore) << "SOFTWARE changed before the fix ended";

  // The store holds exactly as many archives as were complete at the kill.
  ASSERT_EQ(archives(recovery()).size(), static_cast<std::size_t>(kArchivesBeforeKill));
  // After restoring, every planted file and key must exist, whether or not the fix reached it
  // before the kill.
  const auto restored = run("/restorebackups --backup=all");
  EXPECT_EQ(restored.status, kExitClean) << restored.out;
  EXPECT_TRUE(archives(recovery()).empty());
  const std::string keys = softwareKeys();
  for (int i = 0; i < kJunk; ++i) {
    const std::string n = std::to_string(10000 + i);
    EXPECT_TRUE(fs::exists(target() / "Junk" / ("j" + n + ".exe"))) << "file " << n << " lost";
    EXPECT_TRUE(contains(keys, "/Junk" + n + ",")) << "key " << n << " lost";
  }
}

}  // namespace
}  // namespace kv::core

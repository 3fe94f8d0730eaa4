/*
 * Drives the Firefox popup and cookie permission immunizers against a test installation whose
 * profiles use either the SQLite permissions store or the hostperm.1 text file, and checks the
 * store after each Check, Immunize and Undo. Each test finds its target through targetOf by the
 * store's file name. It then reads the results back with the sqlite3 command or as raw file bytes.
 * The counts text reads as unprotected/protected/total, as the move from 1/0/1 to 0/1/1 after
 * immunizing shows.
 */
#include "immunize/firefox_immunizers.h"

#include <gtest/gtest.h>

#include "immunize_installation.h"

namespace kv::immunize {
namespace {

using test::countsText;
using test::ImmunizeInstallation;
using test::readBytes;

std::filesystem::path profileFolder(const ImmunizeInstallation& inst, const char* name) {
  return inst.drive() / "Users" / "Ann" / "AppData" / "Roaming" / "Mozilla" / "Firefox" / "Profiles" / name;
}

// Matches the end of each permission file path. With no match it records a failure but still
// returns 0, so the test goes on against the first target instead of stopping.
int targetOf(const TFirefoxHostsImmunizerBase& immunizer, std::string_view storeName) {
  const auto& files = immunizer.PermissionFiles();
  for (std::size_t i = 0; i < files.size(); ++i)
    if (files[i].ends_with(storeName)) return static_cast<int>(i);
  ADD_FAILURE() << "no profile works on " << storeName;
  return 0;
}

std::string sqlite(const std::filesystem::path& db, const std::string& sql) {
  // Runs the sqlite3 command-line tool with the path in single quotes and the SQL in double
  // quotes, so the SQL given here must not contain double quotes. The exit status is checked and
  // standard output is returned.
  const auto result = kv::test::runCommand("sqlite3 '" + db.string() + "' \"" + sql + "\"");
  EXPECT_EQ(result.status, 0) << sql;
  return result.out;
}

TEST(FirefoxPermissions, SqliteStoreTakesHostsAsWrittenAndUndoesByHostAndType) {
  ImmunizeInstallation inst;
  const auto db = profileFolder(inst, "s.sql") / "permissions.sqlite";
  {
    // The profile asks for the SQLite store, which is not there yet: it is
    // not made, and nothing counts as protected.
    TFirefoxPopupsImmunizer popups(inst.target(), inst.settings());
    popups.AssignItems({"a.test=A"}, {});
    const int t = targetOf(popups, "permissions.sqlite");
    ImmunizeCounts counts;
    popups.Check(t, counts);
    EXPECT_EQ(countsText(counts), "1/0/1");
    // Immunizing changes nothing either: the missing store is reported through LastFailure and is
    // not created.
    popups.Immunize(t, counts);
    EXPECT_EQ(countsText(counts), "1/0/1");
    EXPECT_NE(popups.LastFailure().find("missing"), std::string::npos) << popups.LastFailure();
    EXPECT_FALSE(std::filesystem::exists(db));
  }
  // Builds the store by hand. a.test is allowed popups (permission 1), b.test is already denied
  // (2), and a.test also has a cookie row of another type that must survive every step.
  sqlite(db,
         "CREATE TABLE moz_hosts (id INTEGER PRIMARY KEY, host TEXT, type TEXT, permission INTEGER, expireType "
         "INTEGER, expireTime INTEGER);"
         "INSERT INTO moz_hosts (host, type, permission) VALUES ('a.test','popup',1), ('b.test','popup',2), "
         "('a.test','cookie',2);");
  TFirefoxPopupsImmunizer popups(inst.target(), inst.settings());
  // The apostrophe is part of the host; the repeated host is written once.
  popups.AssignItems({"a.test=A", "b.test=B", "c'o.test=C", "b.test=B"}, {});
  const int t = targetOf(popups, "permissions.sqlite");
  ImmunizeCounts counts;
  popups.Immunize(t, counts);
  // 0/3/3 counts three distinct hosts. The rows below show that a.test's allow row turned into 2
  // in place and that b.test's row was not doubled.
  EXPECT_EQ(countsText(counts), "0/3/3");
  EXPECT_EQ(popups.LastFailure(), "");
  const std::string rows = "SELECT host, type, permission FROM moz_hosts ORDER BY host, type;";
  EXPECT_EQ(sqlite(db, rows), "a.test|cookie|2\na.test|popup|2\nb.test|popup|2\nc'o.test|popup|2\n");
  popups.Check(t, counts);
  EXPECT_EQ(countsText(counts), "0/3/3");

  // Undo deletes every popup row of the listed hosts, including the b.test row that was there
  // before, and leaves the cookie row alone.
  popups.Undo(t, counts);
  EXPECT_EQ(countsText(counts), "3/0/3");
  EXPECT_EQ(sqlite(db, rows), "a.test|cookie|2\n");
}

TEST(FirefoxPermissions, TextStoreTouchesOnlyItsOwnTypeOfLine) {
  ImmunizeInstallation inst;
  const auto file = profileFolder(inst, "t.text") / "hostperm.1";
  TFirefoxPopupsImmunizer popups(inst.target(), inst.settings());
  popups.AssignItems({"a.test=A"}, {});
  const int t = targetOf(popups, "hostperm.1");
  ImmunizeCounts counts;
  // A check already takes the allow line of a listed host away.
  popups.Check(t, counts);
  EXPECT_EQ(countsText(counts), "1/0/1");
  EXPECT_EQ(readBytes(file), "# Permission File\nhost\tcookie\t2\ta.test\n");

  popups.Immunize(t, counts);
  EXPECT_EQ(countsText(counts), "0/1/1");
  EXPECT_EQ(readBytes(file), "# Permission File\nhost\tcookie\t2\ta.test\nhost\tpopup\t2\ta.test\n");

  popups.Undo(t, counts);
  EXPECT_EQ(countsText(counts), "1/0/1");
  EXPECT_EQ(readBytes(file), "# Permission File\nhost\tcookie\t2\ta.test\n");

  // Reuses the popup immunizer's index t for hostperm.1, so both immunizers must list the profile
  // files in the same order. a.test is only in the withdrawn list here.
  TFirefoxCookiesImmunizer cookies(inst.target(), inst.settings());
  cookies.AssignItems({}, {"a.test=A"});
  cookies.Check(t, counts);
  EXPECT_EQ(readBytes(file), "# Permission File\n") << "a withdrawn host's deny line of the own type goes";
}

}  // namespace
}  // namespace kv::immunize

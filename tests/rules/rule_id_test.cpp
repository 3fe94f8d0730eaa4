/*
 * Checks the rule ID that parseRule computes. The ID is the CRC-32 of the kind, the text
 * ":TVIRule#" and the raw fields, written as eight uppercase hex digits, unless a 0x prefix on the
 * line supplies it. zlib's crc32 over the whole text at once is the reference.
 */
#include <gtest/gtest.h>
#include <zlib.h>

#include <cstdio>
#include <string>
#include <vector>

#include "rules/rule_line.h"
#include "rules/rule_parser.h"

namespace kv::rules {
namespace {

// The ID by another route: zlib's CRC-32 of the whole text at once.
std::string zlibId(const std::string& kind, const std::string& rawFields) {
  const std::string text = kind + ":TVIRule#" + rawFields;
  // crc32(0, nullptr, 0) gives the starting value zlib expects before the data.
  const uLong crc = crc32(crc32(0, nullptr, 0), reinterpret_cast<const Bytef*>(text.data()),
                          static_cast<uInt>(text.size()));
  char id[9];
  // %08lX pads to eight uppercase digits, and uLong matches the l modifier.
  std::snprintf(id, sizeof id, "%08lX", crc);
  return id;
}

// Default parse inputs are enough to compute the ID.
std::string idOf(const std::string& text) { return parseRule(classifyRuleLine(text), {}).ruleId; }

TEST(RuleId, IsTheCrc32OfKindMarkerAndRawFields) {
  struct Case {
    std::string kind, rawFields;
  };
  // Empty fields, leading and trailing spaces and bytes above 127 are all hashed exactly as given.
  const std::vector<Case> cases = {
      {"RegyKey", "<$REG_SOFTWARE>,HKEY_LOCAL_MACHINE,Software,BadApp"},
      {"File", "<$FILE_PROG>,<$SYSDIR>\\bad.dll"},
      {"NoOp", ""},
      {"HostRedirect", " www.example.com , 10.0.0.1 "},
      {"X", "\xe9\xe8\xff"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(idOf(c.kind + ":" + c.rawFields), zlibId(c.kind, c.rawFields)) << c.kind;
}

TEST(RuleId, EqualTextsShareAnIdAndPrefixesDoNotCount) {
  EXPECT_EQ(idOf("File:a,b"), idOf("File:a,b"));
  // The "## " prefix is left out of the hashed text.
  EXPECT_EQ(idOf("## File:a,b"), idOf("File:a,b"));
  EXPECT_NE(idOf("File:a,b"), idOf("File:a,c"));
}

TEST(RuleId, AnOxPrefixWins) {
  EXPECT_EQ(idOf("0x1A2B3C4D:File:a,b"), "1A2B3C4D");
  // The prefix is taken off before the kind is read.
  EXPECT_EQ(parseRule(classifyRuleLine("0x1A2B3C4D:File:a,b"), {}).kind, "File");
}

}  // namespace
}  // namespace kv::rules

// The system's own unzip, as an outside reader of the archives we write.
#pragma once

#include <filesystem>
#include <string>

#include "support/real_fixtures.h"

namespace kv::fix::test {

inline std::string quoted(const std::filesystem::path& path) { return "'" + path.string() + "'"; }

// Exit status of "unzip -t": 0 when every entry decrypts and matches its CRC.
inline int unzipTest(const std::filesystem::path& archive, const std::string& password) {
  return kv::test::runCommand("unzip -P " + password + " -tq " + quoted(archive) + " >/dev/null 2>&1").status;
}

// The listing of "unzip -l".
inline std::string unzipList(const std::filesystem::path& archive) {
  return kv::test::runCommand("unzip -l " + quoted(archive) + " 2>&1").out;
}

}  // namespace kv::fix::test

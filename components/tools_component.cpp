// The tools component: placeholder expansion through the core's own code over
// the tables the program hands it, file-name comparison, deletion and
// shredding of the target's files named by their Windows paths (over the drive
// map the program hands it), and the helper exports the program looks up. It
// has no view of the target's registry, so the Winsock exports find nothing
// to repair and a file it cannot delete is left to the program, which
// schedules it in the target's own restart list.
#include <algorithm>
#include <atomic>
#include <exception>
#include <memory>
#include <mutex>
#include <random>
#include <string>
#include <vector>

#include "component_strings.h"
#include "platform/drive_map.h"
#include "platform/file_ops.h"
#include "platform/text_codec.h"
#include "rules/placeholder_expansion.h"

namespace {

constexpr int kMaxShredPasses = 35;
constexpr int kMaxRandomNameLength = 64;
constexpr int kMaxUniqueNameTries = 1000;

std::atomic<int> debugMode{0};

// The tables last handed over; empty until then, so texts stay as written.
// Replaced on the program's main thread while scan threads may expand.
std::mutex tablesLock;
std::shared_ptr<const kv::rules::PlaceholderTables> locationTables =
    std::make_shared<const kv::rules::PlaceholderTables>();

std::shared_ptr<const kv::rules::PlaceholderTables> currentTables() {
  const std::lock_guard lock(tablesLock);
  return locationTables;
}

// The drive map last handed over; empty until then, so every path is
// unknown and nothing is touched.
std::mutex drivesLock;
std::shared_ptr<const kv::platform::DriveMap> driveMap = std::make_shared<const kv::platform::DriveMap>();

std::shared_ptr<const kv::platform::DriveMap> currentDrives() {
  const std::lock_guard lock(drivesLock);
  return driveMap;
}

std::string randomName(int length) {
  static constexpr std::string_view kLetters = "abcdefghijklmnopqrstuvwxyz0123456789";
  thread_local std::mt19937 engine{std::random_device{}()};
  std::uniform_int_distribution<std::size_t> pick(0, kLetters.size() - 1);
  std::string name(static_cast<std::size_t>(std::clamp(length, 1, kMaxRandomNameLength)), ' ');
  for (char& c : name) c = kLetters[pick(engine)];
  return name;
}

}  // namespace

KV_COMPONENT_EXPORT int PreparePathSolvePE(int) { return 1; }

// A malformed text (or want of memory) leaves the tables as they were.
KV_COMPONENT_EXPORT int SetLocationTables(const char* text) {
  if (!text) return 0;
  try {
    auto tables = std::make_shared<const kv::rules::PlaceholderTables>(kv::rules::PlaceholderTables::fromText(text));
    const std::lock_guard lock(tablesLock);
    locationTables = std::move(tables);
    return 1;
  } catch (const std::exception&) {
    return 0;
  }
}

// One "D:/host/folder" line per drive; malformed lines are skipped.
KV_COMPONENT_EXPORT int SetDriveMap(const char* text) {
  if (!text) return 0;
  try {
    auto drives = std::make_shared<const kv::platform::DriveMap>(kv::platform::parseDriveMapText(text));
    const std::lock_guard lock(drivesLock);
    driveMap = std::move(drives);
    return 1;
  } catch (const std::exception&) {
    return 0;
  }
}

KV_COMPONENT_EXPORT char* SolveEnv(const char* text) {
  if (!text) return nullptr;
  return kv::components::newString(kv::rules::expandPlaceholdersSingle(*currentTables(), text));
}

KV_COMPONENT_EXPORT char* SolveEnvMulti(const char* text) {
  if (!text) return nullptr;
  std::string lines;
  for (const std::string& line : kv::rules::expandPlaceholdersMulti(*currentTables(), text)) lines += line + "\r\n";
  return kv::components::newString(lines);
}

// File names are compared without regard to case.
KV_COMPONENT_EXPORT int CompareFilenames(const char* text, const char* pattern) {
  if (!text || !pattern) return 0;
  return kv::platform::foldCase(text).find(kv::platform::foldCase(pattern)) != std::string::npos ? 1 : 0;
}

KV_COMPONENT_EXPORT int CheckWinsockAndClean(const char*, const char*, int, int) { return 0; }

// Deletes a file whatever its attributes ("file:stream" only the stream); a
// file already gone counts as deleted. Renaming and scheduling at restart are
// the program's further steps.
KV_COMPONENT_EXPORT int MyDeleteFile(const char* path) {
  if (!path) return 0;
  const auto drives = currentDrives();
  const kv::platform::FileOps files(*drives);
  if (files.state(path) == kv::platform::PathState::Missing) return 1;
  return files.deleteFile(path).ok() ? 1 : 0;
}

// Overwrites the file's data and deletes it; a stream path is refused.
KV_COMPONENT_EXPORT int ShredFile(int passes, const char* path) {
  if (!path || passes < 1) return 0;
  const auto drives = currentDrives();
  const kv::platform::FileOps files(*drives);
  return files.shredFile(path, std::min(passes, kMaxShredPasses)).ok() ? 1 : 0;
}

// Dial-up networking is no part of the host side.
KV_COMPONENT_EXPORT int RASInstalled() { return 0; }

// No incompatible program is known, so no warning is shown and nothing is
// ignored.
KV_COMPONENT_EXPORT int CompatibilityCheckEx(const char*) { return 0; }

KV_COMPONENT_EXPORT char* RandomName(int length) { return kv::components::newString(randomName(length)); }

// A name free in the target's folder (a Windows path), compared as Windows
// compares names; null when the folder's drive is not mapped.
KV_COMPONENT_EXPORT char* RandomUniqueName(const char* folder, int length) {
  if (!folder) return nullptr;
  const auto parent = kv::platform::WinPath::parse(folder);
  if (!parent) return nullptr;
  const auto drives = currentDrives();
  const kv::platform::FileOps files(*drives);
  for (int i = 0; i < kMaxUniqueNameTries; ++i) {
    std::string name = randomName(length);
    const auto candidate = parent->join(name);
    if (!candidate) return nullptr;
    switch (files.state(candidate->str())) {
      case kv::platform::PathState::Missing:
        return kv::components::newString(name);
      case kv::platform::PathState::Unknown:
        return nullptr;
      case kv::platform::PathState::Exists:
        break;
    }
  }
  return nullptr;
}

KV_COMPONENT_EXPORT int WinSockCorrupted() { return 0; }

KV_COMPONENT_EXPORT int FixWinSock() { return 0; }

KV_COMPONENT_EXPORT int GetFlagNumber() { return debugMode.load(); }

KV_COMPONENT_EXPORT void SetDebugMode(int on) { debugMode.store(on != 0 ? 1 : 0); }

// The fix of each fix type, as a threat and as a usage track: one row per
// type, in the order of the enumeration.
#include <array>

#include "fix/fix_manager.h"

namespace kv::fix {
namespace {

using scan::TTarvexFixType;
// Short names for the backup-kind column of the rows below.
constexpr auto kRegistry = TBackupKind::Registry;
constexpr auto kFile = TBackupKind::File;
constexpr auto kDirectory = TBackupKind::Directory;

}  // namespace

// Returns the threat and track steps of a fix type; the rows are indexed by their position, which
// must match the enumeration.
const TFixManager::StepRow& TFixManager::stepsOf(TTarvexFixType type) {
  using M = TFixManager;
  // The empty step has no check and no change, which FixThreatItem and FixTrackItem report as an
  // internal error.
  constexpr Step kNever{};
  // Only passOver as a check, with no backup and no change. The row is not empty, so it avoids the
  // internal error, and the item is simply passed over.
  constexpr Step kPassOver{&M::passOver, std::nullopt, nullptr};
  // type; threat: check, backup, change; track: check, backup, change.
  static const auto kSteps = std::to_array<StepRow>({
      {scan::ftUnknown, kNever, kNever},
      {scan::ftStatus, kNever, {nullptr, std::nullopt, &M::trackStatus}},
      {scan::ftRegistryValue, {nullptr, kRegistry, &M::threatRegistryValue},
       {nullptr, kRegistry, &M::trackRegistryValue}},
      {scan::ftRegistryKey, {nullptr, kRegistry, &M::threatRegistryKey}, {nullptr, kRegistry, &M::trackRegistryKey}},
      {scan::ftRegistryChange, {nullptr, kRegistry, &M::threatRegistryChange},
       {nullptr, kRegistry, &M::trackRegistryChange}},
      {scan::ftRegistryRemove, {nullptr, kRegistry, &M::threatRegistryRule}, kNever},
      {scan::ftFile, {nullptr, kFile, &M::threatFile}, {&M::trackFileThere, kFile, &M::trackFile}},
      {scan::ftDirectory, {nullptr, kDirectory, &M::threatDirectory},
       {&M::trackFolderThere, kDirectory, &M::trackDirectory}},
      {scan::ftReplaceFile, {nullptr, kFile, &M::threatReplaceFile}, kNever},
      {scan::ftChangeFile, kNever, {&M::trackPrefsFileThere, kFile, &M::trackPrefsFile}},
      {scan::ftBackupFile, kNever, {nullptr, std::nullopt, &M::trackBackupFile}},
      {scan::ftMoveFile, {nullptr, std::nullopt, &M::threatMoveFile}, kNever},
      {scan::ftRASEntry, kPassOver, kNever},
      {scan::ftHostRedirect, {nullptr, std::nullopt, &M::threatHostRedirect}, kNever},
      {scan::ftWinsock, {nullptr, std::nullopt, &M::threatWinsock}, kNever},
      {scan::ftUninstaller, kNever, kNever},
      // Browser cookies, caches, histories and bookmarks are left to the browser step.
      {scan::ftCacheCookie, kPassOver, kPassOver},
      {scan::ftCacheCache, kPassOver, kPassOver},
      {scan::ftCacheHistory, kPassOver, kPassOver},
      {scan::ftCacheBookmark, kPassOver, kPassOver},
      {scan::ftTracksCookies, kPassOver, kPassOver},
      {scan::ftTracksCache, kPassOver, kPassOver},
      {scan::ftTracksHistory, kPassOver, kPassOver},
      {scan::ftIniChange, {nullptr, std::nullopt, &M::threatIniRule}, kNever},
      {scan::ftIniDelete, {nullptr, std::nullopt, &M::threatIniRule}, kNever},
      {scan::ftIniRemove, {nullptr, std::nullopt, &M::threatIniRule}, kNever},
  });
  // A fix type added without a row fails to compile here.
  static_assert(kSteps.size() == scan::kFixTypeCount, "one row per fix type");
  // An out-of-range type falls back to the ftUnknown row. Both of its columns are the empty step,
  // so it ends in the internal error rather than reading past the array.
  return type < kSteps.size() ? kSteps[type] : kSteps[scan::ftUnknown];
}

}  // namespace kv::fix

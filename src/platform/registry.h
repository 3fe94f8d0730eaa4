// The registry as the rest of the program sees it: the predefined roots, the
// 64-bit and 32-bit views, and keys spread over several hive files.
//
// Hives are mounted at namespace paths ("HKLM\SOFTWARE", "HKU\S-1-5-21-...").
// Aliases fill in what Windows links at run time: HKCU is one user's key under
// HKU, HKCR is that user's classes over the machine's, a user's
// "Software\Classes" is the user's classes hive, CurrentControlSet is the
// control set that "Select\Current" names. Virtual keys (HKLM, HKU, parents of
// mount points) list the mounts below them but cannot be written.
#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/hive_file.h"
#include "platform/reg_types.h"
#include "platform/registry_error.h"

namespace kv::platform {

// What a mounted hive holds decides how the 32-bit view redirects inside it.
enum class HiveRole { Other, Software, UserClasses };

class Registry {
 public:
  Registry();
  ~Registry();
  Registry(const Registry&) = delete;
  Registry& operator=(const Registry&) = delete;

  // --- namespace set-up -------------------------------------------------
  // Mounts `hive` so that `mountPath` (under HKLM or HKU, e.g.
  // "HKLM\SOFTWARE") shows the hive key `hivePath` ("" = its root).
  void mount(std::shared_ptr<HiveFile> hive, std::string_view mountPath, std::string_view hivePath = "",
             HiveRole role = HiveRole::Other);
  // Makes `aliasPath` show what `targetPath` shows (both full namespace paths).
  void alias(std::string_view aliasPath, std::string_view targetPath);
  // The HKU subkey (a SID) that HKCU and the user half of HKCR stand for.
  void setCurrentUser(std::string sid);
  const std::string& currentUser() const { return currentUser_; }
  // On a 64-bit installation the 32-bit view redirects into Wow6432Node.
  void setWow64(bool on) { wow64_ = on; }
  bool wow64() const { return wow64_; }
  // Every distinct hive file mounted, in mount order.
  std::vector<std::shared_ptr<HiveFile>> hives() const;

  // --- reading ----------------------------------------------------------
  bool keyExists(RegRoot root, std::string_view key, RegView view = RegView::Default) const;
  // Empty when the key does not exist.
  std::vector<std::string> subkeys(RegRoot root, std::string_view key, RegView view = RegView::Default) const;
  std::vector<RegValue> values(RegRoot root, std::string_view key, RegView view = RegView::Default) const;
  std::optional<RegValue> value(RegRoot root, std::string_view key, std::string_view name,
                                RegView view = RegView::Default) const;
  std::optional<std::string> stringValue(RegRoot root, std::string_view key, std::string_view name,
                                         RegView view = RegView::Default) const;
  std::optional<std::uint64_t> numberValue(RegRoot root, std::string_view key, std::string_view name,
                                           RegView view = RegView::Default) const;
  // Last write time (FILETIME) of a key held by a hive.
  std::optional<std::int64_t> keyTimestamp(RegRoot root, std::string_view key, RegView view = RegView::Default) const;
  // Where a key lives: hive file and hive-relative path (nullopt for virtual
  // keys and keys of unmounted places).
  struct Location {
    std::shared_ptr<HiveFile> hive;
    KeyPath path;
  };
  std::optional<Location> locate(RegRoot root, std::string_view key, RegView view = RegView::Default) const;

  // --- writing (kept in memory until flush) ------------------------------
  void createKey(RegRoot root, std::string_view key, RegView view = RegView::Default);
  // Creates many keys at once: thousands below one parent cost about as
  // much as a few (see HiveFile::createKeys).
  void createKeys(RegRoot root, const std::vector<std::string>& keys, RegView view = RegView::Default);
  void setValue(RegRoot root, std::string_view key, const RegValue& value, RegView view = RegView::Default);
  void setValues(RegRoot root, std::string_view key, const std::vector<RegValue>& values,
                 RegView view = RegView::Default);
  // False when there was nothing to delete.
  bool deleteValue(RegRoot root, std::string_view key, std::string_view name, RegView view = RegView::Default);
  bool deleteKey(RegRoot root, std::string_view key, RegView view = RegView::Default);
  // Commits every changed hive; throws the first failure after trying all.
  void flush();

 private:
  struct Mount {
    KeyPath at;  // namespace path, first component "HKLM" or "HKU"
    std::shared_ptr<HiveFile> hive;
    KeyPath hivePath;
    HiveRole role;
  };
  struct Resolved {
    const Mount* mount = nullptr;
    KeyPath path;  // hive-relative, redirected
  };
  // The places a key may live, most specific first (two for HKCR).
  std::vector<Resolved> resolve(RegRoot root, std::string_view key, RegView view) const;
  KeyPath canonical(RegRoot root, std::string_view key, bool* classesMerge) const;
  KeyPath applyAliases(KeyPath path) const;
  std::optional<Resolved> resolveCanonical(const KeyPath& path, RegView view) const;
  std::vector<std::string> virtualChildren(const KeyPath& path) const;
  Resolved writeTarget(RegRoot root, std::string_view key, RegView view) const;

  std::vector<Mount> mounts_;
  std::vector<std::pair<KeyPath, KeyPath>> aliases_;
  std::string currentUser_;
  bool wow64_ = false;
};

// Splits "a\\b\c\" into {"a","b","c"}.
KeyPath splitKeyPath(std::string_view path);
std::string joinKeyPath(const KeyPath& path);
// Whether `key` is `prefix` or lies below it, names compared without case.
bool keyPathStartsWith(const KeyPath& key, const KeyPath& prefix);

}  // namespace kv::platform

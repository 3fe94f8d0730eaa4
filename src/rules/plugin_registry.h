// The plug-in kind registry: rule kinds served by plug-in libraries. Built on
// the main thread before scans, only read during them.
#pragma once

#include <array>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "rules/plugin_abi.h"

namespace kv::rules {

class PlugInLibrary;

class PlugInKindRegistry {
 public:
  using Version = std::array<int, 4>;  // major, minor, release, build

  PlugInKindRegistry();
  ~PlugInKindRegistry();
  PlugInKindRegistry(const PlugInKindRegistry&) = delete;
  PlugInKindRegistry& operator=(const PlugInKindRegistry&) = delete;

  // Releases the loaded libraries, then loads every "*.so" of `folder` that
  // exports the four required functions. `version`, when known, is told to
  // each plug-in that asks for it, with `buildDate`.
  void load(const std::filesystem::path& folder, const std::optional<Version>& version,
            std::string_view buildDate);
  void clear();

  bool empty() const { return byKind_.empty(); }
  bool has(std::string_view kind) const;
  // The plug-in's result lines for the fields (comma text); nothing when no
  // plug-in serves the kind.
  std::optional<std::string> doCheck(std::string_view kind, const std::string& fields) const;

 private:
  std::map<std::string, std::shared_ptr<PlugInLibrary>, std::less<>> byKind_;
};

}  // namespace kv::rules

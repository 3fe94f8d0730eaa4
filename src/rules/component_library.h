// A component library of the program folder, loaded with dlopen, with every
// export looked up by name once. A library that does not load, or lacks an
// export it cannot do without, counts as absent for the whole run.
#pragma once

#include <filesystem>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace kv::rules {

struct ExportEntry {
  std::string_view name;
  bool required;
};

// A returned string longer than this is cut (a component is not trusted to
// terminate its strings sensibly).
inline constexpr std::size_t kMaxComponentString = 1u << 20;

class ComponentLibrary {
 public:
  // `dllName` is the Windows name ("kelvra.dll"); the host name comes from
  // hostFileName().
  ComponentLibrary(const std::filesystem::path& programFolder, std::string_view dllName,
                   std::span<const ExportEntry> exports);
  ~ComponentLibrary();
  ComponentLibrary(const ComponentLibrary&) = delete;
  ComponentLibrary& operator=(const ComponentLibrary&) = delete;

  bool Loaded() const { return handle_ != nullptr; }
  // Why the library is absent (for the log); empty when loaded.
  const std::string& Problem() const { return problem_; }
  bool Has(std::string_view name) const { return Export(name) != nullptr; }

  template <class Fn>
  Fn Get(std::string_view name) const {
    return reinterpret_cast<Fn>(Export(name));
  }

  // Copies a string the library returned and hands it back to the library's
  // "FreeString"; nullopt for a null answer.
  std::optional<std::string> TakeString(char* text) const;

 private:
  void* Export(std::string_view name) const;

  void* handle_ = nullptr;
  std::string problem_;
  std::map<std::string, void*, std::less<>> exports_;
};

}  // namespace kv::rules

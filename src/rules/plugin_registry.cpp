/*
 * Loads rule-kind plug-ins from a folder with dlopen and maps each plug-in's detection name to its
 * library. PlugInLibrary owns one handle and the function pointers bound from it.
 * PlugInKindRegistry keeps shared pointers to these libraries, keyed by kind. doCheck forwards a
 * rule's fields to the library that serves its kind and copies the returned text before the
 * plug-in's next call can replace it.
 */
#include "rules/plugin_registry.h"

#include <dlfcn.h>

#include <algorithm>
#include <system_error>
#include <vector>

#include "rules/ansi_case.h"

namespace kv::rules {

// One loaded library; closed when the last kind that names it goes.
class PlugInLibrary {
 public:
  static std::shared_ptr<PlugInLibrary> open(const std::filesystem::path& path) {
    // RTLD_NOW resolves all of the library's symbols at load, so a missing dependency fails here
    // rather than during a scan. RTLD_LOCAL keeps its symbols from resolving references in
    // libraries loaded later.
    void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!handle) return nullptr;
    // Constructed with new because the constructor is private. A library whose bind fails is
    // released on return, which closes its handle.
    std::shared_ptr<PlugInLibrary> library(new PlugInLibrary(handle));
    if (!library->bind()) return nullptr;
    return library;
  }
  ~PlugInLibrary() { dlclose(handle_); }
  PlugInLibrary(const PlugInLibrary&) = delete;
  PlugInLibrary& operator=(const PlugInLibrary&) = delete;

  std::string detectionName() const { return text(getDetectionName_()); }
  std::string doCheck(const std::string& fields) const { return text(doCheck_(fields.c_str())); }
  void tellVersion(const PlugInKindRegistry::Version& v, std::string_view buildDate) const {
    // The build date is copied to get a zero-terminated string for the C call. Plug-ins without
    // the optional export are not told.
    if (tellMeVersion_) tellMeVersion_(v[0], v[1], v[2], v[3], std::string(buildDate).c_str());
  }

 private:
  explicit PlugInLibrary(void* handle) : handle_(handle) {}

  template <typename Fn>
  Fn symbol(const char* name) const {
    return reinterpret_cast<Fn>(dlsym(handle_, name));
  }
  bool bind() {
    getPlugInType_ = symbol<GetPlugInTypeFn>(plugin_exports::kGetPlugInType);
    getDetectionName_ = symbol<GetDetectionNameFn>(plugin_exports::kGetDetectionName);
    getAuthor_ = symbol<GetAuthorFn>(plugin_exports::kGetAuthor);
    doCheck_ = symbol<DoCheckFn>(plugin_exports::kDoCheck);
    tellMeVersion_ = symbol<TellMeVersionFn>(plugin_exports::kTellMeVersion);
    // Only TellMeVersion may be missing; the other four exports must all resolve for the library
    // to be kept.
    return getPlugInType_ && getDetectionName_ && getAuthor_ && doCheck_;
  }
  // The text is copied straight away because the plug-in's buffer lasts only until its next call;
  // null becomes an empty string.
  static std::string text(const char* s) { return s ? std::string(s) : std::string(); }

  void* handle_;
  GetPlugInTypeFn getPlugInType_ = nullptr;
  GetDetectionNameFn getDetectionName_ = nullptr;
  GetAuthorFn getAuthor_ = nullptr;
  DoCheckFn doCheck_ = nullptr;
  TellMeVersionFn tellMeVersion_ = nullptr;
};

namespace {

constexpr std::string_view kLibraryExtension = ".so";

std::vector<std::filesystem::path> libraries(const std::filesystem::path& folder) {
  std::vector<std::filesystem::path> found;
  std::error_code ec;
  // With an error code, the iteration ends at once when the folder is missing or unreadable, and
  // load then leaves the registry empty.
  for (const auto& entry : std::filesystem::directory_iterator(folder, ec)) {
    std::error_code typeError;
    // The extension is compared without regard to case, so "x.SO" is loaded too. Entries whose
    // type cannot be read are skipped.
    if (entry.is_regular_file(typeError) &&
        equalsAnsiNoCase(entry.path().extension().string(), kLibraryExtension))
      found.push_back(entry.path());
  }
  // Sorted so that load order, and therefore which library wins a shared kind, does not depend on
  // directory order.
  std::sort(found.begin(), found.end());
  return found;
}

}  // namespace

PlugInKindRegistry::PlugInKindRegistry() = default;
PlugInKindRegistry::~PlugInKindRegistry() = default;

void PlugInKindRegistry::load(const std::filesystem::path& folder, const std::optional<Version>& version,
                              std::string_view buildDate) {
  clear();
  for (const auto& path : libraries(folder)) {
    auto library = PlugInLibrary::open(path);
    if (!library) continue;
    if (version) library->tellVersion(*version, buildDate);
    // A later library with the same detection name replaces the earlier one, whose handle is
    // closed once nothing else holds it.
    byKind_[library->detectionName()] = std::move(library);
  }
}

void PlugInKindRegistry::clear() { byKind_.clear(); }

bool PlugInKindRegistry::has(std::string_view kind) const { return byKind_.find(kind) != byKind_.end(); }

std::optional<std::string> PlugInKindRegistry::doCheck(std::string_view kind,
                                                       const std::string& fields) const {
  const auto found = byKind_.find(kind);
  // The map's std::less<> lets find take the string_view without building a string.
  if (found == byKind_.end()) return std::nullopt;
  return found->second->doCheck(fields);
}

}  // namespace kv::rules

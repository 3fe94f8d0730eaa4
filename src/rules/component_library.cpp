/*
 * Loads a component shared object from the program folder and resolves the listed exports into a
 * map from name to address. A failed load or a missing required export leaves no handle, no
 * exports and a problem text, so Export answers nullptr for every name. TakeString copies a string
 * the library returned and hands it back to the library's FreeString.
 */
#include "rules/component_library.h"

#include <dlfcn.h>

#include <cstring>

#include "rules/component_abi.h"
#include "rules/component_file_names.h"

namespace kv::rules {

namespace {
constexpr std::string_view kFreeString = "FreeString";
}

ComponentLibrary::ComponentLibrary(const std::filesystem::path& programFolder, std::string_view dllName,
                                   std::span<const ExportEntry> exports) {
  const std::filesystem::path file = programFolder / hostFileName(dllName);
  // RTLD_NOW resolves all symbols at load, so unresolved dependencies fail here; RTLD_LOCAL keeps
  // the library's symbols out of later symbol lookups.
  handle_ = ::dlopen(file.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!handle_) {
    const char* why = ::dlerror();
    problem_ = "cannot load " + file.string() + ": " + (why ? why : "unknown error");
    return;
  }
  for (const ExportEntry& wanted : exports) {
    void* address = ::dlsym(handle_, std::string(wanted.name).c_str());
    if (address) {
      // An optional export that is missing is simply left out of the map.
      exports_.emplace(wanted.name, address);
    } else if (wanted.required) {
      problem_ = file.string() + " lacks the export " + std::string(wanted.name);
      // Exports found before the missing one are dropped too, so the object serves no calls at
      // all.
      exports_.clear();
      ::dlclose(handle_);
      handle_ = nullptr;
      return;
    }
  }
}

ComponentLibrary::~ComponentLibrary() {
  if (handle_) ::dlclose(handle_);
}

void* ComponentLibrary::Export(std::string_view name) const {
  const auto it = exports_.find(name);
  return it == exports_.end() ? nullptr : it->second;
}

std::optional<std::string> ComponentLibrary::TakeString(char* text) const {
  if (!text) return std::nullopt;
  // The copy stops at the first NUL or at kMaxComponentString bytes; when the library has no
  // FreeString the text is left as it is.
  std::string copy(text, ::strnlen(text, kMaxComponentString));
  if (const auto release = Get<abi::FreeStringFn>(kFreeString)) release(text);
  return copy;
}

}  // namespace kv::rules

// Any text as a preferences file: read unchanged, it writes back as it
// was; a preference set is read back with its value.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "browsers/mozilla_prefs.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  auto prefs = kv::browsers::TMozillaPrefsList::parse(text);
  if (prefs.text() != text) __builtin_trap();
  const std::string value = "about:\"blank\"\\";
  prefs.setString("browser.startup.homepage", value);
  const auto reread = kv::browsers::TMozillaPrefsList::parse(prefs.text());
  const auto* found = reread.find("browser.startup.homepage");
  if (!found || found->value != value) __builtin_trap();
  return 0;
}

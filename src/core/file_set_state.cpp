/*
 * Loads and saves each caption's check mark and scan duration, kept in two INI sections. Reading
 * is lenient for marks but strict for durations, so a bad duration is dropped rather than read as
 * a wrong number.
 */
#include "core/file_set_state.h"

#include <charconv>

namespace kv::core {

rules::FileSetState readFileSetState(const config::IniFile& ini) {
  rules::FileSetState state;
  for (const std::string& caption : ini.keyNames(kFileSetsSection))
    state.marks[caption] = ini.read(kFileSetsSection, caption).value_or("1") != "0";
  for (const std::string& caption : ini.keyNames(kDurationsSection)) {
    const std::string text = ini.read(kDurationsSection, caption).value_or("");
    double days = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), days);
    // The end check rejects text like "12abc", which from_chars alone would read as 12. Empty text
    // fails to parse and is skipped.
    if (error == std::errc() && end == text.data() + text.size()) state.durations[caption] = days;
  }
  return state;
}

void writeFileSetState(config::IniFile& ini, const rules::FileSetState& state) {
  for (const auto& [caption, checked] : state.marks) ini.write(kFileSetsSection, caption, checked ? "1" : "0");
  for (const auto& [caption, days] : state.durations) {
    char text[32];
    // to_chars without a format gives the shortest text that reads back to the same double, and 32
    // bytes are enough for any double.
    const auto [end, error] = std::to_chars(text, text + sizeof text, days);
    if (error == std::errc()) ini.write(kDurationsSection, caption, std::string_view(text, end));
  }
}

}  // namespace kv::core

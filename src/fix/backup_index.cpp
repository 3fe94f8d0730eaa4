/*
 * Builds an archive's "tvRecovery.ini" index and the bytes stored for it. FixIndexFile and
 * ToolIndexFile differ only in key order and in how an empty Source is handled. Both go through
 * indexFile, which writes each value into section "Main1" with its line breaks flattened.
 * IndexFileBytes then converts the INI text from UTF-8 to the INI code page, the form an archive
 * stores.
 */
#include "fix/backup_index.h"

#include <ctime>
#include <utility>

#include "platform/text_codec.h"
#include "platform/local_time_text.h"

namespace kv::fix {
namespace {

// The first section of a fresh index.
constexpr std::string_view kIndexSection = "Main1";

// Names from the scanned disk may hold line breaks, which would end the
// value and start lines of their own.
std::string oneLine(std::string text) {
  for (char& c : text) {
    // Each break character becomes its own space, so "A\r\nB" gives "A  B" and the length never
    // changes.
    if (c == '\r' || c == '\n') c = ' ';
  }
  return text;
}

// Keys are written in list order. A null value pointer leaves its key out entirely, which is how
// FixIndexFile skips an empty Source while ToolIndexFile always writes it.
config::IniFile indexFile(std::initializer_list<std::pair<std::string_view, const std::string*>> keys) {
  config::IniFile ini;
  for (const auto& [key, value] : keys) {
    if (value != nullptr) ini.write(kIndexSection, key, oneLine(*value));
  }
  return ini;
}

}  // namespace

std::string BackupDateText(std::chrono::system_clock::time_point time) {
  return platform::localTimeText(time, "%Y-%m-%d %H:%M:%S");
}

config::IniFile FixIndexFile(const BackupIndex& index) {
  return indexFile({{"Product", &index.product},
                    {"Description", &index.description},
                    {"Date", &index.date},
                    {"Type", &index.type},
                    {"File", &index.file},
                    {"Source", index.source.empty() ? nullptr : &index.source},
                    {"Destination", &index.destination}});
}

config::IniFile ToolIndexFile(const BackupIndex& index) {
  return indexFile({{"Product", &index.product},
                    {"Description", &index.description},
                    {"Date", &index.date},
                    {"Type", &index.type},
                    {"Source", &index.source},
                    {"File", &index.file},
                    {"Destination", &index.destination}});
}

std::vector<std::uint8_t> IndexFileBytes(const config::IniFile& ini) {
  // The INI text is held as UTF-8; the archive keeps it as 8-bit text in the INI code page.
  const std::string text = platform::utf8ToAnsi(ini.text(), config::kIniCodePage);
  return {text.begin(), text.end()};
}

}  // namespace kv::fix

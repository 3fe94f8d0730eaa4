#include "config/ini_file.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <iterator>
#include <system_error>
#include <utility>

#include "platform/durable_file.h"
#include "platform/text_codec.h"

namespace kv::config {
namespace fs = std::filesystem;

namespace {

std::string_view trim(std::string_view s) {
  const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
  while (!s.empty() && blank(s.front())) s.remove_prefix(1);
  while (!s.empty() && blank(s.back())) s.remove_suffix(1);
  return s;
}

bool sameName(std::string_view a, std::string_view b) { return platform::equalsNoCase(a, b); }

}  // namespace

IniFile IniFile::parse(std::string_view utf8) {
  IniFile ini;
  Section* current = nullptr;
  std::size_t pos = 0;
  while (pos <= utf8.size()) {
    std::size_t end = utf8.find('\n', pos);
    if (end == std::string_view::npos) end = utf8.size();
    const std::string_view line = trim(utf8.substr(pos, end - pos));
    pos = end + 1;
    if (line.empty() || line.front() == ';') continue;
    if (line.front() == '[') {
      const std::size_t close = line.find(']');
      const std::string_view name = trim(line.substr(1, close == std::string_view::npos ? line.size() - 1 : close - 1));
      current = ini.findSection(name);
      if (!current) current = &ini.sections_.emplace_back(Section{std::string(name), {}});
      continue;
    }
    const std::size_t eq = line.find('=');
    if (!current || eq == std::string_view::npos) continue;
    current->entries.push_back({std::string(trim(line.substr(0, eq))), std::string(trim(line.substr(eq + 1)))});
  }
  return ini;
}

std::string IniFile::text() const {
  std::string out;
  for (const Section& section : sections_) {
    if (!out.empty()) out += "\r\n";
    out += "[" + section.name + "]\r\n";
    for (const Entry& entry : section.entries) out += entry.key + "=" + entry.value + "\r\n";
  }
  return out;
}

const IniFile::Section* IniFile::findSection(std::string_view name) const {
  const auto it = std::find_if(sections_.begin(), sections_.end(),
                               [&](const Section& s) { return sameName(s.name, name); });
  return it == sections_.end() ? nullptr : &*it;
}

IniFile::Section* IniFile::findSection(std::string_view name) {
  return const_cast<Section*>(std::as_const(*this).findSection(name));
}

bool IniFile::hasSection(std::string_view section) const { return findSection(section) != nullptr; }

bool IniFile::hasKey(std::string_view section, std::string_view key) const { return read(section, key).has_value(); }

std::optional<std::string> IniFile::read(std::string_view section, std::string_view key) const {
  const Section* s = findSection(section);
  if (!s) return std::nullopt;
  for (const Entry& entry : s->entries) {
    if (sameName(entry.key, key)) return entry.value;
  }
  return std::nullopt;
}

void IniFile::write(std::string_view section, std::string_view key, std::string_view value) {
  Section* s = findSection(section);
  if (!s) s = &sections_.emplace_back(Section{std::string(section), {}});
  for (Entry& entry : s->entries) {
    if (sameName(entry.key, key)) {
      entry.value = value;
      return;
    }
  }
  s->entries.push_back({std::string(key), std::string(value)});
}

bool IniFile::eraseKey(std::string_view section, std::string_view key) {
  Section* s = findSection(section);
  if (!s) return false;
  const auto before = s->entries.size();
  std::erase_if(s->entries, [&](const Entry& e) { return sameName(e.key, key); });
  return s->entries.size() != before;
}

bool IniFile::eraseSection(std::string_view section) {
  return std::erase_if(sections_, [&](const Section& s) { return sameName(s.name, section); }) > 0;
}

std::vector<std::string> IniFile::sectionNames() const {
  std::vector<std::string> names;
  for (const Section& s : sections_) names.push_back(s.name);
  return names;
}

std::vector<std::string> IniFile::keyNames(std::string_view section) const {
  std::vector<std::string> names;
  if (const Section* s = findSection(section)) {
    for (const Entry& e : s->entries) names.push_back(e.key);
  }
  return names;
}

IniFile loadIniFile(const fs::path& file) {
  std::error_code ec;
  const fs::file_status status = fs::status(file, ec);
  if (status.type() == fs::file_type::not_found) return {};
  if (ec) throw IniReadError("cannot read " + file.string() + ": " + ec.message());
  if (!fs::is_regular_file(status)) throw IniReadError("cannot read " + file.string() + ": not a file");
  const auto size = fs::file_size(file, ec);
  if (ec) throw IniReadError("cannot read " + file.string() + ": " + ec.message());
  if (size > kMaxIniFileSize) {
    throw IniReadError("cannot read " + file.string() + ": larger than " + std::to_string(kMaxIniFileSize) + " bytes");
  }
  std::ifstream in(file, std::ios::binary);
  if (!in) throw IniReadError("cannot read " + file.string() + ": " + std::strerror(errno));
  std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (in.bad()) throw IniReadError("cannot read " + file.string() + ": I/O error");
  return IniFile::parse(platform::ansiToUtf8(bytes, kIniCodePage));
}

void saveIniFile(const fs::path& file, const IniFile& ini) {
  platform::writeFileDurably(file, platform::utf8ToAnsi(ini.text(), kIniCodePage), {.createFolders = true});
}

}  // namespace kv::config

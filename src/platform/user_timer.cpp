/*
 * Keeps a scheduled job as two systemd user units: a oneshot .service holding the command and a
 * .timer holding its OnCalendar entries. Both file names come from the job name through
 * UserTimerUnits. writeUserTimer quotes each argument into ExecStart, and readUserTimer reverses
 * this with splitSystemdCommand and a small reader for INI sections. Failures of file access and
 * parsing are thrown as UserTimerError. parseUnitProperties turns loose Key=value lines into a
 * map.
 */
#include "platform/user_timer.h"

#include <cctype>
#include <sstream>
#include <system_error>

#include "platform/host_files.h"
#include "platform/host_folders.h"

namespace kv::platform {
namespace fs = std::filesystem;

namespace {

// Characters that keep their meaning inside double quotes of ExecStart and
// how each is written so that it stands for itself.
struct Escape {
  char c;
  std::string_view written;
};
// splitSystemdCommand undoes each written form: the backslash forms by their second character, and
// $$ and %% as doubled characters.
constexpr Escape kEscapes[] = {{'\\', "\\\\"}, {'"', "\\\""}, {'$', "$$"}, {'%', "%%"},
                               {'\n', "\\n"},  {'\t', "\\t"}, {'\r', "\\r"}};

std::string_view trim(std::string_view text) {
  while (!text.empty() && std::isspace(static_cast<unsigned char>(text.front()))) text.remove_prefix(1);
  while (!text.empty() && std::isspace(static_cast<unsigned char>(text.back()))) text.remove_suffix(1);
  return text;
}

std::vector<std::string> lines(std::string_view text) {
  std::vector<std::string> result;
  std::istringstream stream{std::string(text)};
  // getline drops the '\n' but keeps a '\r' from CRLF text. Both callers trim it away.
  for (std::string line; std::getline(stream, line);) result.push_back(std::move(line));
  return result;
}

// The "Key=value" lines of one section, in order.
std::vector<std::pair<std::string, std::string>> sectionEntries(std::string_view text, std::string_view section) {
  std::vector<std::pair<std::string, std::string>> entries;
  bool inside = false;
  for (const std::string& raw : lines(text)) {
    const std::string_view line = trim(raw);
    if (line.empty() || line.front() == '#' || line.front() == ';') continue;
    if (line.front() == '[') {
      // Each header line switches the state, so a repeated section of the same name is read again
      // and its entries are appended.
      inside = line == "[" + std::string(section) + "]";
      continue;
    }
    const std::size_t equals = line.find('=');
    // The line is split at the first '=', so values may contain more of them. Lines outside the
    // section or without '=' are dropped.
    if (!inside || equals == std::string_view::npos) continue;
    entries.emplace_back(std::string(trim(line.substr(0, equals))), std::string(trim(line.substr(equals + 1))));
  }
  return entries;
}

std::string readUnit(const fs::path& file) {
  try {
    return host::readWholeFile(file);
  } catch (const std::exception& e) {
    throw UserTimerError(e.what());
  }
}

void writeUnit(const fs::path& file, const std::string& text) {
  try {
    host::writeWholeFile(file, text);
  } catch (const std::exception& e) {
    throw UserTimerError(e.what());
  }
}

bool isFile(const fs::path& file) {
  std::error_code ec;
  // Only existence is checked. An error while reading the status counts as absent.
  return fs::exists(file, ec);
}

}  // namespace

fs::path userUnitFolder() { return xdgConfigHome() / "systemd" / "user"; }

// Letters and digits are lowercased, and each run of other characters between them becomes one
// '-'. "Backup Job #2" gives "backup-job-2", and leading or trailing runs vanish. A name with no
// letters or digits gives "".
std::string unitSafeName(std::string_view jobName) {
  std::string name;
  bool gap = false;
  for (char c : jobName) {
    if (std::isalnum(static_cast<unsigned char>(c))) {
      if (gap && !name.empty()) name += '-';
      name += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
      gap = false;
    } else {
      gap = true;
    }
  }
  return name;
}

UserTimerUnits::UserTimerUnits(fs::path folder, std::string_view jobName) : description(jobName) {
  const std::string name = unitSafeName(jobName);
  service = folder / (name + ".service");
  timer = folder / (name + ".timer");
}

std::string systemdQuote(std::string_view argument) {
  std::string quoted = "\"";
  for (char c : argument) {
    // A character with no entry is written as itself, so a$b gives "a$$b" with the quotes.
    std::string_view written(&c, 1);
    for (const Escape& escape : kEscapes)
      if (escape.c == c) written = escape.written;
    quoted += written;
  }
  return quoted + "\"";
}

std::vector<std::string> splitSystemdCommand(std::string_view line) {
  std::vector<std::string> words;
  std::size_t i = 0;
  const auto fail = [&](const char* what) {
    throw UserTimerError(std::string("ExecStart ") + what + " at character " + std::to_string(i + 1));
  };
  while (true) {
    while (i < line.size() && std::isspace(static_cast<unsigned char>(line[i]))) ++i;
    if (i >= line.size()) break;
    std::string word;
    // Only a word that starts with '"' is quoted, and it ends at the closing quote even if text
    // follows at once. An unquoted word ends at whitespace and keeps any '"' literally.
    const bool quoted = line[i] == '"';
    if (quoted) ++i;
    while (true) {
      if (i >= line.size()) {
        if (quoted) fail("has an open quote");
        break;
      }
      const char c = line[i];
      if (quoted && c == '"') {
        ++i;
        break;
      }
      if (!quoted && std::isspace(static_cast<unsigned char>(c))) break;
      // A doubled $ or % becomes one, inside or outside quotes. A single one is kept as it is.
      if ((c == '$' || c == '%') && i + 1 < line.size() && line[i + 1] == c) {
        word += c;
        i += 2;
        continue;
      }
      if (c == '\\') {
        if (i + 1 >= line.size()) fail("ends in a backslash");
        bool known = false;
        for (const Escape& escape : kEscapes)
          if (escape.written.size() == 2 && escape.written[0] == '\\' && escape.written[1] == line[i + 1]) {
            word += escape.c;
            known = true;
          }
        if (!known) fail("has an unknown escape");
        i += 2;
        continue;
      }
      word += c;
      ++i;
    }
    words.push_back(std::move(word));
  }
  return words;
}

void writeUserTimer(const UserTimerUnits& units, const ScheduledJob& job) {
  std::error_code ec;
  fs::create_directories(units.service.parent_path(), ec);
  if (ec) throw UserTimerError(units.service.parent_path().string() + ": " + ec.message());

  std::string exec;
  // Each argument is quoted, and the arguments are joined by single spaces.
  for (const std::string& argument : job.command) exec += (exec.empty() ? "" : " ") + systemdQuote(argument);
  const std::string unit = "[Unit]\nDescription=" + units.description + "\n\n";
  writeUnit(units.service, unit + "[Service]\nType=oneshot\nExecStart=" + exec + "\n");

  // The timer names its service explicitly and gets one OnCalendar line per entry. An empty list
  // writes none.
  std::string timer = unit + "[Timer]\nUnit=" + units.serviceName() + "\n";
  for (const std::string& calendar : job.calendar) timer += "OnCalendar=" + calendar + "\n";
  writeUnit(units.timer, timer + "\n[Install]\nWantedBy=timers.target\n");
}

std::optional<ScheduledJob> readUserTimer(const UserTimerUnits& units) {
  if (!isFile(units.service) || !isFile(units.timer)) return std::nullopt;
  ScheduledJob job;
  // With several ExecStart lines the last one wins. One that fails to split throws with the file
  // name in front.
  for (const auto& [key, value] : sectionEntries(readUnit(units.service), "Service"))
    if (key == "ExecStart") {
      try {
        job.command = splitSystemdCommand(value);
      } catch (const UserTimerError& e) {
        throw UserTimerError(units.service.string() + ": " + e.what());
      }
    }
  // This also rejects an ExecStart whose value splits into no words.
  if (job.command.empty()) throw UserTimerError(units.service.string() + ": no ExecStart");
  for (const auto& [key, value] : sectionEntries(readUnit(units.timer), "Timer")) {
    if (key != "OnCalendar") continue;
    // An empty value resets the list, as systemd reads it.
    if (value.empty()) job.calendar.clear();
    else job.calendar.push_back(value);
  }
  return job;
}

void removeUserTimer(const UserTimerUnits& units) {
  // The timer is removed first, so if that fails the service stays. A missing file gives no error
  // code, so absent units are not an error.
  for (const fs::path& file : {units.timer, units.service}) {
    std::error_code ec;
    fs::remove(file, ec);
    if (ec) throw UserTimerError(file.string() + ": " + ec.message());
  }
}

std::map<std::string, std::string, std::less<>> parseUnitProperties(std::string_view text) {
  std::map<std::string, std::string, std::less<>> properties;
  for (const std::string& line : lines(text)) {
    const std::size_t equals = line.find('=');
    if (equals == std::string_view::npos) continue;
    // emplace keeps the first value of a repeated key. Section headers have no '=' and are
    // skipped.
    properties.emplace(std::string(trim(line.substr(0, equals))), std::string(trim(line.substr(equals + 1))));
  }
  return properties;
}

}  // namespace kv::platform

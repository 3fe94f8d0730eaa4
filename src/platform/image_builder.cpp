/*
 * Builds an image folder by copying the description's files tree into an empty output, then
 * applying the manifest's directives in file order. readManifest splits each non-comment line on
 * tabs and keeps its line number, and applyLine dispatches on the first field. Every path goes
 * through hostPath, which maps a backslash path under the output root. Any exception from a
 * directive is rethrown as ImageError prefixed with the manifest path and line number, so the
 * first failure stops the build.
 */
#include "platform/image_builder.h"

#include <algorithm>
#include <ctime>
#include <fstream>
#include <iomanip>
#include <sstream>
#include <string>
#include <vector>

#include "platform/file_attributes.h"
#include "platform/file_streams.h"
#include "platform/hive_create.h"
#include "platform/host_files.h"
#include "platform/reg_export.h"

namespace kv::platform {
namespace fs = std::filesystem;

namespace {

constexpr std::string_view kManifest = "image.txt";

struct Line {
  int number;
  std::vector<std::string> fields;
};

std::vector<Line> readManifest(const fs::path& file) {
  std::ifstream in(file);
  if (!in) throw ImageError("cannot read the manifest " + file.string());
  std::vector<Line> lines;
  std::string text;
  // Numbers count every physical line, skipped blank and comment lines included, so errors point
  // at the file's own line.
  for (int number = 1; std::getline(in, text); ++number) {
    if (!text.empty() && text.back() == '\r') text.pop_back();
    if (text.empty() || text[0] == '#') continue;
    Line line{number, {}};
    std::istringstream fields(text);
    // Empty fields are dropped, so runs of tabs act as one separator and a line holding only tabs
    // is skipped.
    for (std::string f; std::getline(fields, f, '\t');)
      if (!f.empty()) line.fields.push_back(f);
    if (!line.fields.empty()) lines.push_back(std::move(line));
  }
  return lines;
}

fs::path hostPath(const fs::path& root, const std::string& winRelative) {
  std::string p = winRelative;
  for (char& c : p)
    if (c == '\\') c = '/';
  while (!p.empty() && p.front() == '/') p.erase(0, 1);
  const fs::path relative(p);
  // Any ".." component is refused, e.g. "Windows\..\..\etc" becomes Windows/../../etc and throws.
  if (std::any_of(relative.begin(), relative.end(), [](const fs::path& part) { return part == ".."; }))
    throw ImageError("path leaves the image: " + winRelative);
  return root / relative;
}

FileTime parseTime(const std::string& text) {
  std::tm tm{};
  std::istringstream in(text);
  in >> std::get_time(&tm, "%Y-%m-%d %H:%M:%S");
  if (in.fail()) throw ImageError("bad time \"" + text + "\" (expected YYYY-MM-DD HH:MM:SS)");
  // The fields are taken as UTC, since timegm applies no local zone.
  return fileTimeFromUnix(::timegm(&tm), 0);
}

std::uint32_t parseAttributes(const std::string& letters) {
  std::uint32_t bits = 0;
  for (char c : letters) {
    // Letters match in either case and only set bits, so "rh" gives READONLY|HIDDEN and a repeated
    // letter changes nothing.
    switch (std::toupper(static_cast<unsigned char>(c))) {
      case 'R': bits |= FILE_ATTRIBUTE_READONLY; break;
      case 'H': bits |= FILE_ATTRIBUTE_HIDDEN; break;
      case 'S': bits |= FILE_ATTRIBUTE_SYSTEM; break;
      case 'A': bits |= FILE_ATTRIBUTE_ARCHIVE; break;
      default: throw ImageError(std::string("unknown attribute letter ") + c);
    }
  }
  return bits;
}

void check(const std::error_code& ec, const std::string& what) {
  if (ec) throw ImageError(what + ": " + ec.message());
}

void buildHive(const fs::path& description, const fs::path& output, const Line& line) {
  // Four fields: the verb plus HOSTPATH, MOUNT and REGFILE.
  if (line.fields.size() != 4) throw ImageError("hive needs HOSTPATH MOUNT REGFILE");
  const fs::path file = hostPath(output, line.fields[1]);
  fs::create_directories(file.parent_path());
  createEmptyHive(file);
  Registry reg;
  reg.mount(std::make_shared<HiveFile>(file, fs::path()), line.fields[2]);
  const auto ops = parseRegText(host::readWholeFileBytes(description / line.fields[3]));
  const auto result = importOperations(reg, ops);
  // Only the first recorded failure is reported, though importOperations has already applied every
  // operation it could.
  if (!result.ok()) throw ImageError(result.failures.front());
  // Nothing reaches the hive file until this flush, since the import itself flushes nothing.
  reg.flush();
}

void applyLine(const fs::path& description, const fs::path& output, const Line& line) {
  const std::string& verb = line.fields[0];
  // need checks the exact field count with the verb included, e.g. folder needs 2.
  auto need = [&](std::size_t n, const char* usage) {
    if (line.fields.size() != n) throw ImageError(verb + " needs " + usage);
  };
  std::error_code ec;
  if (verb == "hive") {
    buildHive(description, output, line);
  } else if (verb == "folder") {
    need(2, "PATH");
    fs::create_directories(hostPath(output, line.fields[1]), ec);
    check(ec, "cannot create folder " + line.fields[1]);
  } else if (verb == "attrib") {
    need(3, "PATH LETTERS");
    host::writeAttributes(hostPath(output, line.fields[1]), parseAttributes(line.fields[2]), ec);
    check(ec, "cannot set attributes of " + line.fields[1]);
  } else if (verb == "stream") {
    need(4, "PATH NAME SOURCE");
    const auto data = host::readWholeFileBytes(description / line.fields[3]);
    host::writeStream(hostPath(output, line.fields[1]), line.fields[2], data, ec);
    check(ec, "cannot write stream " + line.fields[2] + " of " + line.fields[1]);
  } else if (verb == "times") {
    need(4, "PATH CREATED MODIFIED");
    FileTimes times;
    // A "-" leaves that member of FileTimes at its default.
    if (line.fields[2] != "-") times.creation = parseTime(line.fields[2]);
    if (line.fields[3] != "-") times.lastWrite = parseTime(line.fields[3]);
    host::writeFileTimes(hostPath(output, line.fields[1]), times, ec);
    check(ec, "cannot set times of " + line.fields[1]);
  } else {
    throw ImageError("unknown directive " + verb);
  }
}

}  // namespace

void buildImage(const fs::path& description, const fs::path& output) {
  std::error_code ec;
  // With ec, a missing output makes exists return false instead of throwing.
  if (fs::exists(output, ec) && !fs::is_empty(output, ec))
    throw ImageError("output folder " + output.string() + " is not empty");
  fs::create_directories(output, ec);
  check(ec, "cannot create " + output.string());
  if (fs::is_directory(description / "files"))
    fs::copy(description / "files", output, fs::copy_options::recursive, ec);
  check(ec, "cannot copy the files of " + description.string());
  for (const auto& line : readManifest(description / kManifest)) {
    try {
      applyLine(description, output, line);
    } catch (const std::exception& e) {
      throw ImageError((description / kManifest).string() + ":" + std::to_string(line.number) + ": " + e.what());
    }
  }
}

}  // namespace kv::platform

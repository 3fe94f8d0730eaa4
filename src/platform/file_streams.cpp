/*
 * Maps a host file's named streams onto its extended attributes in the "user." namespace.
 * streamNames keeps the attributes that are valid stream names and not known metadata entries.
 * findStream turns a requested name into its stored spelling. Read, write and delete all go
 * through findStream, so a stream is found whatever case the caller uses. Errors come back through
 * the error_code argument.
 */
#include "platform/file_streams.h"

#include <algorithm>
#include <cerrno>

#include "platform/host_xattr.h"
#include "platform/text_codec.h"

namespace kv::platform::host {
namespace {

// The stream name is the attribute name with this prefix stripped; xattrName adds it back.
constexpr std::string_view kStreamPrefix = "user.";

// user.* attributes that are not streams.
struct NonStream {
  std::string_view name;
  // When true, any attribute starting with name matches; otherwise only an exact match does.
  bool isPrefix;
};
constexpr NonStream kNonStreams[] = {
    {"DOSATTRIB", false},   // Samba: attributes and creation time (we write it too)
    {"DosAttrib", false},   // Samba's older file server: the same
    {"DosEAs", false},      // Samba: the file's extended attributes
    {"DosStreams", false},  // Samba's older file server: stream index
    {"DosStream.", true},   // Samba's streams_xattr: its own naming of streams
    {"SAMBA_PAI", false},   // Samba: ACL inheritance flags
    {"xdg.", true},         // desktop metadata (download origin, comments)
};

bool isNonStream(std::string_view name) {
  return std::any_of(std::begin(kNonStreams), std::end(kNonStreams), [name](const NonStream& n) {
    return n.isPrefix ? name.starts_with(n.name) : name == n.name;
  });
}

// Rejects empty names and names holding ':', '\', '/' or NUL. The explicit length 4 puts the NUL
// in the set instead of ending the literal there.
bool validStreamName(std::string_view name) {
  return !name.empty() && name.find_first_of(std::string_view(":\\/\0", 4)) == std::string_view::npos;
}

std::string xattrName(std::string_view stream) { return std::string(kStreamPrefix) + std::string(stream); }

std::vector<std::string> streamNames(const std::filesystem::path& file, std::error_code& ec) {
  std::vector<std::string> names;
  for (const std::string& xattr : listXattrs(file, ec)) {
    if (!xattr.starts_with(kStreamPrefix))
      continue;
    // For example, "user.notes" gives the stream "notes".
    std::string stream = xattr.substr(kStreamPrefix.size());
    if (validStreamName(stream) && !isNonStream(stream))
      names.push_back(std::move(stream));
  }
  return names;
}

}  // namespace

std::vector<StreamInfo> listStreams(const std::filesystem::path& file, std::error_code& ec) {
  std::vector<StreamInfo> streams;
  for (std::string& name : streamNames(file, ec)) {
    // A read error abandons the whole listing. A value that comes back empty (nullopt) without an
    // error is skipped.
    const auto value = readXattr(file, xattrName(name), ec);
    if (ec)
      return {};
    if (value)
      streams.push_back({std::move(name), value->size()});
  }
  return streams;
}

std::optional<std::string> findStream(const std::filesystem::path& file, std::string_view name,
                                      std::error_code& ec) {
  const std::vector<std::string> names = streamNames(file, ec);
  // A listing error is checked first. An invalid name yields nullopt with ec clear, which the
  // callers report as no_such_file_or_directory.
  if (ec || !validStreamName(name))
    return std::nullopt;
  // An exact match wins. With "Data" and "data" both stored, asking for "data" picks that one.
  // Case folding only applies as a fallback and takes the first folded match in listing order.
  auto match = std::find(names.begin(), names.end(), name);
  if (match == names.end()) {
    const std::string folded = foldCase(name);
    match = std::find_if(names.begin(), names.end(), [&](const std::string& n) { return foldCase(n) == folded; });
  }
  return match == names.end() ? std::nullopt : std::optional<std::string>(*match);
}

std::vector<std::uint8_t> readStream(const std::filesystem::path& file, std::string_view name,
                                     std::error_code& ec) {
  const auto stored = findStream(file, name, ec);
  if (!stored) {
    if (!ec)
      ec = std::make_error_code(std::errc::no_such_file_or_directory);
    return {};
  }
  auto value = readXattr(file, xattrName(*stored), ec);
  if (!value && !ec)
    ec = std::make_error_code(std::errc::no_such_file_or_directory);
  return value ? std::move(*value) : std::vector<std::uint8_t>{};
}

void writeStream(const std::filesystem::path& file, std::string_view name, const std::vector<std::uint8_t>& data,
                 std::error_code& ec) {
  // Refusing metadata names keeps a stream write from overwriting entries such as DOSATTRIB.
  if (!validStreamName(name) || isNonStream(name)) {
    ec = std::make_error_code(std::errc::invalid_argument);
    return;
  }
  const auto stored = findStream(file, name, ec);
  if (ec)
    return;
  // An existing stream keeps its stored spelling. Writing "DATA" over a stored "data" replaces
  // "user.data" instead of adding a second attribute.
  writeXattr(file, xattrName(stored.value_or(std::string(name))), data.data(), data.size(), ec);
  // No room for the value is reported as file_too_large.
  if (ec.value() == ENOSPC || ec.value() == E2BIG)
    ec = std::make_error_code(std::errc::file_too_large);
}

void deleteStream(const std::filesystem::path& file, std::string_view name, std::error_code& ec) {
  const auto stored = findStream(file, name, ec);
  if (!stored) {
    if (!ec)
      ec = std::make_error_code(std::errc::no_such_file_or_directory);
    return;
  }
  removeXattr(file, xattrName(*stored), ec);
}

}  // namespace kv::platform::host

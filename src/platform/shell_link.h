// Shell links (.lnk files) in the published Shell Link binary format: our own
// reader and writer. The bytes come from the scanned disk, so every read is
// bounds-checked and every count capped.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/file_ops.h"

namespace kv::platform {

// Text is UTF-8; paths are Windows paths. The 8-bit texts inside a link are
// in the ANSI code page of the Windows that wrote it: the target's.
struct ShellLink {
  // Full Windows path of the target ("" when none can be made out). Read
  // from, in this order: the link info's local base path and common path
  // suffix (or its network share), the ID list (drive and file-entry items,
  // long names from their extension blocks), the environment-variable
  // block's text as stored (unexpanded), the relative path.
  std::string target;
  std::string arguments;
  std::string workingFolder;
  std::string description;
  // The icon environment block's text when the link's flags say the icon
  // path holds variables, else the ICON_LOCATION string.
  std::string iconLocation;
  int iconIndex = 0;
  int showCommand = 1;  // SW_SHOWNORMAL

  bool operator==(const ShellLink&) const = default;
};

// Links larger than this are refused (real ones are a few kilobytes).
inline constexpr std::size_t kMaxShellLinkSize = 1u << 20;

// nullopt when the bytes are no shell link or are malformed.
std::optional<ShellLink> parseShellLink(std::span<const std::uint8_t> bytes, unsigned ansiCodePage);
// A fresh link: its ID list and link info are built from `link.target`, so a
// rewritten link never keeps a stale target anywhere inside it. A target
// with "%" is stored as the environment block's text, one that is no
// absolute path as the relative path. Throws std::length_error when a text
// is longer than the format holds.
std::vector<std::uint8_t> writeShellLink(const ShellLink& link, unsigned ansiCodePage);

// nullopt when the file cannot be read or is no link.
std::optional<ShellLink> readShellLinkFile(const FileOps& files, std::string_view winPath, unsigned ansiCodePage);
// Writes through FileOps::replaceFile: a failed write leaves the old file.
FileStatus writeShellLinkFile(const FileOps& files, std::string_view winPath, const ShellLink& link,
                              unsigned ansiCodePage);

}  // namespace kv::platform

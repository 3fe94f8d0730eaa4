// Fetching one address over HTTP or HTTPS (libcurl) for the updater: only
// those two schemes, certificates checked, the proxy of the settings or
// none (the environment's proxy variables do not count), and time limits so
// that a stalled server cannot hold the updater.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

#include "update/proxy_settings.h"
#include "update/update_error.h"

namespace kv::update {

struct FetchOptions {
  ProxySettings proxy;
  long connectSeconds = 30;
  // An answer that sends nothing for this long has stalled.
  long stallSeconds = 60;
  long totalSeconds = 900;
};

// The body of a 2xx answer, at most `maxBytes` long. Throws UpdateError:
// kUpdateUnreachable, kUpdateTimedOut, kUpdateHttpStatus (with the status)
// when the answer is not 2xx, `tooLong` when it is longer than `maxBytes`.
std::string fetchText(std::string_view url, const FetchOptions& options, std::uint64_t maxBytes, UpdateExit tooLong);
// The same into a file, created or replaced; a failed fetch may leave part
// of the body in it.
void fetchFile(std::string_view url, const FetchOptions& options, std::uint64_t maxBytes, UpdateExit tooLong,
               const std::filesystem::path& file);

// The address of `name` in the folder of `url`.
std::string siblingUrl(std::string_view url, std::string_view name);

}  // namespace kv::update

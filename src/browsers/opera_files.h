// Reading and writing the Opera cookie file and cache index on the target.
#pragma once

#include <string_view>

#include "browsers/opera_cache_index.h"
#include "browsers/opera_cookies.h"
#include "platform/file_error.h"
#include "platform/file_ops.h"

namespace kv::browsers {

// A file that cannot be read is an error; a file with a wrong header reads
// as an unrecognised, empty tree.
platform::FileResult<TO4CookieRoot> loadO4Cookies(const platform::FileOps& files, std::string_view path);
platform::FileResult<TO4CacheRoot> loadO4CacheIndex(const platform::FileOps& files, std::string_view path);

// Replaces the file as a whole; a tree that was not read completely is
// refused and the file stays as it is.
platform::FileStatus saveO4Cookies(const platform::FileOps& files, std::string_view path,
                                   const TO4CookieRoot& root);
platform::FileStatus saveO4CacheIndex(const platform::FileOps& files, std::string_view path,
                                      const TO4CacheRoot& root);

}  // namespace kv::browsers

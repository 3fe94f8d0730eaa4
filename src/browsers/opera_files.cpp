/*
 * Loads and saves the Opera cookie file and cache index through FileOps, with one template shared
 * by both loaders and one helper shared by both savers. A read failure passes its error on, while
 * a file that was read always goes to the type's parse. Saving refuses a tree whose serialize
 * gives no bytes and picks the error text from whether that tree was read completely.
 */
#include "browsers/opera_files.h"

#include <optional>
#include <string>
#include <system_error>
#include <vector>

namespace kv::browsers {
namespace {

// Root needs a static parse that takes the byte span and returns a Root.
template <typename Root>
platform::FileResult<Root> load(const platform::FileOps& files, std::string_view path) {
  auto bytes = files.readFile(path);
  if (!bytes) return bytes.error();
  return Root::parse(bytes.value());
}

platform::FileStatus save(const platform::FileOps& files, std::string_view path,
                          const std::optional<std::vector<std::uint8_t>>& bytes, bool complete) {
  // serialize gives nullopt both for an incomplete tree and for an oversized record, so complete()
  // tells the two cases apart.
  if (!bytes) {
    return platform::FileError{
        "write", std::string(path), std::make_error_code(std::errc::invalid_argument),
        complete ? "a record is too long for its length field"
                 : "the file holds records that were not read to its end; left as it was"};
  }
  return files.replaceFile(path, std::string_view(reinterpret_cast<const char*>(bytes->data()), bytes->size()));
}

}  // namespace

platform::FileResult<TO4CookieRoot> loadO4Cookies(const platform::FileOps& files, std::string_view path) {
  return load<TO4CookieRoot>(files, path);
}

platform::FileResult<TO4CacheRoot> loadO4CacheIndex(const platform::FileOps& files, std::string_view path) {
  return load<TO4CacheRoot>(files, path);
}

platform::FileStatus saveO4Cookies(const platform::FileOps& files, std::string_view path,
                                   const TO4CookieRoot& root) {
  return save(files, path, root.serialize(), root.complete());
}

platform::FileStatus saveO4CacheIndex(const platform::FileOps& files, std::string_view path,
                                      const TO4CacheRoot& root) {
  return save(files, path, root.serialize(), root.complete());
}

}  // namespace kv::browsers

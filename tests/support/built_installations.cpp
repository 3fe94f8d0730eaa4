#include "support/built_installations.h"

#include <stdlib.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <functional>
#include <iterator>
#include <stdexcept>
#include <string>
#include <system_error>
#include <vector>

#include "support/real_fixtures.h"

namespace kv::test {
namespace fs = std::filesystem;

namespace {

const fs::path kBuilder = fs::path(KV_PROGRAM_DIR) / "kvmkimage";

std::string hex(std::size_t value) {
  char text[2 * sizeof value + 1];
  std::snprintf(text, sizeof text, "%0*zx", static_cast<int>(2 * sizeof value), value);
  return text;
}

std::string shellQuoted(const fs::path& path) {
  std::string quoted = "'";
  for (const char c : path.string()) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return quoted + "'";
}

// The builder is linked anew whenever the code that builds changes; its size
// and time tell one build of it from the next.
std::string builderStamp() {
  const auto written = fs::last_write_time(kBuilder).time_since_epoch().count();
  return hex(std::hash<std::string>{}(std::to_string(fs::file_size(kBuilder)) + ":" + std::to_string(written)));
}

// Every entry of the description, by its path inside it, with the content of
// its files.
std::string descriptionDigest(const fs::path& description) {
  std::vector<fs::path> entries{fs::recursive_directory_iterator(description), fs::recursive_directory_iterator()};
  std::sort(entries.begin(), entries.end());
  std::string inputs;
  for (const fs::path& entry : entries) {
    inputs += fs::relative(entry, description).generic_string();
    inputs += '\0';
    if (fs::is_regular_file(entry)) {
      std::ifstream in(entry, std::ios::binary);
      const std::string content((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
      inputs += std::to_string(content.size()) + ":" + content;
    }
    inputs += '\0';
  }
  return hex(std::hash<std::string>{}(inputs));
}

// The cache folder of this builder; made empty of the trees of earlier
// builders by whoever creates it.
fs::path builderCache() {
  const fs::path cache = KV_FIXTURE_CACHE;
  const fs::path folder = cache / builderStamp();
  fs::create_directories(cache);
  if (!fs::create_directory(folder)) return folder;
  for (const auto& entry : fs::directory_iterator(cache))
    if (entry.path() != folder) fs::remove_all(entry.path());
  return folder;
}

fs::path builtTree(const fs::path& description) {
  const fs::path tree = builderCache() / (description.filename().string() + "-" + descriptionDigest(description));
  if (fs::is_directory(tree)) return tree;
  std::string work = tree.string() + ".building-XXXXXX";
  if (!::mkdtemp(work.data())) throw std::runtime_error("cannot create a temporary folder from " + work);
  const fs::path built = fs::path(work) / "tree";
  const auto result = runCommand(shellQuoted(kBuilder) + " " + shellQuoted(description) + " " + shellQuoted(built) +
                                 " 2>&1");
  std::error_code ec;
  if (result.status == 0) fs::rename(built, tree, ec);
  std::error_code ignored;
  fs::remove_all(work, ignored);
  if (result.status != 0) throw std::runtime_error("cannot build the installation " + description.string() + ": " +
                                                   result.out);
  // Another test program that built the same tree first put it in place.
  if (ec && !fs::is_directory(tree))
    throw std::runtime_error("cannot put the installation built at " + tree.string() + ": " + ec.message());
  return tree;
}

}  // namespace

fs::path imageDescription(std::string_view name) { return fs::path(KV_TEST_DATA) / "images" / name; }

void copyBuiltInstallation(const fs::path& description, const fs::path& drive) {
  const fs::path tree = builtTree(description);
  fs::create_directories(drive);
  // cp keeps what lies beside the contents: modes, times, and the extended
  // attributes that hold the DOS attributes and the streams.
  const auto result = runCommand("cp -R --no-dereference --preserve=mode,timestamps,xattr " +
                                 shellQuoted(tree / ".") + " " + shellQuoted(drive) + " 2>&1");
  if (result.status != 0)
    throw std::runtime_error("cannot copy the installation " + tree.string() + " to " + drive.string() + ": " +
                             result.out);
}

}  // namespace kv::test

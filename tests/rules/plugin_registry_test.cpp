#include "rules/plugin_registry.h"

#include <dlfcn.h>
#include <gtest/gtest.h>
#include <zlib.h>

#include <fstream>

#include "support/temp_dir.h"

namespace kv::rules {
namespace {

// A real shared library that loads but is no plug-in: the zlib this test uses.
std::filesystem::path zlibLibrary() {
  Dl_info info{};
  dladdr(reinterpret_cast<void*>(&crc32), &info);
  return info.dli_fname ? std::filesystem::path(info.dli_fname) : std::filesystem::path();
}

TEST(PlugInKindRegistry, AcceptsOnlyLibrariesWithTheRequiredExports) {
  test::TempDir dir;
  const auto plugins = dir.path() / "Plugins";
  std::filesystem::create_directories(plugins);
  std::ofstream(plugins / "broken.so") << "not a library";
  const auto zlib = zlibLibrary();
  ASSERT_FALSE(zlib.empty());
  std::filesystem::copy_file(zlib, plugins / "zlib.so");

  PlugInKindRegistry registry;
  registry.load(plugins, PlugInKindRegistry::Version{1, 6, 2, 0}, "20090310");
  EXPECT_TRUE(registry.empty());
  EXPECT_FALSE(registry.doCheck("Anything", "a,b"));
}

TEST(PlugInKindRegistry, AMissingFolderGivesAnEmptyRegistry) {
  PlugInKindRegistry registry;
  registry.load("/nonexistent/Plugins", std::nullopt, "20090310");
  EXPECT_TRUE(registry.empty());
  EXPECT_FALSE(registry.has("Anything"));
}

}  // namespace
}  // namespace kv::rules

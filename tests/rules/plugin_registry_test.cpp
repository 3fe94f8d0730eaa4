/*
 * Tests PlugInKindRegistry, which loads shared libraries from a Plugins folder and registers the
 * rule kind each complete plug-in serves, and how RuleFileProcessor hands such rules over. A file
 * that is no library, a real library without the plug-in exports and a missing folder each leave
 * the registry empty. Before each of its tests, the BuiltPlugIns fixture compiles two fixture
 * sources with the system compiler, one complete and one the registry refuses. The processor test
 * then shows plug-in results going to RuleScanHost::plugInResults, a plug-in hit using up a
 * skipcount, and a failed build condition keeping a rule from the plug-in.
 */
#include "rules/plugin_registry.h"

#include <dlfcn.h>
#include <gtest/gtest.h>
#include <zlib.h>

#include <fstream>
#include <string>
#include <vector>

#include "rules/rule_file_processor.h"
#include "rules/text_lines.h"
#include "support/real_fixtures.h"
#include "support/temp_dir.h"

namespace kv::rules {
namespace {

// A real shared library that loads but is no plug-in: the zlib this test uses.
std::filesystem::path zlibLibrary() {
  // dladdr finds the file of the loaded library that holds crc32; if it cannot, an empty path
  // comes back and the caller's assertion fails.
  Dl_info info{};
  dladdr(reinterpret_cast<void*>(&crc32), &info);
  return info.dli_fname ? std::filesystem::path(info.dli_fname) : std::filesystem::path();
}

TEST(PlugInKindRegistry, AcceptsOnlyLibrariesWithTheRequiredExports) {
  test::TempDir dir;
  const auto plugins = dir.path() / "Plugins";
  std::filesystem::create_directories(plugins);
  // Plain text under a .so name, so loading it fails outright.
  std::ofstream(plugins / "broken.so") << "not a library";
  const auto zlib = zlibLibrary();
  ASSERT_FALSE(zlib.empty());
  // The copy carries a .so name so the registry tries it like any plug-in.
  std::filesystem::copy_file(zlib, plugins / "zlib.so");

  PlugInKindRegistry registry;
  // The version and build given here are passed on to plug-ins, as the result in a later test
  // shows.
  registry.load(plugins, PlugInKindRegistry::Version{1, 6, 2, 0}, "20090310");
  EXPECT_TRUE(registry.empty());
  // doCheck on a kind nothing registered gives no result.
  EXPECT_FALSE(registry.doCheck("Anything", "a,b"));
}

// Real plug-ins, compiled from the fixture sources with the system compiler.
// The sample serves "WinFile", a documented kind without an evaluator.
class BuiltPlugIns : public ::testing::Test {
 protected:
  void SetUp() override {
    // Skips rather than fails when no compiler is found on the PATH.
    if (test::runCommand("command -v c++").status != 0) GTEST_SKIP() << "no C++ compiler to build plug-ins";
    std::filesystem::create_directories(plugins);
    const auto sources = std::filesystem::path(KV_TEST_DATA) / "rules" / "plugins";
    for (const std::string name : {"sample_plugin", "incomplete_plugin"}) {
      // PLUGIN_KIND is defined as the string literal "WinFile", so the sample serves that kind;
      // stderr is merged into the output shown on failure.
      const auto result = test::runCommand(R"(c++ -std=c++20 -shared -fPIC -DPLUGIN_KIND='"WinFile"' -o ')" +
                                           (plugins / (name + ".so")).string() + "' '" +
                                           (sources / (name + ".cpp")).string() + "' 2>&1");
      ASSERT_EQ(result.status, 0) << result.out;
    }
  }
  test::TempDir dir;
  std::filesystem::path plugins = dir.path() / "Plugins";
};

TEST_F(BuiltPlugIns, RegistersTheKindOfEachCompleteLibrary) {
  PlugInKindRegistry registry;
  registry.load(plugins, PlugInKindRegistry::Version{1, 6, 2, 0}, "20090310");
  EXPECT_TRUE(registry.has("WinFile"));
  EXPECT_FALSE(registry.has("IncompleteKind"));
  // The result carries the version and build given to load, followed by the raw fields.
  EXPECT_EQ(registry.doCheck("WinFile", "a,b"), "Tarvex|File:1.6.2.0 20090310,a,b");
  registry.clear();
  EXPECT_TRUE(registry.empty());
}

// Hands plug-in result lines back and counts them as hits.
class PlugInHost : public RuleScanHost {
 public:
  std::vector<std::string> results;
  std::vector<std::string> done;
  // Paths pass unchanged and every advanced check holds, so only the plug-in decides the outcome.
  std::string expandSingle(std::string_view path) override { return std::string(path); }
  bool advancedCheck(std::string_view, std::string_view) override { return true; }
  // Each result is kept behind its product name so the test can check both at once.
  bool plugInResults(std::string_view lines, std::string_view product) override {
    results.push_back(std::string(product) + ": " + std::string(lines));
    return true;
  }
  void ruleDone(std::string_view, const ParsedRule& rule, std::string_view, bool) override {
    done.push_back(rule.kind);
  }
};

TEST_F(BuiltPlugIns, TakeRulesOfTheirKindAndTheirHitsSkipLines) {
  PlugInKindRegistry registry;
  // No version is given, so the plug-in's result reports it as unknown.
  registry.load(plugins, std::nullopt, "20090310");
  const auto file = dir.path() / "rules.tvi";
  std::ofstream(file, std::ios::binary)
      << joinTextLines({":: P", "WinFile:tag,\"a b.exe\",skipcount=1", "File:t,skipped",
                        "WinFile:tag,x.exe,build>=20100101", "IncompleteKind:x"});
  PlugInHost host;
  RuleEvaluatorTable evaluators;
  registerNoOpEvaluator(evaluators);
  registerDeferredCollectors(evaluators);
  TParseParams collectors;
  RuleFileProcessor processor(host, evaluators, registry, {dir.path() / "data"});
  processor.processFile(file, &collectors, RuleFileGroup::Spyware);
  // The plug-in's hit skips one line; a failed build condition never reaches it.
  EXPECT_EQ(host.results, std::vector<std::string>{"P: Tarvex|File:unknown,tag,\"a b.exe\","});
  // A failed build condition is reported under the kind InvalidBuild, and the skipped File line is
  // not reported at all.
  EXPECT_EQ(host.done, (std::vector<std::string>{"WinFile", "InvalidBuild", "IncompleteKind"}));
  // IncompleteKind is unknown, so the include errors log is written.
  EXPECT_TRUE(std::filesystem::exists(dir.path() / "data" / "Logs" / "Include errors.log"));
}

TEST(PlugInKindRegistry, AMissingFolderGivesAnEmptyRegistry) {
  PlugInKindRegistry registry;
  // A missing folder raises nothing; load simply registers no kind.
  registry.load("/nonexistent/Plugins", std::nullopt, "20090310");
  EXPECT_TRUE(registry.empty());
  EXPECT_FALSE(registry.has("Anything"));
}

}  // namespace
}  // namespace kv::rules

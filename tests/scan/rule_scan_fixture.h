// Rule lines scanned over an installation built from a test description:
// the real rule-file processor with every evaluator family the scan thread
// registers, the real placeholder expansion over a small table, and a scan
// host that accepts or refuses results the way the scan thread does.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "platform/image_builder.h"
#include "platform/windows_target.h"
#include "rules/placeholder_expansion.h"
#include "rules/rule_file_processor.h"
#include "rules/text_lines.h"
#include "scan/evaluator_families.h"
#include "scan/file_scan_state.h"
#include "scan/result_lines.h"
#include "scan/scan_context.h"
#include "scan/system_scan_state.h"
#include "support/built_installations.h"
#include "support/temp_dir.h"

namespace kv::scan::test {

namespace fs = std::filesystem;

inline constexpr const char* kAnn = "S-1-5-21-7000000001-7000000002-7000000003-1001";
inline constexpr const char* kBen = "S-1-5-21-7000000001-7000000002-7000000003-1002";

// A copy of the installation built from tests/data/images/<name>.
class Installation {
 public:
  explicit Installation(const std::string& name) {
    kv::test::copyBuiltInstallation(kv::test::imageDescription(name), drive());
    openTarget();
  }
  // The description copied and changed by `adjust` first (an entry more),
  // then built for this installation alone.
  Installation(const std::string& name, const std::function<void(const fs::path& description)>& adjust) {
    const fs::path description = dir_.path() / "description";
    fs::copy(kv::test::imageDescription(name), description, fs::copy_options::recursive);
    adjust(description);
    platform::buildImage(description, drive());
    openTarget();
  }
  fs::path drive() const { return dir_.path() / "C"; }
  const platform::WindowsTarget& target() const { return *target_; }
  RegistryScope scope() const {
    return {target_->registry().subkeys(platform::RegRoot::Users, ""), {}, target_->is64Bit()};
  }

 private:
  void openTarget() {
    target_ =
        std::make_unique<platform::WindowsTarget>(platform::TargetOptions{drive(), {}, "", dir_.path() / "copies"});
  }

  kv::test::TempDir dir_;
  std::unique_ptr<platform::WindowsTarget> target_;
};

// One scan: rule files run in order through one processor, so captures
// carry over from file to file as they do in a scan.
class RuleScan : public rules::RuleScanHost {
 public:
  explicit RuleScan(const Installation& installation)
      : context_{installation.target(), installation.scope(), results},
        fileState_(installation.target().drives()),
        processor_(*this, evaluators_, plugins_, {dir_.path() / "data"}) {
    tables.addSingle("<$WINDIR>", "C:\\Windows");
    context_.expandSingle = [this](std::string_view text) { return rules::expandPlaceholdersSingle(tables, text); };
    context_.expandMulti = [this](std::string_view text) { return rules::expandPlaceholdersMulti(tables, text); };
    context_.offer = [this](TMyScanResult& item) {
      if (refusedProducts.contains(item.FProduct)) {
        results.Delete(item);
        return false;
      }
      return true;
    };
    context_.note = [this](std::string_view text) { notes.emplace_back(text); };
  }

  ScanContext& context() { return context_; }
  // What the evaluators keep for the scan: tests load lists into it before
  // running rules, and read what the rules recorded.
  SystemScanState& systemState() { return systemState_; }
  FileScanState& fileState() { return fileState_; }
  const rules::RuleEvaluatorTable& evaluators() const { return evaluators_; }
  std::vector<std::string>& captures() { return processor_.state().captures; }

  // The lines as one rule file named `fileName`; the results it added.
  std::vector<const TMyScanResult*> run(const std::vector<std::string>& lines,
                                        rules::RuleFileGroup group = rules::RuleFileGroup::Spyware,
                                        const std::string& fileName = "Spyware.tvi") {
    const int before = results.Count();
    const fs::path file = dir_.path() / fileName;
    std::ofstream(file, std::ios::binary) << rules::joinTextLines(lines);
    processor_.processFile(file, &collectors_, group);
    std::vector<const TMyScanResult*> added;
    for (int i = before; i < results.Count(); ++i) added.push_back(&results.Items(i));
    return added;
  }
  // One rule of the product "Test".
  std::vector<const TMyScanResult*> runRule(const std::string& rule) { return run({":: Test", rule}); }

  // rules::RuleScanHost
  std::string expandSingle(std::string_view path) override { return context_.expandSingle(path); }
  bool advancedCheck(std::string_view path, std::string_view parameters) override {
    advancedChecks.push_back(std::string(path) + "|" + std::string(parameters));
    return advancedAnswer;
  }
  void lineError(std::string_view title, std::string_view text) override {
    lineErrors.push_back(std::string(title) + ": " + std::string(text));
  }

  TMyScanResultsList results;
  rules::PlaceholderTables tables;
  std::set<std::string> refusedProducts;
  bool advancedAnswer = true;
  std::vector<std::string> advancedChecks;
  std::vector<std::string> notes;
  std::vector<std::string> lineErrors;

 private:
  kv::test::TempDir dir_;
  ScanContext context_;
  SystemScanState systemState_;
  FileScanState fileState_;
  rules::RuleEvaluatorTable evaluators_ = scanEvaluators(context_, systemState_, fileState_);
  rules::PlugInKindRegistry plugins_;
  rules::TParseParams collectors_;
  rules::RuleFileProcessor processor_;
};

// A test suite over the "regrules" installation (Windows 7, 64-bit, users Ann
// and Ben), copied once per suite; each test scans afresh.
class RegrulesSuite : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { installation_ = std::make_unique<Installation>("regrules"); }
  static void TearDownTestSuite() { installation_.reset(); }

  static inline std::unique_ptr<Installation> installation_;
  RuleScan scan{*installation_};
};

}  // namespace kv::scan::test

// The results page over scans of the demo installation: the tree as the
// scan fills it, selecting, fixing and excluding results, the actions the
// focused node offers, and what a running scan or fix keeps from starting.
#include <QClipboard>
#include <QColor>
#include <QGuiApplication>
#include <QFont>
#include <QItemSelectionModel>
#include <QLabel>
#include <QProgressBar>
#include <QTimer>
#include <algorithm>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>

#include "config/ini_file.h"
#include "config/messages.h"
#include "config/settings_startup.h"
#include "core/session_operations.h"
#include "core/launch_plan.h"
#include "platform/host_files.h"
#include "platform/windows_target.h"
#include "rules/rule_file_writer.h"
#include "ui/actions.h"
#include "ui/results_page.h"
#include "window_fixture.h"

namespace kv::test {
namespace {

using NodeId = scan::ResultsTree::NodeId;

class ResultsPageTest : public WindowTest {
 protected:
  // Without the service list the scan adds its status line, which these
  // tests look for above the products.
  ResultsPageTest()
      : ResultsPageTest([](const std::filesystem::path& program) {
          // The prepare callback gets the program folder; this one only deletes the service rule
          // file.
          std::filesystem::remove(program / "Includes" / "Services.tvs");
        }) {}
  // Lets subclasses change the preparation while still starting the window without arguments.
  explicit ResultsPageTest(const std::function<void(const std::filesystem::path&)>& prepare)
      : WindowTest({}, prepare) {}

  ui::TResultsPage& page() { return window().resultsPage(); }
  ui::TResultsModel& model() { return page().model(); }
  const scan::ResultsTree& tree() { return session().resultsTree; }
  QAction* action(const char* name) { return ui::findAction(window(), name); }
  bool enabled(const char* name) { return action(name)->isEnabled(); }

  // scanEnded comes from the session and busy from the page; rows are read only once both agree
  // the scan is over.
  void scan() {
    trigger("aCheckAll");
    ASSERT_TRUE(waitUntil([this] { return session().scanEnded && !page().busy(); })) << "the scan did not end";
  }
  // The fix runs on a worker thread; this waits for its end.
  void fix() {
    trigger("aResultsFixSelected");
    ASSERT_TRUE(waitUntil([this] { return !page().fixing(); })) << "the fix did not end";
  }
  // Maps a row to its tree node through the node id the model keeps for it.
  const scan::ResultsTree::Node& node(const QModelIndex& index) { return tree().node(model().nodeAt(index)); }
  // Searches top-level rows only; an invalid index comes back when no product matches, and Qt
  // treats that index as the root in later calls.
  QModelIndex productRow(const std::string& name) {
    for (int row = 0; row < model().rowCount(); ++row) {
      const QModelIndex index = model().index(row, 0);
      if (node(index).isProduct() && node(index).name == name) return index;
    }
    return {};
  }
  std::vector<QModelIndex> childRows(const QModelIndex& parent) {
    std::vector<QModelIndex> rows;
    for (int row = 0; row < model().rowCount(parent); ++row) rows.push_back(model().index(row, 0, parent));
    return rows;
  }
  // A row without a box returns an invalid variant for CheckStateRole, so validity tells box from
  // no box.
  bool hasCheckBox(const QModelIndex& index) { return model().data(index, Qt::CheckStateRole).isValid(); }
  Qt::CheckState checkState(const QModelIndex& index) {
    // Meaningful only where hasCheckBox holds; an invalid variant converts to 0, which is
    // Qt::Unchecked.
    return static_cast<Qt::CheckState>(model().data(index, Qt::CheckStateRole).toInt());
  }
  // Clearing first makes Qt report a change even when the row was already current, so the page
  // recomputes its actions every time.
  void focus(const QModelIndex& index) {
    page().tree().setCurrentIndex({});
    page().tree().setCurrentIndex(index);
  }
};

// The rows show the tree's nodes in the tree's order.
bool mirrorsTree(const ui::TResultsModel& model, const scan::ResultsTree& tree) {
  // Collects the node id behind each child row of parent, in row order.
  const auto rows = [&model](const QModelIndex& parent) {
    std::vector<NodeId> nodes;
    for (int row = 0; row < model.rowCount(parent); ++row) nodes.push_back(model.nodeAt(model.index(row, 0, parent)));
    return nodes;
  };
  // Top-level ids must match in order, then each top node's children; deeper levels are not
  // compared.
  if (rows({}) != tree.topLevel()) return false;
  for (std::size_t row = 0; row < tree.topLevel().size(); ++row)
    if (rows(model.index(static_cast<int>(row), 0)) != tree.node(tree.topLevel()[row]).children) return false;
  return true;
}

// Joins the fields the way exclusion lines are written, with path and file name run together; two
// results sharing product, usage and path give the same text.
std::string exclusionText(const scan::TMyScanResult& item) {
  return item.FProduct + ": " + item.FUsage + ": " + item.FPath + item.FFilename;
}

// Non-empty lines with any trailing CR removed, so CRLF and LF files compare alike; blank lines
// are dropped.
std::vector<std::string> fileLines(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (!line.empty()) lines.push_back(line);
  }
  return lines;
}

TEST_F(ResultsPageTest, ScanShowsEachResultUnderItsProductWithTheStatusLineOnTop) {
  scan();
  EXPECT_TRUE(mirrorsTree(model(), tree()));
  std::map<std::string, int> products;
  for (int row = 0; row < model().rowCount(); ++row) {
    const QModelIndex index = model().index(row, 0);
    if (node(index).isProduct()) products[node(index).name] = model().rowCount(index);
  }
  // The demo installation yields these four products with these result counts; the status line is
  // not a product and is left out.
  EXPECT_EQ(products, (std::map<std::string, int>{{"BankRedirect", 2}, {"FastDial", 2}, {"FunBar", 10}, {"SearchHijack", 2}}));

  // With the service list removed, the scan's status line is row 0, above every product.
  const QModelIndex status = model().index(0, 0);
  ASSERT_FALSE(node(status).isProduct());
  EXPECT_EQ(node(status).item->FFixType, scan::ftStatus);
  EXPECT_FALSE(hasCheckBox(status));
  // The status line neither shows a box nor accepts one, since the checkable flag is off as well
  // as the value.
  EXPECT_FALSE(model().flags(status) & Qt::ItemIsUserCheckable);
  EXPECT_TRUE(model().data(status, Qt::FontRole).value<QFont>().bold());

  const QModelIndex funBar = productRow("FunBar");
  EXPECT_TRUE(hasCheckBox(funBar));
  EXPECT_TRUE(model().data(funBar, Qt::FontRole).value<QFont>().bold());
  EXPECT_EQ(model().data(funBar, Qt::ForegroundRole).value<QColor>(), QColor(Qt::red));
  // The kind column must be at least as wide as its widest text needs.
  EXPECT_GE(page().tree().columnWidth(ui::TResultsModel::ColumnKind),
            static_cast<const QAbstractItemView&>(page().tree()).sizeHintForColumn(ui::TResultsModel::ColumnKind))
      << "no kind is cut (\"Redirected host\")";
  EXPECT_EQ(window().findChild<QLabel*>(QStringLiteral("lStatusSecondary"))->text(), QString())
      << "the last step's text goes with the scan";
  // Only the first line of the product's kind cell is compared; it holds the count of its results.
  EXPECT_EQ(model().data(funBar.siblingAtColumn(ui::TResultsModel::ColumnKind)).toString().section(QLatin1Char('\n'), 0, 0),
            QStringLiteral("10 entries"));
  for (const QModelIndex& result : childRows(funBar)) {
    EXPECT_TRUE(hasCheckBox(result)) << node(result).item->FFullKey;
    // Every result also carries an icon in the icon column.
    EXPECT_TRUE(model().data(result.siblingAtColumn(ui::TResultsModel::ColumnIcon), Qt::DecorationRole).isValid());
  }
}

TEST_F(ResultsPageTest, SelectAllChecksTheFixableResultsAndTheFixMarksThemDone) {
  scan();
  trigger("aResultsDeselect");
  // Fixing needs at least one checked result, so it is disabled right after Deselect.
  EXPECT_FALSE(enabled("aResultsFixSelected"));
  trigger("aResultsSelectAll");
  EXPECT_TRUE(enabled("aResultsFixSelected"));
  for (int row = 0; row < model().rowCount(); ++row) {
    const QModelIndex top = model().index(row, 0);
    // Status rows never get a box, and Select all leaves their items unchecked.
    if (!node(top).isProduct()) {
      EXPECT_FALSE(hasCheckBox(top));
      EXPECT_FALSE(node(top).item->FChecked);
      continue;
    }
    EXPECT_EQ(checkState(top), Qt::Checked) << node(top).name;
    for (const QModelIndex& result : childRows(top)) {
      EXPECT_EQ(checkState(result), Qt::Checked);
      EXPECT_TRUE(node(result).item->FChecked);
    }
  }

  // A click on one result's box changes that result alone.
  const std::vector<QModelIndex> funBarResults = childRows(productRow("FunBar"));
  // Unchecking index 1 of FunBar's ten results makes the product partly checked and leaves the
  // other nine checked.
  ASSERT_TRUE(model().setData(funBarResults[1], Qt::Unchecked, Qt::CheckStateRole));
  EXPECT_FALSE(node(funBarResults[1]).item->FChecked);
  EXPECT_EQ(checkState(productRow("FunBar")), Qt::PartiallyChecked);
  for (const QModelIndex& result : funBarResults)
    EXPECT_EQ(node(result).item->FChecked, result != funBarResults[1]) << node(result).item->FFullKey;
  // Rechecking the only unchecked child brings the product back to fully checked.
  ASSERT_TRUE(model().setData(funBarResults[1], Qt::Checked, Qt::CheckStateRole));
  EXPECT_EQ(checkState(productRow("FunBar")), Qt::Checked);

  asker_->answer("ResultsFixConfirmation", core::Answer::Yes);
  fix();
  EXPECT_FALSE(page().busy());
  const QModelIndex funBar = productRow("FunBar");
  // Fixed rows lose their boxes, so they cannot be chosen again, and show a done icon instead.
  EXPECT_FALSE(hasCheckBox(funBar));
  for (const QModelIndex& result : childRows(funBar)) {
    EXPECT_FALSE(hasCheckBox(result));
    EXPECT_EQ(node(result).item->FStatus, scan::srsDone) << node(result).item->FFullKey;
    EXPECT_TRUE(model().data(result, Qt::DecorationRole).isValid()) << "the done mark";
  }
  // With no checked result left, fixing is disabled again.
  EXPECT_FALSE(enabled("aResultsFixSelected"));
  ASSERT_FALSE(asker_->told.empty());
  // 16 is every result of the four products, 2 + 2 + 10 + 2, all reported fixed.
  EXPECT_EQ(asker_->told.back(), config::MessageWithNumber("FixFinishStatusGood", 16));
  // Status rows keep their own icon through the fix.
  int statusRows = 0;
  for (int row = 0; row < model().rowCount(); ++row) {
    const QModelIndex top = model().index(row, 0);
    if (node(top).isProduct()) continue;
    ++statusRows;
    EXPECT_TRUE(model().data(top, Qt::DecorationRole).isValid()) << "a status row keeps its icon";
  }
  EXPECT_GT(statusRows, 0);

  // A second WindowsTarget with its own hive copy folder rereads the drive, so the FunBar key must
  // be gone from disk, not only from the session's view.
  platform::TargetOptions options;
  options.systemDrive = target();
  options.hiveCopies = dir_.path() / "reread";
  const platform::WindowsTarget reread(options);
  EXPECT_FALSE(reread.registry().keyExists(platform::RegRoot::LocalMachine, "SOFTWARE\\Wow6432Node\\FunBar"));
}

TEST_F(ResultsPageTest, ExcludingTheSameDetectionTwiceKeepsOneSortedLine) {
  // Starts the file with two lines out of order; saving must sort them together with the new line.
  session().exclusions[rules::ExclusionFile::Single] = {"Zeta: Old: C:\\z.exe", "Alpha: Old: C:\\a.exe"};
  scan();
  // Two results of one product can share their text: autorun values of the
  // machine and of the user name no file.
  std::map<std::string, std::vector<QModelIndex>> byText;
  // Groups FunBar's results by their exclusion text; the first group of two or more rows is the
  // shared text this test needs.
  for (const QModelIndex& result : childRows(productRow("FunBar")))
    byText[exclusionText(*node(result).item)].push_back(result);
  const auto shared = std::find_if(byText.begin(), byText.end(), [](const auto& entry) { return entry.second.size() > 1; });
  ASSERT_NE(shared, byText.end());
  const std::vector<QModelIndex>& rows = shared->second;

  // The second pass repeats the same exclusion; whether it runs or is refused, the file must still
  // hold the text once.
  for (int pass = 0; pass < 2; ++pass) {
    // The first row is focused and all rows sharing the text are selected, so one exclusion covers
    // them all.
    focus(rows[0]);
    for (const QModelIndex& row : rows) page().tree().selectionModel()->select(row, QItemSelectionModel::Select | QItemSelectionModel::Rows);
    trigger("aResultsExcludeSingle");
  }
  for (const QModelIndex& row : rows) {
    EXPECT_FALSE(hasCheckBox(row));
    // Excluded results lose their box and can no longer be checked.
    EXPECT_FALSE(node(row).item->checkable);
  }
  EXPECT_FALSE(enabled("aResultsExcludeSingle"));

  // saveAtClose writes the exclusion files and must return nothing to report.
  ASSERT_TRUE(core::saveAtClose(session()).empty());
  // The two starting lines and the shared text, sorted and each once.
  EXPECT_EQ(fileLines(data() / "Excludes" / "Single.tve"),
            (std::vector<std::string>{"Alpha: Old: C:\\a.exe", shared->first, "Zeta: Old: C:\\z.exe"}));
}

TEST_F(ResultsPageTest, AnExcludedProductLosesItsCheckBoxesAndStaysOutOfSelectAll) {
  scan();
  trigger("aResultsDeselect");
  const QModelIndex funBar = productRow("FunBar");
  // Focusing one result is enough; excluding the product acts on that result's product.
  focus(childRows(funBar).front());
  trigger("aResultsExcludeProduct");
  const std::vector<std::string>& products = session().exclusions[rules::ExclusionFile::Bots];
  // The product's name goes to the Bots list exactly once.
  EXPECT_EQ(std::count(products.begin(), products.end(), "FunBar"), 1);
  trigger("aResultsSelectAll");
  EXPECT_FALSE(hasCheckBox(funBar));
  for (const QModelIndex& result : childRows(funBar)) {
    EXPECT_FALSE(hasCheckBox(result));
    EXPECT_FALSE(node(result).item->FChecked);
  }
  // Other products are still checked by Select all.
  EXPECT_EQ(checkState(productRow("FastDial")), Qt::Checked);
}

TEST_F(ResultsPageTest, TheFocusedNodeDecidesWhichContextActionsApply) {
  scan();
  // The order here matches the order of each case's enabled flags below.
  const std::vector<const char*> actions{"aResultsSelectProduct",  "aResultsSelectProductOnly", "aResultsDeselectProduct",
                                         "aResultsExcludeSingle",  "aResultsExcludeProduct",    "aResultsJumpToLocation",
                                         "aResultsOpenUserEditor"};
  // The first FunBar result with a registry fix type, or an invalid index when there is none,
  // which the ASSERT below catches.
  const auto registryResult = [this] {
    for (const QModelIndex& result : childRows(productRow("FunBar")))
      if (scan::isRegistryFixType(node(result).item->FFixType)) return result;
    return QModelIndex();
  };
  struct Case {
    const char* focused;
    std::function<QModelIndex()> row;
    bool registryHelper;
    std::vector<bool> enabled;
  };
  // A product row enables all but single exclusion, jumping and the editor; a registry result adds
  // those two; the editor also needs the registry helper setting; the status line enables none.
  const std::vector<Case> cases{
      {"product", [this] { return productRow("FunBar"); }, false, {true, true, true, false, true, false, false}},
      {"registry result", registryResult, false, {true, true, true, true, true, true, false}},
      {"registry result, own program on", registryResult, true, {true, true, true, true, true, true, true}},
      {"status line", [this] { return model().index(0, 0); }, true, {false, false, false, false, false, false, false}},
  };
  // Single exclusion is offered in the results context menu.
  EXPECT_TRUE(page().contextMenu()->actions().contains(action("aResultsExcludeSingle")));
  for (const Case& c : cases) {
    // The setting is written before focusing, because focusing is what makes the page recompute
    // its actions.
    session().settings.WriteSetting("Expert\\Viewer\\HelperUseRegistry", c.registryHelper);
    const QModelIndex row = c.row();
    ASSERT_TRUE(row.isValid()) << c.focused;
    focus(row);
    std::vector<bool> shown;
    for (const char* name : actions) shown.push_back(enabled(name));
    EXPECT_EQ(shown, c.enabled) << c.focused;
  }
}

TEST_F(ResultsPageTest, ARunningScanRefusesClosingAndASecondStart) {
  session().settings.WriteSetting("Expert\\ShowResultsButtons", true);
  trigger("aCheckAll");
  const scan::TScanThread* first = session().scanThread.get();
  ASSERT_NE(first, nullptr);
  // Pausing keeps the scan alive, so the page stays busy and the action's text turns to the resume
  // message.
  trigger("aPauseCheck");
  EXPECT_EQ(action("aPauseCheck")->text().toStdString(), config::Message("ResultsPauseResume"));
  EXPECT_TRUE(page().busy());
  // While the scan is busy, Exit is disabled and closing the window is refused.
  EXPECT_FALSE(enabled("aExit"));
  EXPECT_FALSE(window().close());
  EXPECT_TRUE(window().isVisible());
  // Both the normal trigger and a direct triggered signal must leave the first scan thread in
  // place.
  trigger("aCheckAll");
  // An activation that got past the disabled action.
  emit action("aCheckAll")->triggered();
  EXPECT_EQ(session().scanThread.get(), first);

  trigger("aPauseCheck");
  bool mirrored = true;
  // Every poll checks that the rows still follow the tree while the resumed scan adds nodes; one
  // mismatch keeps mirrored false.
  ASSERT_TRUE(waitUntil([&] {
    mirrored = mirrored && mirrorsTree(model(), tree());
    return session().scanEnded && !page().busy();
  })) << "the resumed scan did not end";
  EXPECT_TRUE(mirrored) << "rows went elsewhere than the tree put their nodes";
  EXPECT_EQ(session().scanThread.get(), first);
  EXPECT_TRUE(enabled("aExit"));
  EXPECT_TRUE(mirrorsTree(model(), tree()));
}

TEST_F(ResultsPageTest, StoppingAPausedScanEndsItWithTheAbortLine) {
  session().settings.WriteSetting("Expert\\ShowResultsButtons", true);
  // AutoClose is switched on so that the stop can be seen to turn it off.
  session().mode.AutoClose = true;
  trigger("aCheckAll");
  trigger("aPauseCheck");
  // Stopping a paused scan ends it at once, with no wait before the checks.
  trigger("aStopCheck");
  EXPECT_FALSE(page().busy());
  EXPECT_TRUE(session().scanEnded);
  EXPECT_FALSE(session().mode.AutoClose);
  EXPECT_FALSE(action("aStopCheck")->isVisible());
  EXPECT_TRUE(enabled("aCheckAll"));
  bool abortShown = false;
  for (int row = 0; row < model().rowCount(); ++row) {
    const auto& top = node(model().index(row, 0));
    // The abort line is a status row whose product text is the UserAbort message.
    abortShown = abortShown || (!top.isProduct() && top.item->FProduct == config::Message("UserAbort"));
  }
  EXPECT_TRUE(abortShown);
}

// Answers the fix's confirmation as a user would who clicks on while the
// question is open.
class ClickingAsker final : public core::Asker {
 public:
  // The first confirmation runs whileAsked while the question is still open, as clicks on the
  // window would; any other question fails the test and is cancelled.
  core::Answer ask(const core::Question& question) override {
    if (question.key != "ResultsFixConfirmation") {
      ADD_FAILURE() << "unexpected question " << question.key;
      return core::Answer::Cancel;
    }
    // A second confirmation would raise asked to 2, which the test rejects.
    if (++asked == 1) whileAsked();
    return core::Answer::Yes;
  }
  void tell(const std::string& text, core::Severity) override { told.push_back(text); }
  // No file question is expected, so none is answered.
  std::optional<std::filesystem::path> askFile(const core::FileQuestion&) override { return std::nullopt; }

  std::function<void()> whileAsked;
  int asked = 0;
  std::vector<std::string> told;
};

TEST_F(ResultsPageTest, NeitherFixNorScanStartsWhileTheFixAsks) {
  scan();
  const scan::TScanThread* scanned = session().scanThread.get();
  // The asker is handed to the session; the reference stays usable because the session holds it
  // for the rest of the test.
  auto clicking = std::make_unique<ClickingAsker>();
  ClickingAsker& asker = *clicking;
  // Fix and scan are each tried twice, by trigger and by the raw signal, while the confirmation is
  // open.
  asker.whileAsked = [this] {
    for (const char* name : {"aResultsFixSelected", "aCheckAll"}) {
      trigger(name);
      emit action(name)->triggered();
    }
  };
  session().asker = std::move(clicking);
  // Cleared so that the fixture's own asker is not used after the swap.
  asker_ = nullptr;
  trigger("aResultsSelectAll");
  fix();
  // One confirmation, the same scan thread, and one message told: none of the clicks started
  // anything.
  EXPECT_EQ(asker.asked, 1);
  EXPECT_EQ(session().scanThread.get(), scanned);
  EXPECT_FALSE(page().busy());
  EXPECT_EQ(asker.told.size(), 1u);
}

// The whole file as bytes; an unopened file gives an empty string.
std::string fileText(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

TEST_F(ResultsPageTest, ReportsGoToTheChosenFileInItsFormatAndToTheClipboard) {
  // Saving needs results, so the action starts disabled.
  EXPECT_FALSE(enabled("aResultsSaveToFile")) << "no scan yet";
  scan();
  trigger("aResultsCopyToClipboard");
  const std::string copied = QGuiApplication::clipboard()->text().toStdString();
  EXPECT_NE(copied.find("FunBar: "), std::string::npos);

  struct Case {
    const char* name;
    std::string text;  // what the file begins with
  };
  // The format follows the extension without regard to case, as .HTML shows; the text file is the
  // clipboard text followed by CRLF.
  for (const Case& c : {Case{"report.txt", copied + "\r\n"}, Case{"report.HTML", "<!doctype html"},
                        Case{"report.xml", "<?xml version=\"1.0\""}}) {
    const std::filesystem::path file = dir_.path() / c.name;
    // Queues the path the save question will return.
    asker_->answerFile("ResultsSaveToFile", file);
    trigger("aResultsSaveToFile");
    EXPECT_EQ(fileText(file).substr(0, c.text.size()), c.text) << c.name;
  }
}

// The same fixture with the main rule file removed, so every scan must be refused.
class ResultsPageWithoutMainRuleFileTest : public ResultsPageTest {
 protected:
  ResultsPageWithoutMainRuleFileTest()
      : ResultsPageTest([](const std::filesystem::path& program) {
          std::filesystem::remove(program / "Includes" / "Tarvexs.tvi");
        }) {}
};

TEST_F(ResultsPageWithoutMainRuleFileTest, ARefusedScanSaysWhyAndLeavesTheWindowReady) {
  trigger("aCheckAll");
  EXPECT_FALSE(page().busy());
  // No scan thread was created at all.
  EXPECT_FALSE(session().scanThread);
  // The only message asks for rule updates.
  EXPECT_EQ(asker_->told, (std::vector<std::string>{config::Message("WarningIncludeUpdatesNeeded")}));
  EXPECT_TRUE(enabled("aCheckAll"));
  EXPECT_TRUE(enabled("aExit"));
  EXPECT_FALSE(action("aStopCheck")->isVisible());
}

TEST_F(ResultsPageTest, HelperProgramsComeFromTheSettingsAndTheHelpersSection) {
  const std::filesystem::path file = data() / config::kUserSettingsFile;
  config::IniFile ini = config::loadIniFile(file);
  // Program paths come from the Helpers section of the user settings file and the use flags from
  // settings; only HelperUseFiles is turned on.
  ini.write("Helpers", "Files", "/opt/viewer/view");
  ini.write("Helpers", "Registry", "/opt/viewer/regview");
  config::saveIniFile(file, ini);
  session().settings.WriteSetting("Expert\\Viewer\\HelperUseFiles", true);
  const core::HelperPrograms helpers = core::readHelperPrograms(session());
  EXPECT_TRUE(helpers.useFiles);
  EXPECT_FALSE(helpers.useRegistry);
  EXPECT_FALSE(helpers.useFolders);
  EXPECT_EQ(helpers.files, "/opt/viewer/view");
  EXPECT_EQ(helpers.registry, "/opt/viewer/regview");
  // No Folders entry was written, so that path stays empty.
  EXPECT_TRUE(helpers.folders.empty());
}

TEST_F(ResultsPageTest, ColumnWidthsAndTheSplitterKeepTheirDefaultsAndStoredValues) {
  config::IniFile empty;
  // An empty file gives the defaults: widths 210 and 100, the splitter maximized, restore position
  // 232.
  page().loadLayout(empty, "Windows");
  config::IniFile saved;
  page().saveLayout(saved, "Windows");
  EXPECT_EQ(saved.read("Windows", "ListResults.Column0.Width"), "210");
  EXPECT_EQ(saved.read("Windows", "ListResults.Column1.Width"), "100");
  EXPECT_EQ(saved.read("Windows", "SplitterResults.Maximized"), "1");
  EXPECT_EQ(saved.read("Windows", "SplitterResults.RestorePos"), "232");

  config::IniFile stored;
  stored.write("Windows", "ListResults.Column0.Width", "333");
  // An unreadable width falls back to its default while a valid one is kept.
  stored.write("Windows", "ListResults.Column1.Width", "not a number");
  stored.write("Windows", "SplitterResults.RestorePos", "180");
  page().loadLayout(stored, "Windows");
  EXPECT_GE(page().tree().columnWidth(0), 333) << "the problem column may take the room left, never less";
  EXPECT_EQ(page().tree().columnWidth(1), 100);
  config::IniFile again;
  page().saveLayout(again, "Windows");
  // The stored 333 is saved back even when the column is shown wider.
  EXPECT_EQ(again.read("Windows", "ListResults.Column0.Width"), "333");
  EXPECT_EQ(again.read("Windows", "SplitterResults.RestorePos"), "180");
}

// A product of a few hundred large files, so that the fix takes a while.
class LargeFixTest : public ResultsPageTest {
 protected:
  // 200 files of 64 KiB each, 12.5 MiB in all, with one rule line per file.
  static constexpr int kFiles = 200;
  LargeFixTest()
      : ResultsPageTest([](const std::filesystem::path& program) {
          std::filesystem::remove(program / "Includes" / "Services.tvs");
          // The files go into the target folder beside the program folder, the drive the scan
          // reads.
          const std::filesystem::path folder = program.parent_path() / "target" / "Bulk";
          std::filesystem::create_directories(folder);
          // Header lines, a blank line, then the BulkWare product line; each file adds one File
          // line below it.
          std::vector<std::string> lines{"// author: Test", "// info: Bulk", "", ":: BulkWare"};
          const std::string bytes(64 * 1024, 'x');
          for (int i = 0; i < kFiles; ++i) {
            const std::string name = "part" + std::to_string(i) + ".bin";
            platform::host::writeWholeFile(folder / name, bytes);
            lines.push_back("File:<$FILE_PROG>,<$SYSDRIVE>\\Bulk\\" + name);
          }
          // Packed enciphered, like the shipped rule files, with a checksum header added first.
          platform::host::writeWholeFile(program / "Includes" / "Bulk.tvi",
                                         rules::packRuleFile(rules::withChecksumHeader(lines), rules::PackForm::Enciphered));
        }) {}

  // BulkWare becomes the only checked product, and the Yes for the fix's question is queued.
  void checkOnlyBulkWare() {
    trigger("aResultsDeselect");
    ASSERT_TRUE(model().setData(productRow("BulkWare"), Qt::Checked, Qt::CheckStateRole));
    asker_->answer("ResultsFixConfirmation", core::Answer::Yes);
  }
  // Counts the regular files still in Bulk; 0 once every one is fixed.
  int bulkFilesLeft() const {
    int left = 0;
    for (const auto& entry : std::filesystem::directory_iterator(target() / "Bulk")) left += entry.is_regular_file();
    return left;
  }
  std::size_t archives() const {
    std::size_t count = 0;
    for (const auto& entry : std::filesystem::directory_iterator(data() / "Recovery"))
      count += entry.path().extension() == ".zip";
    return count;
  }
  // The value shown by the progress bar, found by object name.
  int percentShown() { return window().findChild<QProgressBar*>(QStringLiteral("pbScan"))->value(); }
};

TEST_F(LargeFixTest, TheWindowKeepsAnsweringWhileTheFixRuns) {
  scan();
  checkOnlyBulkWare();
  int ticks = 0;
  QTimer timer;
  // Ticks only arrive while the event loop runs, so a count above zero taken during fixing shows
  // the window kept answering.
  QObject::connect(&timer, &QTimer::timeout, [&] { ticks += page().fixing() ? 1 : 0; });
  timer.start(5);
  trigger("aResultsFixSelected");
  // The trigger must return while the fix still runs, since the fix works on a worker thread.
  EXPECT_TRUE(page().fixing()) << "the fix returned before the window could answer";
  EXPECT_FALSE(enabled("aCheckAll"));
  EXPECT_TRUE(enabled("aStopCheck"));
  const QWidget* navigation = window().findChild<QWidget*>(QStringLiteral("navigationBar"));
  ASSERT_NE(navigation, nullptr);
  EXPECT_FALSE(navigation->isEnabled()) << "other pages read the results the fix changes";
  ASSERT_TRUE(waitUntil([this] { return !page().fixing(); }, 300)) << "the fix did not end";
  EXPECT_GT(ticks, 0);
  EXPECT_EQ(bulkFilesLeft(), 0);
  // Each fixed file leaves one archive: 200 files, 200 zips.
  EXPECT_EQ(archives(), static_cast<std::size_t>(kFiles));
  EXPECT_EQ(asker_->told.back(), config::MessageWithNumber("FixFinishStatusGood", kFiles));
  EXPECT_TRUE(enabled("aCheckAll"));
  EXPECT_TRUE(navigation->isEnabled());
}

TEST_F(LargeFixTest, StopEndsTheFixBetweenTwoItemsWithEveryFinishedItemBackedUp) {
  scan();
  checkOnlyBulkWare();
  trigger("aResultsFixSelected");
  // Waits for the first progress so that the stop lands mid-fix; the wait also ends if the fix
  // finishes first.
  ASSERT_TRUE(waitUntil([this] { return percentShown() > 0 || !page().fixing(); }, 300));
  trigger("aStopCheck");
  // Stop disables itself after one use.
  EXPECT_FALSE(enabled("aStopCheck")) << "one stop is enough";
  ASSERT_TRUE(waitUntil([this] { return !page().fixing(); }, 300)) << "the fix did not end";

  int done = 0;
  int untouched = 0;
  for (const QModelIndex& result : childRows(productRow("BulkWare"))) {
    const scan::TMyScanResult& item = *node(result).item;
    // Each result is either done with its file gone, or untouched with its file and check kept;
    // nothing is left half done.
    if (item.FStatus == scan::srsDone) {
      ++done;
      // The file name is the text after the last backslash of the full key.
      const std::string name = item.FFullKey.substr(item.FFullKey.rfind('\\') + 1);
      EXPECT_FALSE(std::filesystem::exists(target() / "Bulk" / name)) << item.FFullKey;
    } else {
      ++untouched;
      EXPECT_EQ(item.FStatus, scan::srsNone);
      EXPECT_TRUE(item.FChecked) << "what the stop left stays chosen";
    }
  }
  EXPECT_GT(done, 0);
  EXPECT_GT(untouched, 0) << "the stop came after the last item";
  EXPECT_EQ(done + untouched, kFiles);
  EXPECT_EQ(bulkFilesLeft(), untouched);
  // The archives match the done items: every finished item has its backup and there are none
  // extra.
  EXPECT_EQ(archives(), static_cast<std::size_t>(done));
  // Unfixed results stay checked, so fixing stays enabled for the rest.
  EXPECT_TRUE(enabled("aResultsFixSelected")) << "the rest can still be fixed";
}

}  // namespace
}  // namespace kv::test

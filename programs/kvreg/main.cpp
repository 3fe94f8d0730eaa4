// kvreg: export and import registry keys of a Windows installation on disk, or
// of a single hive file, as ".reg" text; create empty hives.
#include <cstdio>
#include <fstream>
#include <functional>
#include <map>
#include <iostream>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/target_lock.h"
#include "platform/durable_file.h"
#include "platform/hive_create.h"
#include "platform/host_files.h"
#include "platform/host_folders.h"
#include "platform/reg_export.h"
#include "platform/text_codec.h"
#include "platform/windows_target.h"

namespace fs = std::filesystem;
using namespace kv::platform;

namespace {

// Printed whole on --help; a usage error prints only its message and points back here.
constexpr const char* kUsage =
    "usage:\n"
    "  kvreg export --target=DIR [--user=NAME] [--drive=D:PATH]... [--regedit4] KEY OUTFILE\n"
    "  kvreg export --hive=FILE [--regedit4] OUTFILE\n"
    "  kvreg import --target=DIR [--user=NAME] [--drive=D:PATH]... INFILE\n"
    "  kvreg import --hive=FILE INFILE\n"
    "  kvreg new-hive FILE\n"
    "\n"
    "KEY is a full key name such as HKEY_LOCAL_MACHINE\\SOFTWARE\\Microsoft or HKCU\\Software.\n"
    "A bare hive's keys are shown under HKEY_LOCAL_MACHINE\\HIVE. --target=demo names the\n"
    "bundled demo installation. OUTFILE - writes to standard output. Hives are copied into the data folder (--data=DIR) before\n"
    "they are first written; an import that fails anywhere (a line of INFILE that does not read\n"
    "fails it with its number) leaves every hive unchanged. An import stops at once while another\n"
    "kvreg or tarvexkv run writes the same target.\n";

// Mount point for a --hive file: export shows it as HKEY_LOCAL_MACHINE\HIVE, and import refuses
// any key whose root is not HKEY_LOCAL_MACHINE or whose first component is not HIVE.
constexpr const char* kBareHiveMount = "HKLM\\HIVE";

// The parsed command line: the first argument not starting with "--" is the command and all later
// ones are positional; target and hive are optional so open can tell whether exactly one was
// given.
struct Args {
  std::string command;
  std::optional<fs::path> target, hive, data;
  std::string user;
  // Each --drive adds one letter-to-folder mapping, in the order given.
  std::vector<std::pair<char, fs::path>> drives;
  bool regedit4 = false;
  std::vector<std::string> positional;
};

// Thrown for a wrong command line; main turns it into exit code 2 with a pointer to --help, while
// any other std::exception gives 1.
struct UsageError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// Options may come before or after the command. A repeated --target, --hive, --data or --user
// keeps the last value; e.g. "--target=demo" becomes programFolder()/"Demo", while any other value
// is taken as the folder as written.
Args parseArgs(int argc, char** argv) {
  Args a;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    auto valueOf = [&](std::string_view prefix) -> std::optional<std::string> {
      if (arg.rfind(prefix, 0) == 0) return arg.substr(prefix.size());
      return std::nullopt;
    };
    const auto target = valueOf("--target=");
    const auto hive = valueOf("--hive=");
    const auto data = valueOf("--data=");
    const auto user = valueOf("--user=");
    const auto drive = valueOf("--drive=");
    if (target) {
      a.target = *target == "demo" ? programFolder() / "Demo" : fs::path(*target);
    } else if (hive) {
      a.hive = *hive;
    } else if (data) {
      a.data = *data;
    } else if (user) {
      a.user = *user;
    } else if (drive) {
      const auto mapping = kv::platform::parseDriveOption(*drive);
      if (!mapping) throw UsageError("bad --drive value \"" + *drive + "\" (expected LETTER:PATH)");
      a.drives.push_back(*mapping);
    } else if (arg == "--regedit4") {
      a.regedit4 = true;
    } else if (arg.rfind("--", 0) == 0) {
      throw UsageError("unknown option " + arg);
    } else if (a.command.empty()) {
      a.command = arg;
    } else {
      a.positional.push_back(arg);
    }
  }
  return a;
}

// Where an export goes: standard output, or a file that takes the place of
// the old one only once the export is complete.
class ExportOutput {
 public:
  // For "-" nothing is opened and writes go to std::cout; otherwise bytes go to a temporary file
  // made beside the target with mode 0644, so the target keeps its old contents until close.
  explicit ExportOutput(const fs::path& file) : file_(file) {
    if (file_ == "-") return;
    temporary_ = createTemporaryBeside(file_, 0644);
    stream_.open(temporary_, std::ios::binary | std::ios::trunc);
    if (!stream_) throw std::runtime_error("cannot write " + file_.string());
  }
  // Without a successful close the temporary file is removed, ignoring errors, so an export that
  // throws leaves the old output file in place.
  ~ExportOutput() {
    if (!temporary_.empty()) {
      std::error_code ec;
      fs::remove(temporary_, ec);
    }
  }
  ExportOutput(const ExportOutput&) = delete;
  ExportOutput& operator=(const ExportOutput&) = delete;

  // Each chunk is checked as it is written, so a failing write stops the export at once.
  void write(std::span<const std::uint8_t> bytes) {
    std::ostream& out = temporary_.empty() ? std::cout : stream_;
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    if (!out) throw std::runtime_error("cannot write " + (temporary_.empty() ? "to standard output" : file_.string()));
  }
  // Must follow the last write: the stream is closed and checked before commitDurably puts the
  // temporary in place, and clearing temporary_ keeps the destructor from trying to remove it.
  void close() {
    if (temporary_.empty()) {
      std::cout.flush();
      if (!std::cout) throw std::runtime_error("cannot write to standard output");
      return;
    }
    stream_.close();
    if (!stream_) throw std::runtime_error("cannot write " + file_.string());
    commitDurably(temporary_, file_);
    temporary_.clear();
  }

 private:
  fs::path file_;
  fs::path temporary_;
  std::ofstream stream_;
};

// Where a run's hive copies go.
fs::path copiesFolder(const Args& a) { return hiveCopiesFolder(a.data ? *a.data : defaultDataFolder()); }

// Holds either a whole target or a bare registry with one hive mounted; registry() and codePage()
// use whichever is set. A bare hive has no installation to ask, so its text uses code page 1252.
// lock is declared first, so it is destroyed after target and bare.
struct Opened {
  // Taken before the hives are opened and given up after they are written.
  std::unique_ptr<kv::core::TargetLock> lock;
  std::unique_ptr<WindowsTarget> target;
  std::unique_ptr<Registry> bare;
  Registry& registry() { return target ? target->registry() : *bare; }
  unsigned codePage() const { return target ? target->ansiCodePage() : 1252; }
};

// A command that writes names itself as `writer`: it keeps other runs off
// the target (or the bare hive) until it is done.
Opened open(const Args& a, std::string_view writer = {}) {
  // Equal has_value means both or neither was given.
  if (a.target.has_value() == a.hive.has_value()) throw UsageError("give exactly one of --target and --hive");
  Opened o;
  // Only a writer asks for the lock, and it is taken before any hive is opened; export passes no
  // writer and takes none.
  if (!writer.empty()) o.lock = std::make_unique<kv::core::TargetLock>(a.target ? *a.target : *a.hive, writer);
  if (a.target) {
    o.target = std::make_unique<WindowsTarget>(TargetOptions{*a.target, a.drives, a.user, copiesFolder(a)});
  } else {
    o.bare = std::make_unique<Registry>();
    o.bare->mount(std::make_shared<HiveFile>(*a.hive, copiesFolder(a)), kBareHiveMount);
  }
  return o;
}

void needArgs(const Args& a, std::size_t n) {
  if (a.positional.size() != n) throw UsageError("wrong number of arguments for " + a.command);
}

// With --hive there is no KEY: the only positional is OUTFILE and the mounted hive is exported as
// HKEY_LOCAL_MACHINE\HIVE. With --target, KEY's first component names the root and the rest is the
// path; e.g. "HKCU\Software" gives the current-user root and path "Software".
int exportCommand(const Args& a) {
  // open runs before the argument count check, so a missing or doubled --target/--hive is reported
  // first.
  Opened o = open(a);
  needArgs(a, a.hive ? 1 : 2);
  RegRoot root = RegRoot::LocalMachine;
  std::string path = "HIVE";
  ExportOptions options;
  if (a.hive) {
    options.shownAs = "HKEY_LOCAL_MACHINE\\HIVE";
  } else {
    const KeyPath key = splitKeyPath(a.positional[0]);
    const auto named = key.empty() ? std::nullopt : parseRootName(key[0]);
    if (!named) throw UsageError("KEY must start with a root key name: " + a.positional[0]);
    root = *named;
    path = joinKeyPath(KeyPath(key.begin() + 1, key.end()));
    // Checked before the output is created, so a wrong KEY never leaves a new or temporary output
    // file.
    if (!o.registry().keyExists(root, path)) throw std::runtime_error("no such key: " + a.positional[0]);
  }
  // back() is OUTFILE in both forms: index 0 with --hive, index 1 with --target.
  ExportOutput output(a.positional.back());
  RegTextWriter out(a.regedit4 ? RegTextForm::Regedit4 : RegTextForm::Version5, o.codePage());
  // Each chunk the writer emits goes straight to output.write, so a write failure throws out of
  // exportKey.
  out.streamTo([&](std::span<const std::uint8_t> bytes) { output.write(bytes); });
  exportKey(o.registry(), root, path, out, options);
  // finish must come before close, so whatever the writer still holds reaches the file before it
  // is committed.
  out.finish();
  output.close();
  return 0;
}

// Reads the whole file into memory and parses it; a parse error is rethrown with the file name in
// front.
RegTextReader readImport(const fs::path& file, unsigned codePage) {
  try {
    return RegTextReader(host::readWholeFileBytes(file), codePage);
  } catch (const RegTextError& e) {
    throw std::runtime_error(file.string() + ": " + e.what());
  }
}

// Every line is read once before anything is applied, so a line that does
// not read refuses the import with its number; the steps are then read again
// and applied as they come, never all held at once. Only the names of the
// keys they open are kept from the first reading, to create them first.
int importCommand(const Args& a) {
  // Unlike export, the argument count is checked before open, so a wrong command line never takes
  // the lock.
  needArgs(a, 1);
  Opened o = open(a, "kvreg import");
  const RegTextReader reader = readImport(a.positional[0], o.codePage());
  // One full pass over the parsed text, calling take for each operation; both passes go through
  // here so a read error carries the file name.
  const auto each = [&](const std::function<void(RegOperation&&)>& take) {
    try {
      reader.forEach(take);
    } catch (const RegTextError& e) {
      throw std::runtime_error(a.positional[0] + ": " + e.what());
    }
  };
  std::map<RegRoot, std::vector<std::string>> opened;
  // First pass: collects every opened key path by root, and for a bare hive refuses any operation
  // outside HKEY_LOCAL_MACHINE\HIVE before anything is applied; e.g. HKLM\SOFTWARE\X fails the
  // whole import.
  each([&](RegOperation&& op) {
    if (op.kind == RegOperation::Kind::OpenKey) opened[op.root].push_back(op.keyPath);
    if (!a.hive) return;
    const KeyPath key = splitKeyPath(op.keyPath);
    if (op.root != RegRoot::LocalMachine || key.empty() || !equalsNoCase(key[0], "HIVE"))
      throw std::runtime_error("key outside HKEY_LOCAL_MACHINE\\HIVE in " + a.positional[0] + ": " +
                               rootLongName(op.root) + "\\" + op.keyPath);
  });
  OperationApplier applier(o.registry());
  // Keys are created before any operation is applied; the std::map visits roots in RegRoot order.
  for (const auto& [root, keys] : opened) applier.createKeysFirst(root, keys);
  each([&](RegOperation&& op) { applier.add(std::move(op)); });
  const ImportResult result = applier.finish();
  // Only the first failure is reported, and the flush below is then skipped.
  if (!result.ok()) throw std::runtime_error(result.failures.front());
  // The changes are written back while the lock is still held; it is released when o goes out of
  // scope on return.
  o.registry().flush();
  return 0;
}

// new-hive needs neither --target nor --hive and takes no lock.
int newHiveCommand(const Args& a) {
  needArgs(a, 1);
  createEmptyHive(a.positional[0]);
  return 0;
}

}  // namespace

// --help is looked for before parsing, so it wins even beside an unknown option or a bad --drive.
int main(int argc, char** argv) {
  try {
    for (int i = 1; i < argc; ++i)
      if (std::string_view(argv[i]) == "--help") {
        std::cout << kUsage;
        return 0;
      }
    const Args a = parseArgs(argc, argv);
    if (a.command.empty()) throw UsageError("no command given");
    if (a.command == "export") return exportCommand(a);
    if (a.command == "import") return importCommand(a);
    if (a.command == "new-hive") return newHiveCommand(a);
    throw UsageError("unknown command " + a.command);
  } catch (const UsageError& e) {
    std::cerr << "kvreg: " << e.what() << " (see kvreg --help)\n";
    return 2;
  } catch (const std::exception& e) {
    std::cerr << "kvreg: " << e.what() << "\n";
    return 1;
  }
}

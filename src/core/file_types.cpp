/*
 * Registers the program's file types with the host desktop. A fixed table of extensions feeds two
 * generators. One writes a shared-mime-info package with every type. The other writes desktop
 * entries whose MimeType key lists the types that program opens, split by the table's viewer flag.
 * registerFileTypes writes these files, adds or removes the viewer's entry as the viewer exists,
 * then runs the two cache-refresh tools.
 */
#include "core/file_types.h"

#include <fcntl.h>
#include <spawn.h>
#include <unistd.h>
#include <sys/wait.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <vector>

#include "core/desktop_entry.h"
#include "platform/durable_file.h"
#include "rules/component_file_names.h"

// The process environment, handed to posix_spawnp so the tools run with this process's variables.
extern char** environ;

namespace kv::core {
namespace fs = std::filesystem;

namespace {

struct FileType {
  const char* extension;
  const char* description;
  bool openedByViewer;
};
constexpr std::array kFileTypes{
    FileType{".tve", "Spyware exclude file", false},
    FileType{".tvi", "Spyware include file", false},
    FileType{".tvs", "Spyware supplemental file", false},
    FileType{".uti", "Usage tracks include file", false},
    FileType{".uts", "Usage tracks supplemental file", false},
    FileType{".tnfo", "Internal informations", false},
    FileType{".disabled", "Disabled startup file", true},
};

// Example element for ".tve": type "application/x-tarvexkv-tve" with glob "*.tve".
std::string mimePackage() {
  std::string xml =
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
      "<mime-info xmlns=\"http://www.freedesktop.org/standards/shared-mime-info\">\n";
  for (const FileType& type : kFileTypes)
    xml += "  <mime-type type=\"" + mimeTypeOf(type.extension) + "\">\n    <comment>" + std::string(type.description) +
           "</comment>\n    <glob pattern=\"*" + type.extension + "\"/>\n  </mime-type>\n";
  return xml + "</mime-info>\n";
}

// `viewer` picks which rows of the table the entry claims. False gives the six types not opened by
// the viewer; true gives only ".disabled".
std::string desktopFile(const std::string& name, const fs::path& handler, bool viewer) {
  std::string types;
  for (const FileType& type : kFileTypes)
    if (type.openedByViewer == viewer) types += mimeTypeOf(type.extension) + ";";
  // Only the handler path goes through the Exec quoting. "%f" is added as it is, so the desktop
  // puts the file name in its place.
  return "[Desktop Entry]\nType=Application\nName=" + name + "\nNoDisplay=true\nExec=" +
         desktopExecArgument(handler.string()) + " %f\nMimeType=" + types + "\n";
}

// Refreshes a cache of the host's; a missing tool or a failure leaves the
// entries to be picked up at the next refresh.
void runQuietly(std::vector<std::string> argv) {
  // The pointers point into argv's own strings, which live until the function returns. argv is
  // taken by value so that data() gives writable buffers.
  std::vector<char*> args;
  for (std::string& arg : argv) args.push_back(arg.data());
  args.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // The tools' output and errors go to /dev/null, so their messages never mix with the program's
  // own.
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
  pid_t pid = 0;
  // posix_spawnp searches PATH. If the spawn fails, for example because the tool is missing, there
  // is nothing to wait for. Otherwise waitpid blocks until the tool ends and reaps it.
  if (posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), environ) == 0) waitpid(pid, nullptr, 0);
  posix_spawn_file_actions_destroy(&actions);
}

}  // namespace

std::string mimeTypeOf(const std::string& extension) {
  // Example: ".TVE" becomes "TVE" and then "tve". An extension without a dot is used whole.
  std::string name = extension.substr(extension.starts_with('.') ? 1 : 0);
  std::transform(name.begin(), name.end(), name.begin(), [](unsigned char c) { return std::tolower(c); });
  return "application/x-tarvexkv-" + name;
}

void registerFileTypes(const fs::path& dataHome, const fs::path& executable, const fs::path& programFolder) {
  const fs::path mime = dataHome / "mime";
  const fs::path applications = dataHome / "applications";
  platform::writeFileDurably(mime / "packages" / kMimePackageFile, mimePackage(), {.createFolders = true});
  platform::writeFileDurably(applications / kProgramDesktopFile, desktopFile("Tarvex - Kolvane", executable, false),
                             {.createFolders = true});
  const fs::path viewer = programFolder / rules::hostFileName(kViewerProgram);
  std::error_code ec;
  // If the viewer is absent, remove with an error code drops any entry left from an earlier
  // registration. A file that is already gone is not an error.
  if (fs::is_regular_file(viewer, ec))
    platform::writeFileDurably(applications / kViewerDesktopFile, desktopFile("Tarvex - Kolvane viewer", viewer, true),
                               {.createFolders = true});
  else
    fs::remove(applications / kViewerDesktopFile, ec);
  // The caches are refreshed only after all files are written, so each tool sees the final set.
  runQuietly({"update-mime-database", mime.string()});
  runQuietly({"update-desktop-database", applications.string()});
}

}  // namespace kv::core

/*
 * Checks which Windows paths isHiveFilePath treats as registry hive files: machine hives and their
 * logs or streams inside any installation's system32\config folder, and profile hives in any
 * folder. Backup copies, RegBack, look-alike names elsewhere, the bare folder and a drive root
 * must all be rejected.
 */
#include "platform/hive_names.h"

#include <gtest/gtest.h>

namespace kv::platform {
namespace {

TEST(IsHiveFilePath, MachineHivesInTheirFolderAndProfileHivesAnywhere) {
  struct Case {
    const char* path;
    bool hive;
  };
  // The pairs of near misses mark the boundary: a log suffix or a stream keeps a path a hive,
  // while .sav, .bak or a RegBack folder do not.
  const Case cases[] = {
      {"C:\\Windows\\System32\\config\\SOFTWARE", true},
      {"c:\\windows\\system32\\CONFIG\\security", true},    // names compare without case
      {"D:\\WINNT\\system32\\config\\SYSTEM.LOG2", true},   // any installation's folder
      {"C:\\Windows\\System32\\config\\DEFAULT.LOG", true},
      {"C:\\Windows\\System32\\config\\SAM:stream", true},  // a stream is written into the hive file
      {"C:\\Users\\Ann\\NTUSER.DAT", true},
      {"C:\\Documents and Settings\\Ann\\ntuser.dat.LOG1", true},
      {"C:\\Users\\Ann\\AppData\\Local\\Microsoft\\Windows\\UsrClass.dat", true},
      {"C:\\Windows\\System32\\config\\SOFTWARE.sav", false},
      {"C:\\Windows\\System32\\config\\RegBack\\SOFTWARE", false},  // a copy Windows keeps aside
      {"C:\\Program Files\\FunBar\\SOFTWARE", false},
      {"C:\\Windows\\System32\\config", false},
      {"C:\\Users\\Ann\\NTUSER.DAT.bak", false},
      {"C:\\", false},
  };
  // The parse result is dereferenced, so every path in the table must parse. The path is streamed
  // so a failure names its case.
  for (const Case& c : cases) EXPECT_EQ(isHiveFilePath(*WinPath::parse(c.path)), c.hive) << c.path;
}

}  // namespace
}  // namespace kv::platform

// The window's tests run on Qt's offscreen platform, in an environment of
// their own: whatever the start-up registers on the host (file types, the
// autostart entry) lands in a temporary folder.
#include <QApplication>
#include <cstdlib>

#include <gtest/gtest.h>

#include "support/temp_dir.h"

int main(int argc, char** argv) {
  const kv::test::TempDir home;
  setenv("QT_QPA_PLATFORM", "offscreen", 1);
  for (const char* name : {"XDG_DATA_HOME", "XDG_CONFIG_HOME", "XDG_RUNTIME_DIR", "XDG_CACHE_HOME"})
    setenv(name, (home.path() / name).c_str(), 1);
  QApplication app(argc, argv);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}

// The window's tests run on Qt's offscreen platform, in an environment of
// their own: whatever the start-up registers on the host (file types, the
// autostart entry) lands in a temporary folder. Each test has a time limit.
#include <QApplication>
#include <cstdlib>

#include <gtest/gtest.h>

#include "support/temp_dir.h"
#include "test_time_limit.h"

int main(int argc, char** argv) {
  const kv::test::TempDir home;
  setenv("QT_QPA_PLATFORM", "offscreen", 1);
  for (const char* name : {"XDG_DATA_HOME", "XDG_CONFIG_HOME", "XDG_RUNTIME_DIR", "XDG_CACHE_HOME"})
    setenv(name, (home.path() / name).c_str(), 1);
  QApplication app(argc, argv);
  ::testing::InitGoogleTest(&argc, argv);
  // Below ctest's limit, above the minute the tests' own waits allow.
  kv::test::TestTimeLimit limit(std::chrono::minutes(3));
  ::testing::TestEventListeners& listeners = ::testing::UnitTest::GetInstance()->listeners();
  listeners.Append(&limit);
  const int result = RUN_ALL_TESTS();
  listeners.Release(&limit);
  return result;
}

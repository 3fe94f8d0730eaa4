/*
 * Checks that SingleInstanceLock lets one live process hold the lock for a given executable file,
 * while a copy of the same program in another folder gets a lock of its own. LockHolder forks a
 * child that takes the lock and reports through one pipe whether it got it. The child then blocks
 * on a second pipe until the destructor writes to it and reaps it, so the parent tests against a
 * lock held by another running process. The fixture points XDG_RUNTIME_DIR at a temporary folder,
 * where the lock files are expected, and creates two identical program files in folders a and b.
 */
#include "core/single_instance.h"

#include <sys/wait.h>
#include <unistd.h>

#include <fstream>

#include <gtest/gtest.h>

#include "support/temp_dir.h"

namespace kv::core {
namespace {
namespace fs = std::filesystem;

// A second process that holds the lock of `executable` until told to go.
class LockHolder {
 public:
  explicit LockHolder(const fs::path& executable) {
    int ready[2];
    EXPECT_EQ(::pipe(ready), 0);
    EXPECT_EQ(::pipe(release_), 0);
    // In the child, _exit ends the process without unwinding back into the test or running exit
    // handlers, so the lock is released only by the process ending.
    pid_ = ::fork();
    if (pid_ == 0) {
      const SingleInstanceLock lock(executable);
      const char state = lock.acquired() ? 'y' : 'n';
      (void)!::write(ready[1], &state, 1);
      char go;
      (void)!::read(release_[0], &go, 1);
      ::_exit(0);
    }
    ::close(ready[1]);
    // Blocks until the child has tried the lock, so acquired() reports a settled answer rather
    // than the '?' default.
    EXPECT_EQ(::read(ready[0], &state_, 1), 1);
    ::close(ready[0]);
  }
  ~LockHolder() {
    const char go = 'g';
    (void)!::write(release_[1], &go, 1);
    ::waitpid(pid_, nullptr, 0);
  }
  bool acquired() const { return state_ == 'y'; }

 private:
  pid_t pid_ = -1;
  int release_[2] = {-1, -1};
  char state_ = '?';
};

class SingleInstanceTest : public ::testing::Test {
 protected:
  SingleInstanceTest() {
    ::setenv("XDG_RUNTIME_DIR", dir_.path().c_str(), 1);
    for (const char* folder : {"a", "b"}) {
      fs::create_directories(dir_.path() / folder);
      std::ofstream(dir_.path() / folder / "tarvexkv") << "program";
    }
  }
  ~SingleInstanceTest() override { ::unsetenv("XDG_RUNTIME_DIR"); }
  fs::path exe(const char* folder) const { return dir_.path() / folder / "tarvexkv"; }

  test::TempDir dir_;
};

TEST_F(SingleInstanceTest, SameFileOnceOtherFolderRuns) {
  const LockHolder first(exe("a"));
  ASSERT_TRUE(first.acquired());
  EXPECT_FALSE(SingleInstanceLock(exe("a")).acquired());
  EXPECT_TRUE(SingleInstanceLock(exe("b")).acquired());
}

TEST_F(SingleInstanceTest, SymlinkToTheSameFileCountsAsIt) {
  fs::create_symlink(exe("a"), dir_.path() / "link");
  const LockHolder first(dir_.path() / "link");
  ASSERT_TRUE(first.acquired());
  EXPECT_FALSE(SingleInstanceLock(exe("a")).acquired());
}

TEST_F(SingleInstanceTest, LockGoesWithTheProcess) {
  { const LockHolder first(exe("a")); }
  EXPECT_TRUE(SingleInstanceLock(exe("a")).acquired());
  EXPECT_EQ(singleInstanceLockFile(exe("a")).parent_path(), dir_.path());
}

}  // namespace
}  // namespace kv::core

/*
 * Tests MessageChannel, a socket file in a given folder that only one living instance may own, and
 * postMessage. postMessage returns false when no channel listens, when the text exceeds
 * kMaxMessageSize, or when the path cannot be used. receive returns pending messages in the order
 * they were sent and then nothing, and destruction removes the file. handleSessionMessage is
 * tested reloading rule files into a Session.
 */
#include "core/message_channel.h"

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>

#include <gtest/gtest.h>

#include "core/session_messages.h"
#include "support/temp_dir.h"

namespace kv::core {
namespace {
namespace fs = std::filesystem;

TEST(MessageChannelTest, MessagesReachTheRunningProgramOnly) {
  test::TempDir dir;
  EXPECT_FALSE(postMessage(dir.path(), kReloadIncludesMessage));  // nobody runs
  {
    MessageChannel channel(dir.path());
    EXPECT_TRUE(fs::exists(dir.path() / kChannelFile));
    // A second channel on the same folder throws while the first one lives.
    EXPECT_THROW(MessageChannel second(dir.path()), MessageChannelError);
    EXPECT_TRUE(postMessage(dir.path(), kReloadIncludesMessage));
    EXPECT_TRUE(postMessage(dir.path(), kReloadSkinMessage));
    // One byte over the limit is refused and never queued, as the two-message receive below shows.
    EXPECT_FALSE(postMessage(dir.path(), std::string(kMaxMessageSize + 1, 'x')));
    EXPECT_EQ(channel.receive(), (std::vector<std::string>{kReloadIncludesMessage, kReloadSkinMessage}));
    EXPECT_TRUE(channel.receive().empty());
  }
  EXPECT_FALSE(fs::exists(dir.path() / kChannelFile));
}

// A program that crashed leaves its socket behind; the next one takes over.
TEST(MessageChannelTest, LeftOverSocketIsTakenOver) {
  test::TempDir dir;
  const fs::path file = dir.path() / kChannelFile;
  // Binds a socket at the channel path and closes it without unlinking, leaving a file nobody
  // listens on.
  const int fd = ::socket(AF_UNIX, SOCK_DGRAM, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  std::strcpy(address.sun_path, file.c_str());
  ASSERT_EQ(::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
  ::close(fd);
  ASSERT_TRUE(fs::exists(file));

  MessageChannel channel(dir.path());
  EXPECT_TRUE(postMessage(dir.path(), kReloadSkinMessage));
  EXPECT_EQ(channel.receive().size(), 1u);
}

TEST(MessageChannelTest, TooLongPathIsAnError) {
  test::TempDir dir;
  // The 120-character folder name pushes the full socket path past sun_path's 108 bytes on Linux.
  const fs::path deep = dir.path() / std::string(120, 'd');
  EXPECT_THROW(MessageChannel channel(deep), MessageChannelError);
  EXPECT_FALSE(postMessage(deep, kReloadSkinMessage));
}

TEST(SessionMessagesTest, ReloadRuleFilesPicksUpReplacedFiles) {
  test::TempDir dir;
  Session session;
  session.programFolder = dir.path();
  session.folders.data = dir.path() / "data";
  // With no Includes folder the reload still succeeds, with an empty catalogue; after one rule
  // file is copied in, the catalogue lists one.
  EXPECT_TRUE(handleSessionMessage(session, kReloadIncludesMessage));
  EXPECT_EQ(session.ruleFiles.catalogue.List().Count(), 0);

  fs::create_directories(dir.path() / "Includes");
  fs::copy_file(fs::path(KV_TEST_DATA) / "rules" / "catalogue" / "Tarvexs.tvi", dir.path() / "Includes" / "Tarvexs.tvi");
  EXPECT_TRUE(handleSessionMessage(session, kReloadIncludesMessage));
  EXPECT_EQ(session.ruleFiles.catalogue.List().Count(), 1);
  EXPECT_TRUE(handleSessionMessage(session, kReloadSkinMessage));
  // An unknown message name is not handled and returns false.
  EXPECT_FALSE(handleSessionMessage(session, "TarvexKV.WM_SOMETHINGELSE"));
}

}  // namespace
}  // namespace kv::core

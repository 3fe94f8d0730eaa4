/*
 * Tests the update index and its signature. formatIndex and parseIndex round-trip a package entry,
 * and parseIndex refuses bad names and fields with an UpdateError of code kUpdateBadIndex.
 * signDetached and verifyDetached bind a signature to one exact text and one key pair.
 */
#include "update/update_index.h"

#include <gtest/gtest.h>

#include "update/update_error.h"
#include "update/update_signature.h"

namespace kv::update {
namespace {

// 64 hex digits, the length of a SHA-256 digest written in hex.
const std::string kHash(64, 'a');

TEST(UpdateIndexTest, WrittenIndexReadsBack) {
  const std::vector<PackageEntry> entries{{"includes.zip", "2030-01-02", 1234, kHash}};
  const auto read = parseIndex(formatIndex(entries));
  ASSERT_EQ(read.size(), 1u);
  EXPECT_EQ(read[0].name, "includes.zip");
  EXPECT_EQ(read[0].releaseDate, "2030-01-02");
  EXPECT_EQ(read[0].size, 1234u);
  EXPECT_EQ(read[0].sha256, kHash);
}

// A signed index is still checked field by field: a maintainer's slip must
// not send the updater elsewhere or make it take a huge download.
TEST(UpdateIndexTest, UnusableFieldsAreRefused) {
  const std::string good = "ReleaseDate=2030-01-02\nSize=10\nSHA256=" + kHash + "\n";
  const char* cases[] = {
      "[../includes.zip]\n",
      "[sub/includes.zip]\n",
      "[includes.zip]\nReleaseDate=2030-1-2\nSize=10\nSHA256=",
      "[includes.zip]\nReleaseDate=2030-01-02\nSize=-1\nSHA256=",
      "[includes.zip]\nReleaseDate=2030-01-02\nSize=999999999999\nSHA256=",
      "[includes.zip]\nReleaseDate=2030-01-02\nSHA256=",
  };
  for (const char* head : cases) {
    std::string text = head;
    // A case ending in "=" lacks only the hash value, so it gets kHash; any other case gets all
    // the good fields, so "[../includes.zip]\n" fails on its name alone.
    text += text.ends_with("=") ? kHash + "\n" : good;
    try {
      parseIndex(text);
      ADD_FAILURE() << "accepted: " << text;
    } catch (const UpdateError& e) {
      EXPECT_EQ(e.code(), kUpdateBadIndex) << text;
    }
  }
}

TEST(UpdateSignatureTest, OnlyTheSignedTextWithItsOwnKeyVerifies) {
  const KeyPair maintainer = generateKeyPair();
  const KeyPair other = generateKeyPair();
  const std::string signature = signDetached("index", maintainer.privatePem);
  EXPECT_TRUE(verifyDetached("index", signature, maintainer.publicPem));
  EXPECT_FALSE(verifyDetached("index!", signature, maintainer.publicPem));
  EXPECT_FALSE(verifyDetached("index", signature, other.publicPem));
  // A signature missing its first character, or a text that is not a key, yields false rather than
  // an exception; only signing with a public key throws.
  EXPECT_FALSE(verifyDetached("index", signature.substr(1), maintainer.publicPem));
  EXPECT_FALSE(verifyDetached("index", signature, "not a key"));
  EXPECT_THROW(signDetached("index", maintainer.publicPem), std::runtime_error);
}

}  // namespace
}  // namespace kv::update

// The executable reader on files the tests build: what it finds in a
// well-formed file of either width, and that damaged or hostile files end
// in empty parts or a refusal, never a read past the bytes.
#include <gtest/gtest.h>

#include "pe_builder.h"
#include "rules/pe_image.h"
#include "rules/pe_version.h"

namespace kv::rules {
namespace {

using test::Bytes;

TEST(PeImage, ReadsAWellFormedFileOfEitherWidth) {
  for (const bool pe64 : {false, true}) {
    SCOPED_TRACE(pe64 ? "PE32+" : "PE32");
    const Bytes file = test::samplePe(pe64);
    std::string problem;
    const auto image = PeImage::parse(file, &problem);
    ASSERT_TRUE(image) << problem;
    EXPECT_EQ(image->is64(), pe64);

    std::vector<std::string> names;
    for (const PeSection& s : image->sections()) names.push_back(s.name);
    EXPECT_EQ(names, (std::vector<std::string>{".text", ".data", ".edata", ".rsrc"}));
    // Asked as ".DATA" for a section named ".data", so the lookup must ignore case.
    const PeSection* data = image->findSection(".DATA");
    ASSERT_TRUE(data);
    // The section's raw data is padded to 0x200, so only its first ten bytes are compared.
    EXPECT_EQ(std::string(image->sectionBytes(*data).begin(), image->sectionBytes(*data).begin() + 10), "hello data");

    const auto entry = image->entryPointOffset();
    ASSERT_TRUE(entry);
    // The headers end at 0x200, so entry 0x1001 maps to file offset 0x201, the second code byte.
    EXPECT_EQ(file[*entry], 0x8b);

    EXPECT_EQ(image->exportNames(), (std::vector<std::string>{"Run", "Alpha"}));
    EXPECT_EQ(image->exportedFunctionCount(), 2u);

    // Type and name are given as text, with "logo" for the name stored as "LOGO".
    const PeResource* bitmap = image->findResource("2", "logo");
    ASSERT_TRUE(bitmap);
    const auto bits = image->resourceData(*bitmap);
    EXPECT_EQ(std::string(bits.begin(), bits.end()), "bitmap bits");
    EXPECT_EQ(bitmap->language, 0x409u);
    EXPECT_TRUE(image->findResource(kRtGroupIcon, 101));
    EXPECT_FALSE(image->findResource("2", "OTHER"));
    // The four types are 2, 3, 14 and 16.
    EXPECT_EQ(image->resourceTypes().size(), 4u);

    const PeResource* versionBlock = image->findResource(kRtVersion, 1);
    ASSERT_TRUE(versionBlock);
    const auto version = parseVersionResource(image->resourceData(*versionBlock));
    ASSERT_TRUE(version);
    ASSERT_TRUE(version->fixed);
    EXPECT_EQ(version->fixed->fileVersionMs, 0x10002u);
    ASSERT_TRUE(version->find("companyname"));
    EXPECT_EQ(version->find("CompanyName")->value, "Kolvane Tests");
    EXPECT_EQ(version->strings.size(), 3u);
    // The builder fills no certificate entry, so it stays zero.
    EXPECT_EQ(image->certificateTable().address, 0u);
  }
}

TEST(PeImage, RefusesWhatIsNoExecutable) {
  const Bytes file = test::samplePe();
  struct Case {
    const char* what;
    std::size_t at;
    std::uint8_t byte;
    const char* problem;
  };
  // Each case changes one byte of a good PE32 file. 0x3f is the top byte of the header pointer at
  // 0x3c, giving 0x7f000040. 0x41 is inside the signature. 0x58 turns magic 0x10b into 0x107. 0x47
  // makes the section count 0x1004.
  const Case cases[] = {
      {"no MZ", 0, 'X', "no MZ header"},
      {"PE header pointer past the end", 0x3f, 0x7f, "no PE signature"},
      {"no PE signature", 0x41, 'X', "no PE signature"},
      {"unknown optional header magic", 0x58, 0x07, "unknown optional header"},
      {"more sections than the loader takes", 0x47, 0x10, "too many sections"},
  };
  for (const Case& c : cases) {
    Bytes damaged = file;
    damaged[c.at] = c.byte;
    std::string problem;
    EXPECT_FALSE(PeImage::parse(damaged, &problem)) << c.what;
    EXPECT_EQ(problem, c.problem) << c.what;
  }
  EXPECT_FALSE(PeImage::parse(Bytes{}));
}

// Every cut of the file either refuses or reads what is left.
TEST(PeImage, EveryTruncationStaysInsideTheBytes) {
  const Bytes file = test::samplePe(true);
  // Every seventh length from 0, so cuts land in the headers, the tables and the data alike.
  for (std::size_t size = 0; size < file.size(); size += 7) {
    const Bytes cut(file.begin(), file.begin() + static_cast<long>(size));
    const auto image = PeImage::parse(cut);
    if (!image) continue;
    // An image that is kept may return less data, never more than an entry declares or the cut
    // holds.
    for (const PeResource& r : image->resources()) EXPECT_LE(image->resourceData(r).size(), r.size);
    for (const PeSection& s : image->sections()) EXPECT_LE(image->sectionBytes(s).size(), cut.size());
  }
}

// A resource directory whose entries point back at the root: the walk ends
// within its budget.
TEST(PeImage, ResourceLoopsEnd) {
  Bytes file = test::PeBuilder().section(".text", {0xc3}).resource(3u, 1u, {1, 2, 3}).build();
  const auto image = PeImage::parse(file);
  ASSERT_TRUE(image);
  const PeSection* rsrc = image->findSection(".rsrc");
  ASSERT_TRUE(rsrc);
  // Root: one numbered type entry; point its name level back at the root
  // and claim 0xffff entries there.
  const std::size_t root = rsrc->rawOffset;
  // The root's id-entry count at +14 becomes 0xffff. The first entry's offset at +20 becomes
  // 0x80000000: a subdirectory at offset 0, which is the root itself.
  test::put16(file, root + 14, 0xffff);
  test::put32(file, root + 16 + 4, 0x80000000u);
  const auto looped = PeImage::parse(file);
  ASSERT_TRUE(looped);
  EXPECT_LE(looped->resources().size(), kMaxPeResources);
}

TEST(PeVersion, DamagedBlocksAreRefusedOrCut) {
  const Bytes good = test::versionResource({{"ProductName", "Thing"}});
  ASSERT_TRUE(parseVersionResource(good));
  struct Case {
    const char* what;
    std::size_t at;
    std::uint16_t value;
    bool parses;
  };
  // Offset 0 is the root length and offset 2 its value length. A length past the bytes or under
  // the six-byte header is refused; an oversized value length is cut.
  const Case cases[] = {
      {"root longer than the bytes", 0, 0xffff, false},
      {"root shorter than its header", 0, 4, false},
      {"fixed info claims more than the block", 2, 0xfff0, true},
  };
  for (const Case& c : cases) {
    Bytes damaged = good;
    test::put16(damaged, c.at, c.value);
    EXPECT_EQ(parseVersionResource(damaged).has_value(), c.parses) << c.what;
  }
  EXPECT_FALSE(parseVersionResource(test::bytesOf("not a version block at all")));
}

}  // namespace
}  // namespace kv::rules

/*
 * Builds the file-rule benchmark's installation and its rule files. writeFileInstallation first
 * turns a two-hive description into an image below the system drive. It then adds a Program Files
 * tree of vendor and app folders holding small .exe and .dll files, a System32 folder of tiny
 * files, and a set of large files filled from a seeded generator, recording each large file's path
 * and MD5. writeFileRules and writeMd5Rules write CRLF rule files, and the second needs the
 * WrittenTree that writeFileInstallation returns. Every generator uses a fixed seed, so repeated
 * runs write identical trees and rules.
 */
#include "synthetic_files.h"

#include <cstdio>
#include <fstream>
#include <random>
#include <stdexcept>

#include "platform/image_builder.h"
#include "rules/comma_text.h"
#include "rules/md5_text.h"

namespace kv::bench {
namespace {

namespace fs = std::filesystem;

// writeFileRules starts a new ":: Product N" header every this many rules.
constexpr std::size_t kRulesPerProduct = 20;

// Fills a printf format with one int; a result longer than 63 characters is cut off.
std::string numbered(const char* format, int n) {
  char text[64];
  std::snprintf(text, sizeof text, format, n);
  return text;
}

void writeText(const fs::path& file, const std::string& text) {
  std::ofstream out(file, std::ios::binary);
  out << text;
  // One check after writing also catches a file that could not be opened, since a failed open
  // leaves the stream failed.
  if (!out) throw std::runtime_error("cannot write " + file.string());
}

// Machine hives just large enough for a target: the Windows folder and one
// user.
void writeDescription(const fs::path& description) {
  fs::create_directories(description);
  // Each line names a hive file below the drive, its registry path and the .reg file written next
  // to it in this folder.
  writeText(description / "image.txt",
            "hive\tWindows\\System32\\config\\SOFTWARE\tHKLM\\SOFTWARE\tsoftware.reg\n"
            "hive\tWindows\\System32\\config\\SYSTEM\tHKLM\\SYSTEM\tsystem.reg\n");
  writeText(description / "software.reg",
            "Windows Registry Editor Version 5.00\r\n\r\n"
            "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion]\r\n"
            "\"ProductName\"=\"Windows 7 Professional\"\r\n\"CurrentVersion\"=\"6.1\"\r\n"
            "\"SystemRoot\"=\"C:\\\\Windows\"\r\n\r\n"
            "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion]\r\n"
            "\"ProgramFilesDir\"=\"C:\\\\Program Files\"\r\n");
  writeText(description / "system.reg",
            "Windows Registry Editor Version 5.00\r\n\r\n"
            "[HKEY_LOCAL_MACHINE\\SYSTEM\\Select]\r\n\"Current\"=dword:00000001\r\n\r\n"
            "[HKEY_LOCAL_MACHINE\\SYSTEM\\ControlSet001\\Control\\Session Manager\\Environment]\r\n"
            "\"PROCESSOR_ARCHITECTURE\"=\"AMD64\"\r\n");
}

}  // namespace

WrittenTree writeFileInstallation(const fs::path& work, const fs::path& systemDrive, const FileTreeShape& shape) {
  writeDescription(work / "description");
  // The hives and their folders below systemDrive come from this build; the loops below only add
  // plain files.
  platform::buildImage(work / "description", systemDrive);

  WrittenTree tree;
  for (int v = 0; v < shape.vendors; ++v)
    for (int a = 0; a < shape.appsPerVendor; ++a) {
      const fs::path app = systemDrive / "Program Files" / numbered("Vendor%03d", v) / numbered("App%02d", a);
      fs::create_directories(app);
      ++tree.folders;
      // Every third file, counting from file0000, is an .exe and the rest are .dll. Sizes are (f *
      // 37) % 1000 bytes of 'k', so file0000 is empty, file0001 is 37 bytes, file0027 is 999 and
      // file0028 wraps to 36.
      for (int f = 0; f < shape.filesPerApp; ++f) {
        // Sizes spread over 0..999 bytes so that size entries split them.
        writeText(app / numbered(f % 3 == 0 ? "file%04d.exe" : "file%04d.dll", f), std::string((f * 37) % 1000, 'k'));
        ++tree.files;
      }
    }
  const fs::path system32 = systemDrive / "Windows" / "System32";
  fs::create_directories(system32);
  // Each System32 file holds the two bytes MZ; the file count rises in the loop header.
  for (int f = 0; f < shape.systemFiles; ++f, ++tree.files) writeText(system32 / numbered("sys%05d.dll", f), "MZ");

  const fs::path large = systemDrive / "Data" / "Large";
  fs::create_directories(large);
  // A fixed seed, so the large files, and the MD5 rules built from their digests, are the same
  // every run.
  std::mt19937_64 random(20261213);
  // One buffer serves all large files, and each pass overwrites it 8 bytes at a time. When the
  // size is not a multiple of 8, the last few bytes keep zeros or the previous file's tail.
  std::string content(shape.largeFileBytes, '\0');
  for (int f = 0; f < shape.largeFiles; ++f, ++tree.files) {
    for (std::size_t i = 0; i + 8 <= content.size(); i += 8) {
      const std::uint64_t word = random();
      // The word's bytes are copied in host byte order.
      content.replace(i, 8, reinterpret_cast<const char*>(&word), 8);
    }
    const fs::path file = large / numbered("large%02d.bin", f);
    writeText(file, content);
    tree.largeFiles.push_back(file);
    // The digest goes to the same index as the path, and writeMd5Rules pairs them by that index.
    tree.largeFileMd5.push_back(rules::md5UpperHex(content));
    tree.largeBytes += content.size();
  }
  return tree;
}

// Writes exactly minRules rules, one per loop pass, with a header every 20 rules. So minRules 45
// gives 45 rules in 3 products, and minRules 0 leaves the file empty.
FileRuleCounts writeFileRules(const fs::path& ruleFile, const FileTreeShape& shape, std::size_t minRules) {
  std::ofstream out(ruleFile, std::ios::binary);
  FileRuleCounts counts;
  std::mt19937 random(42);
  // Draws 0 to below-1 by modulo, so every shape count passed here must be positive.
  auto pick = [&](int below) { return static_cast<int>(random() % static_cast<unsigned>(below)); };
  auto vendor = [&] { return numbered("Vendor%03d", pick(shape.vendors)); };
  auto app = [&] { return numbered("App%02d", pick(shape.appsPerVendor)); };
  // Two in three named files exist; the rest are misses in existing folders.
  auto file = [&] { return numbered("file%04d", pick(shape.filesPerApp * 3 / 2)) + ".dll"; };

  // Walks over every folder of the tree, as broad rules do.
  const std::vector<std::vector<std::string>> broad = {
      {"File", "<$FILE_TEMP>", "C:\\Program Files\\*\\*\\*.tmp"},
      {"File", "<$FILE_EXE>", "<$PROGRAMFILES>\\Vendor*\\App*\\setup*.exe"},
      {"Directory", "<$DIR_PROG>", "C:\\Program Files\\*\\Uninstall*"},
  };
  std::size_t line = 0;
  while (counts.rules < minRules) {
    if (counts.rules % kRulesPerProduct == 0) out << ":: Product " << ++counts.products << "\r\n";
    // A vendor and an app are drawn on every pass, even for kinds that do not use folder, so the
    // generator advances on every pass.
    const std::string folder = "C:\\Program Files\\" + vendor() + "\\" + app();
    // The kind, then the fields.
    std::vector<std::string> rule;
    // The pass number modulo 10 picks the kind: three in ten are exact library names, and each
    // other form gets one in ten.
    switch (line++ % 10) {
      case 0:
      case 1:
      case 2: rule = {"File", "<$FILE_LIBRARY>", folder + "\\" + file()}; break;
      case 3: rule = {"File", "<$FILE_EXE>", folder + "\\bad" + std::to_string(pick(99)) + "*.exe"}; break;
      case 4: rule = {"File", "<$FILE_EXE>", "C:\\Program Files\\" + vendor() + "\\*\\" + file(), "filesize>=500"}; break;
      case 5:
        rule = {"File", "<$FILE_DATA>", folder + "\\file00?" + std::to_string(pick(10)) + ".exe", "size[file]<=300"};
        break;
      case 6:
        // Indices run up to twice systemFiles, so with 2000 system files every name from
        // sys02000.dll up is a miss.
        rule = {"File", "<$FILE_LIBRARY>", "C:\\Windows\\System32\\" + numbered("sys%05d.dll", pick(shape.systemFiles * 2))};
        break;
      case 7:
        // In the written text each path backslash is doubled and the dot before the extension is
        // escaped for the regular expression.
        rule = {"File", "<$FILE_EXE>",
                "<regexpr>C:\\\\Program Files\\\\" + vendor() + "\\\\App0[0-4]\\\\file00[0-9]7\\.(exe|dll)"};
        break;
      case 8: rule = {"Directory", "<$DIR_PROG>", folder}; break;
      default: rule = {"Directory", "<$DIR_PROG>", folder, "filename=" + file()}; break;
    }
    // The first three passes are replaced by the broad rules after their own fields were drawn, so
    // the generator has still advanced.
    if (counts.rules < broad.size()) rule = broad[counts.rules];
    // Each line is the kind, a colon, then the remaining fields joined by joinCommaText.
    out << rule.front() << ":" << rules::joinCommaText({rule.begin() + 1, rule.end()}) << "\r\n";
    ++counts.rules;
  }
  if (!out) throw std::runtime_error("cannot write " + ruleFile.string());
  return counts;
}

FileRuleCounts writeMd5Rules(const fs::path& ruleFile, const WrittenTree& tree) {
  std::ofstream out(ruleFile, std::ios::binary);
  out << ":: Large files\r\n";
  for (std::size_t i = 0; i < tree.largeFiles.size(); ++i) {
    // Even indices carry the file's real digest; odd ones get 32 '0' characters instead.
    const std::string digest = i % 2 == 0 ? tree.largeFileMd5[i] : std::string(32, '0');
    out << "File:<$FILE_DATA>,C:\\Data\\Large\\" << tree.largeFiles[i].filename().string() << ",md5=" << digest
        << "\r\n";
  }
  if (!out) throw std::runtime_error("cannot write " + ruleFile.string());
  // One rule per large file under one header, returned as rules, then products.
  return {tree.largeFiles.size(), 1};
}

}  // namespace kv::bench

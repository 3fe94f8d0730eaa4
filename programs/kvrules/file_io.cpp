#include <fstream>
#include <sstream>

#include "commands.h"
#include "platform/text_codec.h"

namespace kvrules {

namespace {
constexpr unsigned kRuleCodePage = 1252;
}

std::string readFileBytes(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::runtime_error("cannot open " + path.string());
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

void writeFileBytes(const std::filesystem::path& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << bytes;
  if (!out) throw std::runtime_error("cannot write " + path.string());
}

std::string forDisplay(const std::string& text) { return kv::platform::ansiToUtf8(text, kRuleCodePage); }

void expectPositional(const Args& args, std::size_t count) {
  if (args.positional.size() != count)
    throw UsageError("expected " + std::to_string(count) + " file name" + (count == 1 ? "" : "s"));
}

std::filesystem::path singleExistingFile(const Args& args) {
  expectPositional(args, 1);
  const std::filesystem::path file = args.positional[0];
  if (!std::filesystem::is_regular_file(file)) throw std::runtime_error("no such file: " + file.string());
  return file;
}

}  // namespace kvrules

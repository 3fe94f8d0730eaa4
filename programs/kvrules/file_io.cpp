#include "commands.h"
#include "platform/text_codec.h"

namespace kvrules {

namespace {
constexpr unsigned kRuleCodePage = 1252;
}

std::string forDisplay(const std::string& text) { return kv::platform::ansiToUtf8(text, kRuleCodePage); }

void expectPositional(const Args& args, std::size_t count) {
  if (args.positional.size() != count)
    throw UsageError("expected " + std::to_string(count) + " file name" + (count == 1 ? "" : "s"));
}

std::filesystem::path singleExistingFile(const Args& args) {
  expectPositional(args, 1);
  const std::filesystem::path file = args.positional[0];
  // Only what is not there at all; the readers say why a folder or a pipe
  // is no rule file.
  std::error_code ec;
  if (!std::filesystem::exists(std::filesystem::symlink_status(file, ec)))
    throw std::runtime_error("no such file: " + file.string());
  return file;
}

}  // namespace kvrules

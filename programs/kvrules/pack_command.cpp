/*
 * Implements pack and pack-list: the first positional file is read whole and the second is written
 * whole. pack splits the text into lines, optionally sets the header's checksum entry, and packs
 * the lines in the form named by --form. pack-list encodes the text as a list file and accepts no
 * options.
 */
#include <array>
#include <optional>

#include "commands.h"
#include "platform/host_files.h"
#include "rules/list_file.h"
#include "rules/rule_file_writer.h"
#include "rules/text_lines.h"

namespace kvrules {
namespace {

struct FormName {
  std::string_view name;
  kv::rules::PackForm form;
};

constexpr std::array<FormName, 4> kForms = {{
    {"plain", kv::rules::PackForm::Plain},
    {"scrambled", kv::rules::PackForm::Scrambled},
    {"lines", kv::rules::PackForm::Lines},
    {"enciphered", kv::rules::PackForm::Enciphered},
}};

constexpr std::string_view kFormOption = "--form=";

// Names match exactly, so "Plain" is refused as an unknown form.
kv::rules::PackForm formOf(const std::string& value) {
  for (const FormName& f : kForms)
    if (f.name == value) return f.form;
  throw UsageError("unknown form \"" + value + "\"");
}

}  // namespace

int packCommand(const Args& args) {
  expectPositional(args, 2);
  std::optional<kv::rules::PackForm> form;
  bool checksum = false;
  for (const std::string& option : args.options) {
    // A repeated --form keeps the last one given.
    if (option.starts_with(kFormOption))
      form = formOf(option.substr(kFormOption.size()));
    else if (option == "--checksum")
      checksum = true;
    else
      throw UsageError("unknown option " + option);
  }
  if (!form) throw UsageError("pack needs --form");
  auto lines = kv::rules::splitTextLines(kv::platform::host::readWholeFile(args.positional[0]));
  // The checksum header is set on the plain lines, before they are packed.
  if (checksum) lines = kv::rules::withChecksumHeader(std::move(lines));
  kv::platform::host::writeWholeFile(args.positional[1], kv::rules::packRuleFile(lines, *form));
  return 0;
}

int packListCommand(const Args& args) {
  expectPositional(args, 2);
  if (!args.options.empty()) throw UsageError("unknown option " + args.options.front());
  kv::platform::host::writeWholeFile(args.positional[1], kv::rules::encodeListFile(kv::platform::host::readWholeFile(args.positional[0])));
  return 0;
}

}  // namespace kvrules

// The shortcut keywords, over the shell-link reader.
#include "platform/shell_link.h"
#include "rules/advanced_check_file.h"

namespace kv::rules::advanced {

namespace {

std::optional<platform::ShellLink> readLink(Context& c) {
  if (c.file->path().empty()) return std::nullopt;
  return platform::readShellLinkFile(c.files, c.file->path(), c.checker.facts().ansiCodePage);
}

}  // namespace

// The target's whole path or its last name, without regard to case.
Outcome checkLinkTarget(Context& c, const Condition& k) {
  const auto link = readLink(c);
  return outcomeOf(link && namesFile(link->target, k.value));
}

// As target[link]; later entries judge the target.
Outcome checkLinkTargetBranch(Context& c, const Condition& k) {
  const auto link = readLink(c);
  if (!link || !namesFile(link->target, k.value)) return Outcome::Fail;
  c.branchTo(absolutePath(link->target, c.file->path()));
  return Outcome::Pass;
}

// The shortcut's arguments contain the text (without regard to case).
Outcome checkLinkParameters(Context& c, const Condition& k) {
  const auto link = readLink(c);
  return outcomeOf(link && containsNoCase(link->arguments, k.value));
}

}  // namespace kv::rules::advanced

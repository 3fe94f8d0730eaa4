// Desktop entries of the host (freedesktop.org): the program's start at
// login and its file types are written as such files.
#pragma once

#include <string>

namespace kv::core {

// One argument of an entry's Exec key: quoted when it needs it, with the
// characters the quoting reserves escaped, then every backslash doubled and
// "%" doubled for the file's own string syntax.
std::string desktopExecArgument(const std::string& arg);

}  // namespace kv::core

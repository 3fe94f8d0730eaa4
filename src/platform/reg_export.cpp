#include "platform/reg_export.h"

#include <algorithm>

#include "platform/text_codec.h"

namespace kv::platform {
namespace {

void exportTree(const Registry& reg, RegRoot root, const std::string& key, RegTextWriter& out,
                const ExportOptions& options, RegRoot shownRoot, const std::string& shownKey) {
  out.beginKey(shownRoot, shownKey);
  for (const auto& v : reg.values(root, key, options.view)) out.value(v);
  if (!options.withSubkeys) return;
  for (const auto& sub : reg.subkeys(root, key, options.view)) {
    const std::string child = key.empty() ? sub : key + "\\" + sub;
    const std::string shownChild = shownKey.empty() ? sub : shownKey + "\\" + sub;
    exportTree(reg, root, child, out, options, shownRoot, shownChild);
  }
}

bool isWow64Node(const std::string& name) { return equalsNoCase(name, "Wow6432Node"); }

// The key's path as it lies in its hive: the view's redirection inserts one
// "Wow6432Node" into the hive path, and the names after it are the key's own
// last names, so the same node goes in at the same place of the key's path.
KeyPath physicalPath(const Registry& reg, RegRoot root, std::string_view key, RegView view) {
  KeyPath logical = splitKeyPath(key);
  const auto at = reg.locate(root, key, view);
  if (!at) return logical;
  const auto nodes = [](const KeyPath& p) { return std::count_if(p.begin(), p.end(), isWow64Node); };
  if (nodes(at->path) == nodes(logical)) return logical;
  for (std::size_t i = at->path.size(); i-- > 0;) {
    const std::size_t tail = at->path.size() - i - 1;
    if (!isWow64Node(at->path[i]) || tail > logical.size()) continue;
    const auto split = logical.end() - static_cast<std::ptrdiff_t>(tail);
    if (std::equal(split, logical.end(), at->path.begin() + static_cast<std::ptrdiff_t>(i) + 1, at->path.end(),
                   [](const std::string& a, const std::string& b) { return equalsNoCase(a, b); })) {
      logical.insert(split, at->path[i]);
      return logical;
    }
  }
  return logical;
}

std::pair<RegRoot, std::string> shownName(const Registry& reg, RegRoot root, std::string_view key,
                                          const ExportOptions& options) {
  if (options.shownAs.empty() && options.physicalNames)
    return {root, joinKeyPath(physicalPath(reg, root, key, options.view))};
  if (options.shownAs.empty()) return {root, joinKeyPath(splitKeyPath(key))};
  const KeyPath shown = splitKeyPath(options.shownAs);
  const auto shownRoot = parseRootName(shown.front());
  if (!shownRoot) throw RegistryError("bad root in export name " + options.shownAs);
  return {*shownRoot, joinKeyPath(KeyPath(shown.begin() + 1, shown.end()))};
}

std::string operationName(const RegOperation& op) {
  std::string name = rootLongName(op.root) + "\\" + op.keyPath;
  if (op.kind == RegOperation::Kind::SetValue || op.kind == RegOperation::Kind::DeleteValue)
    name += op.value.name.empty() ? " @" : " \"" + op.value.name + "\"";
  return name;
}

}  // namespace

void exportKey(const Registry& reg, RegRoot root, std::string_view key, RegTextWriter& out,
               const ExportOptions& options) {
  const auto [shownRoot, shownKey] = shownName(reg, root, key, options);
  exportTree(reg, root, joinKeyPath(splitKeyPath(key)), out, options, shownRoot, shownKey);
}

void exportValue(const Registry& reg, RegRoot root, std::string_view key, std::string_view name,
                 RegTextWriter& out, const ExportOptions& options) {
  const auto [shownRoot, shownKey] = shownName(reg, root, key, options);
  out.beginKey(shownRoot, shownKey);
  if (!reg.keyExists(root, key, options.view)) return;
  if (auto v = reg.value(root, key, name, options.view))
    out.value(*v);
  else
    out.comment("the value " + std::string(name) + " does not exist");
}

ImportResult importOperations(Registry& reg, const std::vector<RegOperation>& ops, RegView view) {
  ImportResult result;
  auto apply = [&](const RegOperation& op) {
    try {
      switch (op.kind) {
        case RegOperation::Kind::OpenKey:
          reg.createKey(op.root, op.keyPath, view);
          break;
        case RegOperation::Kind::DeleteKey:
          reg.deleteKey(op.root, op.keyPath, view);
          break;
        case RegOperation::Kind::SetValue:
          reg.setValue(op.root, op.keyPath, op.value, view);
          break;
        case RegOperation::Kind::DeleteValue:
          reg.deleteValue(op.root, op.keyPath, op.value.name, view);
          break;
      }
      ++result.applied;
    } catch (const std::exception& e) {
      result.failures.push_back(operationName(op) + ": " + e.what());
    }
  };
  for (std::size_t i = 0; i < ops.size();) {
    // A key's values go in with one rewrite of its value list; when that
    // fails they go one by one, so each failure names its own value.
    std::size_t end = i + 1;
    if (ops[i].kind == RegOperation::Kind::SetValue)
      while (end < ops.size() && ops[end].kind == RegOperation::Kind::SetValue && ops[end].root == ops[i].root &&
             ops[end].keyPath == ops[i].keyPath)
        ++end;
    if (end - i > 1) {
      std::vector<RegValue> values;
      values.reserve(end - i);
      for (std::size_t k = i; k < end; ++k) values.push_back(ops[k].value);
      try {
        reg.setValues(ops[i].root, ops[i].keyPath, values, view);
        result.applied += end - i;
        i = end;
        continue;
      } catch (const std::exception&) {
      }
    }
    for (; i < end; ++i) apply(ops[i]);
  }
  return result;
}

}  // namespace kv::platform

/*
 * Moves settings from the former product key into the current one, in each root where the former
 * key exists. copyTree walks subkeys depth first, creating each destination key and copying only
 * values it lacks. The former key is deleted and the registry flushed only after the whole copy
 * has worked.
 */
#include "core/former_key_migration.h"

#include "platform/private_registry.h"

namespace kv::core {

namespace {

using platform::RegRoot;

void copyTree(platform::Registry& registry, RegRoot root, const std::string& from, const std::string& to) {
  registry.createKey(root, to);
  for (const platform::RegValue& value : registry.values(root, from))
    if (!registry.value(root, to, value.name)) registry.setValue(root, to, value);
  for (const std::string& name : registry.subkeys(root, from)) copyTree(registry, root, from + "\\" + name, to + "\\" + name);
}

}  // namespace

bool migrateFormerProductKey(platform::Registry& registry) {
  bool moved = true;
  for (RegRoot root : {RegRoot::LocalMachine, RegRoot::CurrentUser}) {
    if (!registry.keyExists(root, kFormerProductKey)) continue;
    try {
      copyTree(registry, root, kFormerProductKey, platform::kProductKey);
      registry.deleteKey(root, kFormerProductKey);
      registry.flush();
    } catch (const platform::RegistryError&) {
      // A failure in one root keeps that root's former key and makes the result false. The other
      // root is still tried.
      moved = false;
    }
  }
  return moved;
}

}  // namespace kv::core

// Carrying out the action of a registry rule whose fields the scan stored in
// a result's info lines ("RootKey", "Path", "Key", "ActionValue", "Value",
// "VerifyData", "RemoveData", "Action", "AccessBits"). Changes stay in the
// registry's memory until its hives are committed.
#pragma once

#include "fix/step_outcome.h"
#include "platform/registry.h"
#include "scan/scan_result.h"

namespace kv::fix {

// The view a result's "AccessBits" names: "64" the 64-bit view, else the
// 32-bit one (the view a 32-bit program sees).
platform::RegView viewOfResult(const scan::TMyScanResult& item);

// The value name of "name=data" or "name!=data": the text before the first
// "!=" when there is one, else before the first "=".
std::string ChangedValueName(std::string_view value);
// The value a registry rule's action works on: the one the scan found
// ("ActionValue", "VerifyValue"), else the name in the rule's "Value".
std::string RuleValueName(const scan::TMyScanResult& item);

// "KeyDelete" deletes the subkey "Key" of "Path"; "ValueDelete" and
// "DataFix" delete the value found; "DataRemove" removes the first
// occurrence of "RemoveData" (ignoring case) from a string value, keeping
// its type; "ValueChange" writes "VerifyData" to the value found, keeping
// its type. A key or value already gone counts as done for the deletions.
// The access rights of the key are never changed.
StepOutcome ApplyRegistryRule(platform::Registry& registry, const scan::TMyScanResult& item);

}  // namespace kv::fix

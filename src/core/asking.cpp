/*
 * Builds a Question whose shown text is the message table's entry for the given key.
 */
#include "core/asking.h"

#include "config/messages.h"

namespace kv::core {

Question messageQuestion(std::string key, Buttons buttons, Answer automatic) {
  std::string text = config::Message(key);
  return Question{std::move(key), std::move(text), buttons, automatic};
}

}  // namespace kv::core

/*
 * The list of reset actions is built on first use, so a static value in another source file can
 * register during start-up.
 */
#include "platform/engine/process_value.hpp"

#include <vector>

namespace bm::engine {
namespace {

std::vector<std::function<void()>>& Resets() {
  static std::vector<std::function<void()>> resets;
  return resets;
}

}  // namespace

void ProcessValues::Register(std::function<void()> reset) { Resets().push_back(std::move(reset)); }

void ProcessValues::ResetAll() {
  for (auto& reset : Resets()) reset();
}

}  // namespace bm::engine

#include "app/scenario_runner.hpp"
#include "app/state_dump.hpp"

namespace bm::app {

void AddRunSections(StateDump& /*dump*/) {}

}  // namespace bm::app

#include "app/scenario_runner.hpp"
#include "app/state_dump.hpp"

namespace bm::app {

void AddAdsSections(StateDump& /*dump*/) {}

void AddAdsCommands(ScenarioRunner& /*runner*/) {}
}  // namespace bm::app

#include "app/scenario_runner.hpp"
#include "app/state_dump.hpp"

namespace bm::app {

void AddServicesSections(StateDump& /*dump*/) {}

void AddServicesCommands(ScenarioRunner& /*runner*/) {}
}  // namespace bm::app

/*
 * Offers a Send operation that has the problem reporter make a report, then writes the place it
 * returns into the panel's text object and shows it.
 */
#include "services/report_problem.hpp"

#include "platform/engine/game_object.hpp"
#include "platform/sdk/problem_reporter.hpp"
#include "platform/ui/widgets.hpp"

namespace bm {

ReportProblem::ReportProblem() {
  RegisterOperation("Send", [this](const engine::OperationArgs&) { Send(); });
}

void ReportProblem::Send() {
  const std::string where = sdk::ProblemReporter::Report();
  if (engine::GameObject* o = reportText.get()) {
    if (auto* text = o->GetComponent<ui::Text>()) text->text = where;
    o->SetActive(true);
  }
}

}  // namespace bm

#pragma once
// The settings panel's "Report a problem": one press makes a report of the newest run (see
// sdk::ProblemReporter) and the panel shows where it went.
#include "platform/engine/component.hpp"
#include "platform/engine/object_ref.hpp"
#include "platform/replay/replay_file.hpp"

namespace bm {

class ReportProblem : public engine::Component {
  BM_COMPONENT(ReportProblem)
 public:
  // Where the report went; its object is tagged replay::kDeviceOutputTag, as it names a place on this
  // device that a replay of the run cannot know.
  engine::ObjectRef reportText;

  ReportProblem();

  void Send();
};

}  // namespace bm

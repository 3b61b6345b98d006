#pragma once
// The game's one scene, as a scene editor would hold it: every object, tag, reference and tunable.
#include "platform/engine/scene.hpp"

namespace bm::content {

// Builds the scene into an empty (or just cleared) scene. Throws std::logic_error when the content
// is inconsistent (an empty template list), so the fault shows when the scene is built.
void BuildMainScene(engine::Scene& scene);

}  // namespace bm::content

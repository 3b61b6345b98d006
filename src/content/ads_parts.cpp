#include "content/scene_parts.hpp"

namespace bm::content {

void BuildAdsParts(SceneParts& /*parts*/) {}

}  // namespace bm::content

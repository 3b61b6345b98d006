#include "content/scene_parts.hpp"

namespace bm::content {

void BuildServicesParts(SceneParts& /*parts*/) {}

}  // namespace bm::content

#include "content/scene_parts.hpp"

namespace bm::content {

void BuildEconomyParts(SceneParts& /*parts*/) {}

}  // namespace bm::content

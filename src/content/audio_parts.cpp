#include "content/scene_parts.hpp"

namespace bm::content {

void BuildAudioParts(SceneParts& /*parts*/) {}

}  // namespace bm::content

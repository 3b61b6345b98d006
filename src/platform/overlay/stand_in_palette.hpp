#pragma once
// The look of the SDK stand-ins (the consent screen, the test ads): screens a real SDK would draw
// in its own colours, so they keep one palette here, apart from the game's.
#include <glm/glm.hpp>

namespace bm::overlay::stand_in_palette {

inline constexpr glm::vec4 kShade{0.03f, 0.04f, 0.10f, 0.72f};
inline constexpr glm::vec4 kNight{0.05f, 0.06f, 0.13f, 0.96f};
inline constexpr glm::vec4 kCard{0.12f, 0.14f, 0.26f, 1.0f};
inline constexpr glm::vec4 kGold{1.00f, 0.80f, 0.20f, 1.0f};
inline constexpr glm::vec4 kWhite{1.0f, 1.0f, 1.0f, 1.0f};
inline constexpr glm::vec4 kText{0.88f, 0.90f, 0.98f, 1.0f};
inline constexpr glm::vec4 kSoftText{0.75f, 0.80f, 0.95f, 1.0f};
inline constexpr glm::vec4 kGreen{0.20f, 0.72f, 0.33f, 1.0f};        // accept
inline constexpr glm::vec4 kBrightGreen{0.30f, 0.82f, 0.42f, 1.0f};  // a reward granted
inline constexpr glm::vec4 kGrey{0.38f, 0.40f, 0.46f, 1.0f};

}  // namespace bm::overlay::stand_in_palette

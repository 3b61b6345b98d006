/*
 * Builds the road listing by gathering objects as JSON paired with their z, sorting the pairs,
 * then moving the JSON into an array. Road pieces come from the level generator's index, which
 * supplies kind, tile, set and variant; labels come from a separate walk over the scene. Positions
 * are read from the live objects, not from the index.
 */
#include "app/road_dump.hpp"

#include <algorithm>
#include <cmath>
#include <vector>

#include "platform/engine/game_object.hpp"
#include "road/level_generator.hpp"
#include "vehicle/on_earned_anim_script.hpp"

namespace bm::app {
namespace {

using nlohmann::json;

json OrNull(int value) { return value == RoadIndex::kNone ? json() : json(value); }

// The heading about the vertical axis, in degrees in (-180, 180], from where the object faces.
double Yaw(const engine::GameObject& o) {
  const glm::vec3 f = o.transform().forward();
  // With x as the first argument, facing +z gives 0 and facing +x gives 90.
  double yaw = std::atan2(static_cast<double>(f.x), static_cast<double>(f.z)) * 180.0 / 3.14159265358979323846;
  yaw = std::round(yaw * 1000.0) / 1000.0;
  // Rounding comes first because it can land on the excluded end: -179.9999 becomes -180 and is
  // then turned into 180.
  if (yaw <= -180.0) yaw += 360.0;
  return yaw == 0.0 ? 0.0 : yaw;  // no -0
}

struct Item {
  float z;
  json value;
};

json Describe(const engine::GameObject& o, const char* kind, json tile, json set, json variant) {
  const glm::vec3 p = o.transform().position();
  return {{"kind", kind},
          {"name", o.name()},
          {"tile", std::move(tile)},
          {"set", std::move(set)},
          {"variant", std::move(variant)},
          {"x", p.x},
          {"y", p.y},
          {"z", p.z},
          {"yaw", Yaw(o)},
          {"active", o.activeInHierarchy()}};
}

}  // namespace

json RoadObjects(engine::Scene& scene, std::optional<std::pair<float, float>> range) {
  // The bounds may come in either order: 50 and 10 select z from 10 to 50, while sorting still
  // measures from 50.
  const float lo = range ? std::min(range->first, range->second) : -INFINITY;
  const float hi = range ? std::max(range->first, range->second) : INFINITY;
  const auto inside = [&](float z) { return z >= lo && z <= hi; };
  std::vector<Item> items;

  // The road pass's own record; the "Level" object may be hidden, so it is looked for by component.
  const LevelGenerator* level = nullptr;
  scene.ForEachObject([&](engine::GameObject& o) {
    if (!level) level = o.GetComponent<LevelGenerator>();
  });
  if (level) {
    const RoadIndex& road = level->road();
    const auto add = [&](const RoadIndex::Entry& e) {
      const engine::GameObject* o = scene.Get(e.id);
      // An index entry can name an object that is gone or about to be destroyed; such entries are
      // skipped.
      if (!o || o->destroyPending()) return;
      const float z = o->transform().position().z;
      if (!inside(z)) return;
      items.push_back({z, Describe(*o, ToString(e.kind), e.tile, OrNull(e.set), OrNull(e.variant))});
    };
    if (range) {
      road.ForEachNear(lo, hi, add);
    } else {
      for (const RoadIndex::Entry& e : road.entries()) add(e);
    }
  }
  // The points labels float up from the car; they belong to no tile.
  scene.ForEachObject([&](engine::GameObject& o) {
    if (!o.GetComponent<OnEarnedAnimScript>()) return;
    const float z = o.transform().position().z;
    if (inside(z)) items.push_back({z, Describe(o, "label", nullptr, nullptr, nullptr)});
  });

  const float from = range ? range->first : -INFINITY;
  // From 10, objects gathered at z 8, 13 and 12 lie 2, 3 and 2 away and come out as 8, 12, 13. The
  // stable sort keeps ties in gathering order, so road pieces precede labels at the same distance.
  std::stable_sort(items.begin(), items.end(), [&](const Item& a, const Item& b) {
    if (!range) return a.z < b.z;
    return std::fabs(a.z - from) < std::fabs(b.z - from);
  });
  json out = json::array();
  for (Item& item : items) out.push_back(std::move(item.value));
  return out;
}

}  // namespace bm::app

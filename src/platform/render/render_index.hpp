#pragma once
// Which renderables are near the camera, without walking the whole scene every frame.
//
// Mesh, particle and 3D-text renderers are kept in buckets along world Z (roads run along +Z and
// reach tens of thousands of units). A frame visits only the buckets the view volume spans, so
// its cost follows what is near the camera, not the road's length. The index is built once from
// the whole scene (and again after a scene load); after that the scene tells it of every object
// that got a component, was switched on or off, or was destroyed, and the next frame draws it so:
// no rescan. Items that move are found when visited, by a small round-robin sweep, or because
// they moved before, and are moved to their new buckets.
#include <cstdint>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "platform/engine/scene.hpp"
#include "platform/render/frustum.hpp"

namespace bm::render {

enum class RenderKind { Mesh, Particles, Text };

struct VisibleItem {
  RenderKind kind;
  engine::Component* component;  // a MeshRenderer, ParticleRenderer or TextMesh
  glm::mat4 world;
  float distance;  // from the box centre to the eye, for sorting
};

class RenderIndex : public engine::SceneListener {
 public:
  static constexpr float kBucketLength = 10.0f;
  // Items longer than this many buckets live in one list that every frame tests.
  static constexpr int kMaxBucketsPerItem = 64;
  static constexpr size_t kSweepPerFrame = 32;

  explicit RenderIndex(engine::Scene& scene);
  ~RenderIndex() override;
  RenderIndex(const RenderIndex&) = delete;
  RenderIndex& operator=(const RenderIndex&) = delete;

  void ObjectChanged(engine::ObjectId id) override { pending_.push_back({id, false}); }
  void ObjectDestroyed(engine::ObjectId id) override { pending_.push_back({id, true}); }

  // The active renderers whose world bounds meet the view volume, in no particular order.
  void Collect(const Frustum& frustum, const glm::vec3& eye, std::vector<VisibleItem>& out);

  size_t itemCount() const { return items_.size() - freeItems_.size(); }
  // Items examined by the last Collect (tests and benchmarks check it stays small).
  size_t lastExamined() const { return lastExamined_; }
  // Whole-scene scans so far: the first frame's and one per scene load.
  size_t scans() const { return scans_; }

 private:
  struct Item {
    RenderKind kind = RenderKind::Mesh;
    engine::Component* component = nullptr;
    engine::ObjectId owner;
    glm::mat4 world{1.0f};
    Aabb bounds;
    int32_t bucketLo = 0;
    int32_t bucketHi = -1;  // empty range: not in any bucket
    bool wide = false;
    bool live = false;
    bool mover = false;
    uint32_t stamp = 0;
    int64_t lastMoved = 0;
    uint32_t nextOfOwner = kNone;  // the owner's next item
  };
  static constexpr uint32_t kNone = 0xFFFFFFFFu;
  // Per object slot: the generation whose items are held, and the first of them.
  struct Owner {
    uint32_t generation = 0;
    uint32_t first = kNone;
    bool seen = false;
  };
  struct Change {
    engine::ObjectId id;
    bool destroyed;
  };

  void Refresh();
  void Scan();
  void Apply(const Change& change);
  void AddObject(engine::GameObject& object);
  void RemoveObject(engine::ObjectId id);
  bool Holds(const Owner& owner, const engine::Component* component) const;
  void AddItem(RenderKind kind, engine::Component* component, engine::GameObject& object);
  void RemoveItem(uint32_t index);
  // Recomputes the item's matrix and box; re-buckets it when it moved. False when it is gone.
  bool Update(uint32_t index);
  void Place(uint32_t index);
  void Unplace(uint32_t index);
  void Examine(uint32_t index, const Frustum& frustum, const glm::vec3& eye, std::vector<VisibleItem>& out);
  Aabb LocalBounds(const Item& item) const;

  engine::Scene& scene_;
  std::vector<Item> items_;
  std::vector<uint32_t> freeItems_;
  std::unordered_map<int32_t, std::vector<uint32_t>> buckets_;
  std::vector<uint32_t> wide_;
  std::vector<uint32_t> movers_;
  std::vector<uint32_t> candidates_;  // of the current Collect
  std::vector<Owner> owners_;         // by object slot
  std::vector<Change> pending_;       // told by the scene since the last frame
  int lastLoad_ = -1;
  int64_t frame_ = 0;
  uint32_t stamp_ = 0;
  size_t sweep_ = 0;
  size_t lastExamined_ = 0;
  size_t scans_ = 0;
};

}  // namespace bm::render

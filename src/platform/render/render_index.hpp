#pragma once
// Which renderables are near the camera, without walking the whole scene every frame.
//
// Mesh, particle and 3D-text renderers are kept in buckets along world Z (roads run along +Z and
// reach tens of thousands of units). A frame visits only the buckets the view volume spans, so
// its cost follows what is near the camera, not the road's length. The index is built lazily:
// objects are (re)scanned when the scene's object count or load changes (and every few seconds as
// a safety net); items that move are found when visited, by a small round-robin sweep, or because
// they moved before, and are moved to their new buckets.
#include <cstdint>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "platform/render/frustum.hpp"
#include "platform/engine/scene.hpp"

namespace bm::render {

enum class RenderKind { Mesh, Particles, Text };

struct VisibleItem {
  RenderKind kind;
  engine::Component* component;  // a MeshRenderer, ParticleRenderer or TextMesh
  glm::mat4 world;
  float distance;  // from the box centre to the eye, for sorting
};

class RenderIndex {
 public:
  static constexpr float kBucketLength = 10.0f;
  // Items longer than this many buckets live in one list that every frame tests.
  static constexpr int kMaxBucketsPerItem = 64;
  static constexpr int kFramesBetweenFullScans = 240;
  static constexpr size_t kSweepPerFrame = 32;

  explicit RenderIndex(engine::Scene& scene) : scene_(scene) {}

  // The active renderers whose world bounds meet the view volume, in no particular order.
  void Collect(const Frustum& frustum, const glm::vec3& eye, std::vector<VisibleItem>& out);

  size_t itemCount() const { return items_.size() - freeItems_.size(); }
  // Items examined by the last Collect (tests and benchmarks check it stays small).
  size_t lastExamined() const { return lastExamined_; }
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
  };

  void Refresh();
  void Scan();
  void AddObject(engine::GameObject& object);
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
  // Objects already looked at, by slot index and generation.
  std::unordered_map<uint32_t, uint32_t> known_;
  size_t lastCount_ = static_cast<size_t>(-1);
  int lastLoad_ = -1;
  int64_t frame_ = 0;
  int64_t lastScanFrame_ = 0;
  uint32_t stamp_ = 0;
  size_t sweep_ = 0;
  size_t lastExamined_ = 0;
  size_t scans_ = 0;
};

}  // namespace bm::render

#include "platform/render/render_index.hpp"

#include <algorithm>
#include <cmath>

#include "platform/engine/game_object.hpp"
#include "platform/engine/renderers.hpp"

namespace bm::render {
namespace {

constexpr int64_t kMoverCooldownFrames = 300;
constexpr int32_t kMaxBucketsPerCollect = 4096;

int32_t BucketOf(float z) {
  // Clamped first: a cast of an out-of-range float is undefined.
  const float clamped = std::clamp(z, -1.0e8f, 1.0e8f);
  return static_cast<int32_t>(std::floor(clamped / RenderIndex::kBucketLength));
}

Aabb MeshBounds(const engine::Mesh& mesh) {
  if (mesh.boundsMin != mesh.boundsMax || mesh.vertices.empty()) return {mesh.boundsMin, mesh.boundsMax};
  Aabb box{mesh.vertices.front().position, mesh.vertices.front().position};
  for (const auto& v : mesh.vertices) {
    box.min = glm::min(box.min, v.position);
    box.max = glm::max(box.max, v.position);
  }
  return box;
}

}  // namespace

Aabb RenderIndex::LocalBounds(const Item& item) const {
  switch (item.kind) {
    case RenderKind::Mesh: {
      const auto* r = static_cast<const engine::MeshRenderer*>(item.component);
      return r->mesh ? MeshBounds(*r->mesh) : Aabb{};
    }
    case RenderKind::Particles: {
      // Pieces fly out at `speed` and fall under gravity for one lifetime.
      const auto* p = static_cast<const engine::ParticleRenderer*>(item.component);
      const float t = std::max(p->lifetime, 0.0f);
      const float reach = std::abs(p->speed) * t + 1.0f;
      const float fall = 0.5f * std::abs(p->gravity) * t * t;
      return {glm::vec3(-reach, -reach - fall, -reach), glm::vec3(reach)};
    }
    case RenderKind::Text: {
      const auto* t = static_cast<const engine::TextMesh*>(item.component);
      const float half = 0.5f * t->characterSize * (static_cast<float>(t->text.size()) * 0.7f + 2.0f);
      return {glm::vec3(-half, -half, -half), glm::vec3(half)};
    }
  }
  return {};
}

void RenderIndex::Collect(const Frustum& frustum, const glm::vec3& eye, std::vector<VisibleItem>& out) {
  ++frame_;
  ++stamp_;
  lastExamined_ = 0;
  Refresh();

  // Things that moved lately may have moved into view from buckets this frame does not visit.
  for (size_t i = 0; i < movers_.size();) {
    const uint32_t index = movers_[i];
    if (!Update(index)) {
      RemoveItem(index);  // erases it from movers_
      continue;
    }
    Item& item = items_[index];
    if (frame_ - item.lastMoved > kMoverCooldownFrames) {
      item.mover = false;
      movers_[i] = movers_.back();
      movers_.pop_back();
      continue;
    }
    ++i;
  }
  // A slow sweep over everything catches whatever moved while nobody looked.
  for (size_t n = 0; n < kSweepPerFrame && !items_.empty(); ++n) {
    sweep_ = (sweep_ + 1) % items_.size();
    const auto index = static_cast<uint32_t>(sweep_);
    if (items_[index].live && !Update(index)) RemoveItem(index);
  }

  const Aabb& view = frustum.bounds();
  if (!view.finite()) return;
  const int32_t lo = BucketOf(view.min.z);
  const int32_t hi = std::min(BucketOf(view.max.z), lo + kMaxBucketsPerCollect);
  // Gather first: examining an item may move it between buckets. The list keeps its capacity.
  std::vector<uint32_t>& candidates = candidates_;
  candidates.assign(wide_.begin(), wide_.end());
  for (int32_t b = lo; b <= hi; ++b) {
    auto it = buckets_.find(b);
    if (it != buckets_.end()) candidates.insert(candidates.end(), it->second.begin(), it->second.end());
  }
  for (const uint32_t index : candidates) Examine(index, frustum, eye, out);
}

void RenderIndex::Examine(uint32_t index, const Frustum& frustum, const glm::vec3& eye,
                          std::vector<VisibleItem>& out) {
  if (index >= items_.size()) return;
  Item& item = items_[index];
  if (!item.live || item.stamp == stamp_) return;
  item.stamp = stamp_;
  ++lastExamined_;
  if (!Update(index)) {
    RemoveItem(index);
    return;
  }
  const engine::GameObject* object = scene_.Get(item.owner);
  if (!object || !object->activeInHierarchy() || !item.component->enabled()) return;
  if (item.kind == RenderKind::Mesh && !static_cast<engine::MeshRenderer*>(item.component)->mesh) return;
  if (!frustum.Intersects(item.bounds)) return;
  const glm::vec3 centre = 0.5f * (item.bounds.min + item.bounds.max);
  out.push_back({item.kind, item.component, item.world, glm::length(centre - eye)});
}

void RenderIndex::Refresh() {
  const bool changed = scene_.objectCount() != lastCount_ || scene_.loadCount() != lastLoad_;
  if (changed || frame_ - lastScanFrame_ >= kFramesBetweenFullScans) Scan();
}

void RenderIndex::Scan() {
  ++scans_;
  if (scene_.loadCount() != lastLoad_) {
    items_.clear();
    freeItems_.clear();
    buckets_.clear();
    wide_.clear();
    movers_.clear();
    known_.clear();
    sweep_ = 0;
  }
  lastLoad_ = scene_.loadCount();
  lastCount_ = scene_.objectCount();
  lastScanFrame_ = frame_;
  for (uint32_t i = 0; i < items_.size(); ++i) {
    if (items_[i].live && !scene_.Get(items_[i].owner)) RemoveItem(i);
  }
  scene_.ForEachObject([this](engine::GameObject& object) {
    const engine::ObjectId id = object.id();
    auto [it, inserted] = known_.try_emplace(id.index, id.generation);
    if (!inserted && it->second == id.generation) return;
    it->second = id.generation;
    AddObject(object);
  });
}

void RenderIndex::AddObject(engine::GameObject& object) {
  for (const auto& c : object.components()) {
    if (auto* m = dynamic_cast<engine::MeshRenderer*>(c.get())) {
      AddItem(RenderKind::Mesh, m, object);
    } else if (auto* p = dynamic_cast<engine::ParticleRenderer*>(c.get())) {
      AddItem(RenderKind::Particles, p, object);
    } else if (auto* t = dynamic_cast<engine::TextMesh*>(c.get())) {
      AddItem(RenderKind::Text, t, object);
    }
  }
}

void RenderIndex::AddItem(RenderKind kind, engine::Component* component, engine::GameObject& object) {
  uint32_t index;
  if (!freeItems_.empty()) {
    index = freeItems_.back();
    freeItems_.pop_back();
  } else {
    index = static_cast<uint32_t>(items_.size());
    items_.emplace_back();
  }
  Item& item = items_[index];
  item = Item{};
  item.kind = kind;
  item.component = component;
  item.owner = object.id();
  item.live = true;
  item.world = object.transform().drawnLocalToWorld();
  item.bounds = Aabb::Transformed(LocalBounds(item), item.world);
  Place(index);
}

void RenderIndex::RemoveItem(uint32_t index) {
  Item& item = items_[index];
  if (!item.live) return;
  Unplace(index);
  if (item.mover) movers_.erase(std::remove(movers_.begin(), movers_.end(), index), movers_.end());
  item = Item{};
  freeItems_.push_back(index);
}

bool RenderIndex::Update(uint32_t index) {
  Item& item = items_[index];
  const engine::GameObject* object = scene_.Get(item.owner);
  if (!object) return false;
  const glm::mat4 world = object->transform().drawnLocalToWorld();
  const Aabb bounds = Aabb::Transformed(LocalBounds(item), world);
  if (world == item.world && bounds.min == item.bounds.min && bounds.max == item.bounds.max) return true;
  item.world = world;
  item.bounds = bounds;
  item.lastMoved = frame_;
  if (!item.mover) {
    item.mover = true;
    movers_.push_back(index);
  }
  const bool wide = !bounds.finite() || BucketOf(bounds.max.z) - BucketOf(bounds.min.z) >= kMaxBucketsPerItem;
  if (wide != item.wide || (!wide && (BucketOf(bounds.min.z) != item.bucketLo ||
                                      BucketOf(bounds.max.z) != item.bucketHi))) {
    Unplace(index);
    Place(index);
  }
  return true;
}

void RenderIndex::Place(uint32_t index) {
  Item& item = items_[index];
  const int32_t lo = item.bounds.finite() ? BucketOf(item.bounds.min.z) : 0;
  const int32_t hi = item.bounds.finite() ? BucketOf(item.bounds.max.z) : 0;
  if (!item.bounds.finite() || hi - lo >= kMaxBucketsPerItem) {
    item.wide = true;
    wide_.push_back(index);
    return;
  }
  item.wide = false;
  item.bucketLo = lo;
  item.bucketHi = hi;
  for (int32_t b = lo; b <= hi; ++b) buckets_[b].push_back(index);
}

void RenderIndex::Unplace(uint32_t index) {
  Item& item = items_[index];
  auto drop = [index](std::vector<uint32_t>& list) {
    auto it = std::find(list.begin(), list.end(), index);
    if (it == list.end()) return;
    *it = list.back();
    list.pop_back();
  };
  if (item.wide) {
    drop(wide_);
    item.wide = false;
    return;
  }
  for (int32_t b = item.bucketLo; b <= item.bucketHi; ++b) {
    auto it = buckets_.find(b);
    if (it == buckets_.end()) continue;
    drop(it->second);
    if (it->second.empty()) buckets_.erase(it);
  }
  item.bucketLo = 0;
  item.bucketHi = -1;
}

}  // namespace bm::render

#include "platform/engine/component.hpp"

#include <charconv>

#include "platform/engine/game_object.hpp"
#include "platform/engine/scene.hpp"

namespace bm::engine {

const std::string& OperationArgs::Str(size_t i) const {
  if (i >= args_.size()) throw OperationError("missing argument " + std::to_string(i + 1));
  return args_[i];
}

int32_t OperationArgs::Int(size_t i) const {
  const std::string& s = Str(i);
  int32_t v = 0;
  auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
  if (ec != std::errc() || end != s.data() + s.size()) throw OperationError("not an integer: " + s);
  return v;
}

float OperationArgs::Float(size_t i) const {
  const std::string& s = Str(i);
  try {
    size_t used = 0;
    const float v = std::stof(s, &used);
    if (used == s.size()) return v;
  } catch (const std::exception&) {
  }
  throw OperationError("not a number: " + s);
}

bool OperationArgs::Bool(size_t i) const {
  const std::string& s = Str(i);
  if (s == "true" || s == "1") return true;
  if (s == "false" || s == "0") return false;
  throw OperationError("not true or false: " + s);
}

void Component::SetEnabled(bool enabled) {
  if (enabled_ == enabled) return;
  enabled_ = enabled;
  if (owner_) scene().SyncHooks(*this);
  if (enabled && awoken_) scene().QueueStart(*this);
}

bool Component::isActiveAndEnabled() const { return enabled_ && owner_->activeInHierarchy(); }

Transform& Component::transform() const { return owner_->transform(); }
Scene& Component::scene() const { return owner_->scene(); }

void Component::RegisterOperation(std::string name, Operation op) {
  for (auto& [n, existing] : operations_) {
    if (n == name) {
      existing = std::move(op);
      return;
    }
  }
  operations_.emplace_back(std::move(name), std::move(op));
}

bool Component::HasOperation(std::string_view name) const {
  for (const auto& [n, op] : operations_) {
    if (n == name) return true;
  }
  return false;
}

void Component::CallOperation(std::string_view name, const OperationArgs& args) {
  for (auto& [n, op] : operations_) {
    if (n == name) {
      op(args);
      return;
    }
  }
  throw OperationError(std::string(TypeName()) + " has no operation " + std::string(name));
}

void Component::Invoke(std::string name, float delaySeconds) {
  Scene& s = scene();
  s.invocations_.push_back({this, owner_->id(), std::move(name),
                            s.time_.time + static_cast<double>(std::max(0.0f, delaySeconds)), ++s.seq_});
}

void Component::CancelInvoke(std::string_view name) {
  auto& list = scene().invocations_;
  std::erase_if(list, [&](const auto& inv) { return inv.component == this && inv.name == name; });
}

void Component::CancelAllInvokes() {
  std::erase_if(scene().invocations_, [&](const auto& inv) { return inv.component == this; });
}

void Component::StartTask(std::function<bool()> step) {
  scene().tasks_.push_back({this, owner_->id(), std::move(step)});
}

}  // namespace bm::engine

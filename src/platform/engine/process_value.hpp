#pragma once
// Process-wide values (a game's static fields). Each registers itself so that one call can put
// them all back to their start values, which is how a restart and tests model a new process.
#include <functional>
#include <utility>

namespace bm::engine {

class ProcessValues {
 public:
  // Adds a reset action; called by ProcessValue's constructor.
  static void Register(std::function<void()> reset);
  // Puts every registered value back to its start value.
  static void ResetAll();
};

template <class T>
class ProcessValue {
 public:
  explicit ProcessValue(T initial) : initial_(initial), value_(initial) {
    ProcessValues::Register([this] { value_ = initial_; });
  }
  ProcessValue(const ProcessValue&) = delete;
  ProcessValue& operator=(const ProcessValue&) = delete;

  ProcessValue& operator=(T v) {
    value_ = std::move(v);
    return *this;
  }
  operator const T&() const { return value_; }
  const T& get() const { return value_; }
  T& get() { return value_; }

 private:
  T initial_;
  T value_;
};

}  // namespace bm::engine

/*
 * Each factory sets the fields its kind carries and leaves the rest at their defaults. Record
 * hands the event to the tape in g_tape, unless a GameCodeScope is open on the calling thread.
 */
#include "platform/engine/input_tape.hpp"

namespace bm::engine {
namespace {

// Not owned: the tape must stay alive until Use is given another one or null.
InputTape* g_tape = nullptr;
// A depth rather than a flag, so closing an inner scope does not resume recording while an outer
// one is open.
thread_local int t_gameCode = 0;

}  // namespace

TapeEvent TapeEvent::Plain(TapeKind kind) {
  TapeEvent e;
  e.kind = kind;
  return e;
}

TapeEvent TapeEvent::Point(TapeKind kind, float x, float y) {
  TapeEvent e = Plain(kind);
  e.x = x;
  e.y = y;
  return e;
}

TapeEvent TapeEvent::Number(TapeKind kind, int64_t n) {
  TapeEvent e = Plain(kind);
  e.n = n;
  return e;
}

TapeEvent TapeEvent::Real(TapeKind kind, double d) {
  TapeEvent e = Plain(kind);
  e.d = d;
  return e;
}

TapeEvent TapeEvent::Word(TapeKind kind, std::string text) {
  TapeEvent e = Plain(kind);
  e.text = std::move(text);
  return e;
}

TapeEvent TapeEvent::Press(ObjectId object, std::string name) {
  TapeEvent e = Word(TapeKind::Click, std::move(name));
  e.object = object;
  return e;
}

TapeEvent TapeEvent::ScreenSize(int width, int height) {
  TapeEvent e = Number(TapeKind::Screen, width);
  // n already holds the width, so the height goes into d.
  e.d = height;
  return e;
}

TapeEvent TapeEvent::CallOf(std::string target, std::vector<std::string> operationAndArgs) {
  TapeEvent e = Word(TapeKind::Call, std::move(target));
  e.args = std::move(operationAndArgs);
  return e;
}

void InputTape::Use(InputTape* tape) { g_tape = tape; }

InputTape* InputTape::Active() { return g_tape; }

void InputTape::Record(const TapeEvent& event) {
  if (g_tape && t_gameCode == 0) g_tape->Note(event);
}

GameCodeScope::GameCodeScope() { ++t_gameCode; }
GameCodeScope::~GameCodeScope() { --t_gameCode; }
bool GameCodeScope::Running() { return t_gameCode > 0; }

}  // namespace bm::engine

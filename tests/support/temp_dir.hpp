#pragma once
// A throw-away folder (support/temp_folder.hpp) and whole-file reads and writes in it.
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>

#include "support/temp_folder.hpp"

namespace bm::test {

inline void WriteText(const std::string& path, const std::string& text) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << text;
  if (!out.flush()) throw std::runtime_error("cannot write " + path);
}

inline std::string ReadText(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

}  // namespace bm::test

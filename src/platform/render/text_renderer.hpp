#pragma once
// Text for the UI and the 3D labels: DejaVu Sans through stb_truetype, laid out into lines (wrapping
// at blanks, inline sprite tags as their own runs) and rasterised into cached alpha textures, one
// per run of text. Needs a current OpenGL context.
#include "platform/render/gl.hpp"

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

namespace bm::render {

struct TextRun {
  bool sprite = false;
  std::string content;  // the text, or the sprite's name
  float x = 0.0f;       // from the line's left edge, in pixels
  float width = 0.0f;
};

struct TextLine {
  std::vector<TextRun> runs;
  float width = 0.0f;
};

struct TextLayout {
  std::vector<TextLine> lines;
  int pixelSize = 0;        // after any shrinking to fit
  float lineHeight = 0.0f;  // distance between baselines
  float width = 0.0f;       // of the widest line
  float height = 0.0f;      // of all lines
};

struct TextTexture {
  GLuint id = 0;
  int width = 0;
  int height = 0;
};

class TextRenderer {
 public:
  // Sizes are clamped to this range of pixels.
  static constexpr int kMinPixelSize = 4;
  static constexpr int kMaxPixelSize = 256;

  TextRenderer();
  ~TextRenderer();
  TextRenderer(const TextRenderer&) = delete;
  TextRenderer& operator=(const TextRenderer&) = delete;

  // False when no usable font was found (texts are then skipped; the log says why).
  bool ready() const { return !regularPath_.empty(); }

  // Lines for a box maxWidth x maxHeight pixels (0: unbounded). Wraps at blanks and "\n"; when
  // the text still does not fit, the size shrinks, down to half the asked size.
  const TextLayout& Layout(const std::string& text, int pixelSize, bool bold, float maxWidth, float maxHeight);
  // The texture of one run of text: coverage in the red channel, and in the green one a dark
  // outline around the letters, `outline` texels wide (baked here, so drawing samples once).
  // Null for empty text.
  const TextTexture* RunTexture(const std::string& run, int pixelSize, bool bold, float outline);
  // The outline the interface uses at a size.
  static float OutlineFor(int pixelSize);
  // The font's line metrics at a size: ascent and total height of a run texture.
  float Ascent(int pixelSize, bool bold);

  // Frees textures and layouts that went unused for a while.
  void EndFrame();
  // After the GL context was lost and restored: lets go of every texture without freeing it (they
  // went with the old context); each is drawn again at its next use.
  void ForgetTextures() { textures_.clear(); }
  size_t textureCount() const { return textures_.size(); }

 private:
  struct CachedTexture {
    TextTexture texture;
    int64_t lastUsed = 0;
  };
  struct CachedLayout {
    TextLayout layout;
    int64_t lastUsed = 0;
  };

  struct Face;
  // One face at one size: the metrics in whole pixels, as the texts are laid out and drawn.
  struct Sized {
    const Face* face = nullptr;
    float scale = 0.0f;  // font units to pixels
    int ascent = 0;      // pixels above the baseline
    int descent = 0;     // pixels below it (positive)
    int lineSkip = 0;
  };
  const Sized* Font(int pixelSize, bool bold);
  float Measure(const std::string& s, int pixelSize, bool bold);
  TextLayout Build(const std::string& text, int pixelSize, bool bold, float maxWidth);

  std::string regularPath_;
  std::string boldPath_;
  std::unique_ptr<Face> regular_, bold_;
  std::map<std::pair<int, bool>, Sized> fonts_;
  std::unordered_map<std::string, CachedTexture> textures_;
  std::unordered_map<std::string, CachedLayout> layouts_;
  std::string layoutKey_, textureKey_;  // lookup buffers, kept for their capacity
  int64_t frame_ = 0;
};

}  // namespace bm::render

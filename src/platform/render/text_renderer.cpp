/*
 * Breaks strings into placed lines of text and sprites, and draws text runs into two-channel GL
 * textures, with glyphs taken from font files through stb_truetype. Layout and RunTexture are
 * lookups into caches keyed by size, weight, limits and text; a miss runs Build, or rasterises the
 * run and uploads it. Both paths take their widths from Measure, so a texture is as wide as the
 * run the layout reserved for it. Each use stamps its entry with the frame counter, which EndFrame
 * advances and checks to drop idle entries, so returned references and pointers last no longer
 * than their cache entry.
 */
#include "platform/render/text_renderer.hpp"

#include <stb_truetype.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <filesystem>
#include <fstream>

#include "platform/engine/log.hpp"
#include "platform/render/gl_state.hpp"
#include "platform/ui/widgets.hpp"

namespace bm::render {
namespace {

// Idle entries are looked for on every 60th frame, so one goes 181 to 240 frames after its last
// use: last used at frame 0 it survives the check at 180 and goes at 240.
constexpr int64_t kUnusedFrames = 180;
constexpr float kSpriteWidth = 1.05f;  // of the pixel size: the coin and a little air

// The first directory that holds the file wins; an empty string means none does. The error_code
// overload makes a missing or unreadable directory count as "not here" instead of throwing.
std::string FindFont(const char* file) {
  const char* dirs[] = {"/usr/share/fonts/truetype/dejavu/", "/usr/share/fonts/dejavu/",
                        "/usr/local/share/fonts/dejavu/"};
  for (const char* dir : dirs) {
    const std::string path = std::string(dir) + file;
    std::error_code ec;
    if (std::filesystem::is_regular_file(path, ec)) return path;
  }
  return {};
}

int ClampSize(int size) { return std::clamp(size, TextRenderer::kMinPixelSize, TextRenderer::kMaxPixelSize); }

// The next code point of UTF-8 text at i (moved past it); a broken sequence reads as U+FFFD.
char32_t NextCodePoint(const std::string& s, size_t& i) {
  // The cast matters where char is signed: a byte of 0x80 or more would turn negative and pass the
  // ASCII test below.
  const auto byte = [&](size_t k) { return static_cast<unsigned char>(s[k]); };
  const unsigned char lead = byte(i++);
  if (lead < 0x80) return lead;
  int extra = 0;
  char32_t cp = 0;
  // The leading one bits of the first byte tell how many bytes follow; the rest are the top bits
  // of the code point. C3 A9 gives cp = 3 and one extra byte, then (3 << 6) | 0x29 = 0xE9.
  if ((lead & 0xE0) == 0xC0) {
    extra = 1;
    cp = lead & 0x1F;
  } else if ((lead & 0xF0) == 0xE0) {
    extra = 2;
    cp = lead & 0x0F;
  } else if ((lead & 0xF8) == 0xF0) {
    extra = 3;
    cp = lead & 0x07;
  } else {
    return 0xFFFD;
  }
  for (int k = 0; k < extra; ++k) {
    // The offending byte is left unread, so decoding resumes at it: E2 41 reads as U+FFFD and then
    // 'A'. The lead byte is already consumed, so callers' loops still advance.
    if (i >= s.size() || (byte(i) & 0xC0) != 0x80) return 0xFFFD;
    cp = (cp << 6) | (byte(i++) & 0x3F);
  }
  // Three bits of lead and eighteen of continuation can reach 0x1FFFFF, beyond the last Unicode
  // code point.
  return cp > 0x10FFFF ? 0xFFFD : cp;
}

// Words keep their trailing blanks so a run measures as it renders.
struct Token {
  // A Sprite carries the text of its rich-text segment, a Break carries none.
  enum Kind { Word, Sprite, Break } kind;
  std::string text;
};

// Each blank closes a word, so "Hi  you\n" becomes "Hi ", " ", "you" and a Break. The end of a
// segment closes a word too, which makes it a place where a line may wrap.
std::vector<Token> Tokenize(const std::string& text) {
  std::vector<Token> tokens;
  for (const ui::RichSegment& seg : ui::ParseRichText(text)) {
    if (seg.isSprite) {
      tokens.push_back({Token::Sprite, seg.text});
      continue;
    }
    std::string word;
    for (const char ch : seg.text) {
      if (ch == '\n') {
        if (!word.empty()) tokens.push_back({Token::Word, std::move(word)});
        // A moved-from string has an unspecified value, so it is cleared before the next word
        // starts.
        word.clear();
        tokens.push_back({Token::Break, {}});
      } else if (ch == ' ') {
        word += ch;
        tokens.push_back({Token::Word, std::move(word)});
        // Dropping carriage returns makes "\r\n" a single break.
        word.clear();
      } else if (ch != '\r') {
        word += ch;
      }
    }
    if (!word.empty()) tokens.push_back({Token::Word, std::move(word)});
  }
  return tokens;
}

std::string TrimRight(std::string s) {
  while (!s.empty() && s.back() == ' ') s.pop_back();
  return s;
}

// Coverage and outline interleaved (red, green). The outline at a texel is the strongest coverage
// found on a ring of `radius` texels around it (twelve filtered samples, the edge clamped), as a
// shader sampling around each pixel would find it. A sample lies at the same offset from every
// texel, so its four texels and their weights are the same for all: one straight pass per sample
// over the coverage padded with its edge texels, which the compiler turns into vector code.
std::vector<uint8_t> WithOutline(const std::vector<uint8_t>& alpha, int width, int height, float radius) {
  // Green starts at zero and stays so when the radius is zero, which gives a texture without
  // outline.
  std::vector<uint8_t> out(alpha.size() * 2, 0);
  for (size_t i = 0; i < alpha.size(); ++i) out[i * 2] = alpha[i];
  if (radius <= 0.0f || width <= 0 || height <= 0) return out;
  // Every sample's texels lie within `pad` of its texel.
  const int pad = static_cast<int>(std::ceil(radius)) + 1;
  // The padding also covers the right and lower neighbour a filtered sample reads. With radius 2,
  // pad is 3: a sample's top left texel is at most 2 away and its neighbour 3.
  const size_t paddedWidth = static_cast<size_t>(width + 2 * pad);
  std::vector<float> padded(paddedWidth * static_cast<size_t>(height + 2 * pad));
  for (int py = 0; py < height + 2 * pad; ++py) {
    const uint8_t* row = alpha.data() + static_cast<size_t>(std::clamp(py - pad, 0, height - 1)) * width;
    float* to = padded.data() + static_cast<size_t>(py) * paddedWidth;
    for (int px = 0; px < width + 2 * pad; ++px) to[px] = static_cast<float>(row[std::clamp(px - pad, 0, width - 1)]);
  }
  struct Tap {
    int x, y;      // the top left texel, from the texel's own
    float tx, ty;  // its bilinear weights
  };
  Tap taps[12];
  for (int k = 0; k < 12; ++k) {
    const float angle = 6.2831853f * static_cast<float>(k) / 12.0f;
    const float dx = std::cos(angle) * radius, dy = std::sin(angle) * radius;
    // Floor, not truncation, keeps the weights between 0 and 1 for negative offsets: -1.25 splits
    // into texel -2 and weight 0.75.
    const float x0 = std::floor(dx), y0 = std::floor(dy);
    taps[k] = {static_cast<int>(x0), static_cast<int>(y0), dx - x0, dy - y0};
  }
  std::vector<float> ring(static_cast<size_t>(width));
  for (int y = 0; y < height; ++y) {
    std::fill(ring.begin(), ring.end(), 0.0f);
    for (const Tap& tap : taps) {
      // Shifting the row pointers by the tap once lets the inner loop read plain x and x + 1 with
      // no bounds checks; the padding keeps those reads inside the buffer.
      const float* upper = padded.data() + static_cast<size_t>(y + pad + tap.y) * paddedWidth + (pad + tap.x);
      const float* lower = upper + paddedWidth;
      const float tx = tap.tx, ty = tap.ty;
      for (int x = 0; x < width; ++x) {
        const float top = upper[x] * (1.0f - tx) + upper[x + 1] * tx;
        const float bottom = lower[x] * (1.0f - tx) + lower[x + 1] * tx;
        const float sample = top * (1.0f - ty) + bottom * ty;
        // The ring keeps the maximum over the twelve taps, hence the reset to zero for each row.
        ring[static_cast<size_t>(x)] = ring[static_cast<size_t>(x)] < sample ? sample : ring[static_cast<size_t>(x)];
      }
    }
    uint8_t* row = out.data() + static_cast<size_t>(y) * static_cast<size_t>(width) * 2;
    for (int x = 0; x < width; ++x) {
      const float strongest = ring[static_cast<size_t>(x)];
      if (strongest > 0.0f) row[x * 2 + 1] = static_cast<uint8_t>(std::lround(std::min(strongest, 255.0f)));
    }
  }
  return out;
}

}  // namespace

// A font file held in memory for stb_truetype, which reads it in place.
struct TextRenderer::Face {
  // The font info points into these bytes, so they must not be resized or freed after
  // stbtt_InitFont while the face is in use.
  std::vector<unsigned char> bytes;
  stbtt_fontinfo info{};

  static std::unique_ptr<Face> Load(const std::string& path) {
    // Opened at the end, so that tellg gives the file size; the seek back to 0 must come before
    // the read.
    std::ifstream in(path, std::ios::binary | std::ios::ate);
    if (!in) return nullptr;
    auto face = std::make_unique<Face>();
    // In one read: the two faces are some 1.5 MB, which a character at a time takes milliseconds.
    const std::streamoff size = in.tellg();
    if (size <= 0) return nullptr;
    face->bytes.resize(static_cast<size_t>(size));
    in.seekg(0);
    if (!in.read(reinterpret_cast<char*>(face->bytes.data()), size)) return nullptr;
    // Index 0 picks the first font if the file is a collection; a negative offset means the data
    // is not a font.
    const int offset = stbtt_GetFontOffsetForIndex(face->bytes.data(), 0);
    if (offset < 0 || !stbtt_InitFont(&face->info, face->bytes.data(), offset)) return nullptr;
    return face;
  }
  // A code point the font lacks gives glyph 0, the font's own "missing" glyph, so it still takes
  // up space and draws.
  int Glyph(char32_t cp) const { return stbtt_FindGlyphIndex(&info, static_cast<int>(cp)); }
  // Whole pixels, as a hinted font advances.
  int Advance(int glyph, float scale) const {
    int advance = 0, bearing = 0;
    stbtt_GetGlyphHMetrics(&info, glyph, &advance, &bearing);
    return static_cast<int>(std::lround(static_cast<float>(advance) * scale));
  }
  int Kern(int previous, int glyph, float scale) const {
    // A negative previous glyph marks the start of a run, where there is nothing to kern against.
    if (previous < 0) return 0;
    return static_cast<int>(std::lround(static_cast<float>(stbtt_GetGlyphKernAdvance(&info, previous, glyph)) * scale));
  }
};

TextRenderer::TextRenderer() {
  regularPath_ = FindFont("DejaVuSans.ttf");
  boldPath_ = FindFont("DejaVuSans-Bold.ttf");
  // With no bold file both paths are equal and bold_ stays null, so Font serves bold requests from
  // the regular face. A bold file that fails to load ends the same way.
  if (boldPath_.empty()) boldPath_ = regularPath_;
  if (regularPath_.empty()) {
    log::Error("text: DejaVuSans.ttf not found (install fonts-dejavu-core); texts are not drawn");
    return;
  }
  regular_ = Face::Load(regularPath_);
  bold_ = boldPath_ == regularPath_ ? nullptr : Face::Load(boldPath_);
  if (!regular_) {
    log::Error("text: {} cannot be read as a font; texts are not drawn", regularPath_);
    regularPath_.clear();
  }
}

TextRenderer::~TextRenderer() {
  // The cache owns the GL textures, so the context must still be current when the renderer is
  // destroyed.
  for (auto& [key, cached] : textures_) gl::DeleteTexture(cached.texture.id);
}

// Gives the face and its pixel metrics for a clamped size, worked out on first use and then kept:
// EndFrame does not evict these. Null when ready() is false, which callers must check.
const TextRenderer::Sized* TextRenderer::Font(int pixelSize, bool bold) {
  if (!ready()) return nullptr;
  const int size = ClampSize(pixelSize);
  auto key = std::make_pair(size, bold);
  auto it = fonts_.find(key);
  if (it != fonts_.end()) return &it->second;
  Sized sized;
  sized.face = bold && bold_ ? bold_.get() : regular_.get();
  // The size is the em square in pixels, as a 72 dpi point size is.
  sized.scale = stbtt_ScaleForMappingEmToPixels(&sized.face->info, static_cast<float>(size));
  int ascent = 0, descent = 0, gap = 0;
  stbtt_GetFontVMetrics(&sized.face->info, &ascent, &descent, &gap);
  sized.ascent = static_cast<int>(std::ceil(static_cast<float>(ascent) * sized.scale));
  // Font units count upwards from the baseline, so descent is negative; negated, it becomes the
  // rows below the baseline. Rounding up keeps part-covered rows.
  sized.descent = static_cast<int>(std::ceil(static_cast<float>(-descent) * sized.scale));
  sized.lineSkip = static_cast<int>(std::ceil(static_cast<float>(ascent - descent + gap) * sized.scale));
  return &fonts_.emplace(key, sized).first->second;
}

// Adds the same rounded kerns and advances that RunTexture moves its pen by. If one of the two
// changes, the other must follow, or glyphs are cut off or leave a gap at the right. Zero without
// a font or text.
float TextRenderer::Measure(const std::string& s, int pixelSize, bool bold) {
  const Sized* font = Font(pixelSize, bold);
  if (!font || s.empty()) return 0.0f;
  int width = 0, previous = -1;
  for (size_t i = 0; i < s.size();) {
    const int glyph = font->face->Glyph(NextCodePoint(s, i));
    width += font->face->Kern(previous, glyph, font->scale) + font->face->Advance(glyph, font->scale);
    previous = glyph;
  }
  return static_cast<float>(std::max(width, 0));
}

float TextRenderer::Ascent(int pixelSize, bool bold) {
  const Sized* font = Font(pixelSize, bold);
  // Without a font the pixel size stands in, so callers still get a usable baseline.
  return font ? static_cast<float>(font->ascent) : static_cast<float>(pixelSize);
}

// Wraps greedily: words gather in pending until a sprite or the end of the line flushes them as
// one run. A maxWidth of zero or less turns wrapping off, leaving line breaks in the text alone.
// Words are not split, so one wider than maxWidth overflows its line and is left to Layout to
// shrink.
TextLayout TextRenderer::Build(const std::string& text, int pixelSize, bool bold, float maxWidth) {
  TextLayout layout;
  layout.pixelSize = pixelSize;
  const Sized* font = Font(pixelSize, bold);
  layout.lineHeight = font ? static_cast<float>(font->lineSkip) : static_cast<float>(pixelSize) * 1.2f;
  const float spriteWidth = std::round(static_cast<float>(pixelSize) * kSpriteWidth);

  TextLine line;
  std::string pending;  // text of the run being built
  float pendingX = 0.0f;
  auto lineWidthWith = [&](const std::string& runText) {
    // The trailing blank is left out of the test: a word 50 wide with a blank of 5 still fits a
    // width of 50.
    return pendingX + Measure(TrimRight(runText), pixelSize, bold);
  };
  auto flushRun = [&] {
    if (!pending.empty()) {
      // The run keeps its trailing blanks here, so a sprite that follows is placed after the gap.
      line.runs.push_back({false, pending, pendingX, Measure(pending, pixelSize, bold)});
      pendingX += line.runs.back().width;
    }
    pending.clear();
  };
  auto endLine = [&] {
    flushRun();
    // Trailing blanks neither show nor count for alignment.
    while (!line.runs.empty() && !line.runs.back().sprite && TrimRight(line.runs.back().content).empty()) {
      line.runs.pop_back();
    }
    if (!line.runs.empty() && !line.runs.back().sprite) {
      TextRun& last = line.runs.back();
      last.content = TrimRight(last.content);
      last.width = Measure(last.content, pixelSize, bold);
    }
    line.width = line.runs.empty() ? 0.0f : line.runs.back().x + line.runs.back().width;
    layout.lines.push_back(std::move(line));
    // The moved-from line is replaced and the x position reset, so that the next line starts clean
    // at 0.
    line = TextLine{};
    pendingX = 0.0f;
  };

  for (const Token& token : Tokenize(text)) {
    if (token.kind == Token::Break) {
      endLine();
      continue;
    }
    // A token on an empty line is placed even if it is too wide; wrapping it would only leave an
    // empty line above and not make it fit.
    const bool lineEmpty = line.runs.empty() && pending.empty();
    if (token.kind == Token::Sprite) {
      if (maxWidth > 0.0f && !lineEmpty && lineWidthWith(pending) + spriteWidth > maxWidth) endLine();
      flushRun();
      line.runs.push_back({true, token.text, pendingX, spriteWidth});
      pendingX += spriteWidth;
      continue;
    }
    if (maxWidth > 0.0f && !lineEmpty && lineWidthWith(pending + token.text) > maxWidth) {
      endLine();
      if (TrimRight(token.text).empty()) continue;  // no blank at the start of a line
    }
    pending += token.text;
  }
  // Runs even with nothing pending, so empty text still has one line and its height, and "a\n" has
  // two.
  endLine();
  for (const TextLine& l : layout.lines) layout.width = std::max(layout.width, l.width);
  layout.height = layout.lineHeight * static_cast<float>(layout.lines.size());
  return layout;
}

namespace {

void AppendNumber(std::string& out, long value) {
  // Room for a sign and the 19 digits of a 64-bit value; writing on the stack avoids a temporary
  // string per key part.
  char digits[24];
  const auto [end, ec] = std::to_chars(digits, digits + sizeof digits, value);
  if (ec == std::errc()) out.append(digits, end);
}

}  // namespace

// The reference points into the cache. Asking again each frame keeps the entry alive; a reference
// held without asking dangles once EndFrame drops it. The layout's pixelSize can be smaller than
// the one asked for, so drawing should use the layout's.
const TextLayout& TextRenderer::Layout(const std::string& text, int pixelSize, bool bold, float maxWidth,
                                       float maxHeight) {
  const int size = ClampSize(pixelSize);
  // The key is made in a kept buffer: a frame looks up every label, and only a miss allocates.
  std::string& probe = layoutKey_;
  probe.clear();
  // Size 24, bold, 200 by 60 gives "24b200x60|" and then the text. Limits are rounded to whole
  // pixels, so widths 200.2 and 200.4 share the entry that was built first.
  AppendNumber(probe, size);
  probe += bold ? "b" : "r";
  AppendNumber(probe, std::lround(maxWidth));
  probe += "x";
  AppendNumber(probe, std::lround(maxHeight));
  probe += "|";
  probe += text;
  auto it = layouts_.find(probe);
  if (it != layouts_.end()) {
    it->second.lastUsed = frame_;
    return it->second.layout;
  }
  const std::string key = probe;
  TextLayout layout = Build(text, size, bold, maxWidth);
  // Shrink to fit, as a phone UI does for long names and big numbers.
  const int smallest = std::max(kMinPixelSize, size / 2);
  // Each pass takes off about a tenth and wraps afresh, down to half the size: 40, 36, 32, 28, 25,
  // 22, 20, if kMinPixelSize allows. Text that does not fit at the smallest size is returned as it
  // is.
  for (int s = size; s > smallest;) {
    const bool wide = maxWidth > 0.0f && layout.width > maxWidth + 0.5f;
    // Height has 15% of slack and counts only for several lines: with maxHeight 100, two lines
    // shrink once they exceed 115, while a single line is not shrunk for its height.
    const bool tall = maxHeight > 0.0f && layout.height > maxHeight * 1.15f && layout.lines.size() > 1;
    if (!wide && !tall) break;
    s = std::max(smallest, static_cast<int>(std::floor(static_cast<float>(s) * 0.9f)));
    layout = Build(text, s, bold, maxWidth);
  }
  return layouts_.insert_or_assign(key, CachedLayout{std::move(layout), frame_}).first->second.layout;
}

// Seven percent of the size: 30 pixels give 2.1, while sizes up to 14 stay at 1 and from 58 on at
// 4.
float TextRenderer::OutlineFor(int pixelSize) { return std::clamp(static_cast<float>(pixelSize) * 0.07f, 1.0f, 4.0f); }

// Returns the run's coverage and outline texture, made on first use, or null for an empty run, no
// font or no width. A miss needs a current GL context and leaves the new texture bound. The cache
// keeps ownership, so callers must not delete it.
const TextTexture* TextRenderer::RunTexture(const std::string& run, int pixelSize, bool bold, float outline) {
  if (run.empty()) return nullptr;
  const int size = ClampSize(pixelSize);
  outline = std::clamp(outline, 0.0f, 8.0f);
  std::string& probe = textureKey_;
  probe.clear();
  AppendNumber(probe, size);
  probe += bold ? "b" : "r";
  // Outlines are told apart by eighths of a pixel: 2.1 and 2.15 both round to 17 and share a
  // texture.
  AppendNumber(probe, std::lround(outline * 8.0f));
  probe += "|";
  probe += run;
  auto it = textures_.find(probe);
  if (it != textures_.end()) {
    it->second.lastUsed = frame_;
    return &it->second.texture;
  }
  const std::string key = probe;
  const Sized* font = Font(size, bold);
  if (!font) return nullptr;
  const int width = static_cast<int>(Measure(run, size, bold));
  const int height = font->ascent + font->descent;
  if (width <= 0 || height <= 0) return nullptr;
  // Coverage only: the colour comes from the caller. Glyphs that overlap keep the stronger cover.
  std::vector<uint8_t> alpha(static_cast<size_t>(width) * static_cast<size_t>(height), 0);
  std::vector<unsigned char> glyphBits;
  // The pen is the x of the current glyph's origin; kerning moves it before the glyph is drawn,
  // the advance after.
  int pen = 0, previous = -1;
  for (size_t i = 0; i < run.size();) {
    const int glyph = font->face->Glyph(NextCodePoint(run, i));
    pen += font->face->Kern(previous, glyph, font->scale);
    previous = glyph;
    int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    // The box is relative to the pen on the baseline with y downwards, so y0 is negative above it.
    // With ascent 20 and y0 = -15 the glyph's top row lands in row 5.
    stbtt_GetGlyphBitmapBox(&font->face->info, glyph, font->scale, font->scale, &x0, &y0, &x1, &y1);
    const int gw = x1 - x0, gh = y1 - y0;
    if (gw > 0 && gh > 0) {
      glyphBits.assign(static_cast<size_t>(gw) * static_cast<size_t>(gh), 0);
      stbtt_MakeGlyphBitmap(&font->face->info, glyphBits.data(), gw, gh, gw, font->scale, font->scale, glyph);
      for (int gy = 0; gy < gh; ++gy) {
        const int y = font->ascent + y0 + gy;
        if (y < 0 || y >= height) continue;
        for (int gx = 0; gx < gw; ++gx) {
          const int x = pen + x0 + gx;
          // A glyph can reach left of its pen or past its advance; what falls outside the texture
          // is skipped, not written to a neighbouring row.
          if (x < 0 || x >= width) continue;
          uint8_t& dst = alpha[static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x)];
          dst = std::max<uint8_t>(
              dst, glyphBits[static_cast<size_t>(gy) * static_cast<size_t>(gw) + static_cast<size_t>(gx)]);
        }
      }
    }
    pen += font->face->Advance(glyph, font->scale);
  }
  TextTexture texture{0, width, height};
  const std::vector<uint8_t> texels = WithOutline(alpha, width, height, outline);

  glGenTextures(1, &texture.id);
  gl::BindTexture(texture.id);
  // Rows are two bytes per texel and tightly packed. At the default alignment of 4 a width of 5
  // would be read as 12 bytes a row instead of 10, skewing the image; the default is put back
  // afterwards for other uploads.
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RG8, texture.width, texture.height, 0, GL_RG, GL_UNSIGNED_BYTE, texels.data());
  glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
  ++gl::Counters().textureUploads;
  // Only level 0 is uploaded, and GL's default minifying filter expects mipmaps, without which the
  // texture would be incomplete.
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
  return &textures_.insert_or_assign(key, CachedTexture{texture, frame_}).first->second.texture;
}

// To be called once per frame, after drawing, since it may free textures that were handed out
// earlier.
void TextRenderer::EndFrame() {
  ++frame_;
  if (frame_ % 60 != 0) return;
  for (auto it = textures_.begin(); it != textures_.end();) {
    if (frame_ - it->second.lastUsed > kUnusedFrames) {
      // The entry holds the texture's id, so the GL texture is deleted before the entry is erased.
      gl::DeleteTexture(it->second.texture.id);
      it = textures_.erase(it);
    } else {
      ++it;
    }
  }
  // Layouts hold no GL objects, so erasing the entry is enough.
  std::erase_if(layouts_, [this](const auto& kv) { return frame_ - kv.second.lastUsed > kUnusedFrames; });
}

}  // namespace bm::render

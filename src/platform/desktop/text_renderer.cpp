/*
 * Lays out rich text in DejaVu fonts and renders its runs into GL textures. Layout has Build split
 * the text into words, sprites and breaks and wrap them, and retries at smaller sizes while the
 * result does not fit; RunTexture turns one run into a single-channel coverage texture. Both look
 * in a cache first and stamp the entry with frame_, which EndFrame advances and uses to drop what
 * has gone unused. Creating and deleting textures needs the GL context to be current.
 */
#include "platform/desktop/text_renderer.hpp"

#include <SDL.h>
#include <SDL_ttf.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <filesystem>

#include "platform/engine/log.hpp"
#include "platform/ui/widgets.hpp"

namespace bm::desktop {
namespace {

constexpr int64_t kUnusedFrames = 180;
constexpr float kSpriteWidth = 1.05f;  // of the pixel size: the coin and a little air

std::string FindFont(const char* file) {
  const char* dirs[] = {"/usr/share/fonts/truetype/dejavu/", "/usr/share/fonts/dejavu/",
                        "/usr/local/share/fonts/dejavu/"};
  for (const char* dir : dirs) {
    const std::string path = std::string(dir) + file;
    std::error_code ec;
    // The error_code overload does not throw, so a missing or unreadable directory just moves the
    // search on.
    if (std::filesystem::is_regular_file(path, ec)) return path;
  }
  return {};
}

int ClampSize(int size) { return std::clamp(size, TextRenderer::kMinPixelSize, TextRenderer::kMaxPixelSize); }

// Words keep their trailing blanks so a run measures as it renders.
struct Token {
  enum Kind { Word, Sprite, Break } kind;
  std::string text;
};

// Cuts text where a line may wrap: "go on\nup" becomes "go ", "on", a break and "up". Each further
// blank in a row is a token of its own, and carriage returns are dropped.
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
        // A moved-from string has no promised content, so it is cleared before reuse.
        word.clear();
        tokens.push_back({Token::Break, {}});
      } else if (ch == ' ') {
        word += ch;
        tokens.push_back({Token::Word, std::move(word)});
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

}  // namespace

TextRenderer::TextRenderer() {
  regularPath_ = FindFont("DejaVuSans.ttf");
  boldPath_ = FindFont("DejaVuSans-Bold.ttf");
  if (boldPath_.empty()) boldPath_ = regularPath_;
  if (regularPath_.empty()) {
    log::Error("text: DejaVuSans.ttf not found (install fonts-dejavu-core); texts are not drawn");
    return;
  }
  if (TTF_WasInit() == 0 && TTF_Init() != 0) {
    log::Error("text: SDL_ttf does not start: {}", TTF_GetError());
    // Leaves regularPath_ empty, as it is when no font was found.
    regularPath_.clear();
    return;
  }
  ttfStarted_ = true;
}

TextRenderer::~TextRenderer() {
  for (auto& [key, cached] : textures_) glDeleteTextures(1, &cached.texture.id);
  for (auto& [key, font] : fonts_) TTF_CloseFont(font);
  if (ttfStarted_) TTF_Quit();
}

TTF_Font* TextRenderer::Font(int pixelSize, bool bold) {
  if (!ready()) return nullptr;
  const int size = ClampSize(pixelSize);
  auto key = std::make_pair(size, bold);
  auto it = fonts_.find(key);
  if (it != fonts_.end()) return it->second;
  TTF_Font* font = TTF_OpenFont((bold ? boldPath_ : regularPath_).c_str(), size);
  if (!font) log::Error("text: cannot open the font at {} px: {}", size, TTF_GetError());
  if (font) TTF_SetFontHinting(font, TTF_HINTING_LIGHT);
  // A failed open is stored as null too, so it is logged once for each size and style rather than
  // on every lookup.
  fonts_.emplace(key, font);
  return font;
}

float TextRenderer::Measure(const std::string& s, int pixelSize, bool bold) {
  TTF_Font* font = Font(pixelSize, bold);
  if (!font || s.empty()) return 0.0f;
  int w = 0, h = 0;
  if (TTF_SizeUTF8(font, s.c_str(), &w, &h) != 0) return 0.0f;
  return static_cast<float>(w);
}

float TextRenderer::Ascent(int pixelSize, bool bold) {
  TTF_Font* font = Font(pixelSize, bold);
  return font ? static_cast<float>(TTF_FontAscent(font)) : static_cast<float>(pixelSize);
}

// Wraps greedily: words gather in pending until the next one would pass maxWidth, then the line is
// closed. A maxWidth of zero or less turns wrapping off. Without a font the text measures zero
// wide, but the line height is still estimated from the pixel size.
TextLayout TextRenderer::Build(const std::string& text, int pixelSize, bool bold, float maxWidth) {
  TextLayout layout;
  layout.pixelSize = pixelSize;
  TTF_Font* font = Font(pixelSize, bold);
  layout.lineHeight = font ? static_cast<float>(TTF_FontLineSkip(font)) : static_cast<float>(pixelSize) * 1.2f;
  const float spriteWidth = std::round(static_cast<float>(pixelSize) * kSpriteWidth);

  TextLine line;
  std::string pending;  // text of the run being built
  float pendingX = 0.0f;
  // Measures the line as if it ended here, without trailing blanks, so a word that fits exactly is
  // not wrapped because of the blank after it.
  auto lineWidthWith = [&](const std::string& runText) { return pendingX + Measure(TrimRight(runText), pixelSize, bold); };
  // Turns pending into one run at pendingX and moves pendingX past it. The blanks at its end count
  // here, which keeps the gap before a following sprite.
  auto flushRun = [&] {
    if (!pending.empty()) {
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
    line = TextLine{};
    pendingX = 0.0f;
  };

  for (const Token& token : Tokenize(text)) {
    if (token.kind == Token::Break) {
      endLine();
      continue;
    }
    // An empty line is never wrapped, so a word wider than maxWidth stands alone and overflows
    // instead of leaving a blank line before it.
    const bool lineEmpty = line.runs.empty() && pending.empty();
    if (token.kind == Token::Sprite) {
      if (maxWidth > 0.0f && !lineEmpty && lineWidthWith(pending) + spriteWidth > maxWidth) endLine();
      // The text before the sprite must become a run first, as that moves pendingX to where the
      // sprite starts.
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
  // Runs even with nothing pending, so empty text still gives one line of zero width, and a final
  // newline gives an empty last line.
  endLine();
  for (const TextLine& l : layout.lines) layout.width = std::max(layout.width, l.width);
  layout.height = layout.lineHeight * static_cast<float>(layout.lines.size());
  return layout;
}

namespace {

void AppendNumber(std::string& out, long value) {
  // The longest 64-bit value, sign included, takes 20 characters.
  char digits[24];
  const auto [end, ec] = std::to_chars(digits, digits + sizeof digits, value);
  if (ec == std::errc()) out.append(digits, end);
}

}  // namespace

// Finds or builds the layout for a text and its limits. The key joins the clamped size, the
// weight, the rounded limits and the text: size 24, regular, 300.4 wide and no height limit gives
// "24r300x0|Play". Limits that round alike therefore share an entry. The reference points into the
// cache, where EndFrame may erase the entry, so it should be fetched again each frame.
const TextLayout& TextRenderer::Layout(const std::string& text, int pixelSize, bool bold, float maxWidth,
                                       float maxHeight) {
  const int size = ClampSize(pixelSize);
  // The key is made in a kept buffer: a frame looks up every label, and only a miss allocates.
  std::string& probe = layoutKey_;
  probe.clear();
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
  // Each step takes a tenth off, rounded down, so the size always falls and the loop ends. With
  // kMinPixelSize at 16 or less, 32 goes to 28, 25, 22, 19, 17 and 16; the layout at the smallest
  // size is kept whether it fits or not.
  for (int s = size; s > smallest;) {
    const bool wide = maxWidth > 0.0f && layout.width > maxWidth + 0.5f;
    // Height has 15% of slack, so a limit of 30 accepts 34 but not 35, and a single line is never
    // shrunk for its height.
    const bool tall = maxHeight > 0.0f && layout.height > maxHeight * 1.15f && layout.lines.size() > 1;
    if (!wide && !tall) break;
    s = std::max(smallest, static_cast<int>(std::floor(static_cast<float>(s) * 0.9f)));
    layout = Build(text, s, bold, maxWidth);
  }
  // Stored under the size asked for, so later lookups skip the shrinking; layout.pixelSize holds
  // the size actually used.
  return layouts_.insert_or_assign(key, CachedLayout{std::move(layout), frame_}).first->second.layout;
}

// Returns null for an empty run or when the font or rendering fails. Failures are not stored here,
// so the next call tries again.
const TextTexture* TextRenderer::RunTexture(const std::string& run, int pixelSize, bool bold) {
  if (run.empty()) return nullptr;
  const int size = ClampSize(pixelSize);
  std::string& probe = textureKey_;
  probe.clear();
  AppendNumber(probe, size);
  probe += bold ? "b|" : "r|";
  probe += run;
  auto it = textures_.find(probe);
  if (it != textures_.end()) {
    it->second.lastUsed = frame_;
    return &it->second.texture;
  }
  const std::string key = probe;
  TTF_Font* font = Font(size, bold);
  if (!font) return nullptr;
  SDL_Surface* rendered = TTF_RenderUTF8_Blended(font, run.c_str(), SDL_Color{255, 255, 255, 255});
  if (!rendered) return nullptr;
  // RGBA32 puts the bytes in the order R, G, B, A on any machine, which is why alpha is found at
  // offset 3 below.
  SDL_Surface* rgba = SDL_ConvertSurfaceFormat(rendered, SDL_PIXELFORMAT_RGBA32, 0);
  SDL_FreeSurface(rendered);
  if (!rgba) return nullptr;
  // Keep only the coverage: the colour comes from the caller.
  std::vector<uint8_t> alpha(static_cast<size_t>(rgba->w) * static_cast<size_t>(rgba->h));
  SDL_LockSurface(rgba);
  for (int y = 0; y < rgba->h; ++y) {
    // Rows are stepped by pitch, since a surface may pad them beyond four bytes a pixel.
    const auto* row = static_cast<const uint8_t*>(rgba->pixels) + static_cast<size_t>(y) * rgba->pitch;
    for (int x = 0; x < rgba->w; ++x) alpha[static_cast<size_t>(y) * rgba->w + x] = row[x * 4 + 3];
  }
  SDL_UnlockSurface(rgba);
  TextTexture texture{0, rgba->w, rgba->h};
  SDL_FreeSurface(rgba);

  glGenTextures(1, &texture.id);
  glBindTexture(GL_TEXTURE_2D, texture.id);
  // The alpha rows are packed without padding. At GL's default alignment of 4, a row 13 pixels
  // wide would be read as 16 bytes and the glyphs would come out slanted; the default is put back
  // after the upload.
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_R8, texture.width, texture.height, 0, GL_RED, GL_UNSIGNED_BYTE, alpha.data());
  glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
  return &textures_.insert_or_assign(key, CachedTexture{texture, frame_}).first->second.texture;
}

// Called once a frame, it sweeps both caches on every 60th call. An entry goes at the first sweep
// more than 180 frames after its last use: one last used at frame 10 survives frame 180 and is
// dropped at 240. Open fonts are not swept and stay until the destructor.
void TextRenderer::EndFrame() {
  ++frame_;
  if (frame_ % 60 != 0) return;
  for (auto it = textures_.begin(); it != textures_.end();) {
    if (frame_ - it->second.lastUsed > kUnusedFrames) {
      // The GL texture is deleted before its entry, which holds the only stored copy of its id.
      glDeleteTextures(1, &it->second.texture.id);
      it = textures_.erase(it);
    } else {
      ++it;
    }
  }
  std::erase_if(layouts_, [this](const auto& kv) { return frame_ - kv.second.lastUsed > kUnusedFrames; });
}

}  // namespace bm::desktop

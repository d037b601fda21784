#pragma once
// The texts the benchmarks show: made by a fixed pseudo-random walk over a
// word list, so every run and both programs see the same bytes.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/utf8.h"

namespace tildeshow::bench {

// A marker word that occurs once, near the end of the largest text.
inline constexpr const char* kRareWord = "quetzalcoatl";

class WordWalk {
 public:
  explicit WordWalk(uint32_t seed) : state_(seed) {}
  uint32_t next(uint32_t bound) {
    state_ = state_ * 1664525u + 1013904223u;  // a plain LCG: enough to vary lines
    return (state_ >> 8) % bound;
  }
  const char* word() {
    static const char* const kWords[] = {
        "the",    "viewer", "shows",  "a",      "document", "line",   "page",    "café",
        "naïve",  "Zürich", "façade", "señor",  "à",        "screen", "of",      "text",
        "and",    "every",  "key",    "moves",  "down",     "up",     "through", "the",
        "window", "status", "row",    "column", "glyph",    "cell",   "─────",   "colour",
        "blue",   "white",  "is",     "drawn",  "once",     "per",    "frame",   "to",
    };
    return kWords[next(sizeof kWords / sizeof kWords[0])];
  }

 private:
  uint32_t state_;
};

// UTF-8 lines of 50 to 78 characters; the text stored from them (code page
// 437, CR LF) plus its line table stays within storedLimit bytes.
inline std::vector<std::string> plainLines(std::size_t storedLimit) {
  WordWalk walk(12345);
  std::vector<std::string> lines;
  std::size_t stored = 0;
  for (;;) {
    const std::size_t target = 50 + walk.next(29);
    std::string line;
    std::size_t characters = 0;
    for (;;) {
      const std::string w = walk.word();
      std::size_t wc = 0;
      for (std::size_t at = 0; at < w.size(); ++wc)
        at += static_cast<std::size_t>(std::max(1, utf8::decode(w, at).length));
      if (characters + wc + 1 > target) break;
      if (!line.empty()) {
        line += ' ';
        ++characters;
      }
      line += w;
      characters += wc;
    }
    // Each line costs its characters, CR LF and a line table entry.
    if (stored + characters + 4 + 4 > storedLimit) break;
    stored += characters + 4;
    lines.push_back(std::move(line));
  }
  if (lines.size() > 20) lines[lines.size() * 9 / 10] += std::string(" ") + kRareWord;
  return lines;
}

// Lines of `length` characters.
inline std::vector<std::string> longLines(int count, int length) {
  WordWalk walk(777);
  std::vector<std::string> lines;
  for (int i = 0; i < count; ++i) {
    std::string line;
    while (static_cast<int>(line.size()) < length) {
      line += static_cast<char>('a' + walk.next(26));
      if (walk.next(6) == 0) line += ' ';
    }
    line.resize(static_cast<std::size_t>(length));
    lines.push_back(std::move(line));
  }
  return lines;
}

// Lines where every word has its own colour code.
inline std::vector<std::string> markupLines(int count) {
  WordWalk walk(99);
  static const char* const kColours[] = {"~1F", "~1E", "~4F", "~2F", "~1A", "~70", "~1C"};
  std::vector<std::string> lines;
  for (int i = 0; i < count; ++i) {
    std::string line;
    int cells = 0;
    while (cells < 76) {
      line += kColours[walk.next(7)];
      const std::string w = std::string(1, static_cast<char>('a' + walk.next(26))) + "bc";
      line += w + " ";
      cells += 4;
    }
    lines.push_back(line + "~1F");
  }
  return lines;
}

inline std::string joined(const std::vector<std::string>& lines) {
  std::string s;
  for (const std::string& l : lines) s += l + "\n";
  return s;
}

}  // namespace tildeshow::bench

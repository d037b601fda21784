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

// Characters in a UTF-8 text.
inline std::size_t charactersOf(const std::string& s) {
  std::size_t count = 0;
  for (std::size_t at = 0; at < s.size(); ++count)
    at += static_cast<std::size_t>(std::max(1, utf8::decode(s, at).length));
  return count;
}

// Words from the walk up to `width` characters, as one line.
inline std::string wordsUpTo(WordWalk& walk, std::size_t width) {
  std::string line;
  for (;;) {
    const std::string w = walk.word();
    const std::size_t have = charactersOf(line);
    if (have + charactersOf(w) + 1 > width) return line;
    if (!line.empty()) line += ' ';
    line += w;
  }
}

// What lines stored from a source cost, as plainLines counts it, against a
// limit: a line that would pass it is not taken.
struct StoredBudget {
  std::size_t limit, used = 0;
  bool take(const std::string& line) {
    if (used + charactersOf(line) + 8 > limit) return false;
    used += charactersOf(line) + 4;
    return true;
  }
};

// A document as its source (what tildeshow makes the image of) and the text
// a reader sees of it (what less shows): the same unless it has markup.
struct BenchDocument {
  std::vector<std::string> source, shown;
  void add(std::string sourceLine, std::string shownLine) {
    source.push_back(std::move(sourceLine));
    shown.push_back(std::move(shownLine));
  }
  void add(const std::string& line) { add(line, line); }
};

// A technical text: numbered headings, paragraphs of long lines filled to
// 72 columns, bullet and numbered lists, within storedLimit stored bytes.
inline BenchDocument technicalDocument(std::size_t storedLimit) {
  WordWalk walk(4242);
  BenchDocument d;
  StoredBudget budget{storedLimit};
  auto fits = [&](const std::string& line) {
    if (!budget.take(line)) return false;
    d.add(line);
    return true;
  };
  for (int section = 1;; ++section) {
    const std::string heading = std::to_string(section) + ". " + wordsUpTo(walk, 30);
    if (!fits(heading) || !fits(std::string(charactersOf(heading), '=')) || !fits("")) break;
    for (int sub = 1; sub <= 3; ++sub) {
      const std::string title =
          std::to_string(section) + "." + std::to_string(sub) + " " + wordsUpTo(walk, 40);
      if (!fits(title) || !fits("")) return d;
      for (int line = 0, lines = 3 + static_cast<int>(walk.next(5)); line < lines; ++line)
        if (!fits(wordsUpTo(walk, 72))) return d;
      if (!fits("")) return d;
      for (int item = 0, items = 2 + static_cast<int>(walk.next(4)); item < items; ++item) {
        const std::string mark = sub == 2 ? "  " + std::to_string(item + 1) + ") " : "  - ";
        if (!fits(mark + wordsUpTo(walk, 66)) || !fits("    " + wordsUpTo(walk, 60))) return d;
      }
      if (!fits("")) return d;
    }
  }
  return d;
}

// A document heavy with markup: a title and status text set by the first
// line, labels for F1-F9 on the headings, and colour changes on most lines.
// Its shown text is the source with the markup taken out.
inline BenchDocument markupDocument(std::size_t storedLimit) {
  WordWalk walk(31337);
  BenchDocument d;
  const std::string first = wordsUpTo(walk, 60);
  d.add("~1F~/H{The markup benchmark}~/F{F1-F9 Parts  Esc Quit}" + first, first);
  StoredBudget budget{storedLimit};
  budget.take(d.source[0]);
  static const char* const kColours[] = {"~1E", "~1A", "~1B", "~4F", "~2F", "~1C", "~70"};
  for (int part = 1;; ++part) {
    std::vector<std::pair<std::string, std::string>> lines;
    const std::string title = "Part " + std::to_string(part) + " " + wordsUpTo(walk, 40);
    lines.push_back(
        {"~#" + std::to_string(part % 10) + "~4E " + title + " ~1F", " " + title + " "});
    for (int i = 0; i < 18; ++i) {
      const std::string a = wordsUpTo(walk, 20), b = wordsUpTo(walk, 16), c = wordsUpTo(walk, 30);
      if (i % 6 == 5) {
        lines.push_back({a + " " + b + " " + c, a + " " + b + " " + c});
      } else {
        const std::string colour = kColours[walk.next(7)];
        lines.push_back({a + " " + colour + b + "~1F " + c, a + " " + b + " " + c});
      }
    }
    lines.push_back({"", ""});
    for (auto& [source, shown] : lines) {
      if (!budget.take(source)) return d;
      d.add(source, shown);
    }
  }
}

// Gives a document the marker word once, near its end, in a plain stretch.
inline void addRareWord(BenchDocument& d) {
  for (std::size_t i = d.source.size() * 9 / 10; i < d.source.size(); ++i) {
    if (!d.source[i].empty() && d.source[i] == d.shown[i]) {
      d.source[i] += std::string(" ") + kRareWord;
      d.shown[i] = d.source[i];
      return;
    }
  }
}

// Markdown of `sections` sections: headings, paragraphs with emphasis and
// code, lists and a code block.
inline std::string markdownText(int sections) {
  WordWalk walk(2718);
  std::string s;
  for (int n = 1; n <= sections; ++n) {
    s += (n % 4 == 1 ? "# Part " : "## Section ") + std::to_string(n) + " " + wordsUpTo(walk, 30) +
         "\n\n";
    s += wordsUpTo(walk, 70) + " *" + wordsUpTo(walk, 16) + "* and **" + wordsUpTo(walk, 12) +
         "** with `code` and\n" + wordsUpTo(walk, 70) + "\n" + wordsUpTo(walk, 60) + "\n\n";
    s += "- " + wordsUpTo(walk, 60) + "\n- " + wordsUpTo(walk, 60) + "\n  - " +
         wordsUpTo(walk, 40) + "\n\n";
    s += "1. " + wordsUpTo(walk, 50) + "\n2. " + wordsUpTo(walk, 50) + "\n\n";
    s += "```\nint main() { return " + std::to_string(n) + "; }\n```\n\n";
  }
  return s;
}

inline std::string joined(const std::vector<std::string>& lines) {
  std::string s;
  for (const std::string& l : lines) s += l + "\n";
  return s;
}

}  // namespace tildeshow::bench

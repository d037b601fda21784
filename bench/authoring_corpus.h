#pragma once
// The sources the authoring benchmarks convert: Markdown and tilde-markup
// text made by a fixed pseudo-random walk over a word list, so that every
// run converts the same bytes.

#include <cstddef>
#include <cstdint>
#include <string>

namespace tildeshow::bench {

class AuthoringWalk {
 public:
  uint32_t next(uint32_t bound) {
    state_ = state_ * 1664525u + 1013904223u;
    return (state_ >> 8) % bound;
  }
  // Words of prose; some have no code page 437 form ("—", "“quoted”", "…",
  // "€5"), so that every paragraph has characters to transliterate.
  std::string words(int count) {
    static const char* const kWords[] = {
        "the",    "viewer", "shows", "a",        "document", "line",   "page",    "café",
        "naïve",  "Zürich", "—",     "“quoted”", "it’s",     "screen", "of",      "text",
        "and",    "every",  "key",   "moves",    "down",     "…",      "through", "€5",
        "window", "status", "row",   "column",   "glyph",    "cell",   "colour",  "~/home",
    };
    return pick(kWords, sizeof kWords / sizeof kWords[0], count);
  }
  // Words that all have a code page 437 form: a text with nothing to warn about.
  std::string plainWords(int count) {
    static const char* const kWords[] = {
        "the",   "viewer", "shows",  "a",      "document", "line",   "page",    "café",
        "naïve", "Zürich", "of",     "text",   "and",      "every",  "key",     "moves",
        "down",  "up",     "window", "status", "row",      "column", "through", "glyph",
    };
    return pick(kWords, sizeof kWords / sizeof kWords[0], count);
  }

 private:
  std::string pick(const char* const* list, uint32_t size, int count) {
    std::string out;
    for (int i = 0; i < count; ++i) {
      if (i > 0) out += ' ';
      out += list[next(size)];
    }
    return out;
  }
  uint32_t state_ = 2024;
};

// Headings, paragraphs, lists, a quote and code.
inline std::string proseSection(AuthoringWalk& walk, int n) {
  std::string s = (n % 4 == 0 ? "# Part " : "## Section ") + std::to_string(n) + "\n\n";
  s += walk.words(40) + " *" + walk.words(3) + "* and **" + walk.words(2) + "** with `code` and " +
       "[a link](https://example.org/" + std::to_string(n) + ").\n" + walk.words(30) + "\n\n";
  s += "- " + walk.words(12) + "\n- " + walk.words(25) + "\n  - " + walk.words(8) + "\n\n";
  s += "1. " + walk.words(10) + "\n2. " + walk.words(14) + "\n\n";
  s += "> " + walk.words(30) + "\n\n";
  s += "```\nint main() { return " + std::to_string(n) + "; }  // " + walk.words(5) + "\n```\n\n";
  return s;
}

// A table of eight rows and a paragraph: its drawing makes far more bytes
// than the Markdown.
inline std::string tableSection(AuthoringWalk& walk, int n) {
  std::string s =
      "## Table " + std::to_string(n) + "\n\n| Name | Value | Notes |\n|:---|---:|---|\n";
  for (int row = 0; row < 8; ++row)
    s += "| " + walk.words(1) + " | " + std::to_string(walk.next(100000)) + " | " +
         walk.words(static_cast<int>(3 + walk.next(12))) + " |\n";
  return s + "\n" + walk.words(20) + "\n\n";
}

// Prose in the same sections, each character with a code page 437 form but
// one per section.
inline std::string plainProseSection(AuthoringWalk& walk, int n) {
  std::string s = (n % 4 == 0 ? "# Part " : "## Section ") + std::to_string(n) + "\n\n";
  s += walk.plainWords(40) + " *" + walk.plainWords(3) + "* and **" + walk.plainWords(2) +
       "** with `code` — and a " + "[link](https://example.org/" + std::to_string(n) + ").\n" +
       walk.plainWords(30) + "\n\n";
  s += "- " + walk.plainWords(12) + "\n- " + walk.plainWords(25) + "\n  - " + walk.plainWords(8) +
       "\n\n";
  s += "> " + walk.plainWords(30) + "\n\n";
  return s;
}

// Tilde markup: lines of words, a coloured one now and then, a blank line
// between paragraphs; one character per paragraph without a code page 437 form.
inline std::string textSection(AuthoringWalk& walk, int n) {
  std::string s = "~1E" + walk.plainWords(8) + "~07\n";
  for (int line = 0; line < 6; ++line)
    s += walk.plainWords(static_cast<int>(6 + walk.next(6))) + (line == 2 ? " —\n" : "\n");
  return s + "~~ " + std::to_string(n) + "\n\n";
}

// Sections one after another up to `bytes` at most (whole lines).
inline std::string sourceOf(std::string (*section)(AuthoringWalk&, int), size_t bytes) {
  AuthoringWalk walk;
  std::string source;
  for (int n = 1; source.size() < bytes; ++n) source += section(walk, n);
  source.resize(source.rfind('\n', bytes) + 1);
  return source;
}

// The first `count` sections, whole.
inline std::string sections(std::string (*section)(AuthoringWalk&, int), int count) {
  AuthoringWalk walk;
  std::string source;
  for (int n = 1; n <= count; ++n) source += section(walk, n);
  return source;
}

}  // namespace tildeshow::bench

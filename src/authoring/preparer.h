#pragma once
// The steps of prepareSource, shared by its files: the source read as text
// (prepare_text.cpp) or rendered from Markdown (prepare_markdown.cpp), and
// around either the encoding, the markup's warnings, the title and the
// diagnostics in order (prepare.cpp).

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "authoring/markup_check.h"
#include "authoring/prepare.h"
#include "authoring/transliterate.h"
#include "platform/text_bytes.h"

namespace tildeshow::preparing {

using bytes::kTab;
inline constexpr uint8_t kCr = bytes::kCarriageReturn;
inline constexpr uint8_t kLf = bytes::kLineFeed;

// Where a stored byte came from in the author's file.
struct Place {
  uint32_t line = 0;
  uint32_t column = 0;
};

// One line of the text on its way to the image: code page 437 bytes, each
// with its place, and the place just past the line's last character. The
// text goes to the image a line at a time, so only the line at hand keeps
// its places; its vectors are reused from line to line.
struct Line {
  std::vector<uint8_t> bytes;
  std::vector<Place> places;
  Place end;

  void clear() {
    bytes.clear();
    places.clear();
    end = {};
  }
  void add(uint8_t byte, Place place) {
    bytes.push_back(byte);
    places.push_back(place);
  }
};

class Preparer {
 public:
  Preparer(std::span<const uint8_t> bytes, std::string_view fileName,
           const AuthoringOptions& options)
      : bytes_(bytes), fileName_(fileName), options_(options) {}

  PreparedSource run();

 private:
  void report(Severity severity, Place place, const std::string& message);
  void reportForm(Place place, char32_t codePoint, CharacterForm form, const std::string& cp437);
  bool decideEncoding();
  size_t textStart(bool utf8) const;

  // A text source.
  void readText(bool utf8);
  void takeTextLine(Line& line);
  static void escapeTildes(const Line& line, Line& escaped);
  const std::u32string& codePointsOf(const Line& line);
  void wrapLine(const Line& line, int width);
  void noteLongLine(const Line& line);
  void reportLongLines();
  void storeLine(const Line& line);

  // A Markdown source.
  std::optional<std::string> renderMarkdownSource(bool utf8);

  void reportMarkup();
  void makeTitle(const std::optional<std::string>& headingTitle);
  static void sortByPlace(std::vector<Diagnostic>& diagnostics);

  std::span<const uint8_t> bytes_;
  std::string_view fileName_;
  const AuthoringOptions& options_;
  PreparedSource result_;
  MarkupChecker markup_;
  Line line_;     // the line being read
  Line escaped_;  // the line with --plain's tildes, or a piece of a wrapped one
  std::u32string chars_;
  uint32_t longLines_ = 0;  // without --wrap: lines longer than the screen
  Place firstLongLine_;     // the first cell past the screen of the first
  bool invalidUtf8_ = false;
};

}  // namespace tildeshow::preparing

#pragma once
// The steps of prepareSource, shared by its files: the source read as text
// (prepare_text.cpp) or rendered from Markdown (prepare_markdown.cpp), and
// around either the encoding, the markup's warnings, the title and the
// diagnostics in order (prepare.cpp).

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "authoring/markup_check.h"
#include "authoring/prepare.h"
#include "authoring/theme.h"
#include "authoring/transliterate.h"
#include "platform/text_bytes.h"

namespace tildeshow::preparing {

using bytes::kTab;
inline constexpr uint8_t kCr = bytes::kCarriageReturn;
inline constexpr uint8_t kLf = bytes::kLineFeed;
inline constexpr uint8_t kFormFeed = 0x0C;  // a printer's next page

// Where a stored byte came from in the author's file.
struct Place {
  uint32_t line = 0;
  uint32_t column = 0;
};

// Overstruck characters (a pager's bold and underline): bits of a style.
inline constexpr uint8_t kBold = 1;
inline constexpr uint8_t kUnderline = 2;

// One line of the text on its way to the image: code page 437 bytes, each
// with its place, and the place just past the line's last character. The
// text goes to the image a line at a time, so only the line at hand keeps
// its places; its vectors are reused from line to line.
struct Line {
  std::vector<uint8_t> bytes;
  std::vector<Place> places;
  Place end;
  // Bytes [from, to) of an overstruck style, in order.
  struct Styled {
    uint32_t from;
    uint32_t to;
    uint8_t style;
  };
  std::vector<Styled> styles;

  void clear() {
    bytes.clear();
    places.clear();
    styles.clear();
    end = {};
  }
  void add(uint8_t byte, Place place) {
    bytes.push_back(byte);
    places.push_back(place);
  }
  void addStyle(uint32_t from, uint8_t style) {
    const uint32_t to = static_cast<uint32_t>(bytes.size());
    if (!styles.empty() && styles.back().to == from && styles.back().style == style)
      styles.back().to = to;
    else
      styles.push_back({from, to, style});
  }
};

// Characters in a row on a line that are not stored as written, all of one
// kind: told in one warning.
struct FormRun {
  Place first;
  Place next;              // just past its last character
  std::u32string written;  // as the source has them, the spaces between too
  std::string cp437;       // what stands in their place
  uint32_t characters = 0;
  CharacterForm form = CharacterForm::transliterated;
  bool typographic = false;
  bool lineEndGlyph = false;
};

class Preparer {
 public:
  Preparer(std::span<const uint8_t> bytes, std::string_view fileName,
           const AuthoringOptions& options)
      : bytes_(bytes), fileName_(fileName), options_(options) {}

  PreparedSource run();

 private:
  void report(Severity severity, Place place, const std::string& message);
  // A character (its code points as written) stored in another form than
  // written, or refused; `spacesBefore`: how many of the columns since the
  // last one so noted are spaces, so that a run on a line is told once.
  void noteForm(Place place, std::u32string_view written, const Transliteration& form,
                uint32_t spacesBefore);
  void closeRun();
  void reportRun(const FormRun& run);
  void reportTypographic();
  SourceEncoding decideEncoding();
  size_t textStart() const;
  void readTheme();

  // A text source.
  void readText();
  size_t readCharacter(size_t at, std::u32string& into) const;
  struct Cp437Byte {
    uint8_t byte = 0;
    size_t length = 0;  // UTF-8 bytes taken; 0: no such character
    explicit operator bool() const { return length != 0; }
  };
  Cp437Byte cp437At(size_t at) const;
  bool standsAlone(size_t next) const;
  void storeCharacter(Place place, uint8_t style, Line& line);
  void takeTextLine(Line& line);
  void markUp(const Line& line, Line& out);
  const std::u32string& codePointsOf(const Line& line);
  void wrapLine(const Line& line, int width);
  void noteLongLine(const Line& line);
  void reportLongLines();
  void storeLine(const Line& line);
  void noteSize(uint32_t sourceLine, size_t lineBytes);
  void reportSize();

  // A book (authoring/book.h): where a part may begin before each stored
  // line of a text, and the colour the line opens in.
  void noteCut(const Line& line, uint32_t sourceLine);
  bool wantsBook() const;
  // A text's parts: their first lines, each opening in the colour the
  // text had there.
  void cutText();
  // The parts of a book, or why none could be made (`sourceLineOf`: the
  // source line of a stored line).
  void takeCuts(const Cuts& cuts, const std::function<uint32_t(uint32_t)>& sourceLineOf);

  // A Markdown source.
  std::optional<std::string> renderMarkdownSource();

  void reportMarkup();
  void suggestPlain(const std::vector<MarkupWarning>& warnings);
  void makeTitle(const std::optional<std::string>& headingTitle);
  static void sortByPlace(std::vector<Diagnostic>& diagnostics);

  std::span<const uint8_t> bytes_;
  std::string_view fileName_;
  const AuthoringOptions& options_;
  PreparedSource result_;
  MarkupChecker markup_;
  Theme theme_;
  SourceEncoding decoding_ = SourceEncoding::utf8;  // utf8, cp437, latin1 or windows1252
  Line line_;                                       // the line being read
  Line escaped_;  // the line with --plain's tildes and a pager's colours, or a piece of a wrapped
                  // one
  // The code page 437 forms of the characters beyond ASCII met last, by
  // code point: the few a text has come again and again.
  struct Cp437Form {
    char32_t codePoint = 0;  // 0: none yet
    bool has = false;
    uint8_t byte = 0;
  };
  mutable std::array<Cp437Form, 64> cp437Forms_{};

  std::u32string chars_;
  std::u32string character_, struck_;  // the character being read, and one struck over it
  uint32_t longLines_ = 0;             // without --wrap: lines longer than the screen
  Place firstLongLine_;                // the first cell past the screen of the first
  bool invalidUtf8_ = false;
  // A text formatted for a pager: it has overstruck characters, and opens
  // in the body colour made dim, so that bold can be the bright one.
  bool pager_ = false;
  // Whether a backspace strikes over and a form feed starts a page, as
  // they do on a printer (not in code page 437 named outright).
  bool printerControls_ = true;
  bool pageBreak_ = false;  // a form feed: the next line stored starts a page

  // Characters not stored as written: the run at hand, the spaces read
  // since its last character, and the typographic ones make summarizes.
  FormRun run_;
  bool runOpen_ = false;
  uint32_t runSpaces_ = 0;
  uint32_t typographic_ = 0;
  Place firstTypographic_;

  // The document's size as its lines are stored, and the last source line
  // whose every stored line still fits (0: not even the first).
  uint64_t storedBytes_ = 0;
  uint32_t storedLines_ = 0;
  uint32_t sourceLine_ = 0;        // the source line of the lines being stored
  uint32_t lineBeforeSource_ = 0;  // the source line stored before that one
  bool overflowed_ = false;
  uint32_t overflowLine_ = 0;  // the first stored line that does not fit, 1-based
  uint32_t lastFittingLine_ = 0;

  // For a book of a text: every stored line's size and rank as a cut, the
  // colour before it and its source line; and what the lines before it were.
  std::vector<CutLine> cuts_;
  std::vector<uint8_t> colourBefore_;
  std::vector<uint32_t> cutSources_;
  bool pageStart_ = false;  // the next line stored starts a form feed's page
  bool lastBlank_ = true;
  bool ruleBeforeBlank_ = false;
};

}  // namespace tildeshow::preparing

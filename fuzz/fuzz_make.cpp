// The make converter on arbitrary input, and make's whole way from a file
// (below). The converter: the text it gives is lines ending in
// CR LF, with no lone CR or LF; a refusal is one line naming the line and
// column of the character; the text makes an image the reader accepts, or is
// refused with one line; and the text written back as UTF-8 makes the same
// bytes again.

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <regex>
#include <string>

#include "authoring/markup_check.h"
#include "authoring/prepare.h"
#include "authoring/source_text.h"
#include "authoring/wrap.h"
#include "fuzz_check.h"
#include "image/document_image.h"
#include "image/image_writer.h"
#include "platform/text_bytes.h"

namespace tildeshow::fuzz {

namespace {

using bytes::kCarriageReturn;
using bytes::kLineFeed;

bool oneLine(const std::string& s) {
  return !s.empty() && s.find('\n') == std::string::npos;
}

// The source's line count as the converter reads it: CR, LF or CR LF ends a line.
uint32_t sourceLines(std::span<const uint8_t> s) {
  uint32_t lines = 1;
  for (std::size_t i = 0; i < s.size(); ++i) {
    if (s[i] == kCarriageReturn && i + 1 < s.size() && s[i + 1] == kLineFeed) ++i;
    if (s[i] == kCarriageReturn || s[i] == kLineFeed) ++lines;
  }
  return lines;
}

void checkLines(const SourceText& t) {
  if (t.sourceColumns.size() != t.text.size()) fail("a column for every byte");
  if (!t.text.empty() && (t.text.size() < 2 || t.text[t.text.size() - 2] != kCarriageReturn ||
                          t.text.back() != kLineFeed))
    fail("the text ends in CR LF");
  uint32_t lines = 0;
  for (std::size_t i = 0; i < t.text.size(); ++i) {
    if (t.text[i] == kCarriageReturn) {
      if (i + 1 >= t.text.size() || t.text[i + 1] != kLineFeed) fail("a lone CR");
      ++lines;
      ++i;
    } else if (t.text[i] == kLineFeed) {
      fail("a lone LF");
    }
  }
  if (lines != t.lineCount) fail("lineCount counts the CR LFs");
}

// make's whole way from a file, with the options taken from the input's
// second byte: the text is lines ending in CR LF, wrapped lines fit their
// width and are no fewer than the lines unwrapped, every diagnostic is one line naming the file,
// only --strict,
// --encoding utf-8 and a text too large for a document refuse, and the
// text given back as a source makes the same text again.
void checkPrepare(std::span<const uint8_t> source, uint8_t first) {
  const uint8_t flags = source.empty() ? 0 : source[0];
  AuthoringOptions options;
  options.encoding = static_cast<SourceEncoding>(first % 5);
  options.tabWidth = (first >> 2) % 17;
  options.format = flags & 1 ? SourceFormat::markdown : SourceFormat::text;
  options.plain = flags & 2;
  options.strict = flags & 4;
  if (flags & 8) options.wrap = 20 + (flags >> 4) * 4;
  const PreparedSource prepared = prepareSource(source, "f", options);

  SourceText lines;
  lines.text = prepared.text;
  lines.sourceColumns.resize(prepared.text.size());
  lines.lineCount = static_cast<uint32_t>(std::ranges::count(prepared.text, '\n'));
  checkLines(lines);
  for (const Diagnostic& d : prepared.diagnostics) {
    if (!oneLine(d.text) || d.text.rfind("f", 0) != 0 ||
        (d.text.find(": warning: ") == std::string::npos &&
         d.text.find(": error: ") == std::string::npos &&
         d.text.find(": note: ") == std::string::npos))
      fail("a diagnostic is one line naming the file");
  }
  const bool tooLarge = !sizeRefusal(prepared.text.size(), lines.lineCount).empty();
  if (prepared.failed() && !options.strict && options.encoding != SourceEncoding::utf8 && !tooLarge)
    fail("only --strict, --encoding utf-8 and a text too large refuse a text");
  if (prepared.title.size() > 80) fail("the title fits the title bar");
  if (options.wrap && !prepared.markdown) {
    AuthoringOptions unwrapped = options;
    unwrapped.wrap.reset();
    if (std::ranges::count(prepareSource(source, "f", unwrapped).text, '\n') > lines.lineCount)
      fail("wrapping loses no line");
    std::u32string line;
    for (const uint8_t byte : prepared.text) {
      if (byte == '\n') {
        line.pop_back();  // the CR
        if (cellCount(line) > static_cast<uint32_t>(*options.wrap)) fail("a wrapped line fits");
        line.clear();
      } else {
        line += static_cast<char32_t>(byte);
      }
    }
  }
  if (prepared.failed()) return;

  const std::string utf8 = prepared.sourceText();
  AuthoringOptions again;
  again.encoding = SourceEncoding::utf8;
  again.tabWidth = 0;
  again.format = SourceFormat::text;
  const PreparedSource remade =
      prepareSource({reinterpret_cast<const uint8_t*>(utf8.data()), utf8.size()}, "f", again);
  if (remade.failed() || remade.text != prepared.text)
    fail("the source given back makes the same text");
}

}  // namespace

int checkMake(const uint8_t* data, std::size_t size) {
  if (size < 1) return 0;
  static const std::regex kPosition("^line ([0-9]+), column ([0-9]+): .+");
  SourceOptions options;
  options.encoding = static_cast<SourceEncoding>(data[0] % 5);
  options.tabWidth = (data[0] >> 2) % 17;
  const std::span<const uint8_t> source(data + 1, size - 1);
  checkPrepare(source, data[0]);

  const SourceText t = convertSource(source, options);
  if (!t.error.empty()) {
    std::smatch m;
    if (!oneLine(t.error) || !std::regex_match(t.error, m, kPosition))
      fail("a refusal is one line naming a line and column");
    const unsigned long line = std::stoul(m[1]), column = std::stoul(m[2]);
    if (line < 1 || line > sourceLines(source) || column < 1 || column > source.size())
      fail("the line and column are in the source");
    if (!t.text.empty() || t.lineCount != 0) fail("a refused text keeps nothing");
    return 0;
  }
  checkLines(t);
  if (t.convertedFromUtf8 != (options.encoding == SourceEncoding::utf8) &&
      options.encoding != SourceEncoding::automatic)
    fail("the encoding asked for is the one used");

  for (const MarkupWarning& w : checkMarkup(t.text, t.sourceColumns))
    if (w.line < 1 || w.line > t.lineCount || w.column < 1 || !oneLine(w.message))
      fail("a warning names a line of the text and a column");

  ImageSource image;
  image.text = t.text;
  const ImageBuild built = buildImage(image);
  if (built.bytes.empty()) {
    if (!oneLine(built.error)) fail("a refused image is refused with one line");
  } else {
    ImageReadResult read = DocumentImage::read(built.bytes);
    if (!read.image) fail("the reader refuses the writer's image");
    const auto stored = read.image->text();
    if (!std::equal(stored.begin(), stored.end(), t.text.begin(), t.text.end()))
      fail("the image holds the text");
    if (read.image->entryCount() != static_cast<int16_t>(t.lineCount + 1))
      fail("an entry a line and one for the end");
  }

  // Written out as UTF-8 and made again: the same bytes.
  const std::string utf8 = cp437ToUtf8(t.text);
  const SourceText again = convertSource(
      {reinterpret_cast<const uint8_t*>(utf8.data()), utf8.size()}, {SourceEncoding::utf8, 0});
  if (!again.error.empty() || again.text != t.text) fail("the UTF-8 form makes the same text");

  // A title: one line, no line ends, or refused naming its column.
  const std::string title(source.begin(),
                          source.begin() + std::min<std::size_t>(source.size(), 100));
  const ConvertedLine l = convertLine(title, options.encoding);
  if (!l.error.empty()) {
    if (!oneLine(l.error) || l.error.rfind("column ", 0) != 0)
      fail("a title refusal names a column");
  } else if (std::ranges::find(l.bytes, kCarriageReturn) != l.bytes.end() ||
             std::ranges::find(l.bytes, kLineFeed) != l.bytes.end()) {
    fail("a title holds a line end");
  }
  return 0;
}

}  // namespace tildeshow::fuzz

TILDESHOW_FUZZ_ENTRY(checkMake)

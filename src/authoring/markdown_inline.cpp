// Inline text: characters gathered into cells in their colours, each with
// its place in the Markdown; entities, emphasis, code spans and links.
#include <mutex>
#include <unordered_map>
#include <utility>

#include "authoring/markdown_renderer.h"
#include "platform/cp437.h"

namespace tildeshow::rendering {

// By md4c's own HTML renderer, which knows every named entity.
std::string decodeEntity(std::string_view entity) {
  static std::mutex mutex;
  static std::unordered_map<std::string, std::string> cache;
  const std::lock_guard lock(mutex);
  const std::string key(entity);
  if (const auto found = cache.find(key); found != cache.end()) return found->second;
  std::string html, error;
  const Md4c* md = md4c(error);
  if (md == nullptr) return key;
  md->html(
      entity.data(), static_cast<MD_SIZE>(entity.size()),
      [](const MD_CHAR* text, MD_SIZE size, void* out) {
        static_cast<std::string*>(out)->append(text, size);
      },
      &html, 0, 0);
  // "<p>X</p>\n", with X escaped for HTML.
  std::string decoded = key;
  const size_t open = html.find("<p>");
  const size_t close = html.rfind("</p>");
  if (open != std::string::npos && close != std::string::npos && close > open) {
    const std::string_view body = std::string_view(html).substr(open + 3, close - open - 3);
    decoded.clear();
    for (size_t i = 0; i < body.size(); ++i) {
      bool replaced = false;
      for (const auto& [escape, plain] : {std::pair{"&amp;", '&'}, std::pair{"&lt;", '<'},
                                          std::pair{"&gt;", '>'}, std::pair{"&quot;", '"'}}) {
        if (body.substr(i).starts_with(escape)) {
          decoded += plain;
          i += std::string_view(escape).size() - 1;
          replaced = true;
          break;
        }
      }
      if (!replaced) decoded += body[i];
    }
  }
  return cache.emplace(key, decoded).first->second;
}

MarkdownPlace Renderer::placeAt(const char* p) const {
  if (p < input_.data() || p >= input_.data() + input_.size()) return {};
  const size_t offset = static_cast<size_t>(p - input_.data());
  const auto after = std::upper_bound(lineStarts_.begin(), lineStarts_.end(), offset);
  const size_t line = static_cast<size_t>(after - lineStarts_.begin());
  const size_t start = lineStarts_[line - 1];
  // A column counts the characters before it on its line: its bytes but
  // the continuation bytes of UTF-8, counted one by one only near the
  // line's start.
  const size_t followers = offset - start <= kFollowerStep
                               ? followersIn(start, offset)
                               : followersBefore(offset) - followersBefore(start);
  return {static_cast<uint32_t>(line), static_cast<uint32_t>(1 + offset - start - followers)};
}

size_t Renderer::followersIn(size_t from, size_t to) const {
  steps_ += to - from;
  size_t count = 0;
  for (size_t i = from; i < to; ++i) count += (static_cast<uint8_t>(input_[i]) & 0xC0) == 0x80;
  return count;
}

size_t Renderer::followersBefore(size_t offset) const {
  return followers_[offset / kFollowerStep] + followersIn(offset - offset % kFollowerStep, offset);
}

// md4c does not always point into the Markdown for a NUL: then it stands
// just after the character before it.
MarkdownPlace Renderer::nullPlace(const char* text, const Cells& into) const {
  const MarkdownPlace place = placeAt(text);
  if (place.line != 0 || into.empty() || into.back().place.line == 0) return place;
  return {into.back().place.line, into.back().place.column + 1};
}

void Renderer::appendChar(char32_t cp, uint8_t colour, MarkdownPlace place, Cells& into) {
  // What the code page has stands as it is (transliterate() would say so
  // too, at the cost of a lookup under its lock).
  if ((cp >= 0x20 && cp < 0x7F) || cp437FromCodePoint(cp)) {
    into.push_back({cp, colour, place});
    return;
  }
  const Transliteration t = transliterate(cp);
  notes_.push_back({place.line, place.column, cp, t.form, t.cp437});
  for (char byte : t.cp437) {
    const uint8_t b = static_cast<uint8_t>(byte);
    into.push_back({b >= 0x20 && b < 0x7F ? char32_t{b} : kCp437Glyphs[b], colour, place});
  }
}

namespace {
bool isPrintableAscii(char c) {
  return static_cast<uint8_t>(c) >= 0x20 && static_cast<uint8_t>(c) < 0x7F;
}
}  // namespace

// verbatim: line ends and tabs are kept (code and HTML blocks); otherwise a
// line end or a tab is a space.
void Renderer::appendText(std::string_view text, uint8_t colour, bool verbatim, Cells& into) {
  MarkdownPlace place = placeAt(text.data());
  for (size_t at = 0; at < text.size();) {
    // Printable ASCII, the most of any text: a cell a byte, room made once.
    if (isPrintableAscii(text[at])) {
      if (into.capacity() - into.size() < text.size() - at)
        into.reserve(std::max(2 * into.capacity(), into.size() + text.size() - at));
      const uint32_t step = place.line != 0;
      for (; at < text.size() && isPrintableAscii(text[at]); ++at, place.column += step)
        into.push_back({static_cast<uint8_t>(text[at]), colour, place});
      continue;
    }
    utf8::Decoded c = utf8::decode(text, at);
    if (c.length == 0) c = {0xFFFD, 1};
    at += static_cast<size_t>(c.length);
    // md4c reports a NUL as text of its own (and in code blocks sends it
    // along in the text too).
    if (c.codePoint == U'\r' || c.codePoint == 0) continue;
    if (c.codePoint == U'\n' || c.codePoint == U'\t') {
      into.push_back({verbatim ? c.codePoint : U' ', colour, place});
    } else {
      appendChar(c.codePoint, colour, place, into);
    }
    if (place.line == 0) continue;
    if (c.codePoint == U'\n') {
      ++place.line;
      place.column = 1;
    } else {
      ++place.column;
    }
  }
}

std::string Renderer::decodeAttribute(const MD_ATTRIBUTE& attribute) const {
  std::string out;
  for (size_t i = 0; attribute.substr_offsets[i] < attribute.size; ++i) {
    const MD_OFFSET from = attribute.substr_offsets[i];
    const MD_OFFSET to = attribute.substr_offsets[i + 1];
    const std::string_view piece(attribute.text + from, to - from);
    switch (attribute.substr_types[i]) {
      case MD_TEXT_ENTITY:
        out += decodeEntity(piece);
        break;
      case MD_TEXT_NULLCHAR:
        utf8::append(out, 0xFFFD);
        break;
      default:
        out += piece;
    }
  }
  return out;
}

void Renderer::beginInline(uint8_t base) {
  inline_.clear();
  colours_.assign(1, base);
  inlineActive_ = true;
}

void Renderer::endInline() {
  flushInlineHtml();
  inlineActive_ = false;
  colours_.clear();
  links_.clear();
}

Cells Renderer::takeInline() {
  endInline();
  // A copy of its own size: the buffer stays, grown, for the next text.
  Cells taken(inline_.begin(), inline_.end());
  inline_.clear();
  return taken;
}

int Renderer::enterSpan(MD_SPANTYPE type, void* detail) {
  if (!inlineActive_) beginInline(theme_.body);
  flushInlineHtml();
  switch (type) {
    case MD_SPAN_EM:
      colours_.push_back(theme_.emphasis);
      break;
    case MD_SPAN_STRONG:
      colours_.push_back(theme_.strong);
      break;
    case MD_SPAN_CODE:
      colours_.push_back(theme_.code);
      break;
    case MD_SPAN_A: {
      const auto* a = static_cast<MD_SPAN_A_DETAIL*>(detail);
      links_.push_back({decodeAttribute(a->href), placeAt(a->href.text), inline_.size()});
      break;
    }
    default:
      break;
  }
  return 0;
}

int Renderer::leaveSpan(MD_SPANTYPE type) {
  flushInlineHtml();
  switch (type) {
    case MD_SPAN_EM:
    case MD_SPAN_STRONG:
    case MD_SPAN_CODE:
      if (colours_.size() > 1) colours_.pop_back();
      break;
    case MD_SPAN_A: {
      if (links_.empty()) break;
      const Link link = links_.back();
      links_.pop_back();
      if (link.href.starts_with('#')) {
        endInPageLink(link);
        break;
      }
      const std::string shown = utf8::fromCodePoints(charsOf(inline_, link.textStart));
      if (link.href.empty() || link.href == shown || link.href == "mailto:" + shown) break;
      // The address as md4c gives it may differ from the Markdown (escapes,
      // entities, a reference's definition elsewhere): its characters all
      // take the place where it begins, or else that of the link's text.
      MarkdownPlace place = link.place;
      if (place.line == 0 && link.textStart < inline_.size()) place = inline_[link.textStart].place;
      inline_.push_back({U' ', colour(), {}});
      inline_.push_back({U'(', theme_.link, place});
      for (char32_t cp : utf8::toCodePoints(link.href))
        appendChar(cp == U'\t' || cp == U'\n' ? U' ' : cp, theme_.link, place, inline_);
      inline_.push_back({U')', theme_.link, place});
      break;
    }
    default:
      break;
  }
  return 0;
}

// A link to a heading of this document by its anchor: the heading's label
// is the way there, "(F3)" after the text, and the anchor says nothing to
// a reader.
void Renderer::endInPageLink(const Link& link) {
  const auto found = anchorLabels_.find(anchorNamed(std::string_view(link.href).substr(1)));
  if (found == anchorLabels_.end()) return;
  const std::string key = found->second == '0' ? "F10" : std::string{'F', found->second};
  inline_.push_back({U' ', colour(), {}});
  inline_.push_back({U'(', theme_.link, link.place});
  for (char c : key) inline_.push_back({static_cast<char32_t>(c), theme_.link, link.place});
  inline_.push_back({U')', theme_.link, link.place});
}

int Renderer::text(MD_TEXTTYPE type, const MD_CHAR* text, MD_SIZE size) {
  std::string_view chars(text, size);
  if (inCode_) {
    if (type == MD_TEXT_NULLCHAR) {
      appendChar(0xFFFD, theme_.codeBlock, nullPlace(text, verbatim_), verbatim_);
    } else {
      appendText(chars, theme_.codeBlock, true, verbatim_);
    }
    return 0;
  }
  // HTML, a block's or inline, is read as a reader sees it once it is whole.
  if (inHtml_ || type == MD_TEXT_HTML) {
    if (!inHtml_ && !inlineActive_) beginInline(theme_.body);
    gatherHtml(type == MD_TEXT_NULLCHAR ? "\uFFFD" : chars);
    return 0;
  }
  if (!inlineActive_) beginInline(theme_.body);
  flushInlineHtml();
  const bool dropSpace = std::exchange(dropSpace_, false);
  switch (type) {
    case MD_TEXT_NULLCHAR:
      appendChar(0xFFFD, colour(), nullPlace(text, inline_), inline_);
      break;
    case MD_TEXT_BR:
      inline_.push_back({kHardBreak, colour(), {}});
      break;
    case MD_TEXT_SOFTBR:
      if (!dropSpace) inline_.push_back({U' ', colour(), {}});
      break;
    case MD_TEXT_ENTITY: {
      const MarkdownPlace place = placeAt(text);
      for (char32_t cp : utf8::toCodePoints(decodeEntity(chars))) {
        if (cp == U'\n' || cp == U'\r' || cp == U'\t') cp = U' ';
        appendChar(cp, colour(), place, inline_);
      }
      break;
    }
    default:
      if (dropSpace && chars.starts_with(' ')) chars.remove_prefix(1);
      appendText(chars, colour(), false, inline_);
  }
  return 0;
}

}  // namespace tildeshow::rendering

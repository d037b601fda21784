// HTML as the reader of a text screen sees it: what a browser would not
// show (comments, anchors with nothing in them) left out, an image as its
// alternative text, every other tag as written.
#include "authoring/markdown_renderer.h"

namespace tildeshow::rendering {
namespace {

bool isSpace(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f';
}

bool isLetter(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

bool sameWord(std::string_view a, std::string_view lower) {
  return a.size() == lower.size() &&
         std::equal(a.begin(), a.end(), lower.begin(), [](char x, char y) {
           return (x >= 'A' && x <= 'Z' ? static_cast<char>(x - 'A' + 'a') : x) == y;
         });
}

// The end of an attribute's unquoted value, and of its name.
bool endsValue(char c) {
  return isSpace(c) || c == '"' || c == '\'' || c == '=' || c == '<' || c == '>' || c == '`';
}

bool endsName(char c) {
  return endsValue(c) || c == '/';
}

// A tag at a "<" of HTML, read as far as its ">".
struct HtmlTag {
  size_t end = 0;        // just past its ">"; 0: no tag starts there
  bool endless = false;  // it would, but the text ends first
  bool closing = false;  // "</name>"
  bool selfClosing = false;
  std::string_view name;
  bool href = false;
  std::optional<std::string_view> alt;
  std::optional<std::string_view> anchor;  // its name or id

  bool is(std::string_view lowerName) const { return sameWord(name, lowerName); }
};

// The parts of HTML a reader sees, in order: html[from, to) as written, or
// an image's alternative text (its entities not yet decoded). What lies
// between them is left out.
struct HtmlPart {
  size_t from = 0;
  size_t to = 0;
  bool alt = false;
};

HtmlTag endless() {
  HtmlTag tag;
  tag.endless = true;
  return tag;
}

HtmlTag readTag(std::string_view html, size_t at) {
  HtmlTag tag;
  size_t i = at + 1;
  if (i < html.size() && html[i] == '/') {
    tag.closing = true;
    ++i;
  }
  const size_t nameStart = i;
  while (i < html.size() &&
         (isLetter(html[i]) ||
          (i > nameStart && (html[i] == '-' || (html[i] >= '0' && html[i] <= '9')))))
    ++i;
  if (i == nameStart) return {};
  tag.name = html.substr(nameStart, i - nameStart);
  for (;;) {
    const size_t beforeSpace = i;
    while (i < html.size() && isSpace(html[i])) ++i;
    if (i >= html.size()) return endless();
    if (html[i] == '>') {
      tag.end = i + 1;
      return tag;
    }
    if (html.substr(i).starts_with("/>")) {
      tag.selfClosing = true;
      tag.end = i + 2;
      return tag;
    }
    if (tag.closing || i == beforeSpace) return {};  // attributes stand after a space
    const size_t attributeStart = i;
    while (i < html.size() && !endsName(html[i])) ++i;
    if (i == attributeStart) return {};
    const std::string_view attribute = html.substr(attributeStart, i - attributeStart);
    size_t j = i;
    while (j < html.size() && isSpace(html[j])) ++j;
    std::string_view value;
    bool hasValue = false;
    if (j < html.size() && html[j] == '=') {
      ++j;
      while (j < html.size() && isSpace(html[j])) ++j;
      if (j >= html.size()) return endless();
      if (html[j] == '"' || html[j] == '\'') {
        const size_t close = html.find(html[j], j + 1);
        if (close == std::string_view::npos) return endless();
        value = html.substr(j + 1, close - j - 1);
        i = close + 1;
      } else {
        const size_t valueStart = j;
        while (j < html.size() && !endsValue(html[j])) ++j;
        if (j == valueStart) return {};
        value = html.substr(valueStart, j - valueStart);
        i = j;
      }
      hasValue = true;
    }
    if (sameWord(attribute, "href")) tag.href = true;
    if (hasValue && sameWord(attribute, "alt")) tag.alt = value;
    if (hasValue && (sameWord(attribute, "name") || sameWord(attribute, "id"))) tag.anchor = value;
  }
}

std::vector<HtmlPart> readableHtml(std::string_view html) {
  std::vector<HtmlPart> parts;
  size_t kept = 0;  // the start of the text not yet taken into a part
  auto leaveOut = [&](size_t from, size_t to) {
    if (from > kept) parts.push_back({kept, from, false});
    kept = to;
  };
  for (size_t at = html.find('<'); at != std::string_view::npos; at = html.find('<', at)) {
    if (html.substr(at).starts_with("<!--")) {
      // Unclosed, it runs to the end, as a comment block does.
      const size_t close = html.find("-->", at + 4);
      const size_t end = close == std::string_view::npos ? html.size() : close + 3;
      leaveOut(at, end);
      at = end;
      continue;
    }
    const HtmlTag tag = readTag(html, at);
    // A tag left open to the end: no later "<" starts one that could close.
    if (tag.endless) break;
    if (tag.end == 0) {
      ++at;
      continue;
    }
    if (tag.is("img") && !tag.closing) {
      leaveOut(at, tag.end);
      if (tag.alt) {
        const auto from = static_cast<size_t>(tag.alt->data() - html.data());
        parts.push_back({from, from + tag.alt->size(), true});
      }
    } else if (tag.is("a") && !tag.closing && !tag.href) {
      // An anchor: left out when nothing stands between it and its end.
      size_t after = tag.end;
      if (!tag.selfClosing) {
        while (after < html.size() && isSpace(html[after])) ++after;
        const HtmlTag close =
            after < html.size() && html[after] == '<' ? readTag(html, after) : HtmlTag{};
        after = close.end != 0 && close.closing && close.is("a") ? close.end : 0;
      }
      if (after != 0) leaveOut(at, after);
      at = std::max(after, tag.end);
      continue;
    }
    at = tag.end;
  }
  if (kept < html.size()) parts.push_back({kept, html.size(), false});
  return parts;
}

}  // namespace

void Renderer::gatherHtml(std::string_view piece) {
  htmlPieces_.push_back({html_.size(), piece.data()});
  html_ += piece;
}

bool Renderer::appendHtml(uint8_t colour, bool verbatim, Cells& into) {
  bool leftOut = false;
  size_t at = 0;
  for (const HtmlPart& part : readableHtml(html_)) {
    // An image's text stands in place of its tag, which began before it.
    if (part.from > at || part.alt) {
      leftOut = true;
      if (verbatim) removedAt_.push_back(into.size());
    }
    if (part.alt)
      appendAltText(part.from, part.to, colour, into);
    else
      appendHtmlRange(part.from, part.to, colour, verbatim, into);
    at = part.to;
  }
  if (at < html_.size()) {
    leftOut = true;
    if (verbatim) removedAt_.push_back(into.size());
  }
  html_.clear();
  htmlPieces_.clear();
  return leftOut;
}

std::vector<HtmlPiece>::const_iterator Renderer::htmlPieceOf(size_t at) const {
  return std::upper_bound(htmlPieces_.begin(), htmlPieces_.end(), at,
                          [](size_t a, const HtmlPiece& p) { return a < p.at; }) -
         1;
}

// html_[from, to) from where each of its pieces stands in the Markdown.
void Renderer::appendHtmlRange(size_t from, size_t to, uint8_t colour, bool verbatim, Cells& into) {
  for (auto piece = htmlPieceOf(from); from < to; ++piece) {
    const size_t pieceEnd = piece + 1 == htmlPieces_.end() ? html_.size() : (piece + 1)->at;
    const size_t end = std::min(to, pieceEnd);
    appendText({piece->source + (from - piece->at), end - from}, colour, verbatim, into);
    from = end;
  }
}

// An alternative text, its entities decoded.
void Renderer::appendAltText(size_t from, size_t to, uint8_t colour, Cells& into) {
  constexpr size_t kLongestEntity = 40;
  const std::string_view html(html_);
  while (from < to) {
    const size_t amp = std::min(html.find('&', from), to);
    appendHtmlRange(from, amp, colour, false, into);
    if (amp == to) break;
    const size_t semicolon = html.substr(amp, std::min(to - amp, kLongestEntity)).find(';');
    const std::string_view entity =
        html.substr(amp, semicolon == std::string_view::npos ? 1 : semicolon + 1);
    const bool named =
        entity.size() > 2 && std::all_of(entity.begin() + 1, entity.end() - 1, [](char c) {
          return isLetter(c) || (c >= '0' && c <= '9') || c == '#';
        });
    const std::string decoded = named ? decodeEntity(entity) : std::string(entity);
    if (decoded == entity) {
      appendHtmlRange(amp, amp + 1, colour, false, into);
      from = amp + 1;
      continue;
    }
    const auto piece = htmlPieceOf(amp);
    const MarkdownPlace place = placeAt(piece->source + (amp - piece->at));
    for (char32_t cp : utf8::toCodePoints(decoded))
      appendChar(cp == U'\n' || cp == U'\t' ? U' ' : cp, colour, place, into);
    from = amp + entity.size();
  }
}

// Inline HTML comes a tag or line at a time; it is read once whole, when
// the next text, span or block begins.
void Renderer::flushInlineHtml() {
  if (html_.empty() || inHtml_) return;
  const size_t before = inline_.size();
  if (appendHtml(colour(), false, inline_) && inline_.size() == before &&
      (inline_.empty() || inline_.back().c == U' '))
    dropSpace_ = true;
}

std::vector<std::string_view> anchorsIn(std::string_view html) {
  std::vector<std::string_view> anchors;
  for (size_t at = html.find('<'); at != std::string_view::npos; at = html.find('<', at + 1)) {
    const HtmlTag tag = readTag(html, at);
    if (tag.endless) break;
    if (tag.end != 0 && !tag.closing && tag.is("a") && tag.anchor) anchors.push_back(*tag.anchor);
  }
  return anchors;
}

}  // namespace tildeshow::rendering

// The renderer's walk: md4c parses the Markdown and calls the handlers of
// markdown_renderer.h, whose output is then put together with the menu.
#include "authoring/markdown.h"

#include "authoring/markdown_renderer.h"
#include "authoring/wrap.h"

namespace tildeshow {
namespace rendering {
namespace {

// A line of its own that holds `mark` and nothing but spaces after it.
bool isMarkLine(std::string_view line, std::string_view mark) {
  if (!line.starts_with(mark)) return false;
  line.remove_prefix(mark.size());
  return line.find_first_not_of(" \t\r") == std::string_view::npos;
}

// "name:" or "name: value", as YAML's mappings begin.
bool isKeyLine(std::string_view line) {
  const size_t colon = line.find(':');
  return colon != std::string_view::npos && colon > 0 &&
         line.substr(0, colon).find_first_of(" \t#") == std::string_view::npos &&
         (colon + 1 == line.size() || line[colon + 1] == ' ' || line[colon + 1] == '\t' ||
          line[colon + 1] == '\r');
}

// YAML front matter: a first line of "---", up to a line of "---" or
// "...", its first line of text a "name:". None unless it is closed: a
// Markdown that begins with a rule is no front matter.
struct FrontMatter {
  std::string_view lines;  // between the two
  size_t length = 0;       // with both
};

FrontMatter frontMatterOf(std::string_view input) {
  size_t start = input.find('\n');
  if (start == std::string_view::npos || !isMarkLine(input.substr(0, start), "---")) return {};
  const size_t first = ++start;
  bool named = false;
  while (start < input.size()) {
    const size_t end = std::min(input.find('\n', start), input.size());
    const std::string_view line = input.substr(start, end - start);
    if (isMarkLine(line, "---") || isMarkLine(line, "..."))
      return named
                 ? FrontMatter{input.substr(first, start - first), std::min(end + 1, input.size())}
                 : FrontMatter{};
    const bool text = !line.starts_with('#') && !isMarkLine(line, "");
    if (text && !named && !isKeyLine(line)) return {};
    named = named || text;
    start = end + 1;
  }
  return {};
}

// Whether a link may name an anchor of this document: "[...](#" or a
// definition "]: #" (which also finds some that are not).
bool mayLinkInPage(std::string_view markdown) {
  return markdown.find("](#") != std::string_view::npos ||
         markdown.find("]: #") != std::string_view::npos;
}

}  // namespace

Renderer::Renderer(std::string_view input, const MarkdownOptions& options)
    : input_(input),
      options_(options),
      theme_(options.theme),
      width_(static_cast<size_t>(std::clamp(options.width, kMinWrapWidth, kMaxWrapWidth))) {
  lineStarts_.push_back(0);
  for (size_t at = input_.find('\n'); at != std::string_view::npos; at = input_.find('\n', at + 1))
    lineStarts_.push_back(static_cast<uint32_t>(at + 1));
  followers_.reserve(input_.size() / kFollowerStep + 1);
  size_t followers = 0;
  for (size_t block = 0; block < input_.size(); block += kFollowerStep) {
    followers_.push_back(static_cast<uint32_t>(followers));
    followers += followersIn(block, std::min(block + kFollowerStep, input_.size()));
  }
  const FrontMatter frontMatter = frontMatterOf(input_);
  frontMatter_ = frontMatter.lines;
  body_ = input_.substr(frontMatter.length);
  lines_.stored = options.stored;
  lines_.keepPlaces = options.places;
  // Prose makes about as many bytes as it has; room for a quarter more
  // spares the copies of a growing buffer (pages never written cost nothing).
  const size_t room = input_.size() + input_.size() / 4 + 256;
  if (options.stored)
    lines_.bytes.reserve(room);
  else
    lines_.text.reserve(room);
}

bool Renderer::parse(std::string& error) {
  const Md4c* md = md4c(error);
  if (md == nullptr) return false;
  // A book's parts label their headings by parts: no link can name a key.
  if (!options_.book && mayLinkInPage(body_)) findAnchors(*md);
  MD_PARSER parser{};
  parser.flags = kMarkdownFlags;
  parser.enter_block = [](MD_BLOCKTYPE type, void* detail, void* self) {
    return static_cast<Renderer*>(self)->enterBlock(type, detail);
  };
  parser.leave_block = [](MD_BLOCKTYPE type, void* detail, void* self) {
    return static_cast<Renderer*>(self)->leaveBlock(type, detail);
  };
  parser.enter_span = [](MD_SPANTYPE type, void* detail, void* self) {
    return static_cast<Renderer*>(self)->enterSpan(type, detail);
  };
  parser.leave_span = [](MD_SPANTYPE type, void*, void* self) {
    return static_cast<Renderer*>(self)->leaveSpan(type);
  };
  parser.text = [](MD_TEXTTYPE type, const MD_CHAR* text, MD_SIZE size, void* self) {
    return static_cast<Renderer*>(self)->text(type, text, size);
  };
  if (md->parse(body_.data(), static_cast<MD_SIZE>(body_.size()), &parser, this) != 0) {
    error = "the Markdown parser failed (out of memory?)";
    return false;
  }
  return true;
}

// The front matter's "title:", a line of YAML or more: a plain value, one
// in quotes, or a block ("|" or ">") of the lines indented under it, each
// line a space apart.
Cells Renderer::frontMatterTitle() {
  std::vector<std::string_view> pieces;
  bool found = false;
  for (size_t start = 0; start < frontMatter_.size();) {
    const size_t end = std::min(frontMatter_.find('\n', start), frontMatter_.size());
    std::string_view line = frontMatter_.substr(start, end - start);
    start = end + 1;
    const bool indented = line.starts_with(' ') || line.starts_with('\t');
    if (found && !indented && line.find_first_not_of(" \t\r") != std::string_view::npos) break;
    if (!found && !line.starts_with("title:")) continue;
    if (!found) line.remove_prefix(6);
    const size_t first = line.find_first_not_of(" \t");
    const size_t last = line.find_last_not_of(" \t\r");
    if (first == std::string_view::npos) {
      found = true;
      continue;
    }
    line = line.substr(first, last + 1 - first);
    // A block's indicator, with its chomping and indent, holds no text.
    if (!found && (line[0] == '|' || line[0] == '>') &&
        line.find_first_not_of("|>+-0123456789") == std::string_view::npos) {
      found = true;
      continue;
    }
    found = true;
    pieces.push_back(line);
  }
  Cells cells;
  if (pieces.empty()) return cells;
  const char quote = pieces[0][0] == '"' || pieces[0][0] == '\'' ? pieces[0][0] : 0;
  if (quote != 0) pieces[0].remove_prefix(1);
  for (size_t k = 0; k < pieces.size(); ++k) {
    std::string_view piece = pieces[k];
    if (k > 0) cells.push_back({U' ', theme_.body, {}});
    if (quote == 0) {
      // A comment ends a plain value.
      const size_t hash = piece.starts_with('#') ? 0 : piece.find(" #");
      appendText(piece.substr(0, hash), theme_.body, false, cells);
      if (hash != std::string_view::npos) break;
      continue;
    }
    // In single quotes '' is a quote; in double quotes a backslash escapes.
    size_t run = 0;
    for (size_t i = 0; i < piece.size(); ++i) {
      const bool doubled =
          quote == '\'' && piece[i] == '\'' && i + 1 < piece.size() && piece[i + 1] == '\'';
      const bool escaped = quote == '"' && piece[i] == '\\' && i + 1 < piece.size() &&
                           static_cast<uint8_t>(piece[i + 1]) < 0x80;
      if (!doubled && !escaped && piece[i] != quote) continue;
      appendText(piece.substr(run, i - run), theme_.body, false, cells);
      if (!doubled && !escaped) return cells;  // the closing quote
      const char c = piece[i + 1];
      appendChar(c == 't' || c == 'n' ? U' ' : static_cast<char32_t>(c), theme_.body,
                 placeAt(piece.data() + i), cells);
      run = ++i + 1;
    }
    appendText(piece.substr(run), theme_.body, false, cells);
  }
  return cells;
}

void Renderer::warn(MarkdownPlace place, std::string message) {
  warnings_.push_back({place, std::move(message)});
}

RenderedMarkdown Renderer::run() {
  RenderedMarkdown result;
  if (!parse(result.error)) return result;
  if (options_.book && options_.stored)
    putBookTogether(result);
  else
    putMenuFirst(result);
  result.title = title();
  if (unreachedLines_ > 0)
    warn(firstUnreached_,
         std::to_string(unreachedLines_) + (unreachedLines_ == 1 ? " line is" : " lines are") +
             " longer than the " + std::to_string(kReachedCharacters) +
             " characters that scrolling right shows, the first here: the rest of each is "
             "stored but never shown");
  result.notes = std::move(notes_);
  result.warnings = std::move(warnings_);
  result.steps = steps_;
  return result;
}

}  // namespace rendering

RenderedMarkdown renderMarkdown(std::string_view markdown, const MarkdownOptions& options) {
  // A byte order mark is no part of the text.
  if (markdown.starts_with("\xEF\xBB\xBF")) markdown.remove_prefix(3);
  return rendering::Renderer(markdown, options).run();
}

}  // namespace tildeshow

// The renderer's walk: md4c parses the Markdown and calls the handlers of
// markdown_renderer.h, whose output is then put together with the menu.
#include "authoring/markdown.h"

#include "authoring/markdown_renderer.h"

namespace tildeshow {
namespace rendering {

Renderer::Renderer(std::string_view input, const MarkdownOptions& options)
    : input_(input),
      options_(options),
      theme_(options.theme),
      width_(static_cast<size_t>(std::clamp(options.width, kMinWrapWidth, kMaxWrapWidth))) {
  lineStarts_.push_back(0);
  for (size_t i = 0; i < input_.size(); ++i)
    if (input_[i] == '\n') lineStarts_.push_back(static_cast<uint32_t>(i + 1));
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
  MD_PARSER parser{};
  parser.flags = MD_DIALECT_COMMONMARK | MD_FLAG_TABLES;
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
  const Md4c* md = md4c(error);
  if (md == nullptr) return false;
  if (md->parse(input_.data(), static_cast<MD_SIZE>(input_.size()), &parser, this) != 0) {
    error = "the Markdown parser failed (out of memory?)";
    return false;
  }
  return true;
}

RenderedMarkdown Renderer::run() {
  RenderedMarkdown result;
  if (!parse(result.error)) return result;
  putMenuFirst(result);
  result.title = title();
  result.notes = std::move(notes_);
  return result;
}

}  // namespace rendering

RenderedMarkdown renderMarkdown(std::string_view markdown, const MarkdownOptions& options) {
  // A byte order mark is no part of the text.
  if (markdown.starts_with("\xEF\xBB\xBF")) markdown.remove_prefix(3);
  return rendering::Renderer(markdown, options).run();
}

}  // namespace tildeshow

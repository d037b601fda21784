// In-page links, "[Install](#install)": the anchor names a heading, whose
// label (F1 to F10) is the way there. A table of contents comes before the
// headings it names, so a walk of its own finds them first: a heading's
// anchor is its text as the sites that show Markdown make it, or an
// <a name=...> in it or in the block just before it.
#include "authoring/markdown_renderer.h"

namespace tildeshow::rendering {
namespace {

char lowerAscii(char c) {
  return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

int hexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  c = lowerAscii(c);
  return c >= 'a' && c <= 'f' ? c - 'a' + 10 : -1;
}

struct AnchorWalk {
  explicit AnchorWalk(std::unordered_map<std::string, char>& into) : labels(into) {}

  std::unordered_map<std::string, char>& labels;
  unsigned level = 0;  // of the heading being read; 0 outside one
  std::string text;
  std::vector<std::string> names;  // its own, and those just before it
  size_t labelled = 0;
  std::unordered_map<std::string, unsigned> seen;  // anchors made so far, for "-1", "-2", ...

  void enterBlock(MD_BLOCKTYPE type, void* detail) {
    if (type == MD_BLOCK_H) {
      level = static_cast<MD_BLOCK_H_DETAIL*>(detail)->level;
      text.clear();
    } else if (type != MD_BLOCK_DOC) {
      names.clear();  // no longer just before a heading
    }
  }
  void leaveBlock(MD_BLOCKTYPE type) {
    if (type != MD_BLOCK_H) return;
    std::string anchor = anchorOf(text);
    if (const unsigned count = seen[anchor]++; count > 0) anchor += '-' + std::to_string(count);
    if (level <= 2 && labelled < kLabelCount) {
      const char label = kLabelChars[labelled++];
      labels.emplace(anchor, label);
      for (const std::string& name : names) labels.emplace(anchorNamed(name), label);
    }
    names.clear();
    level = 0;
  }
  void addText(MD_TEXTTYPE type, std::string_view chars) {
    if (type == MD_TEXT_HTML) {
      for (std::string_view name : anchorsIn(chars)) names.emplace_back(name);
    } else if (level != 0) {
      text += type == MD_TEXT_ENTITY ? decodeEntity(chars) : std::string(chars);
    }
  }
};

}  // namespace

std::string anchorOf(std::string_view text) {
  std::string anchor;
  for (char c : text) {
    c = lowerAscii(c);
    const bool letter = (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
                        static_cast<uint8_t>(c) >= 0x80 || c == '_' || c == '-';
    if (letter) anchor += c;
    if (c == ' ') anchor += '-';
  }
  return anchor;
}

std::string anchorNamed(std::string_view link) {
  std::string anchor;
  for (size_t i = 0; i < link.size(); ++i) {
    if (link[i] == '%' && i + 2 < link.size() && hexValue(link[i + 1]) >= 0 &&
        hexValue(link[i + 2]) >= 0) {
      anchor += static_cast<char>(hexValue(link[i + 1]) * 16 + hexValue(link[i + 2]));
      i += 2;
    } else {
      anchor += lowerAscii(link[i]);
    }
  }
  return anchor;
}

void Renderer::findAnchors(const Md4c& md) {
  AnchorWalk walk(anchorLabels_);
  MD_PARSER parser{};
  parser.flags = kMarkdownFlags;
  parser.enter_block = [](MD_BLOCKTYPE type, void* detail, void* self) {
    static_cast<AnchorWalk*>(self)->enterBlock(type, detail);
    return 0;
  };
  parser.leave_block = [](MD_BLOCKTYPE type, void*, void* self) {
    static_cast<AnchorWalk*>(self)->leaveBlock(type);
    return 0;
  };
  parser.enter_span = [](MD_SPANTYPE, void*, void*) { return 0; };
  parser.leave_span = [](MD_SPANTYPE, void*, void*) { return 0; };
  parser.text = [](MD_TEXTTYPE type, const MD_CHAR* text, MD_SIZE size, void* self) {
    static_cast<AnchorWalk*>(self)->addText(type, {text, size});
    return 0;
  };
  // A walk that fails leaves the links without their keys; the one that
  // renders says why.
  md.parse(body_.data(), static_cast<MD_SIZE>(body_.size()), &parser, &walk);
}

}  // namespace tildeshow::rendering

#pragma once
// Texts too large for one image, made up for the tests of books: a text's
// release notes and a Markdown document's.

#include <cstddef>
#include <string>

namespace tildeshow::test {

// A release-notes text of about `bytes`: versions underlined, paragraphs
// and indented items, and now and then a form feed between versions.
inline std::string newsText(std::size_t bytes) {
  std::string text;
  for (int version = 1; text.size() < bytes; ++version) {
    if (version % 7 == 0) text += "\f\n";
    const std::string heading = "Version 1." + std::to_string(version);
    text += heading + "\n" + std::string(heading.size(), '=') + "\n\n";
    for (int item = 0; item < 25; ++item)
      text += "  * Item " + std::to_string(item) + " of version " + std::to_string(version) +
              ": a change worth a line of its own.\n";
    text += "\n";
  }
  return text;
}

inline std::string markdownNews(std::size_t bytes) {
  std::string text = "# Project news\n\nWhat changed, release by release.\n\n";
  for (int release = 1; text.size() < bytes; ++release) {
    text += "## Release " + std::to_string(release) + "\n\n";
    for (const char* kind : {"New features", "Bug fixes"}) {
      text += "### " + std::string(kind) + "\n\n";
      for (int item = 0; item < 12; ++item)
        text += "- Change " + std::to_string(item) + " of release " + std::to_string(release) +
                ", told in *a few* words.\n";
      text += "\n";
    }
  }
  return text;
}

}  // namespace tildeshow::test

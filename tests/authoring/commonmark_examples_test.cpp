// Every example of the CommonMark test suite through the Markdown renderer:
// no failure, nothing the source reader refuses, no line wider than the
// width but code, every line ending in the body colour, and every level 1
// or 2 heading (of the first ten) reachable by its F key.

#include <gtest/gtest.h>
#include <md4c.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "authoring/markdown.h"
#include "authoring/prepare.h"
#include "authoring/source_text.h"
#include "authoring/wrap.h"
#include "image/document_image.h"
#include "image/image_writer.h"
#include "platform/utf8.h"
#include "viewer/prompts/search.h"

namespace tildeshow {
namespace {

struct Example {
  int number;
  uint32_t fileLine;
  std::string markdown;
};

// The examples file: each example is a fence of 32 backticks and "example", the
// Markdown, a line ".", the HTML, and the closing fence; "→" stands for a tab.
std::vector<Example> readExamples(const std::string& text) {
  const std::string fence(32, '`');
  std::vector<Example> examples;
  std::istringstream in(text);
  std::string line;
  uint32_t lineNumber = 0;
  enum { outside, markdown, html } state = outside;
  while (std::getline(in, line)) {
    ++lineNumber;
    if (state == outside && line == fence + " example") {
      examples.push_back({static_cast<int>(examples.size()) + 1, lineNumber, ""});
      state = markdown;
    } else if (state == markdown && line == ".") {
      state = html;
    } else if (state == markdown) {
      for (size_t at; (at = line.find("→")) != std::string::npos;) line.replace(at, 3, "\t");
      examples.back().markdown += line + "\n";
    } else if (state == html && line == fence) {
      state = outside;
    }
  }
  return examples;
}

// Level 1 and 2 headings, counted by md4c on its own.
int topHeadings(const std::string& markdown) {
  int count = 0;
  MD_PARSER parser{};
  parser.flags = MD_DIALECT_COMMONMARK | MD_FLAG_TABLES;
  parser.enter_block = [](MD_BLOCKTYPE type, void* detail, void* counter) {
    if (type == MD_BLOCK_H && static_cast<MD_BLOCK_H_DETAIL*>(detail)->level <= 2)
      ++*static_cast<int*>(counter);
    return 0;
  };
  parser.leave_block = [](MD_BLOCKTYPE, void*, void*) { return 0; };
  parser.enter_span = [](MD_SPANTYPE, void*, void*) { return 0; };
  parser.leave_span = [](MD_SPANTYPE, void*, void*) { return 0; };
  parser.text = [](MD_TEXTTYPE, const MD_CHAR*, MD_SIZE, void*) { return 0; };
  md_parse(markdown.data(), static_cast<MD_SIZE>(markdown.size()), &parser, &count);
  return count;
}

// The colour after the line is drawn, starting from the body colour: only
// markup within the 80 cells the viewer draws counts.
uint8_t colourAfter(std::u32string_view line, uint8_t body) {
  uint8_t colour = body;
  uint32_t cells = 0;
  for (size_t at = 0; at < line.size() && cells < 80;) {
    const MarkupUnit unit = markupUnitAt(line, at);
    if (unit.cells == 0 && unit.length == 3 && line[at + 1] != U'/' && line[at + 1] != U'#')
      colour = static_cast<uint8_t>(
          std::stoi(utf8::fromCodePoints(line.substr(at + 1, 2)), nullptr, 16));
    cells += static_cast<uint32_t>(unit.cells);
    at += unit.length;
  }
  return colour;
}

void checkExample(const Example& example, int width) {
  SCOPED_TRACE("example " + std::to_string(example.number) + " (examples line " +
               std::to_string(example.fileLine) + "), width " + std::to_string(width) + ":\n" +
               example.markdown);
  MarkdownOptions options;
  options.width = width;
  options.theme.codeBlock = 0x1C;  // a colour of its own, to know a code line by
  const RenderedMarkdown r = renderMarkdown(example.markdown, options);
  ASSERT_EQ(r.error, "");

  for (char32_t cp : utf8::toCodePoints(r.source))
    ASSERT_TRUE(cp == U'\n' || cp437FromCodePoint(cp)) << describeCodePoint(cp) << "\n" << r.source;
  for (char32_t cp : utf8::toCodePoints(r.title)) ASSERT_TRUE(cp437FromCodePoint(cp)) << r.title;
  ASSERT_LE(utf8::toCodePoints(r.title).size(), 80u) << r.title;
  const SourceText text =
      convertSource(std::span(reinterpret_cast<const uint8_t*>(r.source.data()), r.source.size()),
                    {SourceEncoding::utf8, 8});
  ASSERT_EQ(text.error, "") << r.source;
  // make's own way from the file gives the same text, with no error.
  AuthoringOptions authoring;
  authoring.encoding = SourceEncoding::utf8;
  authoring.wrap = width;
  authoring.theme = "codeblock = 1C\n";
  const PreparedSource prepared = prepareSource(
      std::span(reinterpret_cast<const uint8_t*>(example.markdown.data()), example.markdown.size()),
      "example.md", authoring);
  for (const Diagnostic& diagnostic : prepared.diagnostics)
    EXPECT_NE(diagnostic.severity, Severity::error) << diagnostic.text;
  EXPECT_EQ(prepared.text, text.text);

  std::istringstream lines(r.source);
  std::string line;
  for (int n = 1; std::getline(lines, line); ++n) {
    const std::u32string chars = utf8::toCodePoints(line);
    // A code line is kept whole, however long.
    if (line.find("~1C") == std::string::npos) {
      EXPECT_LE(cellCount(chars), static_cast<uint32_t>(width)) << "line " << n << ": " << line;
    }
    EXPECT_EQ(colourAfter(chars, options.theme.body), options.theme.body)
        << "line " << n << " leaves its colour set: " << line;
  }

  const size_t labelled = std::min(topHeadings(example.markdown), 10);
  ASSERT_EQ(r.labelLines.size(), labelled) << r.source;
  if (labelled == 0) return;
  ImageSource source;
  source.text = text.text;
  const ImageBuild build = buildImage(source);
  ASSERT_EQ(build.error, "");
  ImageReadResult read = DocumentImage::read(build.bytes);
  ASSERT_TRUE(read.image) << read.error;
  const DocumentImage& doc = *read.image;
  for (size_t k = 0; k < labelled; ++k) {
    const uint8_t label = static_cast<uint8_t>("1234567890"[k]);
    // F1 to F10 from the top of the document: the jump starts one column on.
    const auto hit = scanDocument(
        doc, 0, 1, [&](uint16_t position) { return findLabelInLine(doc, position, label); });
    ASSERT_TRUE(hit) << "no marker for label " << label << "\n" << r.source;
    EXPECT_EQ(hit->line, static_cast<int16_t>(r.labelLines[k])) << "label " << label;
    EXPECT_EQ(hit->column, 0) << "label " << label;
  }
}

TEST(CommonMarkExamples, EveryExampleRendersIntoAShowableDocument) {
#ifndef TILDESHOW_COMMONMARK_EXAMPLES
  FAIL() << "the build gave no path for the CommonMark examples";
#else
  const std::filesystem::path path = TILDESHOW_COMMONMARK_EXAMPLES;
  std::ifstream file(path);
  ASSERT_TRUE(file) << path << " is missing: scripts/commonmark_examples writes it "
                    << "(the build runs it; scripts/bootstrap installs what it needs)";
  std::stringstream content;
  content << file.rdbuf();
  const std::vector<Example> examples = readExamples(content.str());
  // The suite has some 650 examples; far fewer means the file was not read right.
  ASSERT_GE(examples.size(), 600u) << path;
  for (const Example& example : examples) {
    for (int width : {80, 20}) checkExample(example, width);
  }
#endif
}

}  // namespace
}  // namespace tildeshow

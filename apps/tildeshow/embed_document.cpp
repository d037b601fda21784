// Build-time tool: makes the built-in document's image from its source text,
// exactly as `tildeshow make` would, and writes it out as a C++ array.
//   tildeshow_embed SOURCE OUTPUT.cpp

#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "authoring/source_text.h"
#include "host/file_writer.h"
#include "image/image_writer.h"

namespace {

// The source text is converted, built into an image and written as a C++ array behind
// builtinDocumentImage. convertSource tells of a failure by a nonempty error, buildImage by empty
// bytes; either way main returns what refuse gives, status 2, which a build can stop on. The
// output is opened only when all its code is in memory.
int refuse(const std::string& what) {
  std::fprintf(stderr, "tildeshow_embed: %s\n", what.c_str());
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) return refuse("usage: tildeshow_embed SOURCE OUTPUT.cpp");
  const std::string sourcePath = argv[1];
  const std::string outputPath = argv[2];

  std::ifstream in(sourcePath, std::ios::binary);
  if (!in) return refuse("cannot read " + sourcePath);
  // Stream buffer iterators deliver every byte; reading with >> would skip white space.
  const std::vector<uint8_t> source((std::istreambuf_iterator<char>(in)),
                                    std::istreambuf_iterator<char>());

  const tildeshow::SourceText text = tildeshow::convertSource(source, {});
  if (!text.error.empty()) return refuse(sourcePath + ": " + text.error);

  tildeshow::ImageSource image;
  image.text = text.text;
  // A fixed title, so the image does not depend on the source file's name.
  const std::string title = "tildeshow";
  image.title.assign(title.begin(), title.end());
  const tildeshow::ImageBuild built = tildeshow::buildImage(image);
  if (built.bytes.empty()) return refuse(sourcePath + ": " + built.error);

  std::string code =
      "// Made at build time from the built-in document's source text.\n"
      "#include <cstdint>\n#include <span>\n\n#include \"builtin_document.h\"\n\n"
      "namespace tildeshow {\nnamespace {\nconstexpr uint8_t kImage[] = {";
  for (size_t i = 0; i < built.bytes.size(); ++i) {
    // Indexes 0, 16, 32 and so on begin a new line. The last number keeps its comma, which C++
    // allows in an initializer list.
    code += (i % 16 == 0) ? "\n    " : " ";
    code += std::to_string(built.bytes[i]) + ",";
  }
  code +=
      "\n};\n}  // namespace\n\nstd::span<const uint8_t> builtinDocumentImage() { return kImage; "
      "}\n\n}  // namespace tildeshow\n";

  // Through the writer make uses: renamed into place only when whole.
  std::string failure;
  // A null writer means begin failed and left the reason in failure; otherwise commit's answer
  // replaces it, so the one test below covers both.
  auto writer = tildeshow::FileWriter::begin(outputPath, {}, failure);
  if (writer) {
    writer->write({reinterpret_cast<const uint8_t*>(code.data()), code.size()});
    failure = writer->commit();
  }
  if (!failure.empty()) return refuse("cannot write " + outputPath + ": " + failure);
  return 0;
}

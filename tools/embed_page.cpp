// Writes the browser page template as C++ for the tildeshow binary, so that
// `tildeshow html` works where no WebAssembly toolchain is installed. Without
// a page (a build with no emscripten) the data is empty, and `tildeshow html`
// says so. The output is rewritten only when its content changes.
//
// Usage: embed_page PAGE.html OUT.cpp

#include <cstdio>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: embed_page PAGE.html OUT.cpp\n");
    return 2;
  }
  std::string page;
  if (std::ifstream in(argv[1], std::ios::binary); in)
    page.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());

  std::ostringstream cpp;
  cpp << "// Made by tools/embed_page from " << argv[1] << ".\n"
      << "#include <string_view>\n\nnamespace tildeshow::cli {\n"
      << "extern const std::string_view kWebPageTemplate;\n";
  if (page.empty()) {
    cpp << "const std::string_view kWebPageTemplate;\n";
  } else {
    // In the section of what tildeshow carries, which a viewing start never
    // reads (cmake/programs.cmake), in whole 64 KiB blocks.
    constexpr std::size_t kBlock = 65536;
    cpp << "namespace {\n"
        << "[[gnu::section(\"tildeshow_carried\"), gnu::aligned(" << kBlock
        << ")]] const char kPage[" << (page.size() / kBlock + 1) * kBlock << "] =\n\"";
    std::size_t lineBytes = 0;
    for (const char ch : page) {
      const auto c = static_cast<unsigned char>(ch);
      if (c == '\\' || c == '"') {
        cpp << '\\' << ch;
      } else if (c == '?') {
        cpp << "\\?";  // no trigraphs
      } else if (c >= 0x20 && c < 0x7F) {
        cpp << ch;
      } else {
        char octal[8];
        std::snprintf(octal, sizeof octal, "\\%03o", c);
        cpp << octal;
      }
      if (c == '\n' || ++lineBytes >= 4000) {
        cpp << "\"\n\"";
        lineBytes = 0;
      }
    }
    cpp << "\";\n}  // namespace\n"
        << "const std::string_view kWebPageTemplate{kPage, " << page.size() << "};\n";
  }
  cpp << "}  // namespace tildeshow::cli\n";

  const std::string content = cpp.str();
  std::string old;
  if (std::ifstream in(argv[2], std::ios::binary); in)
    old.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  if (old == content) return 0;
  std::ofstream out(argv[2], std::ios::binary);
  out << content;
  if (!out.flush()) {
    std::fprintf(stderr, "embed_page: cannot write %s\n", argv[2]);
    return 2;
  }
  return 0;
}

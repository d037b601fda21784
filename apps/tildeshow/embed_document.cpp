// Build-time tool: turns the built-in document's text into an image with the
// project's own writer, and writes it as a C++ array.
// Placeholder until the writer lands.
#include <cstdio>
int main(int argc, char** argv) {
  if (argc != 3) return 2;
  std::FILE* out = std::fopen(argv[2], "w");
  if (!out) return 2;
  std::fputs(
      "#include <cstdint>\n#include <span>\nnamespace tildeshow {\nstd::span<const uint8_t> "
      "builtinDocumentImage() { return {}; }\n}\n",
      out);
  std::fclose(out);
  return 0;
}

#include "source_options.h"

#include <cstdio>

#include "authoring/wrap.h"
#include "file_io.h"
#include "platform/visible_text.h"

namespace tildeshow::cli {

void addSourceOptions(CLI::App& command, SourceFlags& flags) {
  command
      .add_option("--encoding", flags.encoding,
                  "How to read the text: auto (UTF-8 when it is valid UTF-8 and not plain "
                  "ASCII, else code page 437, Latin-1 or Windows-1252, whichever its bytes look "
                  "most like, with a warning naming the first byte that is not UTF-8 and the "
                  "encoding taken), utf-8, cp437 (bytes as they are), latin1 (ISO-8859-1) or "
                  "windows-1252")
      ->type_name("ENCODING")
      ->check(CLI::IsMember(
          {"auto", "utf-8", "cp437", "latin1", "iso-8859-1", "windows-1252", "cp1252"}))
      ->capture_default_str();
  command
      .add_option("--tabs", flags.tabs,
                  "Expand tabs to the next multiple of N columns; 0 keeps them as bytes")
      ->type_name("N")
      ->check(CLI::Range(0, 255))
      ->capture_default_str();
  command
      .add_option("--from", flags.from,
                  "What the source is: auto (Markdown for a name ending in .md or .markdown, "
                  "else text), "
                  "text (tilde markup) or markdown")
      ->type_name("FORMAT")
      ->check(CLI::IsMember({"auto", "text", "markdown"}))
      ->capture_default_str();
  command.add_flag("--plain", flags.plain,
                   "The text has no markup: every tilde is stored to show as a tilde");
  // A flag with an optional value: --wrap alone is 80, --wrap=N another
  // width. A value after a space would take the input's name for one.
  command
      .add_flag("--wrap{80}", flags.wrap,
                "Break lines longer than N cells (20 to 80, default 80) at spaces; for "
                "Markdown, the width paragraphs and tables fit. Give N as --wrap=N")
      ->type_name("N")
      ->check(CLI::Range(kMinWrapWidth, kMaxWrapWidth));
  command.add_flag("--strict", flags.strict,
                   "Refuse a character without a code page 437 form instead of writing its "
                   "closest form");
  command
      .add_option("--theme", flags.theme,
                  "The colours of a Markdown document, and of the bold and underlined words of "
                  "a text formatted for a pager, from FILE (NAME = COLOUR lines; see the "
                  "authoring guide)")
      ->type_name("FILE");
  auto* book = command.add_flag(
      "--book", flags.book,
      "Make a book even of a text that fits one image (a text too large for one always "
      "makes one): NAME.EXE, its contents, and NAME1.EXE ... NAMEn.EXE, its parts");
  command
      .add_flag("--no-book", flags.noBook,
                "Refuse a text too large for one image, saying where it fits up to, instead of "
                "making a book of it")
      ->excludes(book);
}

AuthoringOptions authoringOptionsOf(const SourceFlags& flags) {
  AuthoringOptions options;
  options.encoding =
      flags.encoding == "utf-8"                                        ? SourceEncoding::utf8
      : flags.encoding == "cp437"                                      ? SourceEncoding::cp437
      : flags.encoding == "latin1" || flags.encoding == "iso-8859-1"   ? SourceEncoding::latin1
      : flags.encoding == "windows-1252" || flags.encoding == "cp1252" ? SourceEncoding::windows1252
                                                                       : SourceEncoding::automatic;
  options.tabWidth = flags.tabs;
  options.format = flags.from == "text"       ? SourceFormat::text
                   : flags.from == "markdown" ? SourceFormat::markdown
                                              : SourceFormat::automatic;
  options.plain = flags.plain;
  if (flags.wrap != 0) options.wrap = flags.wrap;
  options.strict = flags.strict;
  options.book = flags.book     ? BookMode::always
                 : flags.noBook ? BookMode::never
                                : BookMode::whenTooLarge;
  if (!flags.theme.empty()) {
    const std::vector<uint8_t> theme = readSourceText(flags.theme);
    options.theme = std::string(theme.begin(), theme.end());
    options.themeName = flags.theme;
  }
  return options;
}

void printDiagnostics(const PreparedSource& prepared, std::FILE* out) {
  for (const Diagnostic& diagnostic : prepared.diagnostics)
    std::fprintf(out, "%s\n", visibleText(diagnostic.text).c_str());
  std::fflush(out);
}

}  // namespace tildeshow::cli

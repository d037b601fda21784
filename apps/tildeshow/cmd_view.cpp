// tildeshow view: shows a document image, a self-displaying executable's
// document or a text in the terminal.

#include <cstdio>
#include <filesystem>
#include <memory>
#include <vector>

#include "authoring/source_text.h"
#include "commands.h"
#include "file_io.h"
#include "view.h"

namespace tildeshow::cli {

// Runs the view subcommand, from its options to its exit status. addViewCommand registers the
// options and a callback, and once the command line is parsed the callback hands the path to
// viewFile. There the input is either a carried document, shown as it is, or a text, first made
// into an image in memory; both end in showImage with a reader for the book's parts. ViewOptions
// holds what was typed, and viewSettingsOf turns it into what the viewer takes.
CommandPolicy commandPolicyOf(const std::string& name) {
  if (name == "allow") return CommandPolicy::allow;
  if (name == "deny") return CommandPolicy::deny;
  return CommandPolicy::ask;
}

const char* const kViewingKeys =
    "Keys while viewing:\n"
    "  Esc                 Quit.  Ctrl+C quits too, with status 130.\n"
    "  Down  Up            One line down or up.\n"
    "  PgDn  PgUp          One page (23 lines) down or up.\n"
    "  Home  End           The first or the last page.\n"
    "  Right  Left         The view 20 columns right or left.\n"
    "  F  C                Find a text; continue the search from the next line.\n"
    "  N                   Go to a line number.\n"
    "  F1 ... F10          Jump to the labels 1 ... 9 and 0.\n"
    "  T                   Write the document to a file, or to a printer (LPT1, LPT2).\n"
    "  Ctrl+S  Alt+S  U    Scroll by itself forward, backward; Ins faster, Del slower,\n"
    "                      Space pauses.\n"
    "  s                   Write through the BIOS or straight into video memory.\n"
    "A pager's q, /, ?, h, Space and : do nothing here; the first one pressed shows\n"
    "these keys on the status line.";

namespace {

// A path as a shell reads it back: as it is, or in single quotes.
std::string shellWord(const std::string& path) {
  // An empty path is not plain, so it becomes '' and still counts as a word. A character outside
  // this list, such as a space, $ or ~, gets the whole path quoted.
  const bool plain = !path.empty() && path.find_first_not_of(
                                          "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ"
                                          "0123456789_./+,:@%-") == std::string::npos;
  if (plain) return path;
  std::string quoted = "'";
  // Nothing can be escaped inside single quotes, so a quote closes them, adds \' and opens them
  // again: it's becomes 'it'\''s'.
  for (const char c : path) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return quoted + "'";
}

}  // namespace

void addViewOptions(CLI::App& command, ViewOptions& options) {
  // commandPolicyOf takes an unknown name as ask, so without this check a misspelt deny would pass
  // silently as ask.
  command
      .add_option("--commands", options.commands,
                  "What a document's commands may do: ask before each, allow, or deny")
      ->type_name("WHAT")
      ->check(CLI::IsMember({"ask", "allow", "deny"}));
  command.add_flag("--mouse", options.mouse,
                   "Scroll with the mouse wheel (the terminal's text selection then needs Shift)");
  command.add_flag("--keep-screen", options.keepScreen,
                   "Leave the last page on the terminal after Esc, as on DOS, instead of giving "
                   "the shell's screen back");
  command.add_flag("--raw", options.raw,
                   "Where the text is written instead of shown (standard output not a terminal), "
                   "write it as stored, markup and all, as text --utf8 does");
  addSourceImageOptions(command, options.document);
}

// readAnyway is a command line for the reader to type; showDocument quotes it when it refuses a
// terminal that is too small.
ViewSettings viewSettingsOf(const ViewOptions& options, std::string readAnyway) {
  ViewSettings settings;
  settings.commands = commandPolicyOf(options.commands);
  settings.mouse = options.mouse;
  settings.keepScreen = options.keepScreen;
  // Matters only where text is written instead of a screen: set, the stored text goes out as UTF-8
  // whatever the locale.
  settings.markup = options.raw;
  settings.readAnyway = std::move(readAnyway);
  return settings;
}

int viewFile(const std::string& path, const ViewOptions& options) {
  ViewInput input = readViewInput(path);
  // Standard input cannot be named again in a command, so its hint shows a pipeline with the
  // source left open.
  const ViewSettings settings =
      viewSettingsOf(options, path == "-" ? "... | tildeshow - | less"
                                          : "tildeshow " + shellWord(path) + " | less");
  // Parts carried in the file win; without them bookBeside looks in the folder of path, and for
  // "-" it finds none.
  if (input.document)
    return showImage(std::move(input.document->image), input.name, settings,
                     bookBeside(path, std::move(input.document->parts)));
  // The title is the last part of the path: docs/notes.txt gives notes.txt.
  const std::string title =
      path == "-" ? input.name : std::filesystem::path(path).filename().string();
  // A text too large for one image is a book made in memory, its parts
  // carried with its contents.
  SourceImage made = makeSourceImage(*input.text, input.name, title, options.document,
                                     contentsNameFor(path), true);
  // A refused text never reaches the viewer: its diagnostics are printed and the status is 2.
  if (made.refused()) {
    printDiagnostics(made.diagnostics);
    return 2;
  }
  // The text is made: its room is the viewer's, and the image is moved in.
  input.text.reset();
  // Only bytes and parts are moved out of made, so its summary is still there to print afterwards.
  const int status =
      showImage(std::move(made.bytes), input.name, settings, carriedBook(std::move(made.parts)));
  // After the viewer, so that it stands below its last screen: one line,
  // for a reader who only wanted to read the file.
  if (!made.summary.empty()) printDiagnostics({made.summary});
  return status;
}

void addViewCommand(CLI::App& app, int& exitStatus, ViewOptions& shared) {
  auto* view = app.add_subcommand(
      "view", "Show a document image, a self-displaying executable or a text in the terminal");
  view->footer(
      std::string("A text is made into an image in memory as make makes it (-t and the source "
                  "options as for make; a book, when it is too large for one image); one line "
                  "on standard error after the viewer ends sums up its warnings. Where standard "
                  "output is not a terminal, the text is written "
                  "as its reader sees it: the markup taken out, hidden text left blank, in the "
                  "locale's character set (with --raw as stored, as text --utf8 writes it).\n\n") +
      kViewingKeys);
  // On the heap and shared with the callback, because parsing fills it after this function has
  // returned.
  auto file = std::make_shared<std::string>();
  view->add_option("FILE", *file,
                   "A document image, a self-displaying executable, or a text to show; - reads "
                   "standard input")
      ->type_name("")
      ->required();
  addViewOptions(*view, shared);
  // shared and exitStatus are held by reference, so the caller must keep both alive until parsing
  // is done.
  view->callback([file, &shared, &exitStatus] { exitStatus = viewFile(*file, shared); });
}

}  // namespace tildeshow::cli

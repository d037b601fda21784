#pragma once
// A book: a text too large for one image, made into documents of its own.
// NAME.EXE, the contents, runs each part with a command "~/X{NAME3.EXE}";
// NAME1.EXE ... NAMEn.EXE are ordinary documents whose titles say "(part k
// of n)" of the contents' title. On DOS the contents runs a part through
// the command interpreter; every other front end shows it in place, on the
// same machine, by the rule here (BookParts), which each of them shares.

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "image/document_image.h"

namespace tildeshow {

// Parts are numbered 1 to at most this: three digits in a DOS name.
inline constexpr int kMostBookParts = 250;
// A DOS name: at most 8 characters, a dot, at most 3.
inline constexpr std::size_t kDosStemChars = 8;
inline constexpr std::size_t kDosExtensionChars = 3;

// "1 part", "7 parts".
std::string partsCounted(std::size_t parts);

// A plain DOS file name such as NAME3.EXE: letters, digits, "_" and "-",
// a stem of 1 to 8 and an extension of 1 to 3 after one dot.
bool isDosFileName(std::string_view name);

// The parts' file names beside a contents of the given file name: its stem
// (the characters DOS names take, "BOOK" if none is left) cut so that the
// stem and the largest part's number fit 8 characters, then the part's
// number and the contents' extension (".exe" unless it is .exe or .com).
struct BookPartNames {
  std::vector<std::string> names;  // part 1 first
  std::string stem;                // as the names use it
  bool cut = false;                // the contents' stem was cut or changed for it
};
BookPartNames bookPartNames(std::string_view contentsFileName, int parts);

// A part's title: the book's title, cut where the suffix needs its room,
// then " (part k of n)"; at most the title bar's 80 cells.
std::vector<uint8_t> bookPartTitle(std::span<const uint8_t> bookTitle, int part, int parts);

// The title bar's text an image carries, without the NULs that centre it.
std::span<const uint8_t> storedTitle(const DocumentImage& image);

struct PartNumber {
  int part = 0;
  int parts = 0;
};
// Whether `image` is a part of the book whose contents is `contents`: its
// title is bookPartTitle of the contents' title for some k of n.
std::optional<PartNumber> bookPartOf(const DocumentImage& image, const DocumentImage& contents);

// The name a command's tail names when it is a DOS file name and nothing
// else ("/C NAME3.EXE"); none for any other command.
std::optional<std::string> commandedFileName(std::span<const uint8_t> tailText);

// The contents' shape (authoring/book.h writes it): the first ten parts
// have keys, F1 to F10; every later one a line to go to, shown as "N 45".
inline constexpr int kKeyedParts = 10;
// The 0-based line of the contents that runs part k of n: below the lines
// the reader sees, filled to their last page's end, and one "~/T".
int contentsPartLine(int part, int parts);
// What reaches part k in its contents: "F3", or "N 45".
std::string contentsKeyOf(int part, int parts);
// The last lines of part k of n, as stored: an empty line and where the
// next part is in the contents.
std::vector<uint8_t> partEnd(int part, int parts);
// The names a contents runs its parts by (its lines "~/X{NAME3.EXE}", with
// a label before the first ten), in order.
std::vector<std::string> contentsPartNames(const DocumentImage& contents);

// Reads a document of the book by name, as the command names it: from the
// folder of the contents, or from the file that carries the whole book.
// None: there is no such document.
using BookReader = std::function<std::optional<std::vector<uint8_t>>(std::string_view name)>;

// The parts of the book a document is the contents of, as a front end finds
// them: a command names one when it is a part's file name alone, the
// reader finds it, it reads as an image, and its title says it is a part of
// this book. Anything else is an ordinary command.
class BookParts {
 public:
  BookParts() = default;  // no book: every command is an ordinary one
  BookParts(const DocumentImage& contents, BookReader read)
      : contents_(&contents), read_(std::move(read)) {}

  std::optional<DocumentImage> partNamedBy(std::span<const uint8_t> tailText) const;

 private:
  const DocumentImage* contents_ = nullptr;
  BookReader read_;
};

// A book's parts in order, each read and found to be part k of the book's
// n. A document is a book's contents when the first part it lists is its
// part 1; then every other must be there, else `missing` names the first
// that is not (or is not of this book).
struct BookRead {
  std::vector<DocumentImage> parts;
  std::string missing;
  bool isBook() const { return !parts.empty() || !missing.empty(); }
  bool whole() const { return !parts.empty() && missing.empty(); }
};
BookRead bookPartsOf(const DocumentImage& contents, const BookReader& read);
// A part's own text: the stored text without the lines partEnd gave it.
std::span<const uint8_t> partOwnText(const DocumentImage& part, int number, int parts);

// How a front end shows a part in place: on the machine the contents runs
// on, by `show` (a viewer of its own there, until it quits), then back to
// the contents' command path, which shows the continue message and goes
// home as after any command. One level deep: a part's own commands are
// ordinary ones.
class PartsInPlace {
 public:
  PartsInPlace(BookParts parts, std::function<void(const DocumentImage&)> show)
      : parts_(std::move(parts)), show_(std::move(show)) {}

  // True when the command named a part, which has been shown.
  bool show(std::span<const uint8_t> tailText);

 private:
  BookParts parts_;
  std::function<void(const DocumentImage&)> show_;
  bool showing_ = false;
};

// A list of images in one file, each with the name a command finds it by:
//   [image 0][image 1]...[image m-1]
//   [m entries: image length, 4 bytes little-endian; name, 12 bytes NUL-padded]
//   [m, 4 bytes little-endian][kBookMagic, 16 bytes]
// A self-displaying executable of a book is the viewer and such a list; the
// browser page of a book carries one. Image 0 is the contents.
struct NamedImage {
  std::string name;
  std::vector<uint8_t> bytes;
};
inline constexpr std::array<uint8_t, 16> kBookMagic = {'T', 'I', 'L', 'D', 'E', 'S', 'H', 'O',
                                                       'W', '-', 'B', 'O', 'O', 'K', 0,   0};
inline constexpr std::size_t kBookNameBytes = 12;
inline constexpr std::size_t kBookEntryBytes = 4 + kBookNameBytes;
inline constexpr std::size_t kBookTrailerBytes = 4 + kBookMagic.size();
// The most a list holds: the contents and every part, each an image of at
// most kLargestImageBytes (image/native_trailer.h).
inline constexpr std::size_t kMostBookImages = 1 + kMostBookParts;

std::vector<uint8_t> imageList(std::span<const NamedImage> images);
// A file's end is read in three steps: its last kBookTrailerBytes give the
// number of images, if it ends with a list; the entries before them, the
// list's whole length (with the entries and the trailer); then the list.
std::optional<uint32_t> imageListCount(std::span<const uint8_t> trailer);
// `tail`: the file's last kBookTrailerBytes + count * kBookEntryBytes bytes.
// None when an entry breaks the bounds (an image longer than an image can
// be, a name that is not one).
std::optional<uint64_t> imageListBytes(std::span<const uint8_t> tail);
// The images of a list that `bytes` ends with; none when it ends with none,
// or with one whose entries do not fit it or break the bounds.
std::optional<std::vector<NamedImage>> imagesOfList(std::span<const uint8_t> bytes);

}  // namespace tildeshow

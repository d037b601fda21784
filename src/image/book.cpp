#include "image/book.h"

#include <algorithm>
#include <charconv>

#include "image/native_trailer.h"

namespace tildeshow {
namespace {

bool dosNameChar(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' ||
         c == '-';
}

bool allDosNameChars(std::string_view s) {
  return std::all_of(s.begin(), s.end(), dosNameChar);
}

bool equalsIgnoringCase(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return (x >= 'A' && x <= 'Z' ? x - 'A' + 'a' : x) ==
                  (y >= 'A' && y <= 'Z' ? y - 'A' + 'a' : y);
         });
}

uint32_t littleEndian32(std::span<const uint8_t> four) {
  return uint32_t{four[0]} | uint32_t{four[1]} << 8 | uint32_t{four[2]} << 16 |
         uint32_t{four[3]} << 24;
}

void appendLittleEndian32(std::vector<uint8_t>& out, uint32_t value) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(value >> (8 * i)));
}

std::string suffixOf(int part, int parts) {
  return "(part " + std::to_string(part) + " of " + std::to_string(parts) + ")";
}

// "(part K of N)" at the end of a title: K and N, each 1 to 3 digits.
std::optional<PartNumber> numberAtEnd(std::string_view title) {
  const std::size_t open = title.rfind("(part ");
  if (open == std::string_view::npos || !title.ends_with(')')) return std::nullopt;
  std::string_view rest = title.substr(open + 6, title.size() - open - 7);
  const std::size_t of = rest.find(" of ");
  if (of == std::string_view::npos) return std::nullopt;
  PartNumber number;
  const auto read = [](std::string_view digits, int& into) {
    if (digits.empty() || digits.size() > 3 || digits[0] == '0') return false;
    const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), into);
    return error == std::errc() && end == digits.data() + digits.size();
  };
  if (!read(rest.substr(0, of), number.part) || !read(rest.substr(of + 4), number.parts))
    return std::nullopt;
  if (number.part > number.parts || number.parts > kMostBookParts) return std::nullopt;
  return number;
}

}  // namespace

std::string partsCounted(std::size_t parts) {
  return std::to_string(parts) + (parts == 1 ? " part" : " parts");
}

bool isDosFileName(std::string_view name) {
  const std::size_t dot = name.find('.');
  if (dot == std::string_view::npos || dot == 0 || dot > kDosStemChars) return false;
  const std::string_view extension = name.substr(dot + 1);
  return !extension.empty() && extension.size() <= kDosExtensionChars &&
         allDosNameChars(name.substr(0, dot)) && allDosNameChars(extension);
}

BookPartNames bookPartNames(std::string_view contentsFileName, int parts) {
  const std::size_t dot = contentsFileName.rfind('.');
  const std::string_view stem = dot == std::string_view::npos || dot == 0
                                    ? contentsFileName
                                    : contentsFileName.substr(0, dot);
  const std::string_view extension =
      stem.size() == contentsFileName.size() ? std::string_view() : contentsFileName.substr(dot);
  BookPartNames made;
  for (const char c : stem)
    if (dosNameChar(c)) made.stem += c;
  if (made.stem.empty()) made.stem = "BOOK";
  const std::size_t digits = std::to_string(std::max(parts, 1)).size();
  if (made.stem.size() > kDosStemChars - digits) made.stem.resize(kDosStemChars - digits);
  made.cut = made.stem != stem;
  const bool runs = equalsIgnoringCase(extension, ".exe") || equalsIgnoringCase(extension, ".com");
  const bool upper =
      std::none_of(made.stem.begin(), made.stem.end(), [](char c) { return c >= 'a' && c <= 'z'; });
  const std::string ending = runs ? std::string(extension) : upper ? ".EXE" : ".exe";
  for (int part = 1; part <= parts; ++part)
    made.names.push_back(made.stem + std::to_string(part) + ending);
  return made;
}

std::vector<uint8_t> bookPartTitle(std::span<const uint8_t> bookTitle, int part, int parts) {
  const std::string suffix = suffixOf(part, parts);
  std::vector<uint8_t> title(bookTitle.begin(), bookTitle.end());
  if (!title.empty()) {
    title.resize(std::min(title.size(), layout::kTitleBuffer.size - suffix.size() - 1));
    title.push_back(' ');
  }
  title.insert(title.end(), suffix.begin(), suffix.end());
  return title;
}

std::span<const uint8_t> storedTitle(const DocumentImage& image) {
  auto cells = image.bytes(layout::kTitleBuffer.address, layout::kTitleBuffer.size);
  std::size_t from = 0, to = cells.size();
  while (from < to && cells[from] == 0) ++from;
  while (to > from && cells[to - 1] == 0) --to;
  return cells.subspan(from, to - from);
}

std::optional<PartNumber> bookPartOf(const DocumentImage& image, const DocumentImage& contents) {
  const std::span<const uint8_t> title = storedTitle(image);
  const auto number = numberAtEnd({reinterpret_cast<const char*>(title.data()), title.size()});
  if (!number) return std::nullopt;
  const std::vector<uint8_t> expected =
      bookPartTitle(storedTitle(contents), number->part, number->parts);
  if (!std::equal(title.begin(), title.end(), expected.begin(), expected.end()))
    return std::nullopt;
  return number;
}

std::optional<std::string> commandedFileName(std::span<const uint8_t> tailText) {
  constexpr std::string_view kSwitch = "/C ";
  const std::string_view tail(reinterpret_cast<const char*>(tailText.data()), tailText.size());
  if (!tail.starts_with(kSwitch)) return std::nullopt;
  const std::string_view name = tail.substr(kSwitch.size());
  if (!isDosFileName(name)) return std::nullopt;
  return std::string(name);
}

std::optional<DocumentImage> BookParts::partNamedBy(std::span<const uint8_t> tailText) const {
  if (contents_ == nullptr || !read_) return std::nullopt;
  const auto name = commandedFileName(tailText);
  if (!name) return std::nullopt;
  std::optional<std::vector<uint8_t>> bytes = read_(*name);
  if (!bytes) return std::nullopt;
  ImageReadResult read = DocumentImage::read(std::move(*bytes));
  if (!read.image || !bookPartOf(*read.image, *contents_)) return std::nullopt;
  return std::move(read.image);
}

int contentsPartLine(int part, int parts) {
  // The lines the reader sees (the title, an empty line, "A book of ...",
  // an empty line, the parts, an empty line, what to press: one line more
  // past ten parts), filled to the end of their last page, so that paging
  // shows each of them without drawing the lines below.
  const int visible = 6 + parts + (parts > kKeyedParts ? 1 : 0);
  const int rows = layout::kWindowRows;
  return (visible + rows - 1) / rows * rows + part;
}

std::string contentsKeyOf(int part, int parts) {
  if (part <= kKeyedParts) return "F" + std::to_string(part);
  return "N " + std::to_string(contentsPartLine(part, parts) + 1);
}

std::vector<uint8_t> partEnd(int part, int parts) {
  std::string lines = "\r\nEnd of part " + std::to_string(part);
  if (part == parts)
    lines += ", the last. Esc returns to the contents.";
  else
    lines += ". Esc returns to the contents; part " + std::to_string(part + 1) + " is " +
             contentsKeyOf(part + 1, parts) + " there.";
  lines += "\r\n";
  return {lines.begin(), lines.end()};
}

std::vector<std::string> contentsPartNames(const DocumentImage& contents) {
  std::vector<std::string> names;
  const std::span<const uint8_t> text = contents.text();
  for (std::size_t at = 0; at < text.size();) {
    std::size_t end = at;
    while (end < text.size() && text[end] != '\r') ++end;
    std::string_view line(reinterpret_cast<const char*>(text.data() + at), end - at);
    at = end + 2;
    if (line.size() >= 3 && line.starts_with("~#") && line[2] >= '0' && line[2] <= '9')
      line.remove_prefix(3);
    if (!line.starts_with("~/X{") || !line.ends_with('}')) continue;
    const std::string_view name = line.substr(4, line.size() - 5);
    if (isDosFileName(name)) names.emplace_back(name);
  }
  return names;
}

BookRead bookPartsOf(const DocumentImage& contents, const BookReader& read) {
  BookRead book;
  const std::vector<std::string> names = contentsPartNames(contents);
  if (names.empty() || !read) return book;
  for (const std::string& name : names) {
    std::optional<std::vector<uint8_t>> bytes = read(name);
    std::optional<DocumentImage> part;
    if (bytes) part = std::move(DocumentImage::read(std::move(*bytes)).image);
    const auto number = part ? bookPartOf(*part, contents) : std::nullopt;
    if (!number || number->part != static_cast<int>(book.parts.size()) + 1 ||
        number->parts != static_cast<int>(names.size())) {
      if (!book.parts.empty()) book.missing = name;
      return book;
    }
    book.parts.push_back(std::move(*part));
  }
  return book;
}

std::span<const uint8_t> partOwnText(const DocumentImage& part, int number, int parts) {
  const std::span<const uint8_t> text = part.text();
  const std::vector<uint8_t> end = partEnd(number, parts);
  if (text.size() >= end.size() && std::equal(end.begin(), end.end(), text.end() - end.size()))
    return text.first(text.size() - end.size());
  return text;
}

bool PartsInPlace::show(std::span<const uint8_t> tailText) {
  if (showing_) return false;
  const std::optional<DocumentImage> part = parts_.partNamedBy(tailText);
  if (!part) return false;
  showing_ = true;
  try {
    show_(*part);
  } catch (...) {
    showing_ = false;
    throw;
  }
  showing_ = false;
  return true;
}

std::vector<uint8_t> imageList(std::span<const NamedImage> images) {
  std::vector<uint8_t> list;
  for (const NamedImage& image : images)
    list.insert(list.end(), image.bytes.begin(), image.bytes.end());
  for (const NamedImage& image : images) {
    appendLittleEndian32(list, static_cast<uint32_t>(image.bytes.size()));
    std::array<uint8_t, kBookNameBytes> name{};
    std::copy_n(image.name.begin(), std::min(image.name.size(), name.size()), name.begin());
    list.insert(list.end(), name.begin(), name.end());
  }
  appendLittleEndian32(list, static_cast<uint32_t>(images.size()));
  list.insert(list.end(), kBookMagic.begin(), kBookMagic.end());
  return list;
}

std::optional<uint32_t> imageListCount(std::span<const uint8_t> trailer) {
  if (trailer.size() < kBookTrailerBytes) return std::nullopt;
  trailer = trailer.last(kBookTrailerBytes);
  if (!std::equal(kBookMagic.begin(), kBookMagic.end(), trailer.begin() + 4)) return std::nullopt;
  const uint32_t count = littleEndian32(trailer);
  if (count == 0 || count > kMostBookImages) return std::nullopt;
  return count;
}

std::optional<uint64_t> imageListBytes(std::span<const uint8_t> tail) {
  const auto count = imageListCount(tail);
  if (!count) return std::nullopt;
  const std::size_t entries = std::size_t{*count} * kBookEntryBytes;
  if (tail.size() < entries + kBookTrailerBytes) return std::nullopt;
  const auto table = tail.subspan(tail.size() - kBookTrailerBytes - entries, entries);
  uint64_t total = entries + kBookTrailerBytes;
  for (std::size_t at = 0; at < entries; at += kBookEntryBytes) {
    const uint32_t bytes = littleEndian32(table.subspan(at, 4));
    if (bytes == 0 || bytes > kLargestImageBytes) return std::nullopt;
    total += bytes;
  }
  return total;
}

std::optional<std::vector<NamedImage>> imagesOfList(std::span<const uint8_t> bytes) {
  const auto count = imageListCount(bytes);
  if (!count) return std::nullopt;
  const std::size_t entries = std::size_t{*count} * kBookEntryBytes;
  if (bytes.size() < entries + kBookTrailerBytes) return std::nullopt;
  const auto total = imageListBytes(bytes.last(entries + kBookTrailerBytes));
  if (!total || *total > bytes.size()) return std::nullopt;
  const auto table = bytes.subspan(bytes.size() - kBookTrailerBytes - entries, entries);
  std::vector<NamedImage> images;
  std::size_t at = bytes.size() - static_cast<std::size_t>(*total);
  for (std::size_t entry = 0; entry < entries; entry += kBookEntryBytes) {
    const uint32_t length = littleEndian32(table.subspan(entry, 4));
    const auto name = table.subspan(entry + 4, kBookNameBytes);
    const auto end = std::find(name.begin(), name.end(), uint8_t{0});
    images.push_back(
        {std::string(name.begin(), end),
         std::vector<uint8_t>(bytes.begin() + static_cast<std::ptrdiff_t>(at),
                              bytes.begin() + static_cast<std::ptrdiff_t>(at + length))});
    at += length;
  }
  return images;
}

}  // namespace tildeshow

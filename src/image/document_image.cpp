#include "image/document_image.h"

#include <algorithm>
#include <cstdio>
#include <string>

#include "platform/text_bytes.h"

namespace tildeshow {

namespace L = layout;

namespace {

std::string hex(uint32_t value, int digits = 4) {
  char buffer[16];
  std::snprintf(buffer, sizeof buffer, "0x%0*X", digits, value);
  return buffer;
}

uint16_t fileWord(const std::vector<uint8_t>& file, std::size_t offset) {
  return static_cast<uint16_t>(file[offset] | (file[offset + 1] << 8));
}

uint32_t fileOffset(uint32_t address) {
  return address - L::kFileToAddress;
}

// The text of what is wrong, made only for an image that fails: its code
// goes with the program's cold code, away from what every start runs.
template <class Text>
[[gnu::cold, gnu::noinline]] std::string why(Text text) {
  return text();
}

struct FieldRoom {
  const char* name;
  uint16_t address;
  uint8_t room;
};
constexpr FieldRoom kFields[] = {
    {"fileNameField", L::kFileNameField, L::kFileNameLength},
    {"searchField", L::kSearchField, L::kSearchFieldLength},
    {"lineNumberField", L::kLineNumberField, L::kLineNumberLength},
};

// The header, and a file long enough to reach the text.
std::string checkHeader(const std::vector<uint8_t>& file) {
  const std::size_t size = file.size();
  if (size < 2 || file[0] != 'M' || file[1] != 'Z')
    return "no MZ signature at file offset 0x00: not a document image";
  if (size < L::kHeaderBytes)
    return why([&] {
      return "file too short: " + std::to_string(size) + " bytes end inside the 64-byte header";
    });
  const uint16_t headerParagraphs = fileWord(file, L::header::kHeaderParagraphsField);
  if (headerParagraphs != L::kHeaderParagraphs)
    return why([&] {
      return "header size at file offset 0x08 is " + std::to_string(headerParagraphs) +
             " paragraphs, not 4";
    });
  if (size < fileOffset(L::kTextBase))
    return why([&] {
      return "file too short: it ends at address " +
             hex(static_cast<uint32_t>(size) + L::kFileToAddress) + ", before the text at " +
             hex(L::kTextBase);
    });
  return {};
}

// The text and its LineTable within the segment and the file.
std::string checkExtent(const DocumentImage& image, const std::vector<uint8_t>& file) {
  const int16_t entryCount = image.entryCount();
  if (entryCount < 1)
    return why([&] {
      return "entryCount at " + hex(L::kEntryCount) + " is " + std::to_string(entryCount) +
             "; it must be at least 1";
    });
  const uint32_t textEnd = uint32_t{L::kTextBase} + image.textLength();
  const uint32_t imageEnd = image.imageEnd();
  if (imageEnd > L::kSegmentBytes)
    return why([&] {
      return "the image does not fit the program segment: textBase + textLength (at " +
             hex(L::kTextLength) + ") + 2 x entryCount (at " + hex(L::kEntryCount) + ") is " +
             hex(imageEnd, 5);
    });
  if (image.lineTableAddress() != textEnd)
    return why([&] {
      return "lineTableAddress at " + hex(L::kLineTableAddress) + " is " +
             hex(image.lineTableAddress()) + ", not textBase + textLength (" + hex(textEnd) + ")";
    });
  if (file.size() < fileOffset(imageEnd))
    return why([&] {
      return "file too short: it ends at address " +
             hex(static_cast<uint32_t>(file.size()) + L::kFileToAddress) +
             ", before the end of the LineTable at " + hex(imageEnd, imageEnd > 0xFFFF ? 5 : 4);
    });
  return {};
}

// The LineTable's entries, from the text base to the text's end, each
// after a CR LF; the table lies within the file (checkExtent).
std::string checkLineTable(const DocumentImage& image, const std::vector<uint8_t>& file) {
  const std::size_t size = file.size();
  const uint32_t textEnd = uint32_t{L::kTextBase} + image.textLength();
  const uint16_t table = image.lineTableAddress();
  auto entryAt = [&](int i) { return static_cast<uint16_t>(table + 2 * i); };
  if (image.lineStart(0) != L::kTextBase)
    return why([&] {
      return "LineTable entry 0 at " + hex(table) + " is " + hex(image.lineStart(0)) +
             ", not textBase (" + hex(L::kTextBase) + ")";
    });
  const int last = image.entryCount() - 1;
  if (image.lineStart(static_cast<int16_t>(last)) != textEnd)
    return why([&] {
      return "LineTable last entry " + std::to_string(last) + " at " + hex(entryAt(last)) + " is " +
             hex(image.lineStart(static_cast<int16_t>(last))) + ", not textBase + textLength (" +
             hex(textEnd) + ")";
    });
  // A valid image has thousands of lines and this runs on every start: the
  // table, inside the file, is read from the file's bytes, and the words
  // are made only for the entry that fails.
  const uint8_t* entries = file.data() + fileOffset(table);
  const auto entryWord = [entries](int i) {
    return static_cast<uint16_t>(entries[2 * i] | entries[2 * i + 1] << 8);
  };
  // An increasing entry is above the text base; one past the file's end
  // follows no CR LF.
  const auto isByte = [&file, size](uint32_t address, uint8_t value) {
    const std::size_t at = fileOffset(address);
    return at < size && file[at] == value;
  };
  for (int i = 1; i <= last; ++i) {
    const uint16_t previous = entryWord(i - 1);
    const uint16_t entry = entryWord(i);
    const auto where = [&] {
      return "LineTable entry " + std::to_string(i) + " at " + hex(entryAt(i));
    };
    if (entry <= previous)
      return why([&] {
        return where() + " (" + hex(entry) + ") does not increase on entry " +
               std::to_string(i - 1) + " (" + hex(previous) + ")";
      });
    if (entry < previous + 2 || !isByte(entry - 2u, bytes::kCarriageReturn) ||
        !isByte(entry - 1u, bytes::kLineFeed))
      return why([&] { return where() + " does not follow a CR LF"; });
  }
  return {};
}

// The title, and each field's stored length within its room and followed
// by its NUL: the name or text a field gives is what stands before its
// first NUL, so without that terminator it would take a character the
// prompt never shows.
std::string checkFields(const DocumentImage& image) {
  if (image.at(L::kTitleEnd) != 0)
    return why([&] {
      return "the title runs past the 80 cells of titleBuffer: the byte at " + hex(L::kTitleEnd) +
             " is " + hex(image.at(L::kTitleEnd), 2) + ", not 0";
    });
  for (const FieldRoom& field : kFields) {
    const uint8_t stored = image.at(field.address);
    if (stored > field.room)
      return why([&] {
        return std::string(field.name) + " maximum length at " + hex(field.address) + " is " +
               std::to_string(stored) + "; its room holds " + std::to_string(field.room);
      });
    const uint16_t terminator = static_cast<uint16_t>(field.address + 1 + stored);
    if (image.at(terminator) != 0)
      return why([&] {
        return std::string(field.name) + " has no NUL after its " + std::to_string(stored) +
               " characters: the byte at " + hex(terminator) + " is " +
               hex(image.at(terminator), 2);
      });
  }
  return {};
}

// Every check the viewer relies on; empty when the file passes.
std::string check(const DocumentImage& image, const std::vector<uint8_t>& file) {
  std::string why = checkHeader(file);
  if (why.empty()) why = checkExtent(image, file);
  if (why.empty()) why = checkLineTable(image, file);
  if (why.empty()) why = checkFields(image);
  return why;
}

}  // namespace

// Things DOS runs anyway: the viewer shows the document, info reports them.
std::vector<std::string> DocumentImage::notes() const {
  const DocumentImage& image = *this;
  const std::vector<uint8_t>& file = file_;
  std::vector<std::string> out;
  const std::size_t size = file.size();
  const uint16_t lastPage = fileWord(file, L::header::kLastPageBytes);
  const uint16_t pages = fileWord(file, L::header::kPages);
  const uint64_t expectedPages = (size + 511) / 512;
  if (pages != expectedPages || lastPage != size % 512)
    out.push_back("header file size fields (pages at 0x04: " + std::to_string(pages) +
                  ", last page at 0x02: " + std::to_string(lastPage) + ") disagree with the " +
                  std::to_string(size) + "-byte file (" + std::to_string(expectedPages) + ", " +
                  std::to_string(size % 512) + ")");
  const uint32_t imageBytes = image.imageEnd() - L::kImageBase;
  const uint16_t minExtra = fileWord(file, L::header::kMinExtraParagraphs);
  const uint32_t expectedMinExtra = L::kSegmentParagraphs - (imageBytes + 15) / 16;
  if (minExtra != expectedMinExtra)
    out.push_back("minimum extra paragraphs at 0x0A is " + std::to_string(minExtra) +
                  "; an image of " + std::to_string(imageBytes) + " bytes needs " +
                  std::to_string(expectedMinExtra));
  if (image.imageEnd() > L::kImageEndLimit)
    out.push_back("the image ends at " + hex(image.imageEnd(), image.imageEnd() > 0xFFFF ? 5 : 4) +
                  ", " + std::to_string(image.imageEnd() - L::kImageEndLimit) + " bytes above " +
                  hex(L::kImageEndLimit) +
                  ": on DOS the loader's stack there can overwrite the last LineTable entries, "
                  "and the last lines then show wrong");
  const std::size_t end = fileOffset(image.imageEnd());
  if (size > end)
    out.push_back(std::to_string(size - end) + (size - end == 1 ? " byte" : " bytes") +
                  " after the end of the LineTable at " +
                  hex(image.imageEnd(), image.imageEnd() > 0xFFFF ? 5 : 4));
  return out;
}

ImageReadResult DocumentImage::read(std::vector<uint8_t> fileBytes) {
  ImageReadResult result;
  DocumentImage image(std::move(fileBytes));
  result.error = check(image, image.file_);
  if (!result.error.empty()) return result;
  result.image = std::move(image);
  return result;
}

uint8_t DocumentImage::at(uint16_t address) const {
  if (address < L::kImageBase || fileOffset(address) >= file_.size()) {
    ++strayReads_;
    return bytes::kCarriageReturn;
  }
  return file_[fileOffset(address)];
}

uint16_t DocumentImage::word(uint16_t address) const {
  return static_cast<uint16_t>(at(address) | (at(static_cast<uint16_t>(address + 1)) << 8));
}

std::span<const uint8_t> DocumentImage::bytes(uint16_t address, uint16_t size) const {
  // A range that leaves the file gives what lies inside it and counts a stray read.
  if (address < L::kImageBase || fileOffset(address) > file_.size()) {
    ++strayReads_;
    return {};
  }
  const std::size_t offset = fileOffset(address);
  const std::size_t inside = std::min<std::size_t>(size, file_.size() - offset);
  if (inside < size) ++strayReads_;
  return std::span<const uint8_t>(file_).subspan(offset, inside);
}

uint16_t DocumentImage::lineStart(int16_t line) const {
  return word(static_cast<uint16_t>(lineTableAddress() + 2 * line));
}

uint32_t DocumentImage::imageEnd() const {
  return uint32_t{textBase()} + textLength() + 2u * static_cast<uint16_t>(entryCount());
}

}  // namespace tildeshow

#include "image/image_writer.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "image/image_layout.h"
#include "image/viewer_code.h"
#include "platform/text_bytes.h"

namespace tildeshow {

namespace L = layout;

namespace {

// The writer works in program-segment addresses, as the layout table does.
class ImageBytes {
 public:
  explicit ImageBytes(std::size_t fileBytes) : file_(fileBytes, 0) {}
  // In `storage`, whose first `size` bytes are moved up to `address`; every
  // other byte is 0.
  ImageBytes(std::vector<uint8_t> storage, std::size_t size, uint32_t address,
             std::size_t fileBytes)
      : file_(std::move(storage)) {
    const std::size_t offset = address - L::kFileToAddress;
    file_.resize(fileBytes);
    std::memmove(file_.data() + offset, file_.data(), size);
    std::fill_n(file_.begin(), offset, uint8_t{0});
    std::fill(file_.begin() + static_cast<std::ptrdiff_t>(offset + size), file_.end(), uint8_t{0});
  }
  uint8_t* at(uint32_t address) { return &file_[address - L::kFileToAddress]; }
  void put8(uint32_t address, uint8_t value) { *at(address) = value; }
  void put16(uint32_t address, uint16_t value) {
    put8(address, static_cast<uint8_t>(value));
    put8(address + 1, static_cast<uint8_t>(value >> 8));
  }
  void putBytes(uint32_t address, const uint8_t* data, std::size_t size) {
    std::copy(data, data + size, at(address));
  }
  void putText(uint32_t address, const char* text) {
    putBytes(address, reinterpret_cast<const uint8_t*>(text), std::strlen(text));
  }
  // File offsets, for the header in front of the image.
  void header16(uint16_t offset, uint16_t value) {
    file_[offset] = static_cast<uint8_t>(value);
    file_[offset + 1u] = static_cast<uint8_t>(value >> 8);
  }
  std::vector<uint8_t> take() { return std::move(file_); }

 private:
  std::vector<uint8_t> file_;
};

void appendText(std::vector<uint8_t>& out, const std::string& text) {
  out.insert(out.end(), text.begin(), text.end());
}

std::string bannerText() {
  return std::string("tildeshow ") + TILDESHOW_VERSION +
         " - self-displaying documents\r\n"
         "by the tildeshow authors\r\n";
}

// Our own words, used when the publisher gives none.
constexpr const char* kOwnNotice =
    "This file carries a text document together with its\r\n"
    "own viewer. The publisher of the text has not said on\r\n"
    "what terms it may be reprinted; ask before copying it.\r\n"
    "On other systems, run: tildeshow view FILE\r\n"
    "To read the document on DOS,\r\n";

// The closing part: an empty line, the closing line, CR LF and the end byte.
std::vector<uint8_t> closingPart() {
  std::vector<uint8_t> out{bytes::kLineFeed};
  appendText(out, L::kListingNoticeClosing);
  appendText(out, "\r\n");
  out.push_back(L::kListingNoticeEnd);
  return out;
}

// Publisher's words: every line end becomes CR LF, and the last line (even an
// empty one) gets one, so the closing line always starts a line of its own.
std::vector<uint8_t> normaliseNotice(const std::vector<uint8_t>& words) {
  std::vector<uint8_t> out;
  for (std::size_t i = 0; i < words.size(); ++i) {
    const uint8_t b = words[i];
    if (b == bytes::kCarriageReturn || b == bytes::kLineFeed) {
      if (b == bytes::kCarriageReturn && i + 1 < words.size() && words[i + 1] == bytes::kLineFeed)
        ++i;
      out.push_back(bytes::kCarriageReturn);
      out.push_back(bytes::kLineFeed);
    } else {
      out.push_back(b);
    }
  }
  if (out.empty() || out.back() != bytes::kLineFeed) {
    out.push_back(bytes::kCarriageReturn);
    out.push_back(bytes::kLineFeed);
  }
  return out;
}

uint32_t listingNoticeRoom() {
  return L::kListingNotice.size - static_cast<uint32_t>(bannerText().size() + closingPart().size());
}

std::optional<std::vector<uint8_t>> buildListingNotice(
    const std::optional<std::vector<uint8_t>>& publisherWords, std::string& error) {
  std::vector<uint8_t> words;
  if (publisherWords) {
    words = normaliseNotice(*publisherWords);
    if (std::find(words.begin(), words.end(), L::kListingNoticeEnd) != words.end()) {
      error = "the listing notice may not hold the byte 0x1A, which ends a text listing";
      return std::nullopt;
    }
  } else {
    appendText(words, kOwnNotice);
  }
  const uint32_t room = listingNoticeRoom();
  if (words.size() > room) {
    error = "the listing notice is " + std::to_string(words.size()) + " bytes; it has room for " +
            std::to_string(room);
    return std::nullopt;
  }
  std::vector<uint8_t> block;
  appendText(block, bannerText());
  // Spaces at the end of the notice's last line keep the block at its fixed size.
  std::size_t padAt = words.size();
  if (padAt >= 2 && words[padAt - 1] == bytes::kLineFeed &&
      words[padAt - 2] == bytes::kCarriageReturn)
    padAt -= 2;
  words.insert(words.begin() + static_cast<std::ptrdiff_t>(padAt), room - words.size(),
               bytes::kSpace);
  block.insert(block.end(), words.begin(), words.end());
  const auto closing = closingPart();
  block.insert(block.end(), closing.begin(), closing.end());
  return block;
}

}  // namespace

uint32_t textRoom(uint32_t lineCount) {
  const uint64_t fixed = uint64_t{L::kTextBase} + 2 * (uint64_t{lineCount} + 1);
  return fixed >= L::kImageEndLimit ? 0 : static_cast<uint32_t>(L::kImageEndLimit - fixed);
}

std::string sizeRefusal(uint64_t textBytes, uint32_t lineCount) {
  const uint64_t imageEnd = uint64_t{L::kTextBase} + textBytes + 2 * (uint64_t{lineCount} + 1);
  // The image keeps clear of the loader's stack at the top of the segment.
  if (imageEnd <= L::kImageEndLimit) return {};
  const uint64_t over = imageEnd - L::kImageEndLimit;
  return "the document does not fit the program segment: " + std::to_string(over) +
         (over == 1 ? " byte" : " bytes") + " too many (" + std::to_string(lineCount) + " lines, " +
         std::to_string(textBytes) + " text bytes; room for " +
         std::to_string(textRoom(lineCount)) + " with that many lines)";
}

namespace {

// Lines end in CR LF and CR and LF occur nowhere else: the offset just
// after each CR LF.
std::optional<std::vector<uint32_t>> lineEndsOf(const std::vector<uint8_t>& text,
                                                std::string& error) {
  std::vector<uint32_t> lineEnds;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const uint8_t b = text[i];
    if (b == bytes::kCarriageReturn && i + 1 < text.size() && text[i + 1] == bytes::kLineFeed) {
      lineEnds.push_back(static_cast<uint32_t>(i + 2));
      ++i;
    } else if (b == bytes::kCarriageReturn || b == bytes::kLineFeed) {
      error = "text byte " + std::to_string(i) + " is a CR or LF outside a CR LF line end";
      return std::nullopt;
    }
  }
  if (!text.empty() && (lineEnds.empty() || lineEnds.back() != text.size())) {
    error = "the text's last line has no CR LF";
    return std::nullopt;
  }
  return lineEnds;
}

void putHeader(ImageBytes& out, uint32_t fileBytes, uint32_t imageBytes) {
  out.header16(L::header::kSignature, 'M' | ('Z' << 8));
  out.header16(L::header::kLastPageBytes, static_cast<uint16_t>(fileBytes % 512));
  out.header16(L::header::kPages, static_cast<uint16_t>((fileBytes + 511) / 512));
  out.header16(L::header::kRelocations, 0);
  out.header16(L::header::kHeaderParagraphsField, L::kHeaderParagraphs);
  out.header16(L::header::kMinExtraParagraphs,
               static_cast<uint16_t>(L::kSegmentParagraphs - (imageBytes + 15) / 16));
  out.header16(L::header::kMaxExtraParagraphs, L::header::kMaxExtraValue);
  out.header16(L::header::kInitialSs, L::header::kInitialSsValue);
  out.header16(L::header::kInitialSp, L::header::kInitialSpValue);
  out.header16(L::header::kChecksum, 0);
  out.header16(L::header::kInitialIp, L::header::kInitialIpValue);
  out.header16(L::header::kInitialCs, L::header::kInitialCsValue);
  out.header16(L::header::kRelocationTable, L::header::kRelocationTableValue);
  out.header16(L::header::kOverlay, 0);
}

// The real-mode viewer (assembled at build time), notice and messages.
// The two state bytes in the viewer code region are 0 in the assembly.
void putCodeAndMessages(ImageBytes& out, const std::vector<uint8_t>& notice) {
  for (const auto& [region, code] :
       {std::pair{L::kEntryCode, std::span<const uint8_t>(viewer_code::entryCode())},
        {L::kViewerCode, std::span<const uint8_t>(viewer_code::viewerCode())},
        {L::kCommandCode, std::span<const uint8_t>(viewer_code::commandCode())}})
    out.putBytes(region.address, code.data(), code.size());
  out.putBytes(L::kListingNotice.address, notice.data(), notice.size());
  out.putText(L::kContinueMessage.address, L::kContinueText);
  out.putText(L::kVideoModeMessage.address, L::kVideoModeText);
}

// The settings block and the data area; fields not named here are 0.
void putSettingsAndData(ImageBytes& out, const std::vector<uint8_t>& title, uint32_t textSize,
                        uint32_t lines) {
  out.put16(L::kVideoSegment, L::kInitialVideoSegment);
  out.put16(L::kStatusPort, L::kInitialStatusPort);

  out.putText(L::kWriteMessage.address, L::kWriteText);
  out.put8(L::kFileNameField, L::kFileNameLength);
  out.put8(L::kTextAttribute, L::kInitialTextAttribute);
  out.putText(L::kStatusBuffer.address, L::kStatusTemplate);
  std::fill_n(out.at(L::kStatusReserved.address), L::kStatusReserved.size, L::kStatusReservedByte);
  out.putBytes(L::kKeyTable.address, L::kInitialKeyTable, L::kKeyTableEntries);
  // The title, centred; an odd number of free cells puts the extra NUL after it.
  const std::size_t before = (L::kTitleBuffer.size - title.size()) / 2;
  out.putBytes(L::kTitleBuffer.address + before, title.data(), title.size());
  out.put8(L::kSearchField, L::kSearchFieldLength);
  for (const auto& [region, words] :
       {std::pair{L::kLineNumberPrompt, L::kLineNumberText}, {L::kStringPrompt, L::kStringText}}) {
    std::fill_n(out.at(region.address), L::kPromptBytes, ' ');
    out.putText(region.address, words);
  }
  out.put8(L::kLineNumberField, L::kLineNumberLength);
  out.put16(L::kTextLength, static_cast<uint16_t>(textSize));
  out.put16(L::kEntryCount, static_cast<uint16_t>(lines + 1));
  out.put16(L::kLineTableAddress, static_cast<uint16_t>(L::kTextBase + textSize));
  out.put16(L::kExecCommandTailOffsetAt, L::kCommandTail);
  out.put16(L::kExecFirstFcbOffsetAt, L::kExecFirstFcbOffset);
  out.put16(L::kExecSecondFcbOffsetAt, L::kExecSecondFcbOffset);
}

// inPlace: the text is moved out of the source into the image's bytes.
ImageBuild makeImage(const ImageSource& source, std::vector<uint8_t>* inPlace) {
  ImageBuild build;
  if (source.title.size() > static_cast<std::size_t>(L::kTitleBuffer.size)) {
    build.error = "the title is " + std::to_string(source.title.size()) +
                  " bytes; the title bar holds " + std::to_string(L::kTitleBuffer.size);
    return build;
  }
  const std::vector<uint8_t>& text = source.text;
  const auto lineEnds = lineEndsOf(text, build.error);
  if (!lineEnds) return build;
  const uint32_t lines = static_cast<uint32_t>(lineEnds->size());
  const uint64_t imageEnd = uint64_t{L::kTextBase} + text.size() + 2 * (uint64_t{lines} + 1);
  build.error = sizeRefusal(text.size(), lines);
  if (!build.error.empty()) return build;

  auto notice = buildListingNotice(source.notice, build.error);
  if (!notice) return build;

  const uint32_t imageBytes = static_cast<uint32_t>(imageEnd - L::kImageBase);
  const uint32_t fileBytes = L::kHeaderBytes + imageBytes;
  const uint32_t textSize = static_cast<uint32_t>(text.size());
  ImageBytes out = inPlace ? ImageBytes(std::move(*inPlace), textSize, L::kTextBase, fileBytes)
                           : ImageBytes(fileBytes);
  putHeader(out, fileBytes, imageBytes);
  putCodeAndMessages(out, *notice);
  putSettingsAndData(out, source.title, textSize, lines);

  // Text and LineTable.
  if (!inPlace) out.putBytes(L::kTextBase, text.data(), textSize);
  const uint32_t lineTable = L::kTextBase + textSize;
  out.put16(lineTable, L::kTextBase);
  for (uint32_t i = 0; i < lines; ++i)
    out.put16(lineTable + 2 * (i + 1), static_cast<uint16_t>(L::kTextBase + (*lineEnds)[i]));

  build.bytes = out.take();
  return build;
}

}  // namespace

ImageBuild buildImage(const ImageSource& source) {
  return makeImage(source, nullptr);
}

ImageBuild buildImage(ImageSource&& source) {
  return makeImage(source, &source.text);
}

}  // namespace tildeshow

// The writer against the published layout: header rules, every region and
// stored value, title centring, the size limit and the listing notice.

#include "image/image_writer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "image/document_image.h"
#include "image/viewer_code.h"
#include "image_fixture.h"

namespace tildeshow::test {
namespace {

using Bytes = std::vector<uint8_t>;

Bytes w16(uint16_t v) {
  return {static_cast<uint8_t>(v), static_cast<uint8_t>(v >> 8)};
}
Bytes fill(std::size_t n, uint8_t b = 0) {
  return Bytes(n, b);
}
Bytes str(const std::string& s) {
  return bytesOf(s);
}
Bytes code(std::span<const uint8_t> bytes) {
  return Bytes(bytes.begin(), bytes.end());
}
Bytes cat(std::initializer_list<Bytes> parts) {
  Bytes out;
  for (const Bytes& p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}
constexpr uint32_t file(uint32_t address) {
  return address - 0xC0;
}

struct Field {
  const char* name;
  uint32_t fileOffset;
  Bytes expected;
};

// The example document: 122 lines, 5,848 bytes of text, a 66-character title.
struct ExampleDocument : ::testing::Test {
  Bytes text = textOf(122, 5848);
  std::string title =
      std::string("A sixty-six character title for the example document of the ") + "images";
  ImageBuild image = build(text, title);
};

TEST_F(ExampleDocument, EveryByteEqualsTheLayoutTables) {
  ASSERT_EQ(title.size(), 66u);
  ASSERT_EQ(image.error, "");
  const Bytes& f = image.bytes;
  ASSERT_EQ(f.size(), 11894u);

  // The LineTable: the text's line starts, then the end of the text.
  Bytes lineTable = w16(0x1768);
  for (std::size_t i = 1; i < text.size(); ++i)
    if (text[i - 1] == '\r' && text[i] == '\n') {
      const Bytes entry = w16(static_cast<uint16_t>(0x1768 + i + 1));
      lineTable.insert(lineTable.end(), entry.begin(), entry.end());
    }
  ASSERT_EQ(lineTable.size(), 2u * 123);

  const std::vector<Field> fields = {
      {"signature", 0x00, str("MZ")},
      {"bytes in last page", 0x02, w16(118)},
      {"pages", 0x04, w16(24)},
      {"relocations", 0x06, w16(0)},
      {"header paragraphs", 0x08, w16(4)},
      {"minimum extra paragraphs", 0x0A, w16(3356)},
      {"maximum extra paragraphs", 0x0C, w16(0xFFFF)},
      {"initial SS", 0x0E, w16(0xFFF0)},
      {"initial SP", 0x10, w16(0xFFFE)},
      {"checksum", 0x12, w16(0)},
      {"initial IP", 0x14, w16(0x0100)},
      {"initial CS", 0x16, w16(0xFFF0)},
      {"relocation table", 0x18, w16(0x0040)},
      {"overlay", 0x1A, w16(0)},
      {"header reserved", 0x1C, fill(36)},
      {"entry code", file(0x0100), code(viewer_code::entryCode())},
      {"continueMessage", file(0x0293), str("\r\nPress any key to continue.......$")},
      {"videoModeMessage", file(0x02B6), str("\aWrong video mode, cannot display text\r\n$")},
      {"videoSegment", file(0x02DF), w16(0xB000)},
      {"statusPort", file(0x02E1), w16(0x03BA)},
      {"videoOffset", file(0x02E3), w16(0)},
      {"settings flags", file(0x02E5), fill(7)},
      {"data reserved", file(0x0F50), fill(4)},
      {"writeMessage", file(0x0F54),
       str("  If you want to write to a file enter the file name.\r\n"
           "  If you want to print the file enter LPT1 or LPT2\r\n\n  ENTER: $")},
      {"fileNameField", file(0x0FCA), cat({{64}, fill(65)})},
      {"reserved after fileNameField", file(0x100C), {0}},
      {"textAttribute", file(0x100D), {0x1F}},
      {"statusBuffer", file(0x100E),
       str("Esc=Quit,T=Write,F=Find,C=Cont,Keys=\x18,\x19,\x1A,\x1B,PgUp,PgDn,Home,End,Row=0000,"
           "Col=000 ")},
      {"status reserved", file(0x105E), fill(39, ' ')},
      {"KeyTable",
       file(0x1085),
       {0x4B, 0x4D, 0x47, 0x4F, 0x01, 0x49, 0x51, 0x50, 0x48, 0x14, 0x21, 0x2E, 0x31, 0x1F, 0x16}},
      {"KeyTable reserved", file(0x1094), {0}},
      {"titleBuffer", file(0x1095), cat({fill(7), str(title), fill(7)})},
      {"title end", file(0x10E5), {0}},
      {"searchLength", file(0x10E6), w16(0)},
      {"searchField", file(0x10E8), cat({{63}, fill(64)})},
      {"lineNumberPrompt", file(0x1129), cat({str("\rEnter line number:"), fill(61, ' '), {0}})},
      {"lineNumberField", file(0x117A), cat({{4}, fill(5)})},
      {"stringPrompt", file(0x1180), cat({str("\rEnter string:"), fill(66, ' '), {0}})},
      {"topLine, columnOffset, drawRow", file(0x11D1), fill(6)},
      {"textLength", file(0x11D7), w16(5848)},
      {"entryCount", file(0x11D9), w16(123)},
      {"lineTableAddress", file(0x11DB), w16(0x2E40)},
      {"stackArea", file(0x11DD), fill(1024)},
      {"saved stack words and reserved", file(0x15DD), fill(8)},
      {"commandTail", file(0x15E5), fill(129)},
      {"execParameterBlock", file(0x1666),
       cat({w16(0), w16(0x15E5), w16(0), w16(0x005C), w16(0), w16(0x006C), w16(0)})},
      {"command code", file(0x1674), code(viewer_code::commandCode())},
      {"text", file(0x1768), text},
      {"LineTable", file(0x2E40), lineTable},
  };
  for (const Field& field : fields) {
    ASSERT_LE(field.fileOffset + field.expected.size(), f.size()) << field.name;
    const Bytes stored(f.begin() + field.fileOffset,
                       f.begin() + field.fileOffset + field.expected.size());
    EXPECT_EQ(stored, field.expected) << field.name << " at file offset " << field.fileOffset;
  }
  // The fields above and the two regions checked below cover the file with no
  // gap and no overlap.
  std::vector<std::pair<uint32_t, uint32_t>> spans;
  for (const Field& field : fields)
    spans.emplace_back(field.fileOffset, field.fileOffset + field.expected.size());
  spans.emplace_back(file(0x010E), file(0x0293));  // listingNotice
  spans.emplace_back(file(0x02EC), file(0x0F50));  // viewer code
  std::sort(spans.begin(), spans.end());
  uint32_t covered = 0;
  for (const auto& [from, to] : spans) {
    EXPECT_EQ(from, covered) << "gap or overlap at file offset " << from;
    covered = to;
  }
  EXPECT_EQ(covered, f.size());

  // The assembled viewer in its region; its first instruction sets the
  // stack as the layout gives it (MOV SP,15DBh).
  EXPECT_EQ(Bytes(f.begin() + file(0x02EC), f.begin() + file(0x0F50)),
            code(viewer_code::viewerCode()));
  EXPECT_EQ(Bytes(f.begin() + file(0x0100), f.begin() + file(0x0103)), (Bytes{0xBC, 0xDB, 0x15}));
  EXPECT_EQ(f[file(0x0968)], 0);
  EXPECT_EQ(f[file(0x0DA0)], 0);
}

TEST_F(ExampleDocument, ListingNoticeHasOurBannerAndEndsTheListing) {
  ASSERT_EQ(image.error, "");
  const std::string notice(image.bytes.begin() + file(0x010E), image.bytes.begin() + file(0x0293));
  ASSERT_EQ(notice.size(), 389u);
  EXPECT_EQ(notice.rfind(std::string("tildeshow ") + TILDESHOW_VERSION, 0), 0u) << notice;
  const std::string closing = "\r\n\nenter the name of the file from the DOS prompt.\r\n\x1A";
  EXPECT_EQ(notice.substr(notice.size() - closing.size()), closing);
  // The banner's two lines, the notice's five, the closing line: each ends in CR LF,
  // and no earlier byte ends a text listing.
  EXPECT_EQ(std::count(notice.begin(), notice.end(), '\r'), 8);
  EXPECT_EQ(std::count(notice.begin(), notice.end(), '\x1A'), 1);
}

TEST(ListingNotice, PublisherWordsAreFittedOrRefusedWithTheRoom) {
  ImageSource source;
  source.text = bytesOf("one\r\n");
  source.notice = Bytes(400, 'x');
  ImageBuild refused = buildImage(source);
  ASSERT_TRUE(refused.bytes.empty());
  const std::string marker = "room for ";
  const auto at = refused.error.find(marker);
  ASSERT_NE(at, std::string::npos) << refused.error;
  const std::size_t room = std::stoul(refused.error.substr(at + marker.size()));
  ASSERT_GT(room, 100u);

  // LF line ends become CR LF; the words fill the room exactly.
  std::string words = "Reprint freely.\nKeep this notice.";
  words += std::string(room - words.size() - 3, '-');  // two line ends gain a CR, the last a CR LF
  source.notice = bytesOf(words);
  ImageBuild fits = buildImage(source);
  ASSERT_EQ(fits.error, "");
  const std::string notice(fits.bytes.begin() + file(0x010E), fits.bytes.begin() + file(0x0293));
  EXPECT_NE(notice.find("\r\nReprint freely.\r\nKeep this notice.---"), std::string::npos);
  EXPECT_EQ(notice.find("publisher"), std::string::npos);  // our own words are gone
  EXPECT_EQ(notice.substr(notice.size() - 3), "\r\n\x1A");
  EXPECT_EQ(notice.find('\x1A'), 388u);

  source.notice = Bytes{};  // no words at all: a blank line
  ImageBuild blank = buildImage(source);
  ASSERT_EQ(blank.error, "");
  const std::string blankNotice(blank.bytes.begin() + file(0x010E),
                                blank.bytes.begin() + file(0x0293));
  EXPECT_EQ(blankNotice.substr(blankNotice.size() - 53),
            "\r\n\nenter the name of the file from the DOS prompt.\r\n\x1A");
  EXPECT_EQ(blankNotice.substr(blankNotice.size() - 51 - room, room),
            std::string(room - 2, ' ') + "\r\n");

  source.notice = bytesOf(words + "-");
  EXPECT_NE(buildImage(source).error.find("room for " + std::to_string(room)), std::string::npos);
}

TEST(TitleCentring, FreeCellsSplitWithTheExtraNulAfter) {
  struct Case {
    std::size_t length, before;
  };
  for (const Case c :
       {Case{66, 7}, Case{65, 7}, Case{80, 0}, Case{79, 0}, Case{1, 39}, Case{0, 40}}) {
    const std::string title(c.length, 'T');
    ImageBuild image = build(bytesOf("x\r\n"), title);
    ASSERT_EQ(image.error, "") << c.length;
    const std::string cells(image.bytes.begin() + file(0x1095), image.bytes.begin() + file(0x10E5));
    EXPECT_EQ(cells,
              std::string(c.before, '\0') + title + std::string(80 - c.length - c.before, '\0'))
        << c.length;
  }
  ImageBuild tooLong = build(bytesOf("x\r\n"), std::string(81, 'T'));
  EXPECT_TRUE(tooLong.bytes.empty());
  EXPECT_NE(tooLong.error.find("81"), std::string::npos) << tooLong.error;
  EXPECT_NE(tooLong.error.find("80"), std::string::npos) << tooLong.error;
}

// The image ends at 0xFFF0 at most: the 16 bytes above are the loader's stack.
TEST(SizeLimit, LastByteThatFitsAndOneMore) {
  const int lines = 1000;
  const uint32_t room = 0xFFF0 - 0x1768 - 2 * (lines + 1);
  EXPECT_EQ(textRoom(lines), room);
  EXPECT_EQ(textRoom(122), 59282u);

  ImageBuild fits = build(textOf(lines, static_cast<int>(room)), "full");
  ASSERT_EQ(fits.error, "");
  const Bytes& f = fits.bytes;
  ASSERT_EQ(f.size(), 0xFFF0u - 0xC0);
  EXPECT_EQ(word(f, 0x02), 304);  // 65,328 bytes = 127 pages and 304
  EXPECT_EQ(word(f, 0x04), 128);
  EXPECT_EQ(word(f, 0x0A), 17);  // 4,096 - 4,079 image paragraphs
  auto read = DocumentImage::read(f);
  ASSERT_TRUE(read.image) << read.error;
  EXPECT_EQ(read.image->imageEnd(), 0xFFF0u);
  EXPECT_TRUE(read.image->notes().empty()) << read.image->notes().front();

  ImageBuild over = build(textOf(lines, static_cast<int>(room) + 1), "full");
  EXPECT_TRUE(over.bytes.empty());
  EXPECT_NE(over.error.find("1 byte too many"), std::string::npos) << over.error;
  EXPECT_NE(over.error.find("1000 lines"), std::string::npos) << over.error;
  EXPECT_EQ(over.error.find('\n'), std::string::npos);
}

TEST(WriterInput, EmptyDocumentAndBadLineEnds) {
  ImageBuild empty = build({}, "nothing");
  ASSERT_EQ(empty.error, "");
  EXPECT_EQ(empty.bytes.size(), file(0x1768) + 2u);
  EXPECT_EQ(word(empty.bytes, file(0x11D9)), 1);
  EXPECT_EQ(word(empty.bytes, file(0x11DB)), 0x1768);
  EXPECT_EQ(word(empty.bytes, file(0x1768)), 0x1768);
  EXPECT_TRUE(DocumentImage::read(empty.bytes).image);

  for (const char* bad : {"a\nb\r\n", "a\rb\r\n", "a\r\nno end", "a\r\n\r"}) {
    ImageBuild image = build(bytesOf(bad), "t");
    EXPECT_TRUE(image.bytes.empty()) << bad;
    EXPECT_FALSE(image.error.empty()) << bad;
  }
}

TEST(WriterInput, AnImageMadeInTheTextsOwnStorageIsTheSame) {
  // Texts shorter and longer than the bytes in front of them, one that
  // fills the segment, none, and one refused; with and without room to spare.
  const uint32_t full = textRoom(1000);
  const std::vector<Bytes> texts = {
      textOf(3, 40), textOf(122, 5848), textOf(1000, int(full)), {}, textOf(1000, int(full) + 1)};
  for (const Bytes& text : texts) {
    for (const std::size_t spare : {std::size_t{0}, std::size_t{70000}}) {
      ImageSource source;
      source.text = text;
      source.title = bytesOf("in place");
      source.notice = bytesOf("Our own words.\r\n");
      const ImageBuild copied = buildImage(source);
      source.text.reserve(text.size() + spare);
      const ImageBuild moved = buildImage(std::move(source));
      EXPECT_EQ(moved.error, copied.error) << text.size();
      EXPECT_TRUE(moved.bytes == copied.bytes) << text.size() << " bytes, " << spare << " spare";
    }
  }
}

}  // namespace
}  // namespace tildeshow::test

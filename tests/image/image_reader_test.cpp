// The reader: what it refuses and how it says so, what it only notes, and the
// ViewerState it gives, every field from the image.

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "image/document_image.h"
#include "image_fixture.h"
#include "viewer/viewer_state.h"

namespace tildeshow::test {
namespace {

using Bytes = std::vector<uint8_t>;
constexpr uint32_t file(uint32_t address) {
  return address - 0xC0;
}

void put16(Bytes& f, uint32_t address, uint16_t v) {
  f[file(address)] = static_cast<uint8_t>(v);
  f[file(address) + 1] = static_cast<uint8_t>(v >> 8);
}

// Five lines: "Line 0" to "Line 4"; text 0x1768-0x178F, LineTable at 0x1790.
Bytes smallImage() {
  std::string text;
  for (int i = 0; i < 5; ++i) text += "Line " + std::to_string(i) + "\r\n";
  ImageBuild image = build(bytesOf(text), "Small");
  EXPECT_EQ(image.error, "");
  return image.bytes;
}
constexpr uint32_t kTable = 0x1768 + 40;

TEST(ImageReader, AcceptsAWrittenImageWithoutNotesOrStrayReads) {
  auto read = DocumentImage::read(smallImage());
  ASSERT_TRUE(read.image) << read.error;
  EXPECT_EQ(read.error, "");
  const DocumentImage& doc = *read.image;
  EXPECT_TRUE(doc.notes().empty());
  EXPECT_EQ(doc.entryCount(), 6);
  EXPECT_EQ(doc.lineTableAddress(), kTable);
  EXPECT_EQ(doc.lineStart(2), 0x1768 + 16);
  EXPECT_EQ(std::string(doc.text().begin(), doc.text().end()).substr(8, 6), "Line 1");
  EXPECT_EQ(doc.strayReads(), 0u);
  // Outside the file: CR, and the read is counted.
  EXPECT_EQ(doc.at(static_cast<uint16_t>(doc.imageEnd())), 0x0D);
  EXPECT_EQ(doc.at(0x0050), 0x0D);
  EXPECT_EQ(doc.strayReads(), 2u);
}

// Each refusal is one line naming the check, the field's address and what
// stands there.
TEST(ImageReader, RefusesWithOneLineNamingTheCheckAndAddress) {
  struct Case {
    const char* what;
    std::function<void(Bytes&)> breakIt;
    std::string reason;  // the whole line the reader refuses it with
  };
  const std::vector<Case> cases = {
      {"empty file", [](Bytes& f) { f.clear(); },
       "no MZ signature at file offset 0x00: not a document image"},
      {"shorter than the header", [](Bytes& f) { f.resize(40); },
       "file too short: 40 bytes end inside the 64-byte header"},
      {"ends in the data area", [](Bytes& f) { f.resize(file(0x1200)); },
       "file too short: it ends at address 0x1200, before the text at 0x1768"},
      {"ends in the LineTable", [](Bytes& f) { f.pop_back(); },
       "file too short: it ends at address 0x179B, before the end of the LineTable at 0x179C"},
      {"wrong signature", [](Bytes& f) { f[0] = 'Z', f[1] = 'M'; },
       "no MZ signature at file offset 0x00: not a document image"},
      {"header size", [](Bytes& f) { f[0x08] = 2; },
       "header size at file offset 0x08 is 2 paragraphs, not 4"},
      {"entry 0 is not textBase", [](Bytes& f) { put16(f, kTable, 0x1769); },
       "LineTable entry 0 at 0x1790 is 0x1769, not textBase (0x1768)"},
      {"last entry is not the end of the text", [](Bytes& f) { put16(f, kTable + 10, 0x178B); },
       "LineTable last entry 5 at 0x179A is 0x178B, not textBase + textLength (0x1790)"},
      {"entry not after a CR LF", [](Bytes& f) { put16(f, kTable + 6, 0x1768 + 25); },
       "LineTable entry 3 at 0x1796 does not follow a CR LF"},
      {"entries not increasing", [](Bytes& f) { put16(f, kTable + 4, 0x1768 + 8); },
       "LineTable entry 2 at 0x1794 (0x1770) does not increase on entry 1 (0x1770)"},
      {"table does not follow the text", [](Bytes& f) { put16(f, 0x11DB, kTable + 2); },
       "lineTableAddress at 0x11DB is 0x1792, not textBase + textLength (0x1790)"},
      {"no entries", [](Bytes& f) { put16(f, 0x11D9, 0); },
       "entryCount at 0x11D9 is 0; it must be at least 1"},
      {"negative entryCount", [](Bytes& f) { put16(f, 0x11D9, 0xFFFF); },
       "entryCount at 0x11D9 is -1; it must be at least 1"},
      {"image past the segment", [](Bytes& f) { put16(f, 0x11D7, 0xF000); },
       "the image does not fit the program segment: textBase + textLength (at 0x11D7) + 2 x "
       "entryCount (at 0x11D9) is 0x10774"},
      {"title past its 80 cells", [](Bytes& f) { f[file(0x10E5)] = 'X'; },
       "the title runs past the 80 cells of titleBuffer: the byte at 0x10E5 is 0x58, not 0"},
      {"searchField longer than its room", [](Bytes& f) { f[file(0x10E8)] = 64; },
       "searchField maximum length at 0x10E8 is 64; its room holds 63"},
      {"fileNameField longer than its room", [](Bytes& f) { f[file(0x0FCA)] = 200; },
       "fileNameField maximum length at 0x0FCA is 200; its room holds 64"},
      {"lineNumberField longer than its room", [](Bytes& f) { f[file(0x117A)] = 5; },
       "lineNumberField maximum length at 0x117A is 5; its room holds 4"},
      // A name of eight characters in a field of seven: the prompt shows
      // "notes.t", and DOS would take "notes.tx".
      {"fileNameField without its NUL",
       [](Bytes& f) {
         f[file(0x0FCA)] = 7;
         for (int i = 0; i < 8; ++i) f[file(0x0FCB) + i] = static_cast<uint8_t>("notes.tx"[i]);
       },
       "fileNameField has no NUL after its 7 characters: the byte at 0x0FD2 is 0x78"},
      {"fileNameField full, its terminator not NUL", [](Bytes& f) { f[file(0x100B)] = 'x'; },
       "fileNameField has no NUL after its 64 characters: the byte at 0x100B is 0x78"},
      {"searchField without its NUL", [](Bytes& f) { f[file(0x1128)] = 0xFF; },
       "searchField has no NUL after its 63 characters: the byte at 0x1128 is 0xFF"},
      {"lineNumberField of none, its first byte not NUL",
       [](Bytes& f) {
         f[file(0x117A)] = 0;
         f[file(0x117B)] = '9';
       },
       "lineNumberField has no NUL after its 0 characters: the byte at 0x117B is 0x39"},
      // A consistent description whose text and table lie past the file's end.
      {"fields point outside the file",
       [](Bytes& f) {
         put16(f, 0x11D7, 4000);
         put16(f, 0x11DB, 0x1768 + 4000);
       },
       "file too short: it ends at address 0x179C, before the end of the LineTable at 0x2714"},
  };
  for (const Case& c : cases) {
    Bytes f = smallImage();
    c.breakIt(f);
    const ImageReadResult read = DocumentImage::read(f);
    EXPECT_FALSE(read.image) << c.what;
    EXPECT_EQ(read.error, c.reason) << c.what;
  }
}

TEST(ImageReader, EveryTruncationIsRefused) {
  const Bytes whole = smallImage();
  for (std::size_t size = 0; size < whole.size(); ++size) {
    auto read = DocumentImage::read(Bytes(whole.begin(), whole.begin() + size));
    EXPECT_FALSE(read.image) << size;
    if (size >= 2) {
      EXPECT_NE(read.error.find("too short"), std::string::npos) << size << ": " << read.error;
    }
  }
}

TEST(ImageReader, HeaderSizesAndTrailingBytesAreNotes) {
  Bytes f = smallImage();
  f[0x04] = 7;     // pages
  f[0x0A] = 0x00;  // minimum extra paragraphs
  f.insert(f.end(), {1, 2, 3});
  auto read = DocumentImage::read(f);
  ASSERT_TRUE(read.image) << read.error;
  const std::vector<std::string> notes = read.image->notes();
  ASSERT_EQ(notes.size(), 3u);
  EXPECT_NE(notes[0].find("0x04: 7"), std::string::npos) << notes[0];
  EXPECT_NE(notes[1].find("0x0A"), std::string::npos) << notes[1];
  EXPECT_NE(notes[2].find("3 bytes after the end of the LineTable at 0x179C"), std::string::npos)
      << notes[2];
  EXPECT_EQ(read.image->lineStart(5), kTable);  // the document reads as before
}

TEST(ViewerStateFromImage, InitialValuesOfAWrittenImage) {
  auto read = DocumentImage::read(smallImage());
  ASSERT_TRUE(read.image);
  const ViewerState s = ViewerState::fromImage(*read.image);
  EXPECT_EQ(s.videoSegment, 0xB000);
  EXPECT_EQ(s.statusPort, 0x03BA);
  EXPECT_EQ(s.textAttribute, 0x1F);
  EXPECT_EQ(s.directVideo | s.scrollRequest | s.quitRequested | s.textHidden | s.pendingLabel |
                s.keysRestricted | s.insertMode | s.scrollDirection,
            0);
  EXPECT_EQ(s.topLine, 0);
  EXPECT_EQ(s.fileNameField.maxLength(), 64);
  EXPECT_EQ(s.searchField.maxLength(), 63);
  EXPECT_EQ(s.lineNumberField.maxLength(), 4);
  EXPECT_TRUE(s.searchField.wellFormed() && s.searchField.text().empty());
  EXPECT_EQ(std::string(s.titleBuffer.begin() + 37, s.titleBuffer.begin() + 42), "Small");
  EXPECT_EQ(std::string(s.statusBuffer.begin() + 63, s.statusBuffer.begin() + 79),
            "Row=0000,Col=000");
  EXPECT_EQ(s.keyTable[6], 0x51);
  EXPECT_EQ(s.lineNumberPrompt[0], '\r');
  EXPECT_EQ(s.lineNumberPrompt[80], 0);
  EXPECT_EQ(s.execParameterBlock.commandTailOffset, 0x15E5);
  EXPECT_EQ(s.execParameterBlock.secondFcbOffset, 0x006C);
  EXPECT_EQ(s.videoModeMessage[0], 0x07);
  EXPECT_EQ(s.continueMessage[34], '$');
  EXPECT_EQ(s.writeMessage[117], '$');
}

// An image made elsewhere, with other stored values, shows as it was made.
TEST(ViewerStateFromImage, EveryFieldComesFromTheImage) {
  struct Poke {
    const char* field;
    uint32_t address;
    Bytes value;
    std::function<bool(const ViewerState&)> holds;
  };
  const std::vector<Poke> pokes = {
      {"videoSegment", 0x02DF, {0x00, 0xB8}, [](auto& s) { return s.videoSegment == 0xB800; }},
      {"statusPort", 0x02E1, {0xDA, 0x03}, [](auto& s) { return s.statusPort == 0x03DA; }},
      {"videoOffset", 0x02E3, {0x10, 0x00}, [](auto& s) { return s.videoOffset == 0x10; }},
      {"scrollRequest", 0x02E5, {0xFE}, [](auto& s) { return s.scrollRequest == 0xFE; }},
      {"quitRequested", 0x02E6, {0xFF}, [](auto& s) { return s.quitRequested == 0xFF; }},
      {"textHidden", 0x02E7, {0xFF}, [](auto& s) { return s.textHidden == 0xFF; }},
      {"pendingLabel", 0x02E8, {'3'}, [](auto& s) { return s.pendingLabel == '3'; }},
      {"keysRestricted", 0x02EA, {1}, [](auto& s) { return s.keysRestricted == 1; }},
      {"directVideo", 0x02EB, {1}, [](auto& s) { return s.directVideo == 1; }},
      {"scrollDirection", 0x0968, {1}, [](auto& s) { return s.scrollDirection == 1; }},
      {"insertMode", 0x0DA0, {1}, [](auto& s) { return s.insertMode == 1; }},
      {"writeMessage", 0x0F56, {'W'}, [](auto& s) { return s.writeMessage[2] == 'W'; }},
      {"fileNameField",
       0x0FCA,
       {10, 'a', 'b'},
       [](auto& s) { return s.fileNameField.maxLength() == 10 && s.fileNameField.text() == "ab"; }},
      {"textAttribute", 0x100D, {0x4E}, [](auto& s) { return s.textAttribute == 0x4E; }},
      {"statusBuffer", 0x100E, {'Q'}, [](auto& s) { return s.statusBuffer[0] == 'Q'; }},
      {"KeyTable", 0x1093, {0x3B}, [](auto& s) { return s.keyTable[14] == 0x3B; }},
      {"titleBuffer", 0x1095, {'<'}, [](auto& s) { return s.titleBuffer[0] == '<'; }},
      {"searchLength", 0x10E6, {3, 0}, [](auto& s) { return s.searchLength == 3; }},
      {"searchField",
       0x10E8,
       {20, 'x', 'y', 'z'},
       [](auto& s) { return s.searchField.maxLength() == 20 && s.searchField.text() == "xyz"; }},
      {"lineNumberPrompt", 0x112A, {'?'}, [](auto& s) { return s.lineNumberPrompt[1] == '?'; }},
      {"lineNumberField",
       0x117A,
       {2, '1', '2'},
       [](auto& s) {
         return s.lineNumberField.maxLength() == 2 && s.lineNumberField.text() == "12";
       }},
      {"stringPrompt", 0x1181, {'?'}, [](auto& s) { return s.stringPrompt[1] == '?'; }},
      {"topLine", 0x11D1, {0xFE, 0xFF}, [](auto& s) { return s.topLine == -2; }},
      {"columnOffset", 0x11D3, {40, 0}, [](auto& s) { return s.columnOffset == 40; }},
      {"drawRow", 0x11D5, {7, 0}, [](auto& s) { return s.drawRow == 7; }},
      {"savedStackSegment",
       0x15DD,
       {0x34, 0x12},
       [](auto& s) { return s.savedStackSegment == 0x1234; }},
      {"savedStackPointer",
       0x15DF,
       {0x78, 0x56},
       [](auto& s) { return s.savedStackPointer == 0x5678; }},
      {"commandTail",
       0x15E5,
       {2, 'h', 'i'},
       [](auto& s) { return s.commandTail[0] == 2 && s.commandTail[2] == 'i'; }},
      {"execParameterBlock",
       0x1666,
       {0x11, 0, 0x22, 0, 0x33, 0, 0x44, 0, 0x55, 0, 0x66, 0, 0x77, 0},
       [](auto& s) {
         const auto& e = s.execParameterBlock;
         return e.environmentSegment == 0x11 && e.commandTailOffset == 0x22 &&
                e.commandTailSegment == 0x33 && e.firstFcbOffset == 0x44 &&
                e.firstFcbSegment == 0x55 && e.secondFcbOffset == 0x66 &&
                e.secondFcbSegment == 0x77;
       }},
      {"continueMessage", 0x0295, {'p'}, [](auto& s) { return s.continueMessage[2] == 'p'; }},
      {"videoModeMessage", 0x02B7, {'w'}, [](auto& s) { return s.videoModeMessage[1] == 'w'; }},
  };
  Bytes f = smallImage();
  for (const Poke& p : pokes)
    std::copy(p.value.begin(), p.value.end(), f.begin() + file(p.address));
  auto read = DocumentImage::read(f);
  ASSERT_TRUE(read.image) << read.error;
  const ViewerState s = ViewerState::fromImage(*read.image);
  for (const Poke& p : pokes) EXPECT_TRUE(p.holds(s)) << p.field;
  EXPECT_EQ(read.image->strayReads(), 0u);
}

}  // namespace
}  // namespace tildeshow::test

#pragma once
// The document image's layout: every address, size and stored initial value,
// in one table. The reader, the writer and the ViewerState take their numbers
// from here and nowhere else. Addresses are offsets in the program segment;
// the byte at address A lies at file offset A - kFileToAddress.

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "platform/scan_codes.h"
#include "platform/text_bytes.h"
#include "platform/text_screen.h"

namespace tildeshow::layout {

struct Region {
  uint16_t address;
  uint16_t size;
  constexpr uint16_t end() const { return static_cast<uint16_t>(address + size); }
};

// File header and placement.
inline constexpr uint16_t kHeaderBytes = 0x40;
inline constexpr uint16_t kHeaderParagraphs = kHeaderBytes / 16;
inline constexpr uint16_t kImageBase = 0x0100;                         // the image's first byte
inline constexpr uint16_t kFileToAddress = kImageBase - kHeaderBytes;  // 0x00C0
inline constexpr uint32_t kSegmentBytes = 0x10000;
// The last address an image we write may end at. The stack DOS starts the
// program with (SP 0xFFFE) takes the bytes above it until the entry code moves
// SP: the loader's own pushes (DOSBox writes 0xFFFA-0xFFFD) and an interrupt
// taken before the first instruction would overwrite the LineTable's last
// entries there.
inline constexpr uint32_t kImageEndLimit = 0xFFF0;
inline constexpr uint16_t kSegmentParagraphs = 0x1000;

// Header fields (file offsets) and their fixed values.
namespace header {
inline constexpr uint16_t kSignature = 0x00;  // "MZ"
inline constexpr uint16_t kLastPageBytes = 0x02;
inline constexpr uint16_t kPages = 0x04;
inline constexpr uint16_t kRelocations = 0x06;
inline constexpr uint16_t kHeaderParagraphsField = 0x08;
inline constexpr uint16_t kMinExtraParagraphs = 0x0A;
inline constexpr uint16_t kMaxExtraParagraphs = 0x0C;
inline constexpr uint16_t kInitialSs = 0x0E;
inline constexpr uint16_t kInitialSp = 0x10;
inline constexpr uint16_t kChecksum = 0x12;
inline constexpr uint16_t kInitialIp = 0x14;
inline constexpr uint16_t kInitialCs = 0x16;
inline constexpr uint16_t kRelocationTable = 0x18;
inline constexpr uint16_t kOverlay = 0x1A;
// 32 bits: 0 in a plain image; in a file with a Windows viewer behind the
// image (make --windows), the file offset of that program's PE header.
// DOS never reads it.
inline constexpr uint16_t kWindowsHeader = 0x3C;

inline constexpr uint16_t kMaxExtraValue = 0xFFFF;
inline constexpr uint16_t kInitialSsValue = 0xFFF0;
inline constexpr uint16_t kInitialSpValue = 0xFFFE;
inline constexpr uint16_t kInitialIpValue = 0x0100;
inline constexpr uint16_t kInitialCsValue = 0xFFF0;
inline constexpr uint16_t kRelocationTableValue = 0x0040;
}  // namespace header

// The image map.
inline constexpr Region kEntryCode{0x0100, 14};
inline constexpr Region kListingNotice{0x010E, 389};
inline constexpr Region kContinueMessage{0x0293, 35};
inline constexpr Region kVideoModeMessage{0x02B6, 41};
inline constexpr Region kSettingsBlock{0x02DF, 13};
inline constexpr Region kViewerCode{0x02EC, 3172};
inline constexpr Region kDataArea{0x0F50, 1828};
inline constexpr Region kCommandCode{0x1674, 244};
inline constexpr uint16_t kTextBase = 0x1768;

inline constexpr uint16_t kStackTop = 0x15DB;  // the entry code's stack pointer
inline constexpr uint8_t kListingNoticeEnd = bytes::kEndOfFile;

// Settings block.
inline constexpr uint16_t kVideoSegment = 0x02DF;   // 16 bits
inline constexpr uint16_t kStatusPort = 0x02E1;     // 16 bits
inline constexpr uint16_t kVideoOffset = 0x02E3;    // 16 bits
inline constexpr uint16_t kScrollRequest = 0x02E5;  // 8 bits
inline constexpr uint16_t kQuitRequested = 0x02E6;
inline constexpr uint16_t kTextHidden = 0x02E7;
inline constexpr uint16_t kPendingLabel = 0x02E8;
inline constexpr uint16_t kSettingsReserved = 0x02E9;  // must be 0
inline constexpr uint16_t kKeysRestricted = 0x02EA;
inline constexpr uint16_t kDirectVideo = 0x02EB;

// The values the markup stores in the settings block and the main loop and
// auto-scroll look at. pendingLabel holds the label character itself.
inline constexpr uint8_t kNoScrollRequest = 0x00;
inline constexpr uint8_t kScrollRequestForward = 0x01;
inline constexpr uint8_t kScrollRequestBackward = 0xFF;
inline constexpr uint8_t kScrollRequestToTop = 0xFE;
inline constexpr uint8_t kFlagClear = 0x00;
inline constexpr uint8_t kFlagSet = 0xFF;  // quitRequested, textHidden
inline constexpr uint8_t kKeysRestrictedSet = 0x01;
inline constexpr uint8_t kSwitchOn = 0x01;  // directVideo and insertMode, toggled by ^= 1

// State bytes among the viewer code.
inline constexpr uint16_t kScrollDirection = 0x0968;
inline constexpr uint16_t kInsertMode = 0x0DA0;

// Data area.
inline constexpr Region kWriteMessage{0x0F54, 118};
inline constexpr uint16_t kFileNameField =
    0x0FCA;  // maximum-length byte, 64 characters, terminator
inline constexpr uint16_t kTextAttribute = 0x100D;
inline constexpr Region kStatusBuffer{0x100E, kScreenColumns};
inline constexpr Region kStatusReserved{0x105E, 39};
inline constexpr Region kKeyTable{0x1085, 15};
inline constexpr Region kTitleBuffer{0x1095, kScreenColumns};
inline constexpr uint16_t kTitleEnd = 0x10E5;
inline constexpr uint16_t kSearchLength = 0x10E6;  // 16 bits
inline constexpr uint16_t kSearchField = 0x10E8;   // maximum-length byte, 63 characters, terminator
inline constexpr Region kLineNumberPrompt{0x1129, 81};  // 80 bytes and the NUL
inline constexpr uint16_t kLineNumberField =
    0x117A;                                         // maximum-length byte, 4 characters, terminator
inline constexpr Region kStringPrompt{0x1180, 81};  // 80 bytes and the NUL
inline constexpr uint16_t kTopLine = 0x11D1;        // 16 bits, signed
inline constexpr uint16_t kColumnOffset = 0x11D3;   // 16 bits, signed
inline constexpr uint16_t kDrawRow = 0x11D5;        // 16 bits
inline constexpr uint16_t kTextLength = 0x11D7;     // 16 bits
inline constexpr uint16_t kEntryCount = 0x11D9;     // 16 bits, signed
inline constexpr uint16_t kLineTableAddress = 0x11DB;  // 16 bits
inline constexpr Region kStackArea{0x11DD, 1024};
inline constexpr uint16_t kSavedStackSegment = 0x15DD;
inline constexpr uint16_t kSavedStackPointer = 0x15DF;
inline constexpr uint16_t kCommandTail = 0x15E5;  // count byte, then 128 bytes
inline constexpr uint16_t kCommandTailBytes = 129;
inline constexpr Region kExecParameterBlock{0x1666, 14};
// The words of execParameterBlock: segments are filled in when a command runs.
inline constexpr uint16_t kExecEnvironmentSegmentAt = 0x1666;
inline constexpr uint16_t kExecCommandTailOffsetAt = 0x1668;
inline constexpr uint16_t kExecCommandTailSegmentAt = 0x166A;
inline constexpr uint16_t kExecFirstFcbOffsetAt = 0x166C;
inline constexpr uint16_t kExecFirstFcbSegmentAt = 0x166E;
inline constexpr uint16_t kExecSecondFcbOffsetAt = 0x1670;
inline constexpr uint16_t kExecSecondFcbSegmentAt = 0x1672;

// Field sizes.
inline constexpr uint8_t kFileNameLength = 64;
inline constexpr uint8_t kSearchFieldLength = 63;
inline constexpr uint8_t kLineNumberLength = 4;
inline constexpr int kKeyTableEntries = 15;

// Stored initial values that are not texts.
inline constexpr uint16_t kInitialVideoSegment = kMonoVideoSegment;  // start-up keeps it in mode 7
inline constexpr uint16_t kInitialStatusPort = kMonoStatusPort;
inline constexpr uint8_t kInitialTextAttribute = 0x1F;

// The screen as the viewer lays it out: the title bar, the text window and
// the status line, each the width of the screen.
inline constexpr uint8_t kTitleRow = 0;
inline constexpr uint8_t kFirstTextRow = 1;
inline constexpr uint8_t kStatusRow = kScreenRows - 1;
inline constexpr uint8_t kLastTextRow = kStatusRow - 1;
inline constexpr int kWindowRows = kLastTextRow - kFirstTextRow + 1;  // a page's lines
// The title bar and the status line, black on light grey; the status row
// left blank on quitting, light grey on blue; the screen a command starts on.
inline constexpr uint8_t kBarAttribute = 0x70;
inline constexpr uint8_t kQuitAttribute = 0x17;
inline constexpr uint8_t kCommandScreenAttribute = 0x1F;
// The status line: the help text the markup may replace, then the Row and
// Col fields, given by the positions of their last digits.
inline constexpr int kHelpAreaCells = 63;
inline constexpr int kRowFieldLast = 70;
inline constexpr int kRowFieldDigits = 4;
inline constexpr int kColFieldLast = 78;
inline constexpr int kColFieldDigits = 3;
// The prompts: the columns of their fields on the status row, the row of the
// write message, and the line editor's two attributes: the field's empty
// cells and a character just typed, then the characters drawn from the
// field, which match the status line's.
inline constexpr uint8_t kSearchFieldColumn = 15;
inline constexpr uint8_t kLineNumberFieldColumn = 19;
inline constexpr uint8_t kWriteMessageRow = 2;
inline constexpr uint8_t kFieldEmptyAttribute = 0x71;
inline constexpr uint8_t kFieldTextAttribute = kBarAttribute;
// The direct write's two waits on the status port (for the display to draw,
// then for a retrace) each give up after so many reads, so that a port that
// never changes (an adapter that is not there reads 0xFF) costs time, never
// a hang. The first outlasts the colour adapter's vertical blank (62 lines
// of 304 clocks) on a 4.77 MHz 8088, whose 8086 viewer reads the port every
// 43 clocks: giving up inside the blank could put the store where the next
// frame has begun to draw. The second waits a few lines.
inline constexpr uint16_t kDisplayWaitReads = 512;
inline constexpr uint16_t kRetraceWaitReads = 32;
// Scrolling sideways: the step of Left and Right, and the furthest offset.
inline constexpr int kHorizontalStep = 20;
inline constexpr int16_t kMaxColumnOffset = 1020;

// The command numbers. 0 is a label jump (F1 to F10); the KeyTable holds the
// keys of 1 to 15, entry k the scan code of the key that gives command k + 1.
enum class CommandNumber : uint8_t {
  labelJump,
  left,
  right,
  home,
  end,
  quit,
  pageUp,
  pageDown,
  down,
  up,
  write,
  find,
  continueFind,
  goToLine,
  scrollForward,
  scrollBackward,
  count
};
static_assert(static_cast<int>(CommandNumber::count) == kKeyTableEntries + 1);
// The KeyTable entry of a command from 1 to 15.
constexpr int keyTableIndex(CommandNumber command) {
  return static_cast<int>(command) - 1;
}
inline constexpr uint8_t kInitialKeyTable[kKeyTableEntries] = {
    scanOf(PcKey::left), scanOf(PcKey::right), scanOf(PcKey::home), scanOf(PcKey::end),
    scanOf(PcKey::esc),  scanOf(PcKey::pgUp),  scanOf(PcKey::pgDn), scanOf(PcKey::down),
    scanOf(PcKey::up),   letterScan('T'),      letterScan('F'),     letterScan('C'),
    letterScan('N'),     letterScan('S'),      letterScan('U')};
static_assert(kInitialKeyTable[keyTableIndex(CommandNumber::quit)] == scanOf(PcKey::esc) &&
              kInitialKeyTable[keyTableIndex(CommandNumber::scrollBackward)] == letterScan('U'));
inline constexpr uint16_t kExecFirstFcbOffset = 0x005C;
inline constexpr uint16_t kExecSecondFcbOffset = 0x006C;

// Stored texts (the NUL that ends each C++ literal is not part of the image).
inline constexpr char kContinueText[] = "\r\nPress any key to continue.......$";
inline constexpr char kVideoModeText[] = "\aWrong video mode, cannot display text\r\n$";
inline constexpr char kWriteText[] =
    "  If you want to write to a file enter the file name.\r\n"
    "  If you want to print the file enter LPT1 or LPT2\r\n"
    "\n"
    "  ENTER: $";
inline constexpr char kLineNumberText[] = "\rEnter line number:";  // then spaces to 80 bytes
inline constexpr char kStringText[] = "\rEnter string:";           // then spaces to 80 bytes
inline constexpr uint16_t kPromptBytes = kScreenColumns;           // a prompt's text before its NUL
// The status template: its text, the four arrows with commas, the rest, a space.
inline constexpr char kStatusTemplate[] =
    "Esc=Quit,T=Write,F=Find,C=Cont,Keys="
    "\x18,\x19,\x1A,\x1B"
    ",PgUp,PgDn,Home,End,Row=0000,Col=000"
    " ";
inline constexpr uint8_t kStatusReservedByte = 0x20;
// The listing notice always closes with this line, its CR LF and the end byte.
inline constexpr char kListingNoticeClosing[] = "enter the name of the file from the DOS prompt.";

template <std::size_t N>
constexpr uint16_t textBytes(const char (&)[N]) {
  return static_cast<uint16_t>(N - 1);
}
static_assert(textBytes(kContinueText) == kContinueMessage.size);
static_assert(textBytes(kVideoModeText) == kVideoModeMessage.size);
static_assert(textBytes(kWriteText) == kWriteMessage.size);
static_assert(textBytes(kStatusTemplate) == kStatusBuffer.size);
// The Row field starts right after the help area, and each field's zeros
// end at its last position.
constexpr bool isStatusField(std::string_view name, int last, int digits) {
  const std::string_view text(kStatusTemplate);
  const auto first = static_cast<std::size_t>(last + 1 - digits);
  return text.substr(first - name.size(), name.size()) == name &&
         text.substr(first, static_cast<std::size_t>(digits)).find_first_not_of('0') ==
             std::string_view::npos &&
         text[first + static_cast<std::size_t>(digits)] != '0';
}
static_assert(std::string_view(kStatusTemplate).substr(kHelpAreaCells, 4) == "Row=");
static_assert(isStatusField("Row=", kRowFieldLast, kRowFieldDigits) &&
              isStatusField(",Col=", kColFieldLast, kColFieldDigits));
static_assert(kLineNumberPrompt.size == kPromptBytes + 1 && kStringPrompt.size == kPromptBytes + 1);

static_assert(kEntryCode.end() == kListingNotice.address);
static_assert(kListingNotice.end() == kContinueMessage.address);
static_assert(kContinueMessage.end() == kVideoModeMessage.address);
static_assert(kVideoModeMessage.end() == kSettingsBlock.address);
static_assert(kSettingsBlock.end() == kViewerCode.address);
static_assert(kViewerCode.end() == kDataArea.address);
static_assert(kDataArea.end() == kCommandCode.address);
static_assert(kCommandCode.end() == kTextBase);
static_assert(kExecParameterBlock.end() == kCommandCode.address);
static_assert(kStackArea.end() == kSavedStackSegment);
static_assert(kWriteMessage.end() == kFileNameField);
static_assert(kFileNameField + kFileNameLength + 2 + 1 == kTextAttribute);
static_assert(kTextAttribute + 1 == kStatusBuffer.address);
static_assert(kStatusBuffer.end() == kStatusReserved.address);
static_assert(kStatusReserved.end() == kKeyTable.address);
static_assert(kKeyTable.end() + 1 == kTitleBuffer.address);
static_assert(kTitleBuffer.end() == kTitleEnd && kTitleEnd + 1 == kSearchLength);
static_assert(kSearchField + kSearchFieldLength + 2 == kLineNumberPrompt.address);
// Each prompt's field fits the status row beside the prompt's last column.
static_assert(kSearchFieldColumn + kSearchFieldLength < kScreenColumns &&
              kLineNumberFieldColumn + kLineNumberLength < kScreenColumns);
static_assert(kLineNumberPrompt.end() == kLineNumberField);
static_assert(kLineNumberField + kLineNumberLength + 2 == kStringPrompt.address);
static_assert(kStringPrompt.end() == kTopLine);
static_assert(kLineTableAddress + 2 == kStackArea.address);
static_assert(kCommandTail + kCommandTailBytes == kExecParameterBlock.address);
static_assert(kStackTop == kStackArea.end() - 2);
static_assert(kSearchLength + 2 == kSearchField);
static_assert(kExecEnvironmentSegmentAt == kExecParameterBlock.address &&
              kExecSecondFcbSegmentAt + 2 == kExecParameterBlock.end());

}  // namespace tildeshow::layout

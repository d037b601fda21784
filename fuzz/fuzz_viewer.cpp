// The viewer on the emulated PC: a fuzzed document text, a fuzzed key script
// and tick pattern, run to the end of the script under the watchdog, with the
// invariants checked at every key read.

#include <string>
#include <vector>

#include "fuzz_host.h"
#include "image/image_writer.h"
#include "platform/text_bytes.h"
#include "viewer/loop/view_loop.h"

namespace tildeshow::fuzz {

int checkViewer(const uint8_t* data, std::size_t size) {
  if (size < 2) return 0;
  // First two bytes: how much of the rest is the document (and, in the top
  // bit, the monochrome mode); the remainder is the key script, two bytes a
  // key (which key, ticks before it).
  const std::size_t textBytes = std::min<std::size_t>(size - 2, data[0] | (data[1] & 0x7F) << 8);
  const uint8_t videoMode = data[1] & 0x80 ? kModeText80Mono : kModeText80Colour;
  const uint8_t* text = data + 2;
  ImageSource source;
  source.title = {'F', 'u', 'z', 'z'};
  auto endLine = [&] {
    source.text.push_back(bytes::kCarriageReturn);
    source.text.push_back(bytes::kLineFeed);
  };
  for (std::size_t i = 0; i < textBytes; ++i) {
    if (text[i] == bytes::kCarriageReturn) continue;
    if (text[i] == bytes::kLineFeed)
      endLine();
    else
      source.text.push_back(text[i]);
  }
  if (!source.text.empty() && source.text.back() != bytes::kLineFeed) endLine();
  const ImageBuild built = buildImage(source);
  if (built.bytes.empty()) {
    // Too large for the program segment: refused with one line.
    if (built.error.empty() || built.error.find('\n') != std::string::npos)
      fail("a refused image is refused with one line");
    return 0;
  }
  ImageReadResult read = DocumentImage::read(built.bytes);
  if (!read.image) fail("the writer's image is refused by the reader");
  const DocumentImage& doc = *read.image;

  std::vector<TimedKey> keys;
  uint32_t tick = 0;
  for (std::size_t i = 2 + textBytes; i + 1 < size; i += 2) {
    tick += data[i + 1] & 0x0F;
    keys.push_back({keyFromByte(data[i]), tick});
  }
  ViewerState state = ViewerState::fromImage(doc);
  FuzzHost host(std::move(keys), doc, state);
  if (!host.fieldsWellFormed()) fail("the writer's fields are well formed");
  PcMachine machine(host.host(), PcMachine::Settings{videoMode, kWatchdogCalls});
  Viewer v{doc, state, machine};
  runToTheEnd(v, machine);
  return 0;
}

}  // namespace tildeshow::fuzz

TILDESHOW_FUZZ_ENTRY(checkViewer)

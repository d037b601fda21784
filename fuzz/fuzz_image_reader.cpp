// The image reader on arbitrary bytes: a refused file is refused with its one
// line; an accepted one is shown without reading outside it.

#include <cstring>
#include <string>

#include "fuzz_host.h"
#include "image/document_image.h"
#include "viewer/loop/view_loop.h"

namespace tildeshow::fuzz {

int checkImageReader(const uint8_t* data, std::size_t size) {
  ImageReadResult result = DocumentImage::read(std::vector<uint8_t>(data, data + size));
  if (!result.image) {
    if (result.error.empty() || result.error.find('\n') != std::string::npos)
      fail("a refusal is one line");
    return 0;
  }
  const DocumentImage& doc = *result.image;
  ViewerState state = ViewerState::fromImage(doc);
  FuzzHost host({{eventOf(PcKey::pgDn), 0}, {eventOf(PcKey::end), 0}, {eventOf(PcKey::esc), 0}},
                doc, state);
  PcMachine machine(host.host(), PcMachine::Settings{3, kWatchdogCalls});
  Viewer v{doc, state, machine};
  runToTheEnd(v, machine);
  // Shown: the viewer reached its key loop, or the document quit it on its own.
  if (machine.keyReads() == 0 && !machine.exitCode()) fail("an accepted image is not shown");
  return 0;
}

}  // namespace tildeshow::fuzz

TILDESHOW_FUZZ_ENTRY(checkImageReader)

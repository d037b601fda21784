// The image reader on arbitrary bytes: a refused file is refused with its one
// line; an accepted one is shown without reading outside it. The same bytes
// as the end of a file that carries a book: a list read from them is what
// writing that list gives back, and within its bounds.

#include <cstring>
#include <string>

#include "fuzz_host.h"
#include "image/book.h"
#include "image/document_image.h"
#include "image/native_trailer.h"
#include "viewer/loop/view_loop.h"

namespace tildeshow::fuzz {

void checkImageList(std::span<const uint8_t> bytes) {
  const auto images = imagesOfList(bytes);
  if (!images) return;
  if (images->empty() || images->size() > kMostBookImages) fail("a list's count out of bounds");
  for (const NamedImage& image : *images)
    if (image.bytes.empty() || image.bytes.size() > kLargestImageBytes ||
        image.name.size() > kBookNameBytes)
      fail("a list's image out of bounds");
  const std::vector<uint8_t> written = imageList(*images);
  // Names are kept up to their first NUL, so only the lengths and the
  // images themselves must come back whole.
  if (written.size() > bytes.size() ||
      !std::equal(written.begin(),
                  written.end() - static_cast<std::ptrdiff_t>(kBookTrailerBytes +
                                                              images->size() * kBookEntryBytes),
                  bytes.end() - static_cast<std::ptrdiff_t>(written.size())))
    fail("a list read does not write back as it was");
}

int checkImageReader(const uint8_t* data, std::size_t size) {
  checkImageList({data, size});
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

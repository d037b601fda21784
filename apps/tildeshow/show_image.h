#pragma once
// Showing a document image: on the terminal, or as its text where standard
// output is not one. Shared by tildeshow and the viewer a self-displaying
// executable carries.

#include <cstdint>
#include <string>
#include <vector>

#include "front_end.h"

namespace tildeshow::cli {

// Checks a document image and shows it; a refused image is a UsageError
// naming it. Where standard output is not a terminal, writes the reader's
// text instead (or the stored text, with settings.markup). Returns the exit
// status.
int showImage(std::vector<uint8_t> image, const std::string& name, const ViewSettings& settings,
              const BookReader& book = {});

// The other documents of a book, carried with its contents.
BookReader carriedBook(std::vector<NamedImage> parts);

// A file size limit (ulimit -f) raises SIGXFSZ, whose default ends the
// program at once: a half-written temporary file would stay and the terminal
// would be left raw. With a handler the write fails with EFBIG instead and
// the failure takes its ordinary path. A handler, unlike ignoring the
// signal, is not passed on to the programs a document runs. Called first
// thing in main.
void catchFileSizeLimit();

}  // namespace tildeshow::cli

#pragma once
// The single-byte encodings texts come in besides UTF-8: code page 437
// (bytes as they are), Latin-1 (ISO-8859-1) and Windows-1252; and which of
// them a file that is not UTF-8 most likely is.

#include <cstdint>
#include <span>
#include <string_view>

#include "authoring/source_text.h"

namespace tildeshow {

// The character a byte of a Latin-1 or Windows-1252 text stands for. The
// five bytes Windows-1252 leaves undefined stand for the C1 controls of
// their values, as in Latin-1.
char32_t codePointOf(uint8_t byte, SourceEncoding encoding);

// How warnings name an encoding: "code page 437", "Latin-1 (ISO-8859-1)".
std::string_view encodingName(SourceEncoding encoding);

// Of code page 437, Latin-1 and Windows-1252, the one whose reading of the
// bytes looks most like text: letters past ASCII within words of ASCII
// letters, quotes and dashes beside words, box drawing in runs; a
// control character or a Greek letter within a word counts against one.
// Code page 437 when nothing tells them apart.
SourceEncoding likeliestSingleByteEncoding(std::span<const uint8_t> bytes);

}  // namespace tildeshow

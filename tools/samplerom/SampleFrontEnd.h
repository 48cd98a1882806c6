// The sample game's start-up package and front end. The start-up package
// holds the logo movies' control and the legal screens (two pages and an
// animated image) that run while the front-end package loads; the
// front-end package holds the front-end control, the title with its
// blinking prompt, the save select, the difficulty of a new game and the
// main menu, with the windows, strings, font and pictures they show.
#pragma once

#include <cstdint>

#include "support/writer/ChunkWriter.h"

namespace samplefrontend {

using NameCrcFn = uint32_t (*)(const char*);

romwriter::Bytes StartupPackage(NameCrcFn crc, const char* baseName);
romwriter::Bytes FrontEndPackage(NameCrcFn crc);

} // namespace samplefrontend

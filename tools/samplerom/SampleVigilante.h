// The vigilante control's arguments in the sample game: its two areas
// with their story missions and styles, the rules of its AP and XP, and no
// action lists (the layout is in Gamelogic/Sample/SampleVigilanteLayout.h).
#pragma once

#include <cstdint>

#include "support/writer/ChunkWriter.h"

namespace samplevigilante {

using NameCrcFn = uint32_t (*)(const char*);

romwriter::Bytes ControlArgs(NameCrcFn crc);

} // namespace samplevigilante

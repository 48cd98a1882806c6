// A localised string: the package index in bits 20 and up, the string table
// in bits 16 to 19 and the string's index in the table in the lower 16.
#pragma once

#include <cstdint>

using StringHandle = uint32_t;

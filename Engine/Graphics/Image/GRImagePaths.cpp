/*
 * Converts picture paths one unit at a time, without decoding multibyte sequences.
 */
#include "Engine/Graphics/Image/GRImagePaths.h"

namespace {

constexpr char16_t kLastAscii = 0x7F;
constexpr char kUnknown = '?';

} // namespace

void GRImagePaths::ToWide(const char* name, char16_t (&path)[kPathLength])
{
    uint32_t i = 0;
    // Going through unsigned char stops sign extension: byte 0xE9 becomes 0x00E9, not 0xFFE9.
    for (; name != nullptr && i + 1 < kPathLength && name[i] != 0; ++i)
        path[i] = char16_t(static_cast<unsigned char>(name[i]));
    path[i] = 0;
}

void GRImagePaths::ToMultibyte(const char16_t* path, char (&name)[kPathLength])
{
    uint32_t i = 0;
    for (; path != nullptr && i + 1 < kPathLength && path[i] != 0; ++i)
        name[i] = path[i] <= kLastAscii ? char(path[i]) : kUnknown;
    // Clears the whole rest of the field, which also terminates it.
    for (; i < kPathLength; ++i)
        name[i] = 0;
}

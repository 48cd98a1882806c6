// Picture paths between the game's multibyte names and the picture
// database's wide ones, always cut to 259 characters and terminated.
#pragma once

#include <cstdint>

#include "Engine/Graphics/Image/GRImageData.h"

class GRImagePaths {
public:
    static constexpr uint32_t kPathLength = kGRImageNameBytes;

    // Null gives an empty path. Each byte becomes one character.
    static void ToWide(const char* name, char16_t (&path)[kPathLength]);
    // Characters outside ASCII become '?'.
    static void ToMultibyte(const char16_t* path, char (&name)[kPathLength]);
};

// A small shader binary built for the loader's tests.
#pragma once

#include <vector>

#include "Engine/Graphics/3ds/Shaders/GRShader.h"
#include "support/writer/DvlbWriter.h"

// Builds in memory a shader binary with three entries, which start at words 0, 4 and 9 of one
// ten-word program and differ in input mask, constants and outputs. LoadShader hands such bytes to
// a GRShader, so tests need no file.
inline std::vector<uint8_t> SmallDvlb()
{
    writer::DvlbEntry plain;
    plain.entry = 0;
    plain.inputMask = 0x3;
    plain.outputs = {{0, 0, 0xF}, {2, 1, 0xF}};
    writer::DvlbEntry textured;
    textured.entry = 4;
    textured.inputMask = 0x7;
    textured.constants = {
        {0, 3, 1}, {0, 5, 0}, {0, 16, 1}, {1, 2, 1, 2, 3, 4}, {2, 10, 0x3F0000, 0, 0x400000, 0x3F8000}};
    textured.outputs = {{0, 0, 0xF}, {3, 2, 0xF}, {4, 3, 0x1}};
    writer::DvlbEntry third;
    third.entry = 9;
    third.inputMask = 0x1;
    third.constants = {{2, 20, 0x3F0000, 0x3F0000, 0x3F0000, 0x3F0000}};
    third.outputs = {{0, 0, 0x3}};
    return writer::WriteDvlb({0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x77, 0x88, 0x99, 0xAA}, {0x1234, 0x5678},
                             {plain, textured, third});
}

// The size passed is in bytes although the pointer is to unsigned words; the loader's result is
// returned unchanged.
inline bool LoadShader(GRShader& shader, const std::vector<uint8_t>& binary)
{
    return shader.LoadFromShBin(reinterpret_cast<const unsigned*>(binary.data()), unsigned(binary.size()));
}

// The renderer's built-in uber-shader binary (thirteen entry points),
// generated at build time by tools/mkdvlb.
#pragma once

extern const unsigned pUberShader_VSHData[];
extern const unsigned kuiUberShader_VSHDataSize; // in bytes

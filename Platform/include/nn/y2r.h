// The YUV-to-RGB conversion unit: converts a YUV 4:2:0 picture of separate
// planes into 24-bit RGB (red first) in the GPU's 8 x 8 tiled order
// (gpu/tiling.h). On the host a conversion runs at once when it is started.
#pragma once

#include <cstdint>

namespace nn::y2r {

enum InputFormat : uint8_t { INPUT_YUV420_INDIV_8 = 3 };
enum OutputFormat : uint8_t { OUTPUT_RGB_24 = 1 };
enum Rotation : uint8_t { ROTATION_NONE = 0 };
enum BlockAlignment : uint8_t { BLOCK_LINE = 0, BLOCK_8_BY_8 = 1 };
enum StandardCoefficient : uint8_t { COEFFICIENT_ITU_R_BT_601 = 0 };

// The service session (port "y2r:u").
bool Initialize();
void Finalize();
bool IsSessionOpen();

void StopConversion();
bool IsBusyConversion();
void SetInputFormat(InputFormat format);
void SetOutputFormat(OutputFormat format);
void SetRotation(Rotation rotation);
void SetBlockAlignment(BlockAlignment alignment);
void SetTransferEndInterrupt(bool enable);
void SetInputLineWidth(uint16_t width);
void SetInputLines(uint16_t lines);
void SetStandardCoefficient(StandardCoefficient coefficient);
void SetAlpha(uint8_t alpha);
// Each plane: its memory, its size in bytes, the bytes of a line and the
// gap between the end of a line and the start of the next.
void SetSendingY(const void* data, uint32_t size, int16_t lineBytes, int16_t gap);
void SetSendingU(const void* data, uint32_t size, int16_t lineBytes, int16_t gap);
void SetSendingV(const void* data, uint32_t size, int16_t lineBytes, int16_t gap);
// The output: its memory and size, the bytes of one transfer unit (8
// lines) and the gap after each unit.
void SetReceiving(void* data, uint32_t size, int16_t unitBytes, int16_t gap);
// Converts; false when the set-up is incomplete or inconsistent (nothing
// is written then).
bool StartConversion();

} // namespace nn::y2r

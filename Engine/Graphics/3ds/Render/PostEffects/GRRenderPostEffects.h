// The camera's screen-space effects, run at the end of its recording: a
// copy of the frame and bloom when its bloom is on, then the halo glow
// when its halo is on. Both work with full-screen quads, combiners and the
// blender in render targets carved from two device-memory areas the device
// reserves: a full-size copy of the frame and the work targets.
//
// Full-screen quads use the uber shader's entry 10; registers 85-86 map the
// quad onto the camera's viewport in a W x H texture (the targets are
// stored a quarter turn round) and 87-89 shift the coordinates of units 0-2.
#pragma once

#include <cstdint>

class GRCamera;

class GRRenderPostEffects {
public:
    // A byte in every colour channel, to spread a byte over a colour.
    static constexpr uint32_t kEveryChannel = 0x01010101u;
    static constexpr uint32_t kBlack = 0;
    // Texture units and combiner stages a blur pass samples with.
    static constexpr unsigned kTaps = 3;

    static constexpr uint8_t kEntryFullScreen = 10;
    static constexpr unsigned kMappingRow = 85;
    static constexpr unsigned kOffsetRow = 87;
    static constexpr unsigned kOffsetRows = 3;
    static constexpr uint32_t kWhite = 0xFFFFFFFFu;
    static constexpr uint32_t kBytesPerPixel = 4;

    // The two rows of registers 85-86.
    struct Mapping {
        float rows[2][4];
    };
    // Registers 87-89: one (x, y, 0, 0) row per texture unit.
    struct Offsets {
        float rows[kOffsetRows][4];
    };
    // Unit offsets one half-size texel either side along the target's
    // width (horizontal) or height (vertical), and none.
    static Offsets HorizontalOffsets(uint32_t width);
    static Offsets VerticalOffsets(uint32_t height);
    static Offsets NoOffsets() { return {}; }

    void RenderPostFX(GRCamera* camera);
    // The frame into the copy target.
    void CopyBackBuffer(GRCamera* camera);

    // Shared by the effects: the main colour target's address and size,
    // the camera's mapping, the full-screen draw set-up, the offsets and
    // the viewports of the camera at half and at full size.
    static uint32_t MainTarget();
    static uint32_t TargetWidth();
    static uint32_t TargetHeight();
    static Mapping MappingOf(const GRCamera& camera);
    static void SetupFullScreen(const Mapping& mapping, uint32_t vertexColor);
    static void SetOffsets(const Offsets& offsets);
    static void SetHalfViewport(const GRCamera& camera);
    static void SetFullViewport(const GRCamera& camera);

    static uint32_t smuiRTCopy; // physical address of the copy
    static uint32_t smuiRTAddr; // physical address of the work targets
};

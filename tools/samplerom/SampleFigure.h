// Models with volume for the figures of the hero's levels: a body of boxes
// (legs, belt, torso, arms, head with a visor on its front) skinned to a
// skeleton of the statue's shape, and a plain box. Each is closed, so it
// keeps its size from whatever side it is seen. Without lights to shade
// them, each face takes its colour darkened by the way it faces (sides
// darkest, tops and bottoms less, fronts and backs full), so the shape
// reads even in flat colour; every colour and shade is a material of the
// model's own, named after the model, so no two models share one.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "support/writer/ChunkWriter.h"
#include "support/writer/ModelWriter.h"

namespace samplefigure {

using NameCrcFn = uint32_t (*)(const char*);
// A material context that shows one flat colour (0xRRGGBBAA).
using ColourContextFn = romwriter::Bytes (*)(uint32_t colour);

// The skeleton's nodes the body hangs on: its feet, the spine it bends at,
// its head and, when the skeleton has them, a bone for each leg (else the
// legs stay on the root).
struct BodyBones {
    uint32_t root = 0;
    uint32_t spine = 1;
    uint32_t head = 2;
    uint32_t leftLeg = 0;
    uint32_t rightLeg = 0;
};

// A figure's two colours (0xRRGGBBAA): its suit, and the trim of its belt,
// boots and visor.
struct Look {
    uint32_t suit;
    uint32_t trim;
};

romwriter::Geometry Body(NameCrcFn crc, ColourContextFn colour, uint32_t modelCrc, const Look& look,
                         const BodyBones& bones);
// A box standing on the origin on the skeleton's root: its half width in x,
// its height, its half depth in z.
romwriter::Geometry Box(NameCrcFn crc, ColourContextFn colour, uint32_t modelCrc, uint32_t rgba,
                        const std::array<float, 3>& size);
// The same box, whose materials also draw in the one colour the renderer
// gives them (a halo's, or a halo hider's).
romwriter::Geometry FlatDrawnBox(NameCrcFn crc, ColourContextFn colour, uint32_t modelCrc, uint32_t rgba,
                                 const std::array<float, 3>& size);

// A box a bone holds rigidly: its corners in the bone's frame, the bone's
// rest frame in the model (rows x, y, z, position), its colour (an index
// into the model's colours) and the bone's index in the skeleton.
struct BoneBox {
    std::array<float, 3> min;
    std::array<float, 3> max;
    romwriter::Matrix rest;
    uint32_t colour;
    uint32_t bone;
};
// A model of such boxes in the colours given (0xRRGGBBAA) inside the
// sphere given, each primitive skinned through a palette of its boxes' bones.
romwriter::Geometry BoneBoxes(NameCrcFn crc, ColourContextFn colour, uint32_t modelCrc,
                              const std::vector<uint32_t>& rgba, const std::vector<BoneBox>& boxes,
                              const std::array<float, 4>& sphere);

} // namespace samplefigure

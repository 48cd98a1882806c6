// The state operations of the screen-space and shadow passes, on the active
// command buffer's cache: whole combiner stages, buffer updates, blending,
// colour targets, render-target textures and the viewport with its scissor.
#pragma once

#include <cstdint>

#include "Engine/Graphics/3ds/GRRenderState.h"

namespace GRPassState {

using GRRenderState::kColorMaskRGB;
using GRRenderState::kDepthLessEqual;

// Combiner sources, operands and modes as the GPU takes them.
constexpr uint8_t kSrcPrimary = 0, kSrcTexture0 = 3, kSrcTexture1 = 4, kSrcTexture2 = 5, kSrcBuffer = 13,
                  kSrcConstant = 14, kSrcPrevious = GRRenderState::kCombinerSourcePrevious;
// Colour operand 2 reads the source's alpha; alpha operand 1 its
// complement, 2 its red.
constexpr uint8_t kRgbOpAlpha = 2, kAlphaOpOneMinus = 1, kAlphaOpRed = 2;
constexpr uint8_t kModeReplace = 0, kModeModulate = 1, kModeAdd = 2, kModeInterpolate = 4, kModeSubtract = 5,
                  kModeMultiplyAdd = 8, kModeAddMultiply = 9;
constexpr uint8_t kScaleX1 = 0, kScaleX2 = 1;
// Blend factors and the add equation.
constexpr uint8_t kBlendAdd = 0;
constexpr uint8_t kFactorZero = 0, kFactorOne = 1, kFactorSrcAlpha = 6, kFactorOneMinusSrcAlpha = 7,
                  kFactorOneMinusConstAlpha = 13;
// Depth comparisons.
constexpr uint8_t kDepthAlways = 1;
// Texture filter codes: magnification 0 nearest, 1 linear; minification
// also 4 and 5, the mipmapped modes (5 the default).
constexpr uint8_t kFilterNearest = 0, kFilterLinear = 1, kFilterMipNearest = 4, kFilterMipLinear = 5;
constexpr uint8_t kColorMaskAlpha = 8, kColorMaskRGBA = 15;

struct Stage {
    uint8_t rgbSources[3] = {kSrcPrevious, kSrcPrevious, kSrcPrevious};
    uint8_t alphaSources[3] = {kSrcPrevious, kSrcPrevious, kSrcPrevious};
    uint8_t rgbOperands[3] = {};
    uint8_t alphaOperands[3] = {};
    uint8_t rgbMode = kModeReplace, alphaMode = kModeReplace;
    uint32_t constant = 0;
    uint8_t rgbScale = kScaleX1, alphaScale = kScaleX1;
};

// Every field of a stage; the default Stage passes the previous result on.
void SetStage(unsigned stage, const Stage& s);
// The first colour and alpha sources back to the constant.
void SetStageConstantSources(unsigned stage);
// The buffer inputs: bit s - 1 makes stage s latch the result before it.
void SetBufferUpdate(uint8_t colorBits, uint8_t alphaBits);
void SetBlend(uint8_t srcRgb, uint8_t dstRgb, uint8_t srcAlpha, uint8_t dstAlpha);
void SetBlendColor(uint32_t rgba);
void SetColorMask(uint8_t mask);
// Colour buffer address (physical) and the target's size.
void SetColorTarget(uint32_t address, uint32_t width, uint32_t height);
void SetViewportAndScissor(uint32_t x, uint32_t y, uint32_t width, uint32_t height);
// An RGBA8 render target of width x height read through a unit.
void BindTarget(unsigned unit, uint32_t address, uint32_t width, uint32_t height);
void SetUnitFilters(unsigned unit, uint8_t mag, uint8_t min);
void SetUnitSize(unsigned unit, uint32_t width, uint32_t height);
// The unit's other sampling settings to their cleared values.
void ClearUnitSampling(unsigned unit);

} // namespace GRPassState

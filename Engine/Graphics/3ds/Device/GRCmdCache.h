// A command buffer's copy of the GPU register state. Setters compare with
// the cached value and, on a change, store it and mark a bit in one of ten
// dirty words; GRCmdBuffer::WriteDirtyStates turns the dirty groups into
// command words before the next draw.
#pragma once

#include <cstdint>

// Dirty words, one per state group.
enum GRDirtyWord : uint8_t {
    kDirtyFrameBuffer = 0,
    kDirtyCommon = 1,
    kDirtyVShader = 2,
    kDirtyVtxArray = 3,
    kDirtyVtxElem = 4,
    kDirtyTexture = 5,
    kDirtyCombiner = 6,
    kDirtyLightCommon = 7,
    kDirtyLightSetting = 8,
    kDirtyLightConfig = 9,
    kDirtyWordCount = 10,
};

constexpr uint32_t kGRVertexBuffers = 12;
constexpr uint32_t kGRTextureUnits = 3;
constexpr uint32_t kGRCombinerStages = 6;
constexpr uint32_t kGRLights = 8;
constexpr uint32_t kGROutputMaps = 7;
constexpr uint32_t kGRCubeFaces = 6;

// Texture types of unit 0.
constexpr uint8_t kGRTextureType2D = 0;
constexpr uint8_t kGRTextureTypeCube = 1;
constexpr uint8_t kGRTextureTypeDisabled = 5;

// Frame-buffer access mask bits.
constexpr uint8_t kAccessColorRead = 0x01;
constexpr uint8_t kAccessColorWrite = 0x02;
constexpr uint8_t kAccessDepthRead = 0x04;
constexpr uint8_t kAccessStencilRead = 0x08;
constexpr uint8_t kAccessDepthWrite = 0x10;
constexpr uint8_t kAccessStencilWrite = 0x20;

struct GRFrameBufferState {
    bool depthTest = false;
    uint8_t depthFunction = 0;
    uint8_t colorMask = 0; // R, G, B, A in bits 0-3
    bool depthWrite = false;
    bool stencilTest = false;
    uint8_t stencilFunction = 0, stencilWriteMask = 0, stencilRef = 0, stencilInputMask = 0;
    uint8_t stencilFail = 0, stencilDepthFail = 0, stencilPass = 0;
    float gasDeltaZ = 0.0f;
    uint8_t gasDepthMode = 0;
    uint8_t fragmentMode = 0; // 0 normal, 1 gas, 3 shadow
    bool blending = false;    // false: logic operation
    bool alphaTest = false;
    uint8_t alphaFunction = 0, alphaRef = 0;
    uint8_t rgbEquation = 0, alphaEquation = 0;
    uint8_t srcRgb = 0, dstRgb = 0, srcAlpha = 0, dstAlpha = 0;
    uint32_t blendColor = 0;
    uint8_t fogMode = 0;
    bool shadingDensitySource = false;
    uint8_t combinerColorUpdate = 0, combinerAlphaUpdate = 0; // stages 1-4, bits 0-3
    bool depthFlip = false;
    uint32_t colorAddress = 0, depthAddress = 0; // physical
    uint16_t width = 0, height = 0;
    uint8_t colorFormat = 0, depthFormat = 0;
    uint8_t accessMask = 0;
};

struct GRCommonState {
    uint16_t viewportX = 0, viewportY = 0, viewportWidth = 0, viewportHeight = 0;
    bool scissor = false;
    uint16_t scissorX = 0, scissorY = 0, scissorWidth = 0, scissorHeight = 0;
    uint8_t cullMode = 0;
    bool index16 = false;
    uint32_t indexOffset = 0;
    uint32_t vertexCount = 0;
    uint8_t inputRegister[kGRVertexBuffers] = {}; // input register of each vertex attribute
    uint16_t geometryBools = 0;
    float depthW = 0.0f, depthNear = 0.0f, depthFar = 0.0f, polygonOffsetUnits = 0.0f;
    bool polygonOffset = false;
    uint8_t primitiveMode = 0;
    uint16_t renderWidth = 0, renderHeight = 0;
};

struct GRVShaderState {
    uint8_t inputCount = 0;
    uint16_t entry = 0;
    uint16_t outputMask = 0;
    uint8_t outputCount = 0;
    uint16_t bools = 0;
    uint8_t outputAttrMode = 0;
    uint32_t outputClock = 0;
    uint32_t outputMaps[kGROutputMaps] = {};
};

struct GRVtxArrayState {
    uint32_t base = 0;        // physical
    uint32_t formats = 0;     // attributes 0-7, one nibble each
    uint16_t formatsHigh = 0; // attributes 8-11
    uint16_t fixedMask = 0;   // 12 bits
    uint8_t attributeCount = 0;
    uint32_t fixed[kGRVertexBuffers] = {}; // x bits 24-31, y 16-23, z 8-15, w 0-7
    uint32_t offsets[kGRVertexBuffers] = {};
};

struct GRVtxElemState {
    uint32_t elements[kGRVertexBuffers] = {};     // elements 0-7, one nibble each
    uint16_t elementsHigh[kGRVertexBuffers] = {}; // elements 8-11
    uint8_t strides[kGRVertexBuffers] = {};
    uint8_t counts[kGRVertexBuffers] = {};
};

struct GRTextureUnitState {
    uint32_t address = 0; // physical
    uint8_t magFilter = 0, minFilter = 0, wrapS = 0, wrapT = 0;
    uint8_t format = 0;
    uint16_t width = 0, height = 0;
    uint32_t borderColor = 0;
    float lodBias = 0.0f;
    uint8_t maxLevel = 0, minLevel = 0;
};

struct GRTextureState {
    GRTextureUnitState units[kGRTextureUnits];
    uint32_t cubeFaces[kGRCubeFaces - 1] = {}; // unit 0 faces 1-5 of a cube map
    uint8_t type0 = 0;                         // 0 2D, 1 cube, 2/4 shadow, 5 disabled
    bool unit1Enabled = false, unit2Enabled = false;
    uint8_t thirdCoordSource = 0;
    bool configFlag = false;
    bool unit2CoordSet1 = false;
};

struct GRCombinerStage {
    uint8_t rgbSources[3] = {}, alphaSources[3] = {};
    uint8_t rgbOperands[3] = {}, alphaOperands[3] = {};
    uint8_t rgbMode = 0, alphaMode = 0;
    uint32_t constant = 0;
    uint8_t rgbScale = 0, alphaScale = 0;
};

struct GRCombinerState {
    GRCombinerStage stages[kGRCombinerStages];
    uint32_t bufferColor = 0;
};

struct GRLightCommonState {
    bool enabled = false;
    uint8_t lightCount = 0;
    uint32_t permutation = 0;
    uint32_t ambient = 0;
    bool shadowPrimary = false, shadowSecondary = false, shadowInvert = false, shadowAlpha = false;
    uint8_t fresnelSelector = 0, configuration = 0, bumpUnit = 0, shadowUnit = 0, bumpMode = 0;
    bool clampHighlights = false, renormalise = false;
    uint8_t castShadow = 0, spotAttenuation = 0, distanceAttenuation = 0; // one bit per light
    bool tableD0 = false, tableD1 = false, tableReflection = false;
    uint32_t inputSelect = 0, inputScale = 0;
    uint8_t absoluteInputs = 0; // bit t: table t uses the absolute input
    uint32_t specular0[kGRLights] = {}, specular1[kGRLights] = {};
};

struct GRLightSettingState {
    uint32_t diffuse[kGRLights] = {}, ambient[kGRLights] = {};
    float attenuationBias[kGRLights] = {}, attenuationScale[kGRLights] = {};
};

struct GRLightConfigState {
    uint8_t directional = 0, twoSided = 0, geometric0 = 0, geometric1 = 0; // one bit per light
};

class GRCmdCache {
public:
    // GPU codes: depth test less-or-equal; combiner source "previous stage".
    static constexpr uint8_t kDepthLessEqual = 5;
    static constexpr uint8_t kCombinerSourcePrevious = 15;

    // The table of frame-buffer access masks the GPU supports: each of the 64
    // masks mapped to the nearest supported one.
    static const uint8_t* PossibleMasks();

    void Invalidate();
    void Clean();

    // The one setter rule: equal values change nothing, a new value is stored
    // and marks the group's bit.
    template <class T, class U>
    void Set(T& field, U value, GRDirtyWord word, uint32_t bit)
    {
        if (field == T(value))
            return;
        field = T(value);
        muiDirty[word] |= bit;
    }
    void MarkDirty(GRDirtyWord word, uint32_t bits) { muiDirty[word] |= bits; }
    uint32_t Dirty(GRDirtyWord word) const { return muiDirty[word]; }
    void ClearDirty(GRDirtyWord word, uint32_t bits) { muiDirty[word] &= ~bits; }

    void SetZMode(bool test, uint8_t function, bool write);
    void SetViewport(uint32_t x, uint32_t y, uint32_t width, uint32_t height);
    // Scissor test on over the rectangle.
    void SetScissor(uint32_t x, uint32_t y, uint32_t width, uint32_t height);
    void SetVtxArrayElem(unsigned buffer, unsigned element, uint8_t attribute);
    void UpdateFBCtrlColRead();
    void UpdateFBCtrlColWrite();
    void UpdateFBCtrlDepthRead();
    void UpdateFBCtrlStencilRead();
    void UpdateFBCtrlDepthWrite();
    void UpdateFBCtrlStencilWrite();
    // Replaces the access mask with the nearest supported one; true when it changed.
    bool ValidateAccessMask();

    int32_t miShaderId = -1;
    uint8_t muiEntryPoint = 0xFF;
    uint8_t muiFogColor[3] = {};
    uint32_t muiDirty[kDirtyWordCount] = {};
    GRFrameBufferState mFB;
    GRCommonState mCommon;
    GRVShaderState mVShader;
    GRVtxArrayState mVtxArray;
    GRVtxElemState mVtxElem;
    GRTextureState mTexture;
    GRCombinerState mCombiner;
    GRLightCommonState mLightCommon;
    GRLightSettingState mLightSetting;
    GRLightConfigState mLightConfig;

private:
    void SetAccessBit(uint8_t bit, bool on, uint32_t dirtyBit);
    void UpdateAllAccessBits();
};

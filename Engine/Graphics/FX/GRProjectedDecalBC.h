// A projected decal placed by the level: a box frame in world space (rows
// X, Y, Z with their full lengths, then the position), the projection that
// maps world positions to its texture coordinates and depth, and its
// projected-decal resource. While registered it keeps a box clip entry of
// kind 11 through which the renderer finds it.
#pragma once

#include <cstdint>

#include "BaseUtils/Math/BUMatrix.h"
#include "Engine/Graphics/Clipping/GRClippable.h"

class BUStream;
class GRProjectedDecalBC;
class LDChunk;
class RZResource;
class RZTexture;
struct GRVertex;

// The decal's box entry, through which the decal pass finds the decal.
class GRProjectedDecalClipBox : public GRClippableBox {
public:
    GRProjectedDecalBC* mpDecal = nullptr;
};

class GRProjectedDecalBC {
public:
    static constexpr GRClipObjType_e kClipKind = GRClipObjType_e(11);
    // The chunk version whose records carry no texture transform nor setting.
    static constexpr unsigned short kVersionFrameOnly = 1;
    static constexpr uint16_t kDefaultSetting = 100;
    static constexpr float kDefaultUScale = 0.5f;
    static constexpr float kDefaultVScale = -0.5f;
    static constexpr float kDefaultUOffset = 0.5f;
    static constexpr float kDefaultVOffset = 0.5f;
    // Depth at which the projection starts in front of the box.
    static constexpr float kNearDepth = 0.001f;

    GRProjectedDecalBC() { mClipBox.mpDecal = this; }
    virtual ~GRProjectedDecalBC();
    GRProjectedDecalBC(const GRProjectedDecalBC&) = delete;
    GRProjectedDecalBC& operator=(const GRProjectedDecalBC&) = delete;

    // One decal sub-chunk; false when it is too short for its version.
    bool Load(LDChunk& chunk, BUStream& stream);
    bool LoadV1(LDChunk& chunk, BUStream& stream);
    // The clip box: centred on the position, with half extents a quarter of
    // the extent of the eight corners position ± X ± Y ± Z.
    virtual void UpdateClippingBoundingVolume();

    // Takes and links the clip entry (when the mask is not 0); a decal
    // without resource stays out.
    void Register();
    // The environment's triangles inside the decal's projection, with their
    // texture coordinates; projected on first use and again whenever the
    // set of world octrees has changed since. Null (count 0) when the decal
    // covers nothing. Main thread.
    const GRVertex* GetProjectedVertices(unsigned& count);
    // The first texture of the resource's material; null without one.
    RZTexture* GetTexture() const;
    // The material blends additively.
    bool IsAdditive() const;
    void Unregister();
    void SetRenderCamMask(uint32_t mask);

    RZResource* GetResource() const { return mpResource; }
    const BUMatrix& GetFrame() const { return mFrame; }
    const BUMatrix& GetProjection() const { return mProjection; }
    uint16_t GetSetting() const { return muiSetting; }
    bool IsRegistered() const { return mucRegistered != 0; }
    uint32_t GetRenderCamMask() const { return mClipBox.muiRenderCamMask; }
    GRClippableBox& GetClipBox() { return mClipBox; }

private:
    // The resource by name hash, with its discardable data acquired.
    void TakeResource(uint32_t nameCRC);
    bool ReadFrame(BUStream& stream);
    void ComputeProjection(float uScale, float vScale, float uOffset, float vOffset);
    void FreeProjectedVertices();

    GRProjectedDecalClipBox mClipBox;
    // Renderer settings: kept as the level gives them.
    uint8_t maucRenderBytes[2] = {255, 255};
    uint16_t mauiRenderWords[2] = {0, 0};
    RZResource* mpResource = nullptr;
    BUMatrix mFrame{};
    BUMatrix mProjection{};
    uint16_t muiSetting = kDefaultSetting;
    uint8_t mucRegistered = 0;
    // The projected triangles and the octree registration they were taken
    // from.
    GRVertex* mpVertices = nullptr;
    unsigned muiVertexCount = 0;
    uint32_t muiProjectedOctrees = 0;
    uint8_t mucProjected = 0;
};

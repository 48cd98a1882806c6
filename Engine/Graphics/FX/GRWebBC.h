// A web line: a textured tube through a list of anchors. The anchors become
// a smooth sample polyline (Catmull-Rom, collinear samples merged) whose
// density follows the distance to the active cameras; helical strings may
// wind around it, each itself a web. The web keeps a box clip entry (kind
// 10) for the renderer's web pass, which asks it for its tube per camera.
#pragma once

#include <cstdint>

#include "BaseUtils/Math/BUVector3.h"
#include "Engine/Graphics/Clipping/GRClippable.h"

class GRCamera;
class GRWebBC;
class GRWebStringData;
class RZResource;
struct WebVertex;

// Levels of detail: sides per tube ring by GRWebBC::suiWebLOD.
enum GRWebLOD_e : uint8_t { GRWEBLOD_0, GRWEBLOD_1, GRWEBLOD_2, GRWEBLOD_3, GRWEBLOD_4 };

// A web's clip entry, which finds the web again.
class GRWebClipBox : public GRClippableObjBox {
public:
    GRWebBC* mpWeb = nullptr;
};

class GRWebBC {
public:
    static constexpr unsigned kLODs = 5;
    static const uint16_t suiWebLOD[kLODs];
    static constexpr GRClipObjType_e kClipKind = GRClipObjType_e(10);
    static constexpr uint32_t kFlagHidden = 0x1;
    static constexpr uint32_t kFlagCameraFacing = 0x2;
    static constexpr uint32_t kMinAnchors = 2;
    static constexpr uint32_t kMaxAnchors = 5120;
    static constexpr uint32_t kDefaultSamplesPerSegment = 20;
    static constexpr uint8_t kDefaultLOD = GRWEBLOD_2;
    static constexpr uint8_t kColourBytes = 4;
    static constexpr uint8_t kOpaque = 255;
    static constexpr uint32_t kNoSlot = 0xFFFFFFFFu;
    // Squared length below which a segment has no direction of its own.
    static constexpr float kMinSegmentSq = 1.0e-5f;

    GRWebBC();
    virtual ~GRWebBC();
    GRWebBC(const GRWebBC&) = delete;
    GRWebBC& operator=(const GRWebBC&) = delete;

    // The tube for the camera into the caller's arrays; both counts come in
    // as capacities and go out as what was written.
    virtual void GenerateVertices(GRCamera* camera, unsigned short& vertexCount, WebVertex* vertices,
                                  unsigned short& indexCount, unsigned short* indices) const = 0;

    // Takes the slot, width and texture (the caller's hold on the texture
    // passes to the web) and links the clip entry.
    void Init(uint32_t slot, float width, RZResource* texture);
    // New anchors; a count outside kMinAnchors..kMaxAnchors (or no anchors)
    // leaves the web without anchors, so it is neither rebuilt nor drawn.
    void RefreshBasePositions(int count, const BUVector3* anchors);
    // Rebuilds samples, strings and clip box when asked to.
    void Update();
    void SetLOD(GRWebLOD_e level);
    void SetNbWebStrings(unsigned count);
    void RequestRebuild();
    // The samples' bounds grown by the width (a zero box at the origin
    // without samples) into the clip entry.
    void UpdateClippingBBox();
    // Tells the clip entry the web's new render camera mask.
    void SetRenderCamMask(uint32_t mask);

    // Whether two consecutive segments b - a and d - c run the same way,
    // so the point between them can go.
    static bool CanSkipPosition(const BUVector3& a, const BUVector3& b, const BUVector3& c, const BUVector3& d);
    // The (cos, sin) pairs of a ring of n sides, 3 <= n <= 32.
    static const float* GetCosSinList(unsigned sides);
    // cos(2 pi i / 64).
    static const float* GetCosTable();

    uint32_t GetSlot() const { return muiSlot; }
    uint32_t GetAnchorCount() const { return muiAnchorCount; }
    const BUVector3* GetAnchors() const { return mpAnchors; }
    uint32_t GetSampleCapacity() const { return muiSampleCapacity; }
    uint32_t GetSampleCount() const { return muiSampleCount; }
    const BUVector3* GetSamples() const { return mpSamples; }
    uint32_t GetSamplesPerSegment() const { return muiSamplesPerSegment; }
    uint8_t GetLOD() const { return mucLOD; }
    uint8_t GetCurrentLOD() const { return mucCurrentLOD; }
    float GetWidth() const { return mfWidth; }
    RZResource* GetTexture() const { return mpTexture; }
    uint32_t GetStringCount() const { return muiStringCount; }
    GRWebStringData* GetString(unsigned index) const;
    bool NeedsRebuild() const { return mucRebuild != 0; }
    // The colour bytes as one word in memory order.
    uint32_t GetColourWord() const;
    GRWebClipBox& GetClipBox() { return mClipBox; }

    uint8_t maColour[kColourBytes] = {kOpaque, kOpaque, kOpaque, kOpaque};
    float mfUOffset = 0.0f;
    float mfVOffset = 0.0f;
    float mfVTiling = 1.0f;
    uint32_t muiFlags = 0;
    uint32_t muiMaxSamplesPerSegment = kDefaultSamplesPerSegment;

protected:
    // Anchors and samples for count anchors at the current samples per
    // segment; none outside kMinAnchors..kMaxAnchors.
    void AllocPositions(uint32_t count);
    void FreePositions();
    // Samples for the anchors at the current samples per segment.
    bool AllocSamples();
    void UpdateCurrentLOD();
    void InterpolateSamplePositions();
    void RefreshWebStrings();
    void FreeStrings();
    void LinkClipEntry();
    void ReturnClipEntry();

    GRWebClipBox mClipBox;
    uint32_t muiSlot = kNoSlot;
    uint32_t muiAnchorCount = 0;
    uint32_t muiSampleCapacity = 0;
    BUVector3* mpAnchors = nullptr;
    BUVector3* mpSamples = nullptr;
    uint32_t muiSampleCount = 0;
    uint32_t muiSamplesPerSegment = kDefaultSamplesPerSegment;
    uint8_t mucLOD = kDefaultLOD;
    uint8_t mucCurrentLOD = kDefaultLOD;
    float mfWidth = 0.0f;
    RZResource* mpTexture = nullptr;
    GRWebStringData* mpStrings = nullptr;
    uint32_t muiStringCount = 0;
    uint8_t mucRebuild = 1;

private:
    // Appends p to the samples, or moves the last sample to p when the last
    // segment runs on in the same direction.
    void AppendSample(const BUVector3& p);
    void BuildString(GRWebStringData& string, const float* lengths, float total);
};

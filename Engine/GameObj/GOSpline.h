// A path of cubic Bezier segments between nodes (game-object type 263),
// open or closed. Every query works on a sampled polyline with cumulative
// distances, per-segment boxes, a local box and a world bounding sphere,
// rebuilt whenever the nodes change; the cached matrices follow the object's
// transform lazily.
//
// A path needs two nodes when open and one when closed; with fewer the
// spline is empty: length 0, no samples, and its queries answer with the
// object's position, a zero tangent and no contact.
#pragma once

#include <cstdint>
#include <vector>

#include "BaseUtils/Containers/BUPool.h"
#include "BaseUtils/Math/BUAABB.h"
#include "Engine/GameObj/GOGameObj.h"
#include "Engine/Loading/CMChunkTypes.h"

class GLParamBlock;
struct CMChunkGOSpline;

struct GOSplineNodeInfo {
    BUVector3 incoming{0.0f, 0.0f, 0.0f};
    BUVector3 position{0.0f, 0.0f, 0.0f};
    BUVector3 outgoing{0.0f, 0.0f, 0.0f};
    GLParamBlock* paramBlock = nullptr;
    // Sampled length accumulated on this node by the last resampling.
    float length = 0.0f;
};

struct GOSplineSample {
    BUVector3 position;
    // From the first sample along the polyline.
    float distance;
};

// A node as game code and spline definitions give it.
struct BSplinePoint {
    BUVector3 position{0.0f, 0.0f, 0.0f};
    BUVector3 incoming{0.0f, 0.0f, 0.0f};
    BUVector3 outgoing{0.0f, 0.0f, 0.0f};
};

// Caller-owned search hint; valid only for the spline and resampling that
// stamped it.
struct BSplineCursor {
    float distance = 0.0f;
    uint32_t sample = 0;
    uint32_t stamp = 0;
};

struct BSplineDefinition {
    static constexpr uint32_t kFlagCircular = 0x1;
    static constexpr uint32_t kFlagWorldPoints = 0x2;

    const BSplinePoint* points = nullptr;
    uint32_t pointCount = 0;
    // Three axis rows and a position row.
    float transform[12] = {1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0};
    uint32_t samplesPerSegment = 0;
    uint32_t flags = 0;
    // Size of a zeroed argument record given to every node; 0 for none.
    uint32_t paramBlockSize = 0;
};

class GOSpline : public GOGameObj {
    BU_DECLARE_POOL(GOSpline, 16)

public:
    static constexpr uint32_t kFlagCircular = 0x1;
    static constexpr uint32_t kFlagRefresh = 0x4;
    static constexpr uint32_t kChunkNodes = CM_SUBCHUNK_SPLINE_NODES;
    static constexpr uint32_t kNodeRecordSize = 36;
    // Beyond this many samples a spline is kept empty.
    static constexpr uint64_t kMaxSampleCount = 1u << 20;

    explicit GOSpline(unsigned int name);
    ~GOSpline() override;

    bool Load(const CMChunkGOSpline& record);
    // Chunk 2503: one node chunk per node, each a 36-byte record (incoming,
    // position, outgoing) and optionally a parameter block. The nodes are
    // those read; false when a node chunk is broken.
    bool LoadNodes(LDChunk& nodes, BUStream& stream);
    void LoadDynamic(const BSplineDefinition& definition, unsigned int package);

    GOGameObj* Copy(const BaseArgs* args, bool flag, unsigned int packageIndex, GOGameObj* target) override;
    void Register() override;
    void Unregister(bool arg) override;
    void NotifyUpdateFrame() override;
    void Update(float dt);

    bool AddNode(unsigned int index, const BSplinePoint& point, bool world);
    bool RemoveNode(unsigned int index);
    void SetNodePosition(unsigned int index, const BUVector3& position, const BUVector3& incoming,
                         const BUVector3& outgoing, bool world, bool update);
    void SetNodeParamBlock(unsigned int index, BaseArgs* args);

    // Position and unit tangent (world) at a distance along the path.
    void GetPosAbsolute(float distance, BUVector3* position, BUVector3* tangent, BSplineCursor* cursor);
    void GetTangentFromNode(float distance, unsigned int node, BUVector3& tangent) const;
    unsigned int FindMinSampleFromDistance(float distance, unsigned int low, unsigned int high) const;
    // The point of the path nearest to a world point, distances weighted per
    // axis by scale; returns its distance over the length.
    float GetNearestPoint(const BUVector3& scale, const BUVector3& point, BUVector3* position, BUVector3* tangent);
    // Normalised distance of the first point where the path enters the
    // sphere, or -1.
    float GetContactWithSphere(const BUSphere& sphere);

    void UpdateSpline(unsigned int nodes, unsigned int samplesPerSegment);
    void UpdateAABB();
    bool Refresh();

    bool IsCircular() const { return (splineFlags & kFlagCircular) != 0; }
    bool HasPath() const { return !samples.empty(); }
    uint32_t GetCursorStamp() const;

    static uint32_t suiUpdateTotalCount;

    uint32_t splineFlags = 0;
    uint32_t samplesPerSegment = 0;
    BUVector3 sphereCenter{0.0f, 0.0f, 0.0f};
    float sphereRadius = 0.0f;
    std::vector<GOSplineNodeInfo> nodes;
    float length = 0.0f;
    std::vector<GOSplineSample> samples;
    BUAABB localBox{BUVector3(0.0f, 0.0f, 0.0f), BUVector3(0.0f, 0.0f, 0.0f)};
    std::vector<BUAABB> segmentBoxes;
    BUMatrix matrix;
    BUMatrix inverseMatrix;
    uint32_t updateStamp = 0;

private:
    void Resample() { UpdateSpline(static_cast<unsigned>(nodes.size()), samplesPerSegment); }
    void ReleaseParamBlocks();
    // The nodes with their parameter blocks duplicated.
    std::vector<GOSplineNodeInfo> DuplicateNodes(const std::vector<GOSplineNodeInfo>& from) const;
    GOSplineNodeInfo NodeFromPoint(const BSplinePoint& point, bool world);
    void SampleNodes();
    void ComputeSphere();
    void EmptyAnswer(BUVector3* position, BUVector3* tangent) const;
    void ChooseSearchRange(float distance, const BSplineCursor* cursor, unsigned& low, unsigned& high) const;
    // FindMinSampleFromDistance's search by halving the range.
    unsigned int HalveToMinSample(float distance, unsigned int low, unsigned int high) const;
    void ClosestOnSegment(const BUVector3& scale, const BUVector3& p, unsigned from, unsigned to,
                          BUVector3& nearest) const;
    float ContactFromSample(unsigned first, const BUVector3& center, float radius) const;
};

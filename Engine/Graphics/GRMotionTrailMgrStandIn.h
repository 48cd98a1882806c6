// Stand-in: the motion-trail manager's rows as 3D objects use them, until
// the effects land: 2,048 rows, each owned by one object, holding its
// trails' switches and load information and a time scale. Trails are
// neither simulated nor drawn: a visible trail only queues itself for the
// camera's transparent draws.
#pragma once

#include <cstdint>

#include "Engine/Graphics/Clipping/GRClipEntry.h"
#include "Engine/Graphics/Clipping/GRClippable.h"

class GOGameObj;
class GRCamera;
class GRTransparencyList;
struct GRMotionTrail;

// A trail's clip entry, which finds the trail again.
class GRMotionTrailClipBox : public GRClippableObjBox {
public:
    GRMotionTrail* mpTrail = nullptr;
};

// How a trail is made; the resource and its point count.
struct GRMotionTrailLoadInfo {
    uint32_t muiResource = 0;
    uint32_t muiPointCount = 0;
};

struct GRMotionTrail {
    static constexpr uint32_t kFlagEnabled = 0x1;
    static constexpr GRClipObjType_e kClipKind = GRClipObjType_e(4);

    GRMotionTrail() { mClipBox.mpTrail = this; }
    // Leaves the visibility manager if it was registered there.
    ~GRMotionTrail();
    GRMotionTrail(const GRMotionTrail&) = delete;
    // A copy takes the switches and the load information; the clip entry
    // stays the trail's own.
    GRMotionTrail& operator=(const GRMotionTrail& other);

    // Queues the trail in the list (kind 4), keyed by its box centre along
    // the camera's forward axis.
    void PreRender(GRCamera* camera, GRTransparencyList* list, float distance);

    uint32_t muiFlags = kFlagEnabled;
    uint8_t mucPaused = 0;
    uint8_t mucFollowAnim = 0;
    GRMotionTrailLoadInfo mInfo;
    GRMotionTrailClipBox mClipBox;
};

class GRMotionTrailMgrBC {
public:
    static constexpr int kRows = 2048;
    static constexpr int kNoRow = -1;

    GRMotionTrailMgrBC() = default;
    ~GRMotionTrailMgrBC();
    GRMotionTrailMgrBC(const GRMotionTrailMgrBC&) = delete;
    GRMotionTrailMgrBC& operator=(const GRMotionTrailMgrBC&) = delete;

    // The first free row, now the object's; kNoRow when all are taken.
    int Add3dObjHandle(GOGameObj* object);
    void Update(float step);
    unsigned GetUpdateCount() const { return muiUpdates; }
    void Remove3dObjHandle(int row);
    unsigned GetMotionTrailCount(int row) const;
    GRMotionTrail* GetMotionTrail(int row, unsigned index);
    void AddMotionTrails(int row, unsigned count, const GRMotionTrailLoadInfo* infos);
    // The row's trails become copies of the other row's.
    void CopyMotionTrails(int row, int from);
    void SetMotionTrailEnable(int row, bool on, unsigned index);
    void SetMotionTrailPause(int row, bool on, unsigned index);
    void SetMotionTrailFollowAnim(int row, bool on, unsigned index);
    void SetMotionTrailsTimeScale(int row, float scale);
    // 0 for an invalid row.
    float GetMotionTrailsTimeScale(int row) const;
    // Records the owner's pose of one animation sub-step; here only counted
    // in the owner's row.
    void SuperSample(GOGameObj* owner, float frameTime, unsigned int subStep, float subStepTime);
    // The sub-steps sampled in the row so far, and the last one's index.
    unsigned GetSuperSampleCount(int row) const;
    unsigned GetLastSuperSample(int row) const;

private:
    struct Row {
        GOGameObj* mpOwner = nullptr;
        GRMotionTrail* mpTrails = nullptr;
        unsigned muiCount = 0;
        float mfTimeScale = 1.0f;
        unsigned muiSamples = 0;
        unsigned muiLastSample = 0;
    };

    static bool IsRow(int row) { return row >= 0 && row < kRows; }
    Row* UsedRow(int row);
    const Row* UsedRow(int row) const;
    static void Resize(Row& row, unsigned count);

    Row maRows[kRows];
    unsigned muiUpdates = 0;
};

// The manager of the running engine; null while there is none.
extern GRMotionTrailMgrBC* gpMotionTrailMgrPtr;

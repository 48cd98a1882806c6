// A skeletal animation (type 5): key-framed bone and morph tracks. The small
// header is resident; the key-frame stream, track lists, events and
// per-frame bone records are discardable data. Index maps from the tracks to
// each target skeleton or model are built on first use and shared.
#pragma once

#include <cstdint>

#include "BaseUtils/Containers/BUPool.h"
#include "Engine/Loading/CMChunkTypes.h"
#include "Engine/Resources/RZAnimMapHandler.h"
#include "Engine/Resources/RZResourceDiscardable.h"

class BUVector3;
class BUVector4;
class GLParamBlock;
class GO3dObjBC;
class RZAnimBuffer;
class RZAnimMap;
class RZGeometryBC;
class RZHierarchy;
struct RZBoneKFInfo;

class RZHAnim : public RZResourceDiscardable {
    BU_DECLARE_POOL(RZHAnim, 16)

public:
    static constexpr unsigned int kNoMoveBone = 255;
    static constexpr unsigned int kHeaderWords = 21;
    static constexpr uint16_t kClearedHeaderFlags = 0x1C0;
    static constexpr unsigned int kEventFileSize = 12;
    static constexpr unsigned int kTrackFileSize = 8;
    // Key-frame data of resources listed first by this package stays on the
    // loading thread's heap instead of device memory.
    static constexpr unsigned int kHostHeapPackage = 8;
    static constexpr unsigned int kKeyFrameAlign = 16;
    static constexpr uint32_t kNoIndex = 0xFFFFFFFFu;

    struct Track {
        uint32_t muiNameCRC;
        uint32_t muiWord;
    };

    struct TrackArray {
        static constexpr uint32_t kOwned = 0x1;

        Track* mpEntries = nullptr;
        uint16_t muiCount = 0;
        uint16_t muiCapacity = 0;
        uint32_t muiOwnership = kOwned;
    };

    struct Event {
        float mfTime;
        uint32_t muiId;
        // Bit 0: not sent while the cutscene playing the animation is skipped.
        uint32_t muiFlags;
        GLParamBlock* mpParams;
    };

    explicit RZHAnim(unsigned int nameCRC) : RZResourceDiscardable(CM_RESOURCE_HANIM, nameCRC, false) {}
    ~RZHAnim() override;

    // The resident header: the first sub-chunk's 21 words; a 1207 sub-chunk
    // after it is passed over. A header that is not whole leaves the fields
    // as they were.
    void Load(LDChunk& chunk, BUStream& stream) override;
    // Frees the key-frame buffers and bone records and the maps; the track
    // arrays stay.
    void Unload() override;
    // Events (1206), morph tracks (1209) and bone tracks (1212) when the next
    // sub-chunk has their type, then the key-frame sub-chunk and the bone
    // records. False, keeping nothing, for data that does not hold together.
    bool LoadDiscardableData(LDChunk& record, BUStream& stream, unsigned int offset) override;
    int UnloadDiscardableData() override;

    // False (outputs untouched) without a move bone; else copies the final
    // position and rotation into the non-null outputs.
    bool GetMoveBoneFinalPosition(BUVector3* position, BUVector4* rotation) const;
    // Track i's bone in the hierarchy (255 when absent), morph in the geometry (-1).
    unsigned int BoneGetHierarchyIndex(const RZHierarchy* hierarchy, unsigned int i) const;
    uint32_t MorphGetGeoIndex(const RZGeometryBC* geometry, unsigned int i) const;
    RZAnimMap* GetBonesMap(const RZHierarchy* hierarchy) { return mMaps.GetMap(this, hierarchy); }
    RZAnimMap* GetMorphsMap(const GO3dObjBC* object) { return mMaps.GetMap(this, object); }

    uint32_t GetSkeletonCRC() const { return muiSkeletonCRC; }
    float GetDuration() const { return mfDuration; }
    float GetFramePeriod() const { return mfFramePeriod; }
    uint32_t GetMoveBone() const { return muiMoveBone; }
    const uint32_t* GetHeaderExtra() const { return mauiHeaderExtra; }
    uint16_t GetHeaderFlags() const { return muiHeaderFlags; }
    uint16_t GetBufferCount() const { return muiBufferCount; }
    uint16_t GetBoneTrackCount() const { return muiBoneTrackCount; }
    uint16_t GetMorphTrackCount() const { return muiMorphTrackCount; }
    const TrackArray& GetBoneTracks() const { return mBoneTracks; }
    const TrackArray& GetMorphTracks() const { return mMorphTracks; }
    const RZAnimBuffer* GetBuffers() const { return mpBuffers; }
    const RZBoneKFInfo* GetBoneRecords() const { return mpBoneRecords; }
    unsigned int GetBoneRecordFrames() const { return muiRecordFrames; }
    unsigned int GetBoneRecordBones() const { return muiRecordBones; }
    const Event* GetEvents() const { return mpEvents; }
    uint32_t GetEventCount() const { return muiEventCount; }

    static constexpr unsigned int kHeaderExtraWords = 3;

private:
    bool LoadParts(LDChunk& record, BUStream& stream);
    bool LoadEvents(LDChunk& chunk, BUStream& stream);
    bool LoadTracks(LDChunk& chunk, BUStream& stream, TrackArray& tracks, uint16_t count);
    bool LoadKeyFrames(LDChunk& chunk, BUStream& stream);
    bool LoadBoneRecords(LDChunk& chunk, BUStream& stream);
    int KeyFrameHeap() const;
    void FreeEvents();
    void FreeBoneRecords();
    static void FreeTracks(TrackArray& tracks);

    RZAnimBuffer* mpBuffers = nullptr;
    uint32_t muiSkeletonCRC = 0;
    float mfDuration = 0.0f;
    float mfFramePeriod = 0.0f;
    uint32_t muiMoveBone = kNoMoveBone;
    float mafMovePosition[3] = {};
    float mafMoveRotation[4] = {};
    uint32_t mauiHeaderExtra[kHeaderExtraWords] = {};
    uint16_t muiHeaderFlags = 0;
    uint16_t muiBufferCount = 0;
    uint16_t muiBoneTrackCount = 0;
    uint16_t muiMorphTrackCount = 0;
    TrackArray mMorphTracks;
    TrackArray mBoneTracks;
    RZBoneKFInfo* mpBoneRecords = nullptr;
    unsigned int muiRecordFrames = 0;
    unsigned int muiRecordBones = 0;
    Event* mpEvents = nullptr;
    uint32_t muiEventCount = 0;
    RZAnimMapHandler mMaps;
};

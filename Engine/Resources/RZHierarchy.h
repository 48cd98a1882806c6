// A hierarchy (type 2): the skeleton of a 3D object. Its node table, bone
// names, collision volumes, bind-pose transforms and extra data share one
// resident block with the node table first; constraint groups are kept in
// two arrays of their own. The bind-pose frames are built on first demand.
#pragma once

#include <atomic>
#include <cstdint>

#include "BaseUtils/Containers/BUCRCTable.h"
#include "BaseUtils/Containers/BUPool.h"
#include "BaseUtils/Multithread/BUCriticalSection.h"
#include "Engine/Loading/CMChunkTypes.h"
#include "Engine/Resources/CMHierarchyNode.h"
#include "Engine/Resources/RZConstraint.h"
#include "Engine/Resources/RZResource.h"

class BUFrame;
class PSRigidBodyGO;

class RZHierarchy : public RZResource {
    BU_DECLARE_POOL(RZHierarchy, 16)

public:
    using NameTable = BUCRCTable<unsigned int, 4294967295u>;

    static constexpr unsigned int kNoBone = 255;
    static constexpr uint32_t kNoGroup = 0xFFFFFFFFu;
    // Flags.
    static constexpr uint32_t kFlagStatic = 0x1;
    static constexpr uint32_t kFlagAnimMasks = 0x2;
    // Sub-chunks.
    static constexpr unsigned int kChunkNodes = CM_SUBCHUNK_HIERARCHY_NODES;
    static constexpr unsigned int kChunkVolumes = CM_SUBCHUNK_HIERARCHY_VOLUMES;
    static constexpr unsigned int kChunkTransforms = CM_SUBCHUNK_HIERARCHY_TRANSFORMS;
    static constexpr unsigned int kChunkExtra = CM_SUBCHUNK_HIERARCHY_EXTRA;
    static constexpr unsigned int kChunkConstraints = CM_SUBCHUNK_HIERARCHY_CONSTRAINTS;
    static constexpr unsigned int kChunkFlags = CM_SUBCHUNK_HIERARCHY_FLAGS;

    struct Group {
        uint32_t muiCount;
        uint32_t muiNameCRC;
        RZConstraint* mpFirst;
    };

    explicit RZHierarchy(unsigned int nameCRC) : RZResource(CM_RESOURCE_HIERARCHY, nameCRC, false) {}
    ~RZHierarchy() override { Unload(); }

    // Data that does not hold together (a count past its sub-chunk, a
    // parent after its child, a bone index past the nodes, no node table)
    // leaves the hierarchy empty.
    void Load(LDChunk& chunk, BUStream& stream) override;
    void Unload() override;

    // The node of that bone name, or 255.
    unsigned int FindBoneIndexFromCRC(unsigned int crc, bool unused) const;
    // Links frames[i] to its parent frame (owner for a root node) with the
    // node's local bind pose; world matrices are left alone.
    void InitFrames(BUFrame* frames, BUFrame* owner) const;
    // The bind-pose frames (one per node, then the root), built once.
    BUFrame* GetStaticFrames();
    // Builds the body's collision volumes, unless it already has some.
    void InitColVolumes(PSRigidBodyGO* body);

    const CMHierarchyNode* GetNodes() const { return mpNodes; }
    unsigned int GetNodeCount() const { return muiNodeCount; }
    uint32_t GetFlags() const { return muiHierarchyFlags; }
    uint32_t GetHeaderWord() const { return muiHeaderWord; }
    float GetHeaderValue() const { return mfHeaderValue; }
    const NameTable& GetBoneNames() const { return mBoneNames; }
    const NameTable& GetVolumeNames() const { return mVolumeNames; }
    unsigned int GetVolumeCount() const { return muiVolumeCount; }
    unsigned int GetPrimitiveCount() const { return muiPrimitiveCount; }
    const uint8_t* GetVolumeData() const { return mpVolumeData; }
    unsigned int GetVolumeDataSize() const { return muiVolumeDataSize; }
    const uint8_t* GetVolumeDataEnd() const { return mpVolumeDataEnd; }
    unsigned int GetVolumeVersion() const { return muiVolumeVersion; }
    const CMTransforms* GetNodeTransforms() const { return mpNodeTransforms; }
    unsigned int GetExtraCount() const { return muiExtraCount; }
    const uint8_t* GetExtraData() const { return mpExtraData; }
    unsigned int GetExtraSize() const { return muiExtraSize; }
    unsigned int GetGroupCount() const { return muiGroupCount; }
    const Group* GetGroups() const { return mpGroups; }
    uint32_t GetDefaultGroup() const { return muiDefaultGroup; }
    float GetScale() const { return mfScale; }

private:
    class Scratch;

    bool LoadNodes(LDChunk& sub, BUStream& stream, Scratch& scratch);
    bool LoadVolumes(LDChunk& sub, BUStream& stream, Scratch& scratch);
    bool LoadTransforms(LDChunk& sub, BUStream& stream, Scratch& scratch);
    bool LoadExtra(LDChunk& sub, BUStream& stream, Scratch& scratch);
    bool LoadConstraints(LDChunk& sub, BUStream& stream);
    static bool ReadConstraint(LDChunk& sub, BUStream& stream, RZConstraint& constraint);
    void LoadFlags(LDChunk& sub, BUStream& stream);
    bool MoveToBlock(Scratch& scratch);
    void ReleaseStaticFrames();

    // Serialises the first build of any hierarchy's static frames.
    static BUCriticalSection smStaticFramesCS;

    CMHierarchyNode* mpNodes = nullptr;
    unsigned int muiNodeCount = 0;
    uint32_t muiHierarchyFlags = 0;
    std::atomic<BUFrame*> mpStaticFrames{nullptr};
    NameTable mBoneNames;
    uint32_t muiHeaderWord = 0;
    float mfHeaderValue = 0.0f;
    unsigned int muiVolumeCount = 0;
    unsigned int muiPrimitiveCount = 0;
    uint8_t* mpVolumeData = nullptr;
    unsigned int muiVolumeDataSize = 0;
    const uint8_t* mpVolumeDataEnd = nullptr;
    unsigned int muiVolumeVersion = 0;
    CMTransforms* mpNodeTransforms = nullptr;
    NameTable mVolumeNames;
    unsigned int muiExtraCount = 0;
    uint8_t* mpExtraData = nullptr;
    unsigned int muiExtraSize = 0;
    unsigned int muiGroupCount = 0;
    RZConstraint* mpConstraints = nullptr;
    Group* mpGroups = nullptr;
    uint32_t muiDefaultGroup = kNoGroup;
    float mfScale = 1.0f;
};

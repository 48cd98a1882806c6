// An animation tree (type 24): the shape of a blend tree, cues (leaves)
// under blenders joined by links, with sorted name tables. Read from
// libraries, or built by the animation manager from a TreeBuilder. Names,
// cue, blender and link records share one block; the cue resources a
// resolved tree uses are kept beside the records (the records keep the
// name hashes they were read with).
#pragma once

#include <cstdint>

#include "BaseUtils/Containers/BUCRCTable.h"
#include "BaseUtils/Containers/BUPool.h"
#include "Engine/Resources/RZResource.h"

class RZAnimationCue;

class RZAnimTree : public RZResource {
    BU_DECLARE_POOL(RZAnimTree, 16)

public:
    using NameTable = BUCRCTable<unsigned int, 0xFFFFFFFFu>;

    static constexpr uint32_t kNone = 0xFFFFFFFFu;
    // Node flags keep an index in a byte, and a blender lists at most eight children.
    static constexpr uint32_t kMaxNodes = 256;
    static constexpr uint32_t kMaxChildren = 8;
    static constexpr uint32_t kLinkCue = 1;
    static constexpr uint32_t kLinkBlender = 2;
    static constexpr unsigned int kCountsSize = 12;
    static constexpr unsigned int kNameFileSize = 8;
    static constexpr unsigned int kCueFileSize = 16;
    static constexpr unsigned int kBlenderFileSize = 20;
    static constexpr unsigned int kLinkFileSize = 8;
    // Cue flags.
    static constexpr uint32_t kCueLoop = 0x1;
    static constexpr uint32_t kCueHold = 0x2;
    // The cue's root motion does not move the object.
    static constexpr uint32_t kCueNoMove = 0x4;
    static constexpr uint32_t kCueGivesDuration = 0x8;
    // Blender mode flags: the two non-default blend modes.
    static constexpr uint32_t kBlenderMode2 = 0x2;
    static constexpr uint32_t kBlenderMode4 = 0x4;
    static constexpr uint32_t kBuilderModeFlags = 1;
    // Tree flags of the manager's default trees.
    static constexpr uint32_t kDefaultTree0 = 1;
    static constexpr uint32_t kDefaultTree1 = 2;

    struct CueRecord {
        uint32_t muiParent;
        // 0 first child of the parent, 1 second.
        uint32_t muiSlot;
        // Name hash of the animation cue resource, kNone for none.
        uint32_t muiCueCRC;
        uint32_t muiFlags;
    };

    struct BlenderRecord {
        uint32_t muiWord0;
        uint32_t muiChildCount;
        uint32_t muiFirstLink;
        uint32_t muiModeFlags;
        float mfWeight;
    };

    struct LinkRecord {
        uint32_t muiChild;
        uint32_t muiKind;
    };

    // Eight node bytes of a binary tree in array order (children of node i
    // at 2i + 1 and 2i + 2): 1 a blender, 2 a cue, anything else nothing.
    struct TreeBuilder {
        static constexpr unsigned int kNodes = 8;
        static constexpr uint8_t kBlender = 1;
        static constexpr uint8_t kCue = 2;

        uint8_t maucNodes[kNodes];
    };

    explicit RZAnimTree(unsigned int nameCRC, bool enter = false) : RZResource(CM_RESOURCE_ANIM_TREE, nameCRC, enter) {}
    ~RZAnimTree() override { Unload(); }

    // Counts and names, cue, blender and link records, each in its own
    // sub-chunk of exactly its size. Data that does not hold together (an
    // index past its table, a blender's links past the link table) leaves
    // the tree empty.
    void Load(LDChunk& chunk, BUStream& stream) override;
    void Unload() override;
    // Looks the cue resources up (one reference each); unresolve gives them back.
    void ResolveCRC(unsigned int package) override;
    void UnresolveCRC() override;
    // 0 when the builder's root is not a blender or its nodes do not form a tree.
    int InitializeFromBuilder(const TreeBuilder& builder);

    uint32_t GetCueCount() const { return muiCueCount; }
    uint32_t GetBlenderCount() const { return muiBlenderCount; }
    uint32_t GetLinkCount() const { return muiLinkCount; }
    const NameTable& GetCueNames() const { return mCueNames; }
    const NameTable& GetBlenderNames() const { return mBlenderNames; }
    // The name hash paired with that cue or blender index, kNone when unnamed.
    uint32_t GetCueName(uint32_t index) const { return NameOfIndex(mCueNames, index); }
    uint32_t GetBlenderName(uint32_t index) const { return NameOfIndex(mBlenderNames, index); }
    const CueRecord* GetCues() const { return mpCues; }
    const BlenderRecord* GetBlenders() const { return mpBlenders; }
    const LinkRecord* GetLinks() const { return mpLinks; }
    // The resolved cue resource of cue i, null when none.
    RZAnimationCue* GetCueResource(uint32_t i) const { return i < muiCueCount ? mapResolvedCues[i] : nullptr; }
    uint32_t GetTreeFlags() const { return muiTreeFlags; }
    void SetTreeFlags(uint32_t flags) { muiTreeFlags = flags; }

private:
    static uint32_t NameOfIndex(const NameTable& names, uint32_t index);
    void ReleaseResolved();
    bool Allocate(uint32_t cues, uint32_t blenders, uint32_t links);
    bool ReadNames(LDChunk& sub, BUStream& stream);
    bool ReadRecords(LDChunk& chunk, BUStream& stream);
    static bool NamesHold(const NameTable& names, uint32_t count);
    bool IsConsistent() const;
    bool Build(const TreeBuilder& builder, unsigned int node, uint32_t counters[3], uint32_t& index);

    uint32_t muiCueCount = 0;
    uint32_t muiBlenderCount = 0;
    uint32_t muiLinkCount = 0;
    uint8_t* mpBlock = nullptr;
    NameTable mCueNames;
    NameTable mBlenderNames;
    CueRecord* mpCues = nullptr;
    BlenderRecord* mpBlenders = nullptr;
    LinkRecord* mpLinks = nullptr;
    RZAnimationCue** mapResolvedCues = nullptr;
    uint32_t muiTreeFlags = 0;
};

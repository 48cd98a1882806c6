// Fixture of the enemy tests: the utility-object world with parameter-block
// resources of several blocks each (found by name, read by index), a
// fixture enemy package whose root and references blocks name every
// required block, animation lists whose cues it finds, a listener that
// notes the action lists fired at it, and an enemy's bone frame for the
// placement helpers.
#pragma once

#include <cstdint>
#include <cstdio>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "../Common/Util/UtilityObjFixture.h"
#include "Engine/GameLogic/GLAPI3dObj.h"
#include "Engine/GameLogic/GLAPIResource.h"
#include "Engine/GameLogic/GLParamBlock.h"
#include "Gamelogic/API/GLActionArgs.h"
#include "Gamelogic/BaseEnemies/Helper/EnemyParamsHelper.h"
#include "Gamelogic/BaseEnemies/Manager/CombatSlotManager.h"
#include "Gamelogic/Common/Base/ActionContext.h"
#include "Gamelogic/Common/Base/BaseLogic.h"
#include "Gamelogic/Common/Util/PlayerData.h"
#include "Gamelogic/Main/Math/BXMatrix3.h"
#include "support/writer/ParamBlockWriter.h"

// Swaps function tables and global state under the enemy code, so that a test decides what its
// look-ups find and can read back what it did as text lines. SetUp copies the resource and 3D
// object tables, replaces some entries with lambdas that reach the running fixture through Rig(),
// and points the globals at the copies. A test fills the sets and maps, builds blocks with the
// byte helpers, registers them through AddResource or AddEnemyPackage, runs the code and reads
// TakeLog. A derived class calls this SetUp before its own work and this TearDown after it.
class EnemyRig : public UtilityObjFixture {
public:
    using Bytes = std::vector<uint8_t>;

    // Default of the optional reference. A look-up of it finds nothing unless a test registers a
    // resource under this very value.
    static constexpr uint32_t kNone = 0xFFFFFFFFu;
    static constexpr uint32_t kListenerName = 0x115E7E4;
    static constexpr uint32_t kPlainType = 0x0B10C;
    // Names of the fixture enemy package's resources: the root, the five
    // blocks the root names (slots 1 to 5) and the seven the references
    // block names (slots 6 to 12), then the optional one (slot 17).
    static constexpr uint32_t kRootName = 0xE0000000u;
    // Equal to kRootName, so SlotName(0) is the root itself and the blocks it refers to start at
    // slot 1.
    static constexpr uint32_t kSlotNameBase = 0xE0000000u;
    static constexpr uint32_t kRootReferenceCount = 5;
    static constexpr uint32_t kReferencesFirstSlot = 6;
    static constexpr uint32_t kReferencesCount = 7;
    // Gravity and friction of the fixture package's physics block.
    static constexpr float kfRigGravity = 9.8f;
    static constexpr float kfRigFriction = 0.75f;

    // Returned by reference so that SetUp can set it and TearDown can clear it. The lambdas in the
    // function tables capture nothing, so this pointer is their way to the fixture's members.
    static EnemyRig*& Rig()
    {
        static EnemyRig* current = nullptr;
        return current;
    }

    static uint32_t SlotName(uint32_t slot) { return kSlotNameBase + slot; }

    // Fixed width with leading zeros, so log lines can be compared as text: 0x8E02 gives
    // "00008E02".
    static std::string Hex(uint32_t value)
    {
        char text[16];
        std::snprintf(text, sizeof text, "%08X", value);
        return text;
    }

    void Note(const std::string& line) { mLog.push_back(line); }

protected:
    // The base SetUp comes first because the tables copied below are taken from the globals as it
    // leaves them.
    void SetUp() override
    {
        UtilityObjFixture::SetUp();
        Rig() = this;
        mPreviousResource = gpAPIResource;
        // A copy of the whole table: entries not replaced below keep the functions they had.
        mResource = *gpAPIResource;
        // A found resource's handle is its name, which is why the block look-ups below can search
        // mResources by handle. Names are kept apart by type: a cue name is not found as a
        // geometry.
        mResource.FindResourceFromCRC = [](CMResourceTypes_e type, uint32_t name) -> ResourceHandle {
            if (type == CM_RESOURCE_GEOMETRY)
                return Rig()->mGeometries.count(name) != 0 ? name : kNoResourceHandle;
            if (type == CM_RESOURCE_ANIMATION_CUE)
                return Rig()->mAnimCues.count(name) != 0 ? name : kNoResourceHandle;
            if (type != CM_RESOURCE_PARAM_BLOCK)
                return kNoResourceHandle;
            return Rig()->mResources.count(name) != 0 ? name : kNoResourceHandle;
        };
        // An unknown handle or an index past the last block gives null. The block returned still
        // belongs to mResources, so it dies when its resource is replaced or removed.
        mResource.GetParamBlock = [](ResourceHandle handle, uint32_t index) -> GLParamBlock* {
            const auto found = Rig()->mResources.find(handle);
            if (found == Rig()->mResources.end() || index >= found->second.size())
                return nullptr;
            return found->second[index].get();
        };
        mResource.GetParamBlockCount = [](ResourceHandle handle) -> uint32_t {
            const auto found = Rig()->mResources.find(handle);
            return found != Rig()->mResources.end() ? static_cast<uint32_t>(found->second.size()) : 0u;
        };
        // Nothing is loaded or unloaded. The calls leave a line in the log, so a test can check
        // that they pair up and in what order they came.
        mResource.LoadDiscardableData = [](ResourceHandle resource) { Rig()->Note("load " + Hex(resource)); };
        mResource.UnloadDiscardableData = [](ResourceHandle resource) { Rig()->Note("unload " + Hex(resource)); };
        gpAPIResource = &mResource;

        mPrevious3dObj = gpAPI3dObj;
        m3dObj = *gpAPI3dObj;
        // Object and bone are ignored: whichever bone is asked for, the answer is mBoneAxes and
        // mBonePosition. Rows 0, 1 and 2 are right, up and at, and an output passed as null is
        // skipped.
        m3dObj.BoneGetWorldPos = [](GameObjHandle, GetObjParams*, uint32_t, BUVector3* right, BUVector3* up,
                                    BUVector3* at, BUVector3* position) {
            const EnemyRig& rig = *Rig();
            if (right != nullptr)
                *right = rig.mBoneAxes.GetRow(0);
            if (up != nullptr)
                *up = rig.mBoneAxes.GetRow(1);
            if (at != nullptr)
                *at = rig.mBoneAxes.GetRow(2);
            if (position != nullptr)
                *position = rig.mBonePosition;
        };
        // Looks: geometries and materials the rig lists are found; what
        // is done with them is noted.
        m3dObj.SetGeometry = [](GameObjHandle, GetObjParams*, ResourceHandle geometry) {
            Rig()->Note("geometry " + Hex(geometry));
        };
        // One count serves all objects. Adding an auxiliary geometry does not raise it; it changes
        // through SetGeomCount or by the test itself.
        m3dObj.GetGeomCount = [](GameObjHandle, GetObjParams*) -> uint32_t { return Rig()->muiGeomCount; };
        m3dObj.SetGeomCount = [](GameObjHandle, GetObjParams*, uint32_t count) { Rig()->muiGeomCount = count; };
        m3dObj.AddAuxGeometry = [](GameObjHandle, GetObjParams*, ResourceHandle geometry) -> uint32_t {
            Rig()->Note("aux geometry " + Hex(geometry));
            return 1;
        };
        // Maps a name to the index the test gave it in mMaterials; a name not listed gives
        // kNoIndex.
        m3dObj.FindMaterialIndexFromCRC = [](GameObjHandle, GetObjParams*, uint32_t crc) -> uint32_t {
            return Rig()->mMaterials.count(crc) != 0 ? Rig()->mMaterials.at(crc) : GLAPI3dObj::kNoIndex;
        };
        m3dObj.MaterialSwap = [](GameObjHandle, GetObjParams*, uint32_t material, uint32_t with) {
            Rig()->Note("swap " + std::to_string(material) + " " + std::to_string(with));
        };
        // Material indices are logged in decimal, unlike resource names: switching on index 3 logs
        // "material 3 on".
        m3dObj.MaterialSetEnable = [](GameObjHandle, GetObjParams*, uint32_t material, bool on) {
            Rig()->Note("material " + std::to_string(material) + (on ? " on" : " off"));
        };
        gpAPI3dObj = &m3dObj;

        // These player values are static and outlive the fixture, so they are saved here and put
        // back in TearDown; otherwise one test's hero flags would reach the next.
        mSavedPlayer = PlayerData::smPlayerInfo;
        muiSavedHeroFlags = PlayerData::smuiHeroStateFlags;
        muiSavedCombatFlags = PlayerData::smHeroCombatStateFlags;
        CombatSlotManager::smhCombatSlotManager = kNoGameObjHandle;

        mpListener = Built("listener");
        // The name is set on the object and registered with the object manager too, so that an
        // action list aimed at kListenerName can be resolved to this object.
        mpListener->nameCrc = kListenerName;
        mGameObjMgr->SetObjectHandle(GAMEOBJ_BASE, kListenerName, mpListener->GetHandle());
        // The data is read as an ActionContext for kMsgDoAction alone, since other messages carry
        // other data. The line holds the type id of the action, which is the id the block builders
        // write into it.
        Logic(mpListener)->mOnMessage = [](TestLogic&, uint32_t id, void* data) -> uint32_t {
            if (id == BaseLogic::kMsgDoAction)
                Rig()->Note("list " + Hex(static_cast<const ActionContext*>(data)->mpAction->muiTypeId));
            return 1;
        };
    }

    // The globals must stop pointing at mResource and m3dObj before the fixture that owns both
    // tables is destroyed. Rig() is cleared after the tables are restored, since the replaced
    // entries dereference it.
    void TearDown() override
    {
        gpAPIResource = mPreviousResource;
        gpAPI3dObj = mPrevious3dObj;
        PlayerData::smPlayerInfo = mSavedPlayer;
        PlayerData::smuiHeroStateFlags = muiSavedHeroFlags;
        PlayerData::smHeroCombatStateFlags = muiSavedCombatFlags;
        CombatSlotManager::smhCombatSlotManager = kNoGameObjHandle;
        mResources.clear();
        Rig() = nullptr;
        UtilityObjFixture::TearDown();
    }

    // Empties the log as it hands it over, so a second call returns just the lines noted since the
    // first. Tests call it once before a step to drop what came earlier.
    std::vector<std::string> TakeLog()
    {
        std::vector<std::string> log;
        log.swap(mLog);
        return log;
    }

    // A block of the type holding the words after its header.
    static Bytes Block(uint32_t type, const std::vector<uint32_t>& words)
    {
        romwriter::ArgsRecordWriter w(type);
        for (uint32_t word : words)
            w.U32(word);
        return w.Build();
    }

    // Words from the header up to offset, 0 but those given.
    static std::vector<uint32_t> WordsUpTo(uint32_t offset, const std::map<uint32_t, uint32_t>& set)
    {
        std::vector<uint32_t> words;
        // The end is exclusive: up to 0x20 gives the five words at 0x0C, 0x10, 0x14, 0x18 and
        // 0x1C. An entry of set at or past the end, or off the four-byte steps, is dropped
        // silently.
        for (uint32_t at = romwriter::ArgsRecordWriter::kHeaderSize; at < offset; at += 4) {
            const auto found = set.find(at);
            words.push_back(found != set.end() ? found->second : 0u);
        }
        return words;
    }

    // A parameter-block resource of the name with the blocks in order.
    void AddResource(uint32_t name, const std::vector<Bytes>& blocks)
    {
        auto& entry = mResources[name];
        // Adding a name a second time replaces its blocks, so pointers from GetParamBlock for the
        // old ones become invalid.
        entry.clear();
        for (const Bytes& bytes : blocks) {
            // The copied bytes stay in mBlockBytes until the fixture dies, even if the resource is
            // replaced or removed, so the address given to SetParamBlock and later returned by
            // First or BlockOf remains valid.
            mBlockBytes.push_back(std::make_unique<Bytes>(bytes));
            entry.push_back(std::make_unique<GLParamBlock>());
            entry.back()->SetParamBlock(reinterpret_cast<const BaseArgs*>(mBlockBytes.back()->data()));
        }
    }
    void RemoveResource(uint32_t name) { mResources.erase(name); }

    // The first block of the named resource.
    const BaseArgs* First(uint32_t name) const
    {
        const auto found = mResources.find(name);
        return found != mResources.end() && !found->second.empty() ? found->second[0]->GetData() : nullptr;
    }
    // Stricter than First: an unknown name throws from at(), and the index is not checked, so it
    // must be below the number of blocks added.
    const BaseArgs* BlockOf(uint32_t name, uint32_t index) const { return mResources.at(name)[index]->GetData(); }

    // The fixture enemy package: every required block, each its own
    // resource. The root names slots 1 to 5 (+0x0c..+0x1c), the
    // references block (slot 4) slots 6 to 12 (+0x10..+0x28) and no
    // optional block (+0x3c). Extra blocks of a resource follow its first.
    void AddEnemyPackage()
    {
        // The overrides (mRootReferences, mOptionalReference, muiArchetype, the extras and
        // mSlotBlocks) are read here, so a test sets them before this call or calls it again
        // afterwards.
        std::map<uint32_t, uint32_t> root;
        for (uint32_t i = 0; i < kRootReferenceCount; ++i)
            root[EnemyParamsHelper::kRootFirstReference + 4 * i] = mRootReferences[i];
        AddResource(kRootName, Concat(Block(kPlainType, WordsUpTo(0x20, root)), mRootExtras));

        std::map<uint32_t, uint32_t> references;
        for (uint32_t i = 0; i < kReferencesCount; ++i)
            references[EnemyParamsHelper::kReferencesFirst + 4 * i] = SlotName(kReferencesFirstSlot + i);
        references[EnemyParamsHelper::kReferencesOptional] = mOptionalReference;
        references[kArchetypeOffset] = muiArchetype;
        AddResource(SlotName(EnemyParamsHelper::SLOT_REFERENCES),
                    Concat(Block(kPlainType, WordsUpTo(0x40, references)), mReferencesExtras));

        // The resources are stored under SlotName whatever mRootReferences says, so a test can
        // point a root reference at a name that has no resource.
        for (uint32_t slot = EnemyParamsHelper::SLOT_ANIMATIONS; slot < EnemyParamsHelper::SLOT_REQUIRED_COUNT;
             ++slot) {
            // Already added above with its own layout. An entry for this slot in mSlotBlocks
            // therefore has no effect; mReferencesExtras is the way to extend it.
            if (slot == EnemyParamsHelper::SLOT_REFERENCES)
                continue;
            // A custom entry replaces the whole resource, its first block included.
            const auto custom = mSlotBlocks.find(slot);
            AddResource(SlotName(slot), custom != mSlotBlocks.end() ? custom->second : DefaultSlotBlocks(slot));
        }
    }

    // Every block holds its slot number, but the physics block: an enemy's
    // reset gives the body its gravity and friction.
    static std::vector<Bytes> DefaultSlotBlocks(uint32_t slot)
    {
        // The slot number as content lets a test tell from a block's first word which slot it was
        // read from.
        if (slot != EnemyParamsHelper::SLOT_PHYSICS)
            return {Block(kPlainType, {slot})};
        romwriter::ArgsRecordWriter w(kPlainType);
        w.F32(kfRigGravity).F32(kfRigFriction);
        return {w.Build()};
    }

    static std::vector<Bytes> Concat(const Bytes& first, const std::vector<Bytes>& rest)
    {
        std::vector<Bytes> all{first};
        all.insert(all.end(), rest.begin(), rest.end());
        return all;
    }

    // A block with a threshold list at listOffset: each entry's action list
    // fires one action of the id at the listener.
    static Bytes ThresholdBlock(uint32_t listOffset, const std::vector<std::pair<float, uint32_t>>& entries)
    {
        // Links in these blocks are a 16-bit offset, counted from the link itself, and a 16-bit
        // count. Both are written as zero and patched once the target's position is known.
        romwriter::ArgsRecordWriter w(kPlainType);
        // Pads with whole words from the header on, so listOffset must be a multiple of four and
        // not lie inside the header. Otherwise the link would be written past listOffset while the
        // patches below still go to listOffset.
        while (w.Pos() < listOffset)
            w.U32(0);
        w.U16(0).U16(0);
        // With no entries the link keeps offset 0 and count 0.
        if (entries.empty())
            return w.Build();
        w.PatchU16(listOffset, static_cast<uint16_t>(w.Pos() - listOffset));
        w.PatchU16(listOffset + 2, static_cast<uint16_t>(entries.size()));
        constexpr uint32_t kEntrySize = 20;
        // The entries must lie side by side, so their action lists can only follow the last one.
        // The position of each entry's link is kept here for the second pass. With listOffset 12
        // and two entries, the entries start at 16 and 36, their links are at 28 and 48, and the
        // first list starts at 56, so the first link gets offset 28.
        std::vector<uint32_t> links;
        for (const auto& entry : entries) {
            w.U32(kEntrySize).U32(kPlainType).U32(1);
            links.push_back(w.Pos());
            w.U16(0).U16(0).F32(entry.first);
        }
        for (size_t i = 0; i < entries.size(); ++i) {
            w.PatchU16(links[i], static_cast<uint16_t>(w.Pos() - links[i]));
            w.PatchU16(links[i] + 2, 1);
            // The action is addressed to the listener and has a link of its own to a bare header
            // whose type is the entry's id. That id is what shows up in the log as a "list" line.
            w.U32(sizeof(GLActionArgs)).U32(0xAC7).U32(1).U32(kListenerName);
            const uint32_t action = w.Pos();
            w.U16(0).U16(0);
            w.PatchU16(action, static_cast<uint16_t>(w.Pos() - action));
            w.U32(romwriter::ArgsRecordWriter::kHeaderSize).U32(entries[i].second).U32(1);
        }
        return w.Build();
    }

    // An animation list block (slot 1) of {name, kind} entries; the names
    // become animation cues the resource look-up finds.
    Bytes AnimListBlock(const std::vector<std::pair<uint32_t, uint32_t>>& entries)
    {
        // The link is the first field after the header, and the entries follow at 16, so its
        // offset is 4.
        constexpr uint32_t kListAt = 12;
        constexpr uint32_t kEntrySize = 20;
        romwriter::ArgsRecordWriter w(kPlainType);
        w.U16(0).U16(0);
        if (!entries.empty()) {
            w.PatchU16(kListAt, static_cast<uint16_t>(w.Pos() - kListAt));
            w.PatchU16(kListAt + 2, static_cast<uint16_t>(entries.size()));
        }
        for (const auto& [name, kind] : entries) {
            w.U32(kEntrySize).U32(kPlainType).U32(1).U32(name).U32(kind);
            // Registered while the block is being built, so the cue is found even if the block is
            // never added as a resource.
            mAnimCues.insert(name);
        }
        return w.Build();
    }

    uint32_t mRootReferences[kRootReferenceCount] = {SlotName(1), SlotName(2), SlotName(3), SlotName(4), SlotName(5)};
    uint32_t mOptionalReference = kNone;
    // In the references block this is the word just before the slot references, which start at
    // 0x10.
    static constexpr uint32_t kArchetypeOffset = 0x0C;
    uint32_t muiArchetype = 0;
    std::vector<Bytes> mRootExtras;
    std::vector<Bytes> mReferencesExtras;
    // Blocks by slot number that take the place of DefaultSlotBlocks in AddEnemyPackage.
    std::map<uint32_t, std::vector<Bytes>> mSlotBlocks;

    std::set<uint32_t> mGeometries;
    std::set<uint32_t> mAnimCues;
    // Material name to material index.
    std::map<uint32_t, uint32_t> mMaterials;
    uint32_t muiGeomCount = 1;
    BXMatrix3 mBoneAxes;
    BXVector3 mBonePosition;
    GOGameObj* mpListener = nullptr;

private:
    APIResource mResource{};
    APIResource* mPreviousResource = nullptr;
    API3dObj m3dObj{};
    API3dObj* mPrevious3dObj = nullptr;
    PlayerDataInfo mSavedPlayer;
    uint32_t muiSavedHeroFlags = 0;
    uint8_t muiSavedCombatFlags = 0;
    // Declared before mResources so that it is destroyed after it: the parameter blocks go first,
    // then the bytes they were given.
    std::vector<std::unique_ptr<Bytes>> mBlockBytes;
    std::map<uint32_t, std::vector<std::unique_ptr<GLParamBlock>>> mResources;
    std::vector<std::string> mLog;
};

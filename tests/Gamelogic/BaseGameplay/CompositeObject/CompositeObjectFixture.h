// Fixture of the composite-object tests: the checkpoint fixture (persistence
// manager, save image, an action listener) with the gameplay factory in slot
// 0 and, in slot 1, a factory of test modules for every gameplay block (same
// saved bytes and flags as the gameplay rows). Composite objects are built
// from module and physics blocks; a physics family of the test records the
// body's modules, flags, settings and contexts, and the logic family of the
// test records update-frequency settings and delayed posts.
#pragma once

#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "../../Common/Checkpoint/CheckpointFixture.h"
#include "Engine/GameLogic/GLAPI3dObj.h"
#include "Engine/GameLogic/GLAPIAnimation.h"
#include "Engine/GameLogic/GLAPIPhysic.h"
#include "Engine/GameLogic/GLAPIResource.h"
#include "Engine/GameLogic/GLParamBlock.h"
#include "Engine/GameLogic/GLParamBlockArray.h"
#include "Engine/GameObj/GOUpdateFrequencyParams.h"
#include "Engine/Physic/PSPhysicParams.h"
#include "Engine/Physic/PSRigidBodyGO.h"
#include "Engine/Physic/PSUpdateFrequencyParams.h"
#include "Gamelogic/API/LogicModuleDisabled_MsgData.h"
#include "Gamelogic/API/LogicModuleEnabled_MsgData.h"
#include "Gamelogic/BaseGameplay/CompositeObject/BaseGameplayCompositeObjectFactory.h"
#include "Gamelogic/BaseGameplay/CompositeObject/CompositeObject.h"
#include "Gamelogic/BaseGameplay/CompositeObject/CompositeObjectBaseModule.h"
#include "Gamelogic/BaseGameplay/CompositeObject/CompositeObjectFactory.h"
#include "Gamelogic/BaseGameplay/CompositeObject/CompositeObjectModuleData.h"
#include "Gamelogic/Common/Pathfinding/PathfindingModule.h"
#include "Gamelogic/Common/Pathfinding/VelocityObstacleAvoidance.h"

using Gameplay = BaseGameplayCompositeObjectFactory;

// A module of the tests: it reports what it sees in the log as
// "<block> <event>", asks for the physics modules of its mask, saves its
// bytes and keeps the bytes it restored.
class TestCompositeModule : public CompositeObjectBaseModule {
public:
    // Upper limit for the saved bytes of one test module. Saving and restoring copy muiSaved bytes
    // without a check, so a row must not ask for more. The largest gameplay row asks for 12.
    static constexpr uint32_t kMaxSaved = 16;
    // The answer to the messages that collect or hand out something across modules. The shared
    // mask and the moving cursor make sense only if the next module gets the message as well.
    static constexpr uint32_t kPassOn = 2;

    TestCompositeModule(const BaseArgs* args, uint32_t saved, uint32_t mask)
        : CompositeObjectBaseModule(0, 1), muiBlock(args->muiTypeId), muiSaved(saved), muiMask(mask)
    {
        // The pattern starts at the low byte of the block id and counts up, so bytes can be traced
        // to their module. Block 0x1234 would save 0x34, 0x35, 0x36 and so on.
        for (uint32_t i = 0; i < kMaxSaved; ++i)
            maToSave[i] = static_cast<uint8_t>(muiBlock + i);
    }
    // Logging the end as well lets a test see that a module built in place in the object's buffer
    // was really destroyed.
    ~TestCompositeModule() override { Note("destroyed"); }

    void OnModuleRegistered() override { Note("registered"); }
    void PostInit() override { Note("postinit"); }
    // Switching on and off is kept as a state and not logged, so a test reads mbOn instead of
    // searching the log.
    void Activate(LogicModuleEnabled_MsgData&) override { mbOn = true; }
    void Deactivate(LogicModuleDisabled_MsgData&) override { mbOn = false; }

    // Answers the four messages in which modules share data with their object, and leaves the
    // others to the base class. The data pointer means something different for each id: a mask
    // word for one, the address of a cursor for two others.
    uint32_t HandleMessage(uint32_t id, void* data) override
    {
        switch (id) {
        // The bits are added to what earlier modules asked for. A plain assignment would lose
        // their requests.
        case CompositeObject::kMsgPhysicsMask:
            *static_cast<uint32_t*>(data) |= muiMask;
            return kPassOn;
        case CompositeObject::kMsgPhysicsReady:
            Note("physics");
            return kPassOn;
        case CompositeObject::kMsgRestoreCursor: {
            // A reference to the caller's pointer, so that moving it below is seen by whoever
            // reads next.
            uint8_t*& cursor = *static_cast<uint8_t**>(data);
            // A null cursor means there is nothing to restore. It gets its own log entry and
            // leaves the restored bytes untouched.
            Note(cursor != nullptr ? "restore" : "restore none");
            if (cursor != nullptr) {
                std::memcpy(maRestored, cursor, muiSaved);
                muiRestored = muiSaved;
                // Moves past exactly the bytes this module saved. After a patrol module with 12
                // bytes, a backpack module starts reading at byte 12; a different step would shift
                // the data of the modules that follow.
                cursor += muiSaved;
            }
            return kPassOn;
        }
        // The mirror image of restoring: the same order and the same step, so that saved bytes
        // return to the module they came from. A null cursor is logged and nothing is written.
        case CompositeObject::kMsgSaveCursor: {
            uint8_t*& cursor = *static_cast<uint8_t**>(data);
            Note(cursor != nullptr ? "save" : "save none");
            if (cursor != nullptr) {
                std::memcpy(cursor, maToSave, muiSaved);
                cursor += muiSaved;
            }
            return kPassOn;
        }
        default:
            return CompositeObjectBaseModule::HandleMessage(id, data);
        }
    }

    // The block id is written in decimal without spaces, because Events cuts an entry at its first
    // space. The event itself may contain one, as "save none" does.
    void Note(const char* what) const { LogicLog().push_back(std::to_string(muiBlock) + " " + what); }

    uint32_t muiBlock;
    uint32_t muiSaved;
    uint32_t muiMask;
    uint8_t maToSave[kMaxSaved];
    uint8_t maRestored[kMaxSaved] = {};
    // Number of bytes taken over by the last restore. It stays 0 if no restore with a cursor came,
    // and also for a module that saves nothing.
    uint32_t muiRestored = 0;
    bool mbOn = false;
};

// The engine's function tables hold plain function pointers, so the replacements cannot capture
// the fixture and reach it through Composite() instead. They ignore the object handle they are
// given: what they record belongs to the test as a whole, so two physical objects in one test
// would share the same flags, mass and context.
class CompositeObjectFixture : public CheckpointFixture {
public:
    // Per-primitive flag words as the physics family of the test keeps them.
    struct PrimFlags {
        // One word for each pair of add and remove functions in the physics table. Flag picks the
        // word through a member pointer.
        uint32_t prim = 0;
        uint32_t obj = 0;
        uint32_t env = 0;
        uint32_t noCRObj = 0;
        uint32_t noCREnv = 0;
        uint32_t disable = 0;
    };

    // A physics parameter block.
    struct DamperEntry {
        // Written into the block as one 24-byte record: 12 bytes of header, then these three
        // fields.
        uint32_t group;
        float damping;
        uint32_t mode;
    };
    struct PhysicsFields {
        // An empty list leaves its field zero, with no offset and no count.
        std::vector<uint32_t> primitives;
        uint32_t named = 0xFFFFFFFF;
        uint32_t key = 0xFFFFFFFF;
        uint32_t type = 0;
        std::vector<uint32_t> disableBits;
        std::vector<uint32_t> objectBits;
        std::vector<uint32_t> environmentBits;
        // Says whether the table exists at all, which differs from a table without entries: false
        // leaves its field zero, while true with no dampers still writes the enabled flag and the
        // default damping.
        bool damperTable = true;
        std::vector<DamperEntry> dampers;
        uint32_t damperEnabled = 0;
        float defaultDamping = 0.0f;
        uint32_t collideEnvironment = 0;
        uint32_t collideObjects = 0;
        uint32_t bodyFlag8 = 0;
    };

    // The composite object's own arguments.
    struct Args {
        uint32_t mode = 0;
        uint32_t distanceUpdate = 0;
        uint32_t groupFlag = 0;
        uint32_t answer = 0;
        // Both lists exist by default, each with one action. Turning one off leaves its field
        // zero.
        bool activateList = true;
        bool deactivateList = true;
        uint32_t conflict = 0;
    };

    // Each action of an object's lists names the list's offset in its type.
    static constexpr uint32_t kListActionTag = 0xAC000000;
    static constexpr uint32_t kCompositeArgsType = 0xC0C0;
    // The resource handles are arbitrary but distinct, so the replaced resource functions can tell
    // the settings from the geometry.
    static constexpr ResourceHandle kSettingsHandle = 0x5E77;
    static constexpr ResourceHandle kGeometryHandle = 0x6E0;

    // The running fixture, or null between tests. SetUp fills it before the replaced functions can
    // be called, and TearDown clears it last.
    static CompositeObjectFixture*& Composite()
    {
        static CompositeObjectFixture* current = nullptr;
        return current;
    }

protected:
    void SetUp() override
    {
        CheckpointFixture::SetUp();
        // A static local runs this initialisation once for the whole process, however many tests
        // use the fixture.
        static const bool pools = (PSRigidBodyGO::StaticInit(), true);
        (void)pools;
        Composite() = this;
        VelocityObstacleAvoidance::Reset();
        // Building the gameplay factory puts it into slot 0, which is searched before slot 1. A
        // test that wants test modules for all blocks has to reset it first.
        mGameplay = std::make_unique<Gameplay>();
        // The rows are copies with only the create function replaced, so saved bytes and flags
        // stay equal to the gameplay factory's.
        for (uint32_t i = 0; i < mGameplay->GetRowCount(); ++i) {
            CompositeObjectModuleInfo row = mGameplay->GetRow(i);
            row.mCreate = &CreateTestModule;
            mTestRows.push_back(row);
        }
        // The factory works on the vector's own storage, so rows may be edited after this point
        // but none may be added, as growth could move them.
        mTestFactory =
            std::make_unique<CompositeObjectFactory>(mTestRows.data(), static_cast<uint32_t>(mTestRows.size()));
        CompositeObjectFactory::RegisterFactory(COMPOSITEOBJECTFACTORY_HERO, mTestFactory.get());
        // The tables are copied from the ones in place now, so this has to follow the base set-up.
        InstallPhysic();
        InstallOthers();
    }

    void TearDown() override
    {
        // The engine pointers lead into members of this fixture. They go back before the base
        // tear-down, which then sees the same tables its own set-up left.
        gpAPIPhysic = mpPreviousPhysic;
        gpAPI3dObj = mpPrevious3dObj;
        gpAPIResource = mpPreviousResource;
        gpAPILogic = mpPreviousLogic;
        gpAPIAnimation = mpPreviousAnimation;
        // The parameter arrays belong to this fixture and are freed below, so the objects must not
        // keep pointing at them.
        for (GOGameObj* object : mComposites)
            object->paramBlocks = nullptr;
        // The base tear-down runs while the factories, the blocks and Composite() still exist, in
        // case ending an object reaches any of them.
        CheckpointFixture::TearDown();
        CompositeObjectFactory::UnregisterFactory(COMPOSITEOBJECTFACTORY_HERO, mTestFactory.get());
        // The factory goes before the rows it was built on.
        mTestFactory.reset();
        mGameplay.reset();
        mTestRows.clear();
        mComposites.clear();
        mBlocks.clear();
        mArrays.clear();
        mBlockPointers.clear();
        VelocityObstacleAvoidance::Reset();
        Composite() = nullptr;
    }

    // Works in two steps, as the object factory expects: without a buffer it only reports the
    // size, with one it also builds the module there. A result of 0 means that the type has no row
    // and nothing was built.
    static uint32_t CreateTestModule(uint8_t* buffer, const BaseArgs* args)
    {
        const CompositeObjectModuleInfo* row = Composite()->mTestFactory->FindRow(args->muiTypeId);
        if (row == nullptr)
            return 0;
        if (buffer != nullptr) {
            // The physics mask is read when the module is built, so a test has to fill mMasks
            // before it calls Make. Blocks without an entry ask for nothing.
            const auto mask = Composite()->mMasks.find(args->muiTypeId);
            new (buffer)
                TestCompositeModule(args, row->muiSavedBytes, mask != Composite()->mMasks.end() ? mask->second : 0);
        }
        return sizeof(TestCompositeModule);
    }

    // --- Blocks ----------------------------------------------------------------
    static std::vector<uint8_t> ModuleBlock(uint32_t typeId) { return romwriter::ArgsRecordWriter(typeId).Build(); }

    // Appends the values at the end of the record and links them from the 4-byte field at the
    // given position: the low half gets the offset counted from the field, the high half the
    // count. A field at 12 with the end at 56 gets offset 44.
    static void U32List(romwriter::ArgsRecordWriter& writer, uint32_t at, const std::vector<uint32_t>& values)
    {
        if (values.empty())
            return;
        writer.PatchU16(at, static_cast<uint16_t>(writer.Pos() - at));
        writer.PatchU16(at + 2, static_cast<uint16_t>(values.size()));
        for (uint32_t value : values)
            writer.U32(value);
    }

    // Writes the fixed fields first and the variable parts behind them, so the position of a fixed
    // field never depends on the content. The calls below must keep the writing order, because
    // each one links to the current end.
    static std::vector<uint8_t> PhysicsBlock(const PhysicsFields& fields)
    {
        romwriter::ArgsRecordWriter writer(ParamDescBlocks::CompositeObjectPhysicParamsArgs::kTypeId);
        // The zeros are places for links to be filled in later. With the 12-byte header in front,
        // they lie at 12, 28, 32 and 36, and the pair of halves on the next line at 40.
        writer.U32(0).U32(fields.named).U32(fields.key).U32(fields.type).U32(0).U32(0).U32(0);
        writer.U16(0).U16(0).U32(fields.collideEnvironment).U32(fields.collideObjects).U32(fields.bodyFlag8);
        U32List(writer, 12, fields.primitives);
        U32List(writer, 28, fields.disableBits);
        U32List(writer, 32, fields.objectBits);
        U32List(writer, 36, fields.environmentBits);
        if (fields.damperTable) {
            const uint32_t table = writer.Pos();
            // The offset counts from the field at 40. Without any lists the fixed part ends at 56,
            // so the table gets offset 16.
            writer.PatchU16(40, static_cast<uint16_t>(table - 40));
            constexpr uint32_t kTableSize = 24;
            constexpr uint32_t kEntrySize = 24;
            // The size covers the table and its entries: two dampers give 24 + 2 * 24 = 72. The
            // entry link sits at byte 12 of the table, so its offset of 12 leads to byte 24, right
            // behind the table.
            writer.U32(kTableSize + kEntrySize * static_cast<uint32_t>(fields.dampers.size())).U32(0xDA).U32(1);
            writer.U16(fields.dampers.empty() ? 0 : 12).U16(static_cast<uint16_t>(fields.dampers.size()));
            writer.U32(fields.damperEnabled).F32(fields.defaultDamping);
            for (const DamperEntry& entry : fields.dampers)
                writer.U32(kEntrySize).U32(0xDE).U32(1).U32(entry.group).F32(entry.damping).U32(entry.mode);
        }
        return writer.Build();
    }

    // Gives the bit pattern of a float, for blocks that are described as lists of plain words.
    static uint32_t Bits(float value)
    {
        uint32_t bits = 0;
        std::memcpy(&bits, &value, sizeof(bits));
        return bits;
    }

    // The shared settings block: one entry per type, each with its record's
    // words from byte 12 on.
    static std::vector<uint8_t> SettingsBlock(const std::vector<std::pair<uint32_t, std::vector<uint32_t>>>& entries)
    {
        romwriter::ArgsRecordWriter writer(0x5E7);
        // The link at byte 12 has offset 4, which leads to the first entry at 16.
        writer.U16(4).U16(static_cast<uint16_t>(entries.size()));
        constexpr uint32_t kEntrySize = 20;
        // 12 bytes of header and 64 bytes of content, so an entry must bring exactly 16 words.
        // With more or fewer, the computed positions of the following records would be wrong.
        constexpr uint32_t kRecordSize = 76;
        const uint32_t firstEntry = writer.Pos();
        const uint32_t firstRecord = firstEntry + kEntrySize * static_cast<uint32_t>(entries.size());
        for (size_t i = 0; i < entries.size(); ++i) {
            // The entries come before the records, so each link is computed ahead of time. With
            // two entries the records start at 56 and 132. The link fields lie at 32 and 52, which
            // gives offsets 24 and 80.
            const uint32_t field = writer.Pos() + 16;
            const uint32_t record = firstRecord + kRecordSize * static_cast<uint32_t>(i);
            writer.U32(kEntrySize)
                .U32(0xE7)
                .U32(1)
                .U32(entries[i].first)
                .U16(static_cast<uint16_t>(record - field))
                .U16(0);
        }
        for (const auto& entry : entries) {
            writer.U32(kRecordSize).U32(0x5E70).U32(1);
            for (uint32_t word : entry.second)
                writer.U32(word);
        }
        return writer.Build();
    }

    // The object's own arguments with one action per list, aimed at the
    // listener.
    static std::vector<uint8_t> CompositeArgs(const Args& a)
    {
        romwriter::ArgsRecordWriter writer(kCompositeArgsType);
        writer.U32(a.mode)
            .U32(a.distanceUpdate)
            .U32(a.groupFlag)
            .U32(a.answer)
            .U16(0)
            .U16(0)
            .U16(0)
            .U16(0)
            .U32(a.conflict);
        // Remembers where each action's inner link is and which list it belongs to. The inner
        // records can be written only after both actions.
        std::vector<std::pair<uint32_t, uint32_t>> links;
        for (uint32_t at : {CompositeObject::kArgActivateList, CompositeObject::kArgDeactivateList}) {
            const bool wanted = at == CompositeObject::kArgActivateList ? a.activateList : a.deactivateList;
            if (!wanted)
                continue;
            // Links the list to the action about to be written at the current end, with a count of
            // one.
            writer.PatchU16(at, static_cast<uint16_t>(writer.Pos() - at));
            writer.PatchU16(at + 2, 1);
            writer.U32(sizeof(GLActionArgs)).U32(kCompositeArgsType).U32(1).U32(kListenerHash);
            links.push_back({writer.Pos(), at});
            writer.U16(0).U16(0);
        }
        for (const auto& link : links) {
            // Now the place of the inner record is known. With both lists the actions start at 40
            // and 60, their links lie at 56 and 76 and the inner records at 80 and 92, so the
            // offsets are 24 and 16.
            writer.PatchU16(link.first, static_cast<uint16_t>(writer.Pos() - link.first));
            // A record of nothing but a header. Its type carries the list's position, so the
            // listener can tell which list fired: a list field at byte 28 gives 0xAC00001C.
            writer.U32(BaseArgs::kHeaderSize).U32(kListActionTag | link.second).U32(1);
        }
        return writer.Build();
    }

    // --- Objects ----------------------------------------------------------------
    // A composite object named nameHash (0: unnamed) with the blocks, built
    // and initialised; post-initialised unless asked not to.
    GOGameObj* Make(const std::vector<std::vector<uint8_t>>& blocks, uint32_t nameHash = 0)
    {
        return Make(blocks, nameHash, Args(), true, false);
    }

    // Follows the order of an object's life: name, body and blocks must be in place before the
    // constructor and Init run, because the modules are built from the blocks. Without postInit a
    // test can look at the state in between or run that step itself.
    GOGameObj* Make(const std::vector<std::vector<uint8_t>>& blocks, uint32_t nameHash, const Args& args, bool postInit,
                    bool physic)
    {
        GOGameObj* object = Object("CompositeObject");
        if (nameHash != 0)
            Named(object, nameHash);
        else
            object->nameCrc = 0xFFFFFFFF;
        if (physic)
            object->physicBody = new PSRigidBodyGO;
        Attach(object, blocks);
        // The fixture keeps the argument bytes until it is destroyed, so they outlast the object's
        // use of them.
        mArgBytes.push_back(std::make_unique<std::vector<uint8_t>>(CompositeArgs(args)));
        gpParamBlockMgrPtr->Create(reinterpret_cast<const BaseArgs*>(mArgBytes.back()->data()),
                                   Instance(object)->mpParamBlock);
        Instance(object)->Constructor();
        Instance(object)->Init();
        if (postInit)
            Instance(object)->PostInit();
        return object;
    }

    void Attach(GOGameObj* object, const std::vector<std::vector<uint8_t>>& blocks)
    {
        // Arrays and pointer tables are allocated one by one on the heap, so that addresses handed
        // to earlier objects stay valid when the outer vectors grow.
        mArrays.push_back(std::make_unique<GLParamBlockArray>());
        GLParamBlockArray& array = *mArrays.back();
        mBlockPointers.push_back(std::make_unique<std::vector<GLParamBlock*>>());
        for (const std::vector<uint8_t>& bytes : blocks) {
            mBlocks.push_back(std::make_unique<GLParamBlock>());
            mBlocks.back()->SetParamBlock(reinterpret_cast<const BaseArgs*>(bytes.data()));
            mBlockPointers.back()->push_back(mBlocks.back().get());
        }
        array.muiCount = static_cast<uint32_t>(blocks.size());
        // A single block is stored directly, several through a table of pointers. With no blocks
        // neither is set and the count of 0 says so.
        if (blocks.size() == 1)
            array.mpBlock = mBlockPointers.back()->front();
        else if (!blocks.empty())
            array.mppBlocks = mBlockPointers.back()->data();
        object->paramBlocks = &array;
        // Remembered so that TearDown can take the array away from the object again.
        mComposites.push_back(object);
    }

    static CompositeObject* AsComposite(GOGameObj* object) { return As<CompositeObject>(object); }
    static const CompositeObjectModuleData& Modules(GOGameObj* object) { return AsComposite(object)->GetModuleData(); }
    // The cast is unchecked. Use it only for modules made by CreateTestModule, not for those of
    // the real gameplay factory; the same goes for Layers.
    static TestCompositeModule* ModuleAt(GOGameObj* object, uint32_t i)
    {
        return static_cast<TestCompositeModule*>(Modules(object).mapModules[i]);
    }
    // The block of the module each layer runs next, 0 for none.
    static std::vector<uint32_t> Layers(GOGameObj* object)
    {
        std::vector<uint32_t> layers;
        for (uint32_t i = 0; i < CompositeObject::kLayerCount; ++i) {
            const BaseObject* next = AsComposite(object)->GetNextModule(i);
            layers.push_back(next != nullptr ? static_cast<const TestCompositeModule*>(next)->muiBlock : 0);
        }
        return layers;
    }
    // Log entries of one kind ("save", "restore", ...) by block, in order.
    static std::vector<std::string> Events(const std::string& kind)
    {
        std::vector<std::string> out;
        for (const std::string& line : LogicLog()) {
            // Splits at the first space and compares the whole rest. The entry "17 save none"
            // therefore counts for "save none" but not for "save".
            const size_t space = line.find(' ');
            if (space != std::string::npos && line.substr(space + 1) == kind)
                out.push_back(line.substr(0, space));
        }
        return out;
    }
    // Writes a block id just as Note does, so that expected lists can be compared with Events.
    static std::string Id(uint32_t block) { return std::to_string(block); }

    static bool Active(GOGameObj* object) { return GLAPIGameObj::IsActive(object->GetHandle(), nullptr); }

    void FireInitialize(GOGameObj* object) { Send(object, CompositeObject::kMsgInitialize, nullptr); }

    // --- The physics family of the test -------------------------------------------
    void InstallPhysic()
    {
        // Starts from a copy of the current table, so functions that are not replaced below keep
        // working as before.
        mpPreviousPhysic = gpAPIPhysic;
        mPhysic = *gpAPIPhysic;
        // Module numbers start at 100 and go up by one, in step with the recorded types: the type
        // at index i belongs to module 100 + i.
        mPhysic.ModuleCreate = [](GameObjHandle, GetObjParams*, PSModuleTypes_e type) {
            Composite()->mModuleTypes.push_back(type);
            return Composite()->muiNextModule++;
        };
        mPhysic.ModuleSetContext = [](unsigned int module, unsigned int context) {
            Composite()->mModuleContexts[module] = context;
            return 0u;
        };
        mPhysic.ModuleSetParams = [](unsigned int module, const void* params) {
            const auto* bytes = static_cast<const uint8_t*>(params);
            uint32_t size = 0;
            // The parameter structures carry their own size at byte 4. The bytes are copied whole,
            // so the test can look at them after the caller's structure is gone.
            std::memcpy(&size, bytes + 4, sizeof(size));
            Composite()->mModuleParams[module].assign(bytes, bytes + size);
        };
        // Leaves the output as it is, so the caller goes on with the values it had put there.
        mPhysic.ModuleGetParams = [](unsigned int, void*) {};
        // Flags add up over the whole test; there is no function here that removes them.
        mPhysic.AddFlags = [](GameObjHandle, GetObjParams*, unsigned int flags) { Composite()->muiBodyFlags |= flags; };
        mPhysic.SetMass = [](GameObjHandle, GetObjParams*, float mass) { Composite()->mfMass = mass; };
        // Reading and writing go to the same stored parameters, so a change based on the current
        // values works. The counter shows how often they were written.
        mPhysic.GetPhysicParams = [](GameObjHandle, GetObjParams*, PSPhysicParams& out) {
            out = Composite()->mBodyParams;
        };
        mPhysic.SetPhysicParams = [](GameObjHandle, GetObjParams*, const PSPhysicParams& in) {
            Composite()->mBodyParams = in;
            ++Composite()->muiParamsSet;
        };
        mPhysic.SetBodyActivationState = [](GameObjHandle, GetObjParams*, PSBody::ActivationState state) {
            Composite()->miActivationState = state;
        };
        mPhysic.SetContext = [](GameObjHandle, GetObjParams*, unsigned int context) {
            Composite()->muiContext = context;
        };
        mPhysic.GetContext = [](GameObjHandle, GetObjParams*) { return Composite()->muiContext; };
        mPhysic.ColPrimGetNb = [](GameObjHandle, GetObjParams*) {
            return static_cast<unsigned int>(Composite()->mPrims.size());
        };
        // An unknown checksum gives 0xFFFFFFFF. Flag ignores that index, as it is past the end of
        // the list.
        mPhysic.ColPrimFindIndexFromCRC = [](GameObjHandle, GetObjParams*, unsigned int crc) {
            const auto found = Composite()->mPrimIndex.find(crc);
            return found != Composite()->mPrimIndex.end() ? found->second : 0xFFFFFFFFu;
        };
        mPhysic.SetKeyColPrimID = [](GameObjHandle, GetObjParams*, unsigned int prim) {
            Composite()->muiKeyPrim = prim;
        };
        // Linear and angular calls go into one list, so their order can be checked. Only the sum
        // of the components is kept: a zero vector reads "linear 0.000000", and so does (1, -1,
        // 0).
        mPhysic.SetLinearVelocity = [](GameObjHandle, GetObjParams*, const BUVector3& v) {
            Composite()->mVelocities.push_back("linear " + std::to_string(v.x + v.y + v.z));
        };
        mPhysic.SetAngularVelocity = [](GameObjHandle, GetObjParams*, const BUVector3& v) {
            Composite()->mVelocities.push_back("angular " + std::to_string(v.x + v.y + v.z));
        };
        mPhysic.SetPSUpdateFrequency = [](GameObjHandle, GetObjParams*, const PSUpdateFrequencyParams& p) {
            Composite()->mPhysicFrequency = p;
        };
        // Each instance of the template is an ordinary function for one word and one direction,
        // which is what the table can store.
        mPhysic.ColPrimFlagsAdd = &Flag<&PrimFlags::prim, true>;
        mPhysic.ColPrimFlagsRemove = &Flag<&PrimFlags::prim, false>;
        mPhysic.ColPrimCollisionFlagsObjAdd = &Flag<&PrimFlags::obj, true>;
        mPhysic.ColPrimCollisionFlagsObjRemove = &Flag<&PrimFlags::obj, false>;
        mPhysic.ColPrimCollisionFlagsEnvAdd = &Flag<&PrimFlags::env, true>;
        mPhysic.ColPrimCollisionFlagsEnvRemove = &Flag<&PrimFlags::env, false>;
        mPhysic.ColPrimNoCRFlagsObjAdd = &Flag<&PrimFlags::noCRObj, true>;
        mPhysic.ColPrimNoCRFlagsObjRemove = &Flag<&PrimFlags::noCRObj, false>;
        mPhysic.ColPrimNoCRFlagsEnvAdd = &Flag<&PrimFlags::noCREnv, true>;
        mPhysic.ColPrimNoCRFlagsEnvRemove = &Flag<&PrimFlags::noCREnv, false>;
        mPhysic.ColPrimDisableCollisionFlagsAdd = &Flag<&PrimFlags::disable, true>;
        mPhysic.ColPrimDisableCollisionFlagsRemove = &Flag<&PrimFlags::disable, false>;
        gpAPIPhysic = &mPhysic;
    }

    // Sets or clears bits in one word of one primitive. From 5, adding 2 gives 7, and removing 4
    // from that leaves 3. Primitives the test did not list in mPrims are ignored.
    template <uint32_t PrimFlags::*Word, bool Add>
    static void Flag(GameObjHandle, GetObjParams*, unsigned int prim, unsigned int flags)
    {
        std::vector<PrimFlags>& prims = Composite()->mPrims;
        if (prim >= prims.size())
            return;
        uint32_t& word = prims[prim].*Word;
        word = Add ? (word | flags) : (word & ~flags);
    }

    void InstallOthers()
    {
        mpPrevious3dObj = gpAPI3dObj;
        m3dObj = *gpAPI3dObj;
        // Gives the same sphere for any object, around the origin with the radius the test chose.
        // Both output pointers are written without a check.
        m3dObj.GetBSphere = [](GameObjHandle, GetObjParams*, BUVector3* centre, float* radius) {
            *centre = BUVector3(0.0f, 0.0f, 0.0f);
            *radius = Composite()->mfRadius;
        };
        m3dObj.GeometryGet = [](GameObjHandle, GetObjParams*) { return Composite()->mhGeometry; };
        gpAPI3dObj = &m3dObj;

        mpPreviousResource = gpAPIResource;
        mResource = *gpAPIResource;
        // The settings are found only after SetSettings, and only by the right type and name.
        // Other lookups get no handle and are not passed on to the previous table.
        mResource.FindResourceFromCRC = [](CMResourceTypes_e type, uint32_t crc) {
            return type == CM_RESOURCE_PARAM_BLOCK && crc == CompositeObjectPhysicHelper::kSettingsResource &&
                           Composite()->mSettings != nullptr
                       ? kSettingsHandle
                       : kNoResourceHandle;
        };
        // Counts only the geometry's blocks. The settings handle gets 0 here, although its block 0
        // can be fetched.
        mResource.GetParamBlockCount = [](ResourceHandle handle) {
            return handle == kGeometryHandle ? static_cast<uint32_t>(Composite()->mGeometryBlocks.size()) : 0u;
        };
        mResource.GetParamBlock = [](ResourceHandle handle, uint32_t index) -> GLParamBlock* {
            if (handle == kSettingsHandle && index == 0)
                return Composite()->mSettings.get();
            if (handle == kGeometryHandle && index < Composite()->mGeometryBlocks.size())
                return Composite()->mGeometryBlocks[index].get();
            return nullptr;
        };
        gpAPIResource = &mResource;

        mpPreviousLogic = gpAPILogic;
        mLogic = *gpAPILogic;
        // Delayed messages are written down and not delivered, so a test has to send them itself
        // if it wants their effect. The payload is dropped; only its length is kept.
        mLogic.PostDelayedMessage = [](GameObjHandle target, GetObjParams*, uint32_t id, void*, uint32_t length,
                                       uint32_t frames, MsgTimeDelayTypes_e type, float time, uint32_t) {
            Composite()->mDelayed.push_back({target, id, length, frames, static_cast<uint32_t>(type), time});
        };
        mLogic.SetUpdateFrequency = [](GameObjHandle, GetObjParams*, const UpdateFrequencyParams& params) {
            Composite()->mLogicFrequency.push_back(params);
        };
        gpAPILogic = &mLogic;

        mpPreviousAnimation = gpAPIAnimation;
        // Unlike the other tables this one does not start as a copy. FillNotInit fills it and only
        // the update-frequency call is replaced.
        mAnimation = APIAnimation{};
        mAnimation.FillNotInit();
        mAnimation.UpdateFrequencySetParams = [](GameObjHandle, GetObjParams*, const UpdateFrequencyParams& params) {
            Composite()->mAnimationFrequency.push_back(params);
        };
        gpAPIAnimation = &mAnimation;
    }

    void SetSettings(const std::vector<uint8_t>& bytes)
    {
        // The bytes are copied into the fixture first, so the block refers to memory that lasts as
        // long as the fixture.
        mSettingsBytes = bytes;
        mSettings = std::make_unique<GLParamBlock>();
        mSettings->SetParamBlock(reinterpret_cast<const BaseArgs*>(mSettingsBytes.data()));
    }

    void AddGeometryBlock(const std::vector<uint8_t>& bytes)
    {
        mGeometryBlocks.push_back(std::make_unique<GLParamBlock>());
        mGeometryBlocks.back()->SetParamBlock(reinterpret_cast<const BaseArgs*>(bytes.data()));
        // Until the first block is added the object has no geometry handle. Further blocks are
        // counted under the same handle.
        mhGeometry = kGeometryHandle;
    }

    // One recorded call of PostDelayedMessage, with its fields in the order the replacement fills
    // them.
    struct Delayed {
        GameObjHandle target;
        uint32_t id;
        uint32_t length;
        uint32_t frames;
        uint32_t type;
        float time;
    };

    std::unique_ptr<Gameplay> mGameplay;
    std::vector<CompositeObjectModuleInfo> mTestRows;
    std::unique_ptr<CompositeObjectFactory> mTestFactory;
    // Physics modules a test wants from a block, by block type. Filled by the test and empty by
    // default.
    std::map<uint32_t, uint32_t> mMasks;
    std::vector<GOGameObj*> mComposites;
    std::vector<std::unique_ptr<GLParamBlock>> mBlocks;
    std::vector<std::unique_ptr<GLParamBlockArray>> mArrays;
    std::vector<std::unique_ptr<std::vector<GLParamBlock*>>> mBlockPointers;
    std::vector<std::unique_ptr<std::vector<uint8_t>>> mArgBytes;

    APIPhysic mPhysic{};
    APIPhysic* mpPreviousPhysic = nullptr;
    uint32_t muiNextModule = 100;
    std::vector<uint32_t> mModuleTypes;
    std::map<uint32_t, uint32_t> mModuleContexts;
    std::map<uint32_t, std::vector<uint8_t>> mModuleParams;
    uint32_t muiBodyFlags = 0;
    float mfMass = 0.0f;
    PSPhysicParams mBodyParams;
    uint32_t muiParamsSet = 0;
    // -1 stands for a body whose activation state was not set during the test.
    int miActivationState = -1;
    uint32_t muiContext = 0;
    // The body's primitives. A test fills this list, and mPrimIndex for lookups by checksum,
    // before it builds an object that uses them.
    std::vector<PrimFlags> mPrims;
    std::map<uint32_t, uint32_t> mPrimIndex;
    uint32_t muiKeyPrim = 0xFFFFFFFF;
    std::vector<std::string> mVelocities;
    PSUpdateFrequencyParams mPhysicFrequency{};

    API3dObj m3dObj{};
    API3dObj* mpPrevious3dObj = nullptr;
    float mfRadius = 1.0f;
    ResourceHandle mhGeometry = kNoResourceHandle;
    APIResource mResource{};
    APIResource* mpPreviousResource = nullptr;
    std::vector<uint8_t> mSettingsBytes;
    std::unique_ptr<GLParamBlock> mSettings;
    std::vector<std::unique_ptr<GLParamBlock>> mGeometryBlocks;
    APILogic mLogic{};
    APILogic* mpPreviousLogic = nullptr;
    std::vector<Delayed> mDelayed;
    std::vector<UpdateFrequencyParams> mLogicFrequency;
    APIAnimation mAnimation{};
    APIAnimation* mpPreviousAnimation = nullptr;
    std::vector<UpdateFrequencyParams> mAnimationFrequency;
};

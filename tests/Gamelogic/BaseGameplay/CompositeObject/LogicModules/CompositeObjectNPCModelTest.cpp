/*
 * Checks how CompositeObjectNPCModel picks and applies a random look. The tests serialise looks
 * into a model block, serve it through replaced resource functions, and record the engine calls
 * the module makes as text lines in a log. Dress builds one object and returns that log, which
 * tests compare with fixed lines or with a replay of the same draws on their own RandGen. A replay
 * holds only if it draws in the module's order, so a change in the number or order of draws shows
 * up here. The replaced functions reach the running fixture through Current().
 */
#include "Gamelogic/BaseGameplay/CompositeObject/LogicModules/CompositeObjectNPCModel.h"

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "../CompositeObjectFixture.h"
#include "Engine/GameLogic/GLAPIGameObj.h"
#include "Engine/GameLogic/GLAPIString.h"
#include "Gamelogic/Main/Math/RandGen.h"

namespace CompositeObjectNPCModelTest_cpp {

namespace {

using NPCModel = CompositeObjectNPCModel;
constexpr uint32_t kResourceName = 0x7E50;
constexpr ResourceHandle kLooksHandle = 0x4D0;
constexpr uint32_t kEntryType = 0xE11;
constexpr uint32_t kPartType = 0xE12;
// Each size covers the whole record, including the three words that open it. An entry has four
// 32-bit and six 16-bit fields, 16 + 12 = 28 bytes; a change to the fields written in LooksBlock
// must be matched here.
constexpr uint32_t kEntrySize = 28;
constexpr uint32_t kAccessorySize = 24;
constexpr uint32_t kSetSize = 16;
constexpr uint32_t kSwapSize = 20;
// Materials 0xA0 to 0xAF exist on the object, at index name - 0xA0.
constexpr uint32_t kFirstMaterial = 0xA0;
constexpr uint32_t kMaterialCount = 16;
// Accessory templates are found at 0x9000 + name; copies from 0x9100.
constexpr GameObjHandle kTemplates = 0x9000;
// Template handles run from 0x9000 to 0x90FF, which is why the lookup accepts names below 0x100: a
// larger one would run into the copies.
constexpr GameObjHandle kCopies = 0x9100;
constexpr uint32_t kGeomCount = 1;
constexpr uint32_t kObjectName = 0x4E50C;
constexpr char kObjectText[] = "Npc_Street_07";

struct Accessory {
    uint32_t object;
    uint32_t bone;
    float chance;
};

// Describes one look for LooksBlock. The default geometry 0x300 appears as 768 in the log, and a
// list left empty becomes an array header of zeros.
struct Look {
    uint32_t geometry = 0x300;
    std::vector<std::pair<uint32_t, uint32_t>> swaps;
    std::vector<std::vector<uint32_t>> hidden;
    std::vector<Accessory> accessories;
};

// Patches the array header at `at` to point at the next byte, with count.
void Point(romwriter::ArgsRecordWriter& w, uint32_t at, size_t count)
{
    // An empty array keeps the zero offset and count it was written with.
    if (count == 0)
        return;
    // The offset counts from the header itself, not from the start of the block. Point therefore
    // has to be called just before the first element is written, and the distance must fit in 16
    // bits.
    w.PatchU16(at, static_cast<uint16_t>(w.Pos() - at));
    w.PatchU16(at + 2, static_cast<uint16_t>(count));
}

// The model block: the looks' fixed records first, their parts after them.
std::vector<uint8_t> LooksBlock(const std::vector<Look>& models, const std::vector<Look>& aux)
{
    romwriter::ArgsRecordWriter w(NPCModel::kModelBlockType);
    // Two empty array headers of four bytes each, one for the models and one for the auxiliary
    // looks, both patched in the loop below.
    w.U16(0).U16(0).U16(0).U16(0);
    std::vector<std::pair<const Look*, uint32_t>> entries;
    for (const auto& [list, at] :
         {std::pair{&models, uint32_t{NPCModel::kModelEntries}}, std::pair{&aux, uint32_t{NPCModel::kAuxEntries}}}) {
        Point(w, at, list->size());
        for (const Look& look : *list) {
            // Remembers where each record starts, because its array headers can be patched only
            // once the parts are written. The pointer refers to the caller's vector, which
            // outlives this function.
            entries.push_back({&look, w.Pos()});
            w.U32(kEntrySize).U32(kEntryType).U32(1).U16(0).U16(0).U16(0).U16(0).U32(look.geometry).U16(0).U16(0);
        }
    }
    for (const auto& [look, entry] : entries) {
        Point(w, entry + NPCModel::kEntryAccessories, look->accessories.size());
        for (const Accessory& a : look->accessories)
            w.U32(kAccessorySize).U32(kPartType).U32(1).U32(a.object).U32(a.bone).F32(a.chance);
        Point(w, entry + NPCModel::kEntryHiddenSets, look->hidden.size());
        // The set records must lie next to each other to form an array, so they are all written
        // first. Their material lists follow, and each set's header is then patched through its
        // remembered position.
        std::vector<uint32_t> sets;
        for (size_t i = 0; i < look->hidden.size(); ++i) {
            sets.push_back(w.Pos());
            w.U32(kSetSize).U32(kPartType).U32(1).U16(0).U16(0);
        }
        for (size_t i = 0; i < look->hidden.size(); ++i) {
            Point(w, sets[i] + NPCModel::kHiddenMaterials, look->hidden[i].size());
            for (uint32_t material : look->hidden[i])
                w.U32(material);
        }
        Point(w, entry + NPCModel::kEntrySwaps, look->swaps.size());
        for (const auto& [a, b] : look->swaps)
            w.U32(kSwapSize).U32(kPartType).U32(1).U32(a).U32(b);
    }
    return w.Build();
}

class CompositeObjectNPCModelTest : public CompositeObjectFixture {
protected:
    // Gives the lambdas, which capture nothing, a way to the running fixture. It is valid from
    // SetUp until TearDown resets it, so the replaced functions must not use it outside that span.
    static CompositeObjectNPCModelTest*& Current()
    {
        static CompositeObjectNPCModelTest* current = nullptr;
        return current;
    }

    void SetUp() override
    {
        CompositeObjectFixture::SetUp();
        Current() = this;
        // The earlier functions are kept before they are replaced, since the new ones pass on
        // whatever does not concern the looks.
        mPreviousFind = mResource.FindResourceFromCRC;
        mPreviousCount = mResource.GetParamBlockCount;
        mPreviousBlock = mResource.GetParamBlock;
        mResource.FindResourceFromCRC = [](CMResourceTypes_e type, uint32_t crc) {
            if (type == CM_RESOURCE_PARAM_BLOCK && crc == kResourceName)
                return Current()->mbHasResource ? kLooksHandle : kNoResourceHandle;
            // A geometry's handle equals its name, so a look with geometry 0x301 gives the log
            // line \"load 769\".
            if (type == CM_RESOURCE_GEOMETRY)
                return ResourceHandle{crc};
            return Current()->mPreviousFind(type, crc);
        };
        mResource.GetParamBlockCount = [](ResourceHandle handle) {
            return handle == kLooksHandle ? static_cast<uint32_t>(Current()->mResourceBlocks.size())
                                          : Current()->mPreviousCount(handle);
        };
        mResource.GetParamBlock = [](ResourceHandle handle, uint32_t index) -> GLParamBlock* {
            if (handle != kLooksHandle)
                return Current()->mPreviousBlock(handle, index);
            return index < Current()->mResourceBlocks.size() ? Current()->mResourceBlocks[index].get() : nullptr;
        };
        mResource.LoadDiscardableData = [](ResourceHandle h) { Log("load " + std::to_string(h)); };
        mResource.UnloadDiscardableData = [](ResourceHandle h) { Log("unload " + std::to_string(h)); };

        m3dObj.SetGeometry = [](GameObjHandle, GetObjParams*, ResourceHandle h) {
            Log("geometry " + std::to_string(h));
        };
        // Reports one geometry, so adding an auxiliary one is expected to raise the count to 2.
        m3dObj.GetGeomCount = [](GameObjHandle, GetObjParams*) { return kGeomCount; };
        m3dObj.SetGeomCount = [](GameObjHandle, GetObjParams*, uint32_t n) { Log("geoms " + std::to_string(n)); };
        m3dObj.AddAuxGeometry = [](GameObjHandle, GetObjParams*, ResourceHandle h) {
            Log("aux " + std::to_string(h));
            return 0u;
        };
        // 0xA0 to 0xAF map to 0 to 15, so 0xA5 becomes index 5. Names outside that range, such as
        // 0x99 or 0x55, count as absent, which the tests use for swaps and hidden materials that
        // must be skipped.
        m3dObj.FindMaterialIndexFromCRC = [](GameObjHandle, GetObjParams*, uint32_t crc) {
            return crc >= kFirstMaterial && crc < kFirstMaterial + kMaterialCount ? crc - kFirstMaterial
                                                                                  : GLAPI3dObj::kNoIndex;
        };
        m3dObj.MaterialSwap = [](GameObjHandle, GetObjParams*, uint32_t m, uint32_t with) {
            Log("swap " + std::to_string(m) + " " + std::to_string(with));
        };
        m3dObj.MaterialSetEnable = [](GameObjHandle, GetObjParams*, uint32_t m, bool on) {
            Log("material " + std::to_string(m) + (on ? " on" : " off"));
        };
        // Keeps the low byte, so bone name 0x0A is logged as bone 10.
        m3dObj.FindBoneIndexFromCRC = [](GameObjHandle, GetObjParams*, uint32_t crc) { return crc & 0xFFu; };
        m3dObj.AddChild = [](GameObjHandle, GetObjParams*, GameObjHandle child, GetObjParams*, uint32_t bone) {
            // Children are logged by copy number rather than handle, which ties each line to the
            // copy made for it.
            Log("child " + std::to_string(child - kCopies) + " bone " + std::to_string(bone));
            return 0u;
        };

        mpPreviousGameObj = gpAPIGameObj;
        mGameObj = *gpAPIGameObj;
        mGameObj.FindGameObjFromCRC = [](GameObjectTypes_e type, unsigned int crc) {
            if (type == GAMEOBJ_3DOBJ)
                return crc < 0x100 ? kTemplates + crc : kNoGameObjHandle;
            return Current()->mpPreviousGameObj->FindGameObjFromCRC(type, crc);
        };
        mGameObj.Copy = [](GameObjHandle source, GetObjParams* p, const BaseArgs* args, unsigned int flags) {
            // Only template handles are intercepted; the rest go to the earlier table, since the
            // fixture may copy objects of its own.
            if (source < kTemplates || source >= kCopies)
                return Current()->mpPreviousGameObj->Copy(source, p, args, flags);
            // Arguments would add a suffix to the line, so an expected line without it also checks
            // that the module passes null.
            Log("copy " + std::to_string(source - kTemplates) + " flags " + std::to_string(flags) +
                (args == nullptr ? "" : " args"));
            return kCopies + Current()->muiCopies++;
        };
        // For the current logic handle the answer comes from mbOwnerActive, so a test can choose
        // whether the owner counts as active while its accessories are attached.
        mGameObj.IsActive = [](GameObjHandle h, GetObjParams* p) {
            return h == GOGameObjMgrBC::kHandleCurrentLogic ? Current()->mbOwnerActive
                                                            : Current()->mpPreviousGameObj->IsActive(h, p);
        };
        mGameObj.Activate = [](GameObjHandle h, GetObjParams* p, unsigned int on) {
            if (IsCopy(h))
                Log("activate " + std::to_string(h - kCopies) + " " + std::to_string(on));
            else
                Current()->mpPreviousGameObj->Activate(h, p, on);
        };
        mGameObj.AddGroupMask = [](GameObjHandle h, GetObjParams* p, unsigned int mask) {
            if (IsCopy(h))
                Log("group " + std::to_string(h - kCopies) + " " + std::to_string(mask));
            else
                Current()->mpPreviousGameObj->AddGroupMask(h, p, mask);
        };
        mGameObj.GetObjName = [](GameObjHandle, GetObjParams*) { return kObjectText; };
        gpAPIGameObj = &mGameObj;
    }

    void TearDown() override
    {
        // The global is put back first, while the table it pointed to still exists and Current()
        // is still set.
        gpAPIGameObj = mpPreviousGameObj;
        mResourceBlocks.clear();
        Current() = nullptr;
        CompositeObjectFixture::TearDown();
    }

    static bool IsCopy(GameObjHandle h) { return h >= kCopies && h < kCopies + 0x100; }
    static void Log(const std::string& line) { Current()->mLog.push_back(line); }

    static std::vector<uint8_t> ArgsBlock(int32_t seed, uint32_t resource = kResourceName)
    {
        romwriter::ArgsRecordWriter w(Gameplay::kNPCModelBlock);
        w.U32(resource).U32(static_cast<uint32_t>(seed));
        return w.Build();
    }

    // Replaces the served resource with two blocks: index 0 has the module's argument type and
    // index 1 holds the looks. Objects that are already built are not dressed again.
    void SetLooks(const std::vector<Look>& models, const std::vector<Look>& aux)
    {
        mLooksBytes.push_back(LooksBlock(models, aux));
        mResourceBlocks.clear();
        for (const std::vector<uint8_t>& bytes : {ArgsBlock(1), mLooksBytes.back()}) {
            // An unrelated block first: the module takes the first of its type.
            mResourceBlocks.push_back(std::make_unique<GLParamBlock>());
            mResourceBlocks.back()->SetParamBlock(reinterpret_cast<const BaseArgs*>(bytes.data()));
        }
    }

    // The log of one object built with the seed argument.
    std::vector<std::string> Dress(int32_t seed, uint32_t name = kObjectName)
    {
        // The log and the copy counter both restart, so copy numbers begin at 0 and the logs of
        // two runs can be compared directly.
        mLog.clear();
        muiCopies = 0;
        mBlockLists.push_back({ArgsBlock(seed)});
        // The log is returned right after Make, with no flush or frame run here, so the tests
        // expect the whole look to be applied while the object is built.
        mObjects.push_back(Make(mBlockLists.back(), name));
        return mLog;
    }

    // Refers to the object built last, so call Dress first. The unchecked cast relies on the
    // single block Dress supplies.
    NPCModel* Module() const { return static_cast<NPCModel*>(Modules(mObjects.back()).mapModules[0]); }

    decltype(APIResource::FindResourceFromCRC) mPreviousFind = nullptr;
    decltype(APIResource::GetParamBlockCount) mPreviousCount = nullptr;
    decltype(APIResource::GetParamBlock) mPreviousBlock = nullptr;
    APIGameObj* mpPreviousGameObj = nullptr;
    APIGameObj mGameObj{};
    std::vector<std::unique_ptr<GLParamBlock>> mResourceBlocks;
    std::vector<std::vector<uint8_t>> mLooksBytes;
    std::vector<std::vector<std::vector<uint8_t>>> mBlockLists;
    std::vector<GOGameObj*> mObjects;
    std::vector<std::string> mLog;
    uint32_t muiCopies = 0;
    bool mbHasResource = true;
    bool mbOwnerActive = false;
};

// Three looks with every kind of variation, and two auxiliary looks.
std::vector<Look> Models()
{
    // The first swap names two materials that exist, while the other two each lack their second
    // one. The third hidden set mixes the absent 0x99 with 0xA8, so one missing name must not stop
    // the rest of the set.
    Look a;
    a.geometry = 0x301;
    a.swaps = {{0xA1, 0xA2}, {0xA3, 0xFFFFFFFF}, {0xA4, 0x55}};
    a.hidden = {{0xA5, 0xA6}, {0xA7}, {0x99, 0xA8}};
    a.accessories = {{0x11, 0x0A, 0.5f}, {0x12, 0x0B, 0.5f}, {0x13, 0x0C, 0.5f}};
    Look b = a;
    b.geometry = 0x302;
    Look c = a;
    c.geometry = 0x303;
    // A single set still costs one draw, as the replay takes the remainder by the list's size even
    // when that is 1. All three models therefore use five draws.
    c.hidden = {{0xA9}};
    return {a, b, c};
}

std::vector<Look> AuxModels()
{
    // The two auxiliary looks vary in different ways, one by an accessory and one by a choice of
    // two hidden sets, yet each uses one draw after the look is picked.
    Look a;
    a.geometry = 0x401;
    a.accessories = {{0x21, 0x0D, 0.5f}};
    Look b;
    b.geometry = 0x402;
    b.hidden = {{0xAA}, {0xAB}};
    return {a, b};
}

TEST_F(CompositeObjectNPCModelTest, TheSameSeedDressesTheSameLookEveryTime)
{
    SetLooks(Models(), AuxModels());
    const std::vector<std::string> first = Dress(1234);
    // The second object starts from the same seed and must give the same lines in the same order.
    EXPECT_EQ(Dress(1234), first);

    // Draws in order: model, hidden set, one per accessory; then auxiliary
    // model, its hidden set or accessories.
    RandGen rand(1234);
    const std::vector<Look> models = Models();
    const Look& model = models[rand.Rand() % 3];
    ASSERT_GE(first.size(), 2u);
    EXPECT_EQ(first[0], "load " + std::to_string(model.geometry));
    EXPECT_EQ(first[1], "geometry " + std::to_string(model.geometry));
    // Only the swap whose both materials exist; B's index first.
    EXPECT_EQ(first[2], "swap 2 1");
    EXPECT_EQ(Module()->GetGeometry(), model.geometry);
    const std::vector<uint32_t>& set = model.hidden[rand.Rand() % model.hidden.size()];
    size_t line = 3;
    for (uint32_t material : set) {
        // Absent materials leave no line, so the replay passes over them without moving on in the
        // log.
        if (material >= kFirstMaterial && material < kFirstMaterial + kMaterialCount) {
            ASSERT_LT(line, first.size());
            EXPECT_EQ(first[line++], "material " + std::to_string(material - kFirstMaterial) + " off");
        }
    }
    uint32_t copies = 0;
    for (const Accessory& accessory : model.accessories) {
        // A draw is used for every accessory, attached or not, so the later draws keep their
        // places. The accessory is skipped when the scaled draw is above its chance, so an equal
        // value attaches it.
        if (static_cast<float>(rand.Rand()) * NPCModel::kDrawFraction > accessory.chance)
            continue;
        const std::string copy = std::to_string(copies++);
        EXPECT_EQ(first[line++], "copy " + std::to_string(accessory.object) + " flags 1");
        EXPECT_EQ(first[line++], "group " + copy + " 2048");
        EXPECT_EQ(first[line++], "child " + copy + " bone " + std::to_string(accessory.bone));
    }
    // The count is raised before the auxiliary geometry is loaded and added.
    EXPECT_EQ(first[line++], "geoms " + std::to_string(kGeomCount + 1));
    const std::vector<Look> aux = AuxModels();
    const Look& extra = aux[rand.Rand() % 2];
    EXPECT_EQ(first[line++], "load " + std::to_string(extra.geometry));
    EXPECT_EQ(first[line++], "aux " + std::to_string(extra.geometry));
    EXPECT_EQ(Module()->GetAuxGeometry(), extra.geometry);
    // Either auxiliary look takes one more draw.
    rand.Rand();
    // The module keeps the generator's final state as its seed, so comparing the two checks that
    // the replay took the same number of draws.
    EXPECT_EQ(Module()->GetSeed(), rand.GetState());
    EXPECT_LE(line, first.size());
}

TEST_F(CompositeObjectNPCModelTest, SeedAtOrBelowZeroFallsBackToTheName)
{
    SetLooks(Models(), {});
    struct Case {
        const char* name;
        int32_t seed;
        uint32_t objectName;
        uint32_t expectedSeed;
    };
    // The last row has neither a seed nor a name CRC, which leaves the CRC of the text returned by
    // GetObjName.
    const uint32_t textCrc = gpAPIString->GenerateCRC(kObjectText);
    const Case cases[] = {
        {"positive seed", 77, kObjectName, 77},
        {"zero seed, named object", 0, kObjectName, kObjectName},
        {"negative seed, named object", -5, kObjectName, kObjectName},
        {"zero seed, no name CRC", 0, 0, textCrc},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // With no auxiliary looks, nothing is drawn after the accessories.
        const std::vector<std::string> log = Dress(c.seed, c.objectName);
        // Every look here takes five draws: model, hidden set, accessories.
        RandGen rand(c.expectedSeed);
        ASSERT_FALSE(log.empty());
        // The first draw picks the model, so the first log line already shows which seed was used.
        EXPECT_EQ(log[0], "load " + std::to_string(Models()[rand.Rand() % 3].geometry));
        // One draw for the hidden set and three for the accessories, which with the model draw
        // makes five.
        for (int i = 0; i < 4; ++i)
            rand.Rand();
        EXPECT_EQ(Module()->GetSeed(), rand.GetState());
    }
}

TEST_F(CompositeObjectNPCModelTest, AccessoryChanceOneAlwaysAttachesZeroOnlyOnADrawOfZero)
{
    Look look;
    // Names 0x31 and 0x32 show up as copies 49 and 50. No hidden sets are given, and an empty list
    // uses no draw.
    look.accessories = {{0x31, 0x05, 1.0f}, {0x32, 0x06, 0.0f}};
    SetLooks({look}, {});
    // Seeds whose accessory draws (after the model draw) give 0 or not.
    int32_t zeroDraw = 0;
    // The search starts at 1 because a seed of 0 or below would be replaced by the object's name.
    for (int32_t seed = 1; zeroDraw == 0; ++seed) {
        RandGen rand(static_cast<uint32_t>(seed));
        // Two draws are passed over, one for the model, taken even though there is a single look,
        // and one for the first accessory. The third decides the accessory with chance 0, which
        // passes on exactly 0.
        rand.Rand();
        rand.Rand();
        if (rand.Rand() == 0)
            zeroDraw = seed;
    }
    const struct {
        int32_t seed;
        bool second;
        bool ownerActive;
    } cases[] = {{5, false, false}, {99, false, true}, {zeroDraw, true, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.seed);
        // Set before Dress, because the owner's state is read while the object is being built.
        mbOwnerActive = c.ownerActive;
        std::vector<std::string> expected = {"load 768", "geometry 768", "copy 49 flags 1"};
        // An active owner activates the copy right after it is made, before its group is set and
        // it becomes a child.
        if (c.ownerActive)
            expected.push_back("activate 0 1");
        expected.insert(expected.end(), {"group 0 2048", "child 0 bone 5"});
        if (c.second)
            expected.insert(expected.end(), {"copy 50 flags 1", "group 1 2048", "child 1 bone 6"});
        EXPECT_EQ(Dress(c.seed), expected);
    }
}

TEST_F(CompositeObjectNPCModelTest, WithoutAModelBlockTheLevelGeometryStays)
{
    // No resource; a resource without the block; a block with no looks.
    mbHasResource = false;
    // Full looks are supplied on purpose, so the empty log can come only from the resource not
    // being found.
    SetLooks(Models(), AuxModels());
    EXPECT_TRUE(Dress(3).empty());
    EXPECT_EQ(Module()->GetGeometry(), kNoResourceHandle);

    mbHasResource = true;
    // The model block is present here, but both its arrays are empty.
    SetLooks({}, {});
    EXPECT_TRUE(Dress(3).empty());

    // Dropping the second block leaves the one with the argument type, so the resource is found
    // but holds no model block.
    mResourceBlocks.resize(1);
    EXPECT_TRUE(Dress(3).empty());
}

TEST_F(CompositeObjectNPCModelTest, OnlyAuxiliaryLooksKeepTheMainGeometry)
{
    SetLooks({}, AuxModels());
    const std::vector<std::string> log = Dress(8);
    ASSERT_GE(log.size(), 3u);
    // No load or geometry line comes before this one, so the main geometry was left alone.
    EXPECT_EQ(log[0], "geoms 2");
    // Without models there is no model draw, and the very first draw picks the auxiliary look.
    RandGen rand(8);
    const std::string geometry = std::to_string(AuxModels()[rand.Rand() % 2].geometry);
    EXPECT_EQ(log[1], "load " + geometry);
    EXPECT_EQ(log[2], "aux " + geometry);
    EXPECT_EQ(Module()->GetGeometry(), kNoResourceHandle);
}

TEST_F(CompositeObjectNPCModelTest, DestructionReleasesBothGeometries)
{
    Look main;
    Look aux;
    aux.geometry = 0x401;
    SetLooks({main}, {aux});
    const std::vector<uint8_t> args = ArgsBlock(3);
    {
        // Built directly rather than through Dress, so that the closing brace decides when the
        // destructor runs.
        NPCModel module(reinterpret_cast<const NPCModel::Args*>(args.data()));
        module.PostInit();
        // Drops the lines from dressing, which leaves those the destructor writes.
        mLog.clear();
    }
    // The main geometry goes first, then the auxiliary one: 0x300 is 768 and 0x401 is 1025.
    EXPECT_EQ(mLog, (std::vector<std::string>{"unload 768", "unload 1025"}));

    // Nothing loaded, nothing released.
    mbHasResource = false;
    {
        NPCModel module(reinterpret_cast<const NPCModel::Args*>(args.data()));
        module.PostInit();
    }
    // The log was not cleared in between, so the same two lines mean that this module neither
    // loaded nor released anything.
    EXPECT_EQ(mLog, (std::vector<std::string>{"unload 768", "unload 1025"}));
}

TEST_F(CompositeObjectNPCModelTest, ArraysPastTheBlockAreRefused)
{
    Look look;
    look.accessories = {{0x31, 0x05, 1.0f}};
    look.hidden = {{0xA1}};
    mLooksBytes.push_back(LooksBlock({look}, {}));
    std::vector<uint8_t>& bytes = mLooksBytes.back();
    // Claim many more accessories and materials than the block holds.
    const uint32_t entry = BaseArgs::kHeaderSize + 8;
    // The count sits two bytes after the offset. Setting one of its bytes to 0xFF claims at least
    // 255 accessories of 24 bytes each, where the block holds one.
    bytes[entry + NPCModel::kEntryAccessories + 2] = 0xFF;
    uint16_t setAt = 0;
    std::memcpy(&setAt, &bytes[entry + NPCModel::kEntryHiddenSets], sizeof(setAt));
    // The stored offset is relative to its own header, so that header's position is added to reach
    // the set record.
    const uint32_t set = entry + NPCModel::kEntryHiddenSets + setAt;
    bytes[set + NPCModel::kHiddenMaterials + 2] = 0xFF;
    mResourceBlocks.clear();
    mResourceBlocks.push_back(std::make_unique<GLParamBlock>());
    mResourceBlocks.back()->SetParamBlock(reinterpret_cast<const BaseArgs*>(bytes.data()));
    // The hidden set array itself is intact and only its material list overruns. Neither
    // accessories nor materials are logged, while the model's geometry is still applied.
    EXPECT_EQ(Dress(4), (std::vector<std::string>{"load 768", "geometry 768"}));
}

} // namespace

} // namespace CompositeObjectNPCModelTest_cpp

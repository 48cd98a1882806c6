// The game booted whole on a main package whose good objects and resources
// sit between malformed ones: the good ones load, register and are found by
// name; the malformed ones leave neither handle nor name; parent
// information that would close a loop is refused; the run ends
// through the close order like any other (AddressSanitizer watches every
// read). A test logic class on the first object reports what it finds.
#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "BaseUtils/BUCRC.h"
#include "Engine/GEEngineMgr.h"
#include "Engine/GameLogic/GLParamBlockLink.h"
#include "Engine/GameObj/GOGameObj.h"
#include "Engine/GameObj/GOGameObjMgr.h"
#include "Engine/Package/PKPackage.h"
#include "Engine/Package/PKPackageMgr.h"
#include "Engine/Resources/RZResource.h"
#include "Engine/Resources/RZResourceMgr.h"
#include "GameRunTest.h"
#include "Gamelogic/Common/Base/BaseLogic.h"
#include "Gamelogic/Main/GLInstanciate.h"
#include "host/host.h"
#include "support/TestLogicClasses.h"
#include "support/writer/GameObjWriter.h"
#include "support/writer/PackageWriter.h"
#include "support/writer/ParamBlockWriter.h"
#include "support/writer/ResourceLibraryWriter.h"

namespace BadPackageTest_cpp {

namespace {

using namespace romwriter;

constexpr uint32_t kMainIndex = 1;
constexpr uint32_t kFrames = 30;
constexpr uint32_t kTuningType = 0x600D;
// Loaded and registered: the probe's own object first.
const char* const kGood[] = {"Director", "Good1",  "Good2",  "Good3",      "Good4",
                             "Good5",    "CycleA", "CycleB", "SelfParent", "BigCollision"};
// Built into nothing.
const char* const kBad[] = {"Type300", "NoInfo", "LyingCount", "CutInHeader", "CutAfterHeader", "CutInInfo"};

// What the probe saw on its first frame; read by the test after the run.
struct Report {
    bool stepped = false;
    std::vector<std::string> found;
    std::vector<std::string> registered;
    std::vector<std::string> named;
    unsigned handlesUsed = 0;
    unsigned objectsListed = 0;
    bool bigCollisionHasBody = false;
    // Parent links between the two objects that name each other as parent.
    unsigned cycleLinks = 0;
    bool selfParented = true;
    uint32_t tuningAfterCut = 0;
    bool cutRecordHasBlock = true;
    bool tuningFound = false;
};

Report& Seen()
{
    static Report report;
    return report;
}

unsigned& FreeHandlesBefore()
{
    static unsigned count = 0;
    return count;
}

GameObjHandle Find(const char* name)
{
    return gpGameObjMgrPtr->FindGameObjFromCRC(GAMEOBJ_ALL, BUCRCGenerate(name), false);
}

// Lines outlive the engine's heap: they are copied into the C library's.
void Note(std::vector<std::string>& list, const char* name)
{
    host::SystemAllocationScope system;
    list.emplace_back(name);
}

class BadPackageProbe : public BaseLogic {
public:
    explicit BadPackageProbe(const BaseArgs* args) : BaseLogic(1, args)
    {
        SetStateFn(0, static_cast<StepFn>(&BadPackageProbe::Step), nullptr, nullptr, nullptr, nullptr, nullptr,
                   BaseObjectStateEntry::kNoParent);
        SetNextState(0, BaseObject::kExecutingSlot);
    }

private:
    void Step(float)
    {
        if (Seen().stepped)
            return;
        Seen().stepped = true;
        ReportObjects();
        ReportResources();
    }

    static void ReportObjects()
    {
        Report& report = Seen();
        for (const char* name : kGood) {
            GOGameObj* object = GOGameObjMgr::ResolveHandle(Find(name), false);
            if (object == nullptr)
                continue;
            Note(report.found, name);
            if (object->flags & GOGameObj::kFlagRegistered)
                Note(report.registered, name);
            if (std::strcmp(name, "BigCollision") == 0)
                report.bigCollisionHasBody = object->physicBody != nullptr;
        }
        for (const char* name : kBad) {
            if (Find(name) != GOGameObj::kNoHandle)
                Note(report.named, name);
        }
        const GOGameObj* a = GOGameObjMgr::ResolveHandle(Find("CycleA"), false);
        const GOGameObj* b = GOGameObjMgr::ResolveHandle(Find("CycleB"), false);
        const GOGameObj* self = GOGameObjMgr::ResolveHandle(Find("SelfParent"), false);
        report.cycleLinks = (a && b && a->parent == b ? 1u : 0u) + (a && b && b->parent == a ? 1u : 0u);
        report.selfParented = self == nullptr || self->parent != nullptr;
        report.handlesUsed = FreeHandlesBefore() - GOGameObjMgrBC::sHandles.GetFreeCount();
        for (int type = GAMEOBJ_BASE; type < GAMEOBJ_ALL; ++type) {
            for (const GOGameObj* object = gpGameObjMgrPtr->GetFirstObj(static_cast<GameObjectTypes_e>(type));
                 object != nullptr; object = object->listNext)
                ++report.objectsListed;
        }
    }

    static void ReportResources()
    {
        Report& report = Seen();
        report.tuningFound = GetParamBlockLinkSafe<BaseArgs>(BUCRCGenerate("Tuning"), 0) != nullptr;
        BaseArgs* const* after = GetParamBlockLinkSafe<BaseArgs>(BUCRCGenerate("TuningAfterCut"), 0);
        report.tuningAfterCut = after != nullptr ? (*after)->ReadField<uint32_t>(BaseArgs::kHeaderSize, 0) : 0;
        report.cutRecordHasBlock = GetParamBlockLinkSafe<BaseArgs>(BUCRCGenerate("TuningCut"), 0) != nullptr;
    }
};

GameObjRecord Plain(const char* name)
{
    GameObjRecord object;
    object.nameCrc = BUCRCGenerate(name);
    object.name = name;
    return object;
}

GameObjRecord Child(const char* name, const char* parent)
{
    GameObjRecord object = Plain(name);
    object.parentCrc = BUCRCGenerate(parent);
    return object;
}

GameObjPhysic Collision(uint32_t count, size_t dataSize)
{
    GameObjPhysic physic;
    physic.hasCollision = true;
    physic.collisionEntries = {{BUCRCGenerate("Hull"), 0}};
    physic.collisionData.assign(dataSize, 0x5A);
    if (count != 1)
        physic.claimedCollisionCount = count;
    return physic;
}

// The object chunk of a full record whose payload ends at cut, the chunk's
// own size saying so: the sub-chunk it cuts through claims more than is left.
ChunkWriter CutObject(const char* name, size_t cut)
{
    GameObjRecord record = Plain(name);
    GameObjLogic logic;
    logic.codeNameCrc = BUCRCGenerate("BadPackageProbe");
    record.logic = logic;
    record.physic = Collision(1, 16);
    const Bytes payload = GameObjChunk(record).Payload();
    cut = std::min(cut, payload.size());
    return ChunkWriter(0).Raw(Bytes(payload.begin(), payload.begin() + static_cast<std::ptrdiff_t>(cut)));
}

// Header sub-chunk (12 + 88 bytes), then the data chunk's header and the
// 511 chunk's; the info record's first sub-chunk starts at 136.
constexpr size_t kHeaderChunkEnd = ChunkWriter::kHeaderSize + kResourceHeaderSize;
constexpr size_t kInfoRecordStart = kHeaderChunkEnd + 3 * ChunkWriter::kHeaderSize;

// Cuts through a sub-chunk are only written when asked, so that the first
// run shows the other malformed objects alone.
ChunkWriter Objects(bool cutInside)
{
    GameObjRecord director = Plain("Director");
    GameObjLogic logic;
    logic.codeNameCrc = BUCRCGenerate("BadPackageProbe");
    director.logic = logic;
    GameObjRecord type300 = Plain("Type300");
    type300.type = 300;
    type300.logic = logic;
    type300.physic = GameObjPhysic{};
    GameObjRecord noInfo = Plain("NoInfo");
    noInfo.hasInfo = false;
    noInfo.logic = logic;
    noInfo.paramBlocks = ParamBlockArrayChunk(1, {ParamBlockChunk(0x51, ArgsRecordWriter(kTuningType).U32(1).Build())});
    GameObjRecord big = Plain("BigCollision");
    big.physic = Collision(1, 4096);
    GameObjRecord lying = Plain("LyingCount");
    lying.physic = Collision(0x20000001, 16);
    std::vector<ChunkWriter> objects{GameObjChunk(director),
                                     GameObjChunk(Plain("Good1")),
                                     GameObjChunk(type300),
                                     GameObjChunk(Plain("Good2")),
                                     GameObjChunk(noInfo),
                                     GameObjChunk(Plain("Good3")),
                                     GameObjChunk(big),
                                     GameObjChunk(lying),
                                     GameObjChunk(Plain("Good4")),
                                     GameObjChunk(Child("CycleA", "CycleB")),
                                     GameObjChunk(Child("CycleB", "CycleA")),
                                     GameObjChunk(Child("SelfParent", "SelfParent")),
                                     CutObject("CutAfterHeader", kHeaderChunkEnd)};
    if (cutInside) {
        objects.push_back(CutObject("CutInHeader", 48));
        objects.push_back(CutObject("CutInInfo", kInfoRecordStart + 40));
    }
    objects.push_back(GameObjChunk(Plain("Good5")));
    return GameObjsChunk(objects);
}

ChunkWriter TuningArray(uint32_t hash, uint32_t value)
{
    return ParamBlockArrayChunk(1, {ParamBlockChunk(hash, ArgsRecordWriter(kTuningType).U32(value).Build())});
}

// A good record, one cut short (right after its resource header, or with
// cutInside in the middle of its array), and a good one after it.
ChunkWriter ParamBlockLibrary(bool cutInside)
{
    ResourceLibrary library;
    library.chunkType = kChunkParamBlockLibrary;
    library.records = {ParamBlockRecord(BUCRCGenerate("Tuning"), "Tuning", TuningArray(0x71, 7)),
                       ParamBlockRecord(BUCRCGenerate("TuningCut"), "TuningCut", TuningArray(0x72, 8)),
                       ParamBlockRecord(BUCRCGenerate("TuningAfterCut"), "TuningAfterCut", TuningArray(0x73, 9))};
    const Bytes payload = ResourceLibraryChunk(library).Payload();
    const Bytes whole = ResourceRecordChunk(library.records[1]).Build();
    const size_t cut = cutInside ? whole.size() - 12 : ChunkWriter::kHeaderSize + kHeaderChunkEnd;
    // The record keeps its first cut bytes, its header saying so.
    Bytes record(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(cut));
    const uint32_t size = static_cast<uint32_t>(cut - ChunkWriter::kHeaderSize);
    for (int i = 0; i < 4; ++i)
        record[8 + i] = static_cast<uint8_t>(size >> (8 * i));
    const auto at = std::search(payload.begin(), payload.end(), whole.begin(), whole.end());
    Bytes rebuilt(payload.begin(), at);
    rebuilt.insert(rebuilt.end(), record.begin(), record.end());
    rebuilt.insert(rebuilt.end(), at + static_cast<std::ptrdiff_t>(whole.size()), payload.end());
    return ChunkWriter(kChunkParamBlockLibrary).Raw(rebuilt);
}

ChunkWriter ProbeLibrary()
{
    ResourceLibrary library;
    library.chunkType = kChunkLogicCodeLibrary;
    library.records = {LogicCodeRecord(BUCRCGenerate("BadPackageProbe"), "BadPackageProbe")};
    return ResourceLibraryChunk(library);
}

Bytes MainPackage(bool cutInside)
{
    return PackageWriter()
        .Add(PackageHeaderChunk(kMainIndex, "Main", "Bad package test"))
        .Add(LanguageMapChunk({LANGUAGE_ENGLISH}))
        .Add(ProbeLibrary())
        .Add(ParamBlockLibrary(cutInside))
        .Add(Objects(cutInside))
        .Build();
}

class BadPackageTest : public GameRunTest {
protected:
    unsigned Frames() const override { return kFrames; }

    void SetUp() override
    {
        GameRunTest::SetUp();
        TestLogicClasses::Add("BadPackageProbe", &GLInstanciate<BadPackageProbe>);
        Seen() = Report{};
        FreeHandlesBefore() = GOGameObjMgrBC::sHandles.GetFreeCount();
    }

    bool RunEngine(bool cutInside)
    {
        return WriteRom("Data/Main.pak", MainPackage(cutInside)) && MountRom() && GameRunTest::RunEngine();
    }
};

std::vector<std::string> Names(std::initializer_list<const char*> names)
{
    return {names.begin(), names.end()};
}

void ExpectOnlyTheGoodLoaded()
{
    EXPECT_GE(host::PresentedFrames(), kFrames) << "the run ends through the close order";
    const Report& report = Seen();
    ASSERT_TRUE(report.stepped) << "the main package never became active";

    const std::vector<std::string> good(std::begin(kGood), std::end(kGood));
    EXPECT_EQ(report.found, good);
    EXPECT_EQ(report.registered, good);
    EXPECT_EQ(report.named, Names({})) << "malformed objects leave no name";
    EXPECT_EQ(report.objectsListed, good.size());
    EXPECT_EQ(report.handlesUsed, good.size()) << "malformed objects leave no handle";
    // Collision data beyond the loader's usual room is kept whole with its body.
    EXPECT_TRUE(report.bigCollisionHasBody);
    // Parent information that would close a loop is refused.
    EXPECT_EQ(report.cycleLinks, 1u);
    EXPECT_FALSE(report.selfParented);

    EXPECT_TRUE(report.tuningFound);
    EXPECT_FALSE(report.cutRecordHasBlock);
    EXPECT_EQ(report.tuningAfterCut, 9u);
}

TEST_F(BadPackageTest, GoodObjectsAndResourcesLoadAroundMalformedOnes)
{
    ASSERT_TRUE(RunEngine(false));
    ExpectOnlyTheGoodLoaded();
}

// Sub-chunks that claim more than their parent holds crash nothing and the
// run ends through the close order.
TEST_F(BadPackageTest, ChunksCutInsideASubChunkEndTheRunCleanly)
{
    EXPECT_TRUE(RunEngine(true));
}

// A cut object or record is passed over alone: the package still loads,
// and what comes after the cut is found.
TEST_F(BadPackageTest, ChunksCutInsideASubChunkArePassedOverAlone)
{
    ASSERT_TRUE(RunEngine(true));
    ExpectOnlyTheGoodLoaded();
}

} // namespace

} // namespace BadPackageTest_cpp

// The game booted whole on a ROM written by the test: the engine loads the
// main package on its thread, post-initialises and activates its objects,
// and runs 120 presented frames on the virtual clock before the close order
// ends it through the quit countdown. A test logic class on one object
// drives the run: it runs a timer, makes itself the auto-deactivation
// reference and walks up to a far object, loads and activates a second
// package, kills an object and reports what it sees. Its trace and the
// registry as it stands when the engine begins to terminate are compared
// with a golden file. A run that differs fails and leaves its trace in
// GameBoot.actual.txt in the test's working folder (the build's tests
// folder): a change to the golden file is made by hand, as a reviewed diff.
// What the second package's thread brings about is traced apart, in its own
// order, since its frame depends on that thread.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "BaseUtils/BUCRC.h"
#include "Engine/GECallTrace.h"
#include "Engine/GEEngineMgr.h"
#include "Engine/GameLogic/GLAPIGameObj.h"
#include "Engine/GameLogic/GLAPILogic.h"
#include "Engine/GameObj/GOAutoDeactivationMgr.h"
#include "Engine/GameObj/GOGameObj.h"
#include "Engine/GameObj/GOGameObjMgr.h"
#include "Engine/GameObj/GOTimer.h"
#include "Engine/Package/PKPackage.h"
#include "Engine/Package/PKPackageMgr.h"
#include "Engine/Resources/RZResource.h"
#include "Engine/Resources/RZResourceMgr.h"
#include "GameRunTest.h"
#include "Gamelogic/Common/Base/BaseLogic.h"
#include "Gamelogic/Main/GLInstanciate.h"
#include "host/host.h"
#include "support/TestLogicClasses.h"
#include "support/writer/GameObjTypeWriter.h"
#include "support/writer/GameObjWriter.h"
#include "support/writer/PackageWriter.h"
#include "support/writer/ResourceLibraryWriter.h"

namespace GameBootTest_cpp {

namespace {

using namespace romwriter;

constexpr uint32_t kBootIndex = 7;
constexpr uint32_t kFrames = 120;
constexpr uint32_t kLoadFrame = 10;
constexpr uint32_t kKillFrame = 60;
constexpr uint32_t kWalkFrame = 30;
constexpr uint32_t kTimerId = 7;
constexpr uint32_t kMsgHello = 0x4E110002;
constexpr GameObjHandle kSelf = 0x80000001;
const char* const kNames[] = {"Director", "World",    "Anchor", "Child", "Temp", "Sleeper", "Foreign",
                              "Far",      "BootRoot", "Camera", "Lamp",  "Path", "Route"};

// The frame the Director's logic is in, for the other logic's lines.
uint32_t suiFrame = 0;

std::vector<std::string>& Trace()
{
    static std::vector<std::string> trace;
    return trace;
}

// Events whose frame depends on other threads, in the order they happen.
std::vector<std::string>& AsyncTrace()
{
    static std::vector<std::string> trace;
    return trace;
}

// Lines outlive the engine's heap: they are copied into the C library's.
void Record(const std::string& event, std::vector<std::string>& trace = Trace())
{
    host::SystemAllocationScope system;
    trace.emplace_back(event.data(), event.size());
}

void RecordAsync(const std::string& event)
{
    Record(event, AsyncTrace());
}

std::string NameOf(uint32_t nameCrc)
{
    for (const char* name : kNames) {
        if (BUCRCGenerate(name) == nameCrc)
            return name;
    }
    return "?";
}

std::string Translation(const GOGameObj& object)
{
    char text[64];
    const float(&m)[4][4] = object.worldMatrix.m;
    std::snprintf(text, sizeof text, "(%g, %g, %g)", m[3][0], m[3][1], m[3][2]);
    return text;
}

GameObjHandle Find(const char* name)
{
    return gpGameObjMgrPtr->FindGameObjFromCRC(GAMEOBJ_ALL, BUCRCGenerate(name), false);
}

// The test-only driver of the run.
class BootProbe : public BaseLogic {
public:
    explicit BootProbe(const BaseArgs* args) : BaseLogic(1, args)
    {
        SetStateFn(0, static_cast<StepFn>(&BootProbe::Step), nullptr, nullptr, nullptr, nullptr, nullptr,
                   BaseObjectStateEntry::kNoParent);
        SetNextState(0, BaseObject::kExecutingSlot);
        Record("probe constructed");
        gpAPILogic->PostMessage(kSelf, nullptr, kMsgHello, nullptr, 0, ENGINE_STATE_CURRENT_PHASE);
    }

    void Init() override { Record("probe init"); }
    void PostInit() override { Record("probe post-init"); }

    uint32_t HandleMessage(uint32_t id, void* data) override
    {
        if (id == GOTimer::kMsgTimerFired) {
            const auto* timer = static_cast<const GOTimer::Message*>(data);
            Log("timer " + std::to_string(timer->id) + " fired");
            return 1;
        }
        if (id != kMsgHello)
            return BaseLogic::HandleMessage(id, data);
        Record("probe hello delivered");
        return 1;
    }

private:
    void Log(const std::string& event) { Record("frame " + std::to_string(muiFrame) + ": " + event); }

    void Step(float)
    {
        suiFrame = ++muiFrame;
        if (muiFrame == 1) {
            ReportRegistered();
            ReportResources(Trace());
            StartTimer();
            gpGameObjMgrPtr->GetAutoDeactivationMgr()->SetReferenceGameObject(GetSelf());
            Log("Director is the auto-deactivation reference");
        }
        if (muiFrame == kWalkFrame)
            WalkToFar();
        if (muiFrame == kLoadFrame)
            LoadBoot();
        if (muiFrame >= kLoadFrame)
            WatchBoot();
        if (muiFrame == kKillFrame)
            KillTemp();
        if (muiFrame == kKillFrame + 1)
            Log("Temp resolves " +
                std::string(GOGameObjMgr::ResolveHandle(mhTemp, false) ? "to an object" : "to none") +
                ", name lookup " + (Find("Temp") == GOGameObj::kNoHandle ? "-1" : "found"));
    }

    static GOGameObj* GetSelf() { return gpGameObjMgrPtr->GetObj(kSelf, nullptr, nullptr, GAMEOBJ_ALL, false, false); }

    void StartTimer()
    {
        const unsigned int timer = GLAPIGameObj::TimerCreate(kSelf, nullptr, kTimerId);
        GLAPIGameObj::TimerSetInterval(timer, 1.0f);
        GLAPIGameObj::TimerStart(timer);
        Log(std::string("timer ") + std::to_string(kTimerId) + (timer != 0 ? " started" : " refused"));
    }

    // Within 20 of Far, whose logic comes back on.
    void WalkToFar()
    {
        GOGameObj* self = GetSelf();
        BUMatrix at;
        at.SetIdentity();
        at.m[3][0] = 85.0f;
        self->SetPos(at, false, true, false);
        Log("Director walks to " + Translation(*self));
    }

    void ReportRegistered()
    {
        for (const GOGameObj* object = gpGameObjMgrPtr->GetFirstActiveObj(GAMEOBJ_BASE); object != nullptr;
             object = object->activeNext) {
            const std::string parent = object->parent ? NameOf(object->parent->nameCrc) : "-";
            Log("registered " + NameOf(object->nameCrc) + " parent " + parent + " at " + Translation(*object));
        }
        Log(std::string("Sleeper ") + (Find("Sleeper") == GOGameObj::kNoHandle ? "not found" : "loaded") +
            ", Foreign " + (Find("Foreign") == GOGameObj::kNoHandle ? "-1" : "found"));
    }

    void LoadBoot()
    {
        const bool queued = gpPackageMgrPtr->LoadPackage(kBootIndex, GOGameObj::kNoHandle, 0, LOADING_PRIORITY_NORMAL);
        const bool activating = gpPackageMgrPtr->ActivatePackage(kBootIndex);
        Log(std::string("load Boot ") + (queued ? "queued" : "refused") + (activating ? ", activation asked" : ""));
    }

    // The Boot package's states as they are reached; their frames depend on
    // the loading thread, so only their order is traced.
    void WatchBoot()
    {
        const PKPackage* boot = gpPackageMgrPtr->GetPackage(kBootIndex);
        const uint32_t state = boot ? boot->GetState() : 0;
        Note(state & PKPackage::kStateLoaded, mbBootLoaded, "Boot loaded");
        Note(state & PKPackage::kStatePostInitialised, mbBootPostInitialised, "Boot post-initialised");
        Note(state & PKPackage::kStateActive, mbBootActive, "Boot active");
        // Names are entered while the package loads: looked up once it is active.
        if (Note(mbBootActive && Find("BootRoot") != GOGameObj::kNoHandle, mbBootRootFound, "BootRoot named"))
            ReportResources(AsyncTrace());
    }

    bool Note(bool reached, bool& noted, const char* event)
    {
        if (!reached || noted)
            return false;
        noted = true;
        RecordAsync(event);
        return true;
    }

    // The probe's logic code is shared by both packages once Boot is in.
    static void ReportResources(std::vector<std::string>& trace)
    {
        RZResource* code =
            gpResourceMgrPtr->GetResourceByCRC(CM_RESOURCE_LOGIC_CODE, BUCRCGenerate("BootProbe"), false);
        const int32_t holders = code != nullptr ? code->Release() : 0;
        Record("resources alive " + std::to_string(gpResourceMgrPtr->GetHashCount()) + ", probe code held " +
                   std::to_string(holders) + " times",
               trace);
    }

    void KillTemp()
    {
        mhTemp = Find("Temp");
        GOGameObj* temp = GOGameObjMgr::ResolveHandle(mhTemp, false);
        Log(std::string("kill Temp ") + (temp ? "(alive)" : "(missing)"));
        if (temp)
            temp->Kill();
    }

    uint32_t muiFrame = 0;
    GameObjHandle mhTemp = GOGameObj::kNoHandle;
    bool mbBootLoaded = false;
    bool mbBootPostInitialised = false;
    bool mbBootActive = false;
    bool mbBootRootFound = false;
};

// Far's logic reports what auto-deactivation tells it.
class FarProbe : public BaseLogic {
public:
    explicit FarProbe(const BaseArgs* args) : BaseLogic(1, args) {}

    uint32_t HandleMessage(uint32_t id, void* data) override
    {
        if (id != GOAutoDeactivationMgr::kMsgAutoDeactivation)
            return BaseLogic::HandleMessage(id, data);
        const bool inRange = *static_cast<const uint8_t*>(data) != 0;
        Record("frame " + std::to_string(suiFrame) + ": Far " + (inRange ? "comes within range" : "goes out of range"));
        return 1;
    }
};

uint32_t NameCrc(const char* name)
{
    return BUCRCGenerate(name);
}

GameObjRecord Object(const char* name, const char* parent, float x, float y, float z)
{
    return PlacedObject(BUCRCGenerate(name), name, parent != nullptr ? BUCRCGenerate(parent) : kNoNameHash, x, y, z);
}

ChunkWriter ProbeLibrary()
{
    ResourceLibrary library;
    library.chunkType = kChunkLogicCodeLibrary;
    library.records = {LogicCodeRecord(BUCRCGenerate("BootProbe"), "BootProbe"),
                       LogicCodeRecord(BUCRCGenerate("FarProbe"), "FarProbe")};
    return ResourceLibraryChunk(library);
}

GameObjLogic Logic(const char* className)
{
    GameObjLogic logic;
    logic.codeNameCrc = BUCRCGenerate(className);
    return logic;
}

// The terrain's heights lie in the package's discardable data.
Bytes MainPackage()
{
    PackageInfoRecord boot;
    boot.index = kBootIndex;
    boot.baseName = "Boot";
    GameObjRecord director = Object("Director", nullptr, 0.0f, 0.0f, 0.0f);
    director.logic = Logic("BootProbe");
    GameObjRecord world = Object("World", nullptr, 0.0f, 0.0f, 0.0f);
    world.references = ChunkWriter(kChunkRefArray).U32(kResourceTypeHeightMap).U32(BUCRCGenerate("Terrain"));
    GameObjRecord far = Object("Far", nullptr, 100.0f, 0.0f, 0.0f);
    far.logic = Logic("FarProbe");
    far.logicDistance = 20.0f;
    GameObjRecord sleeper = Object("Sleeper", "World", 0.0f, 0.0f, 5.0f);
    sleeper.flags = 0;
    GameObjRecord foreign = Object("Foreign", nullptr, 0.0f, 0.0f, 0.0f);
    foreign.languageMask = 0;
    ResourceLibrary maps;
    maps.chunkType = kChunkHeightMapLibrary;
    maps.records = {HeightMapRecord(BUCRCGenerate("Terrain"), 0)};
    DiscardablePackage main;
    main.chunks = {PackageHeaderChunk(1, "Main", "Boot test"), PackagesInfoChunk({boot}),
                   LanguageMapChunk({LANGUAGE_ENGLISH}), ProbeLibrary()};
    main.libraries = {maps};
    std::vector<ChunkWriter> objects = {GameObjChunk(director),
                                        GameObjChunk(world),
                                        GameObjChunk(Object("Anchor", "World", 10.0f, 0.0f, 0.0f)),
                                        GameObjChunk(Object("Child", "Anchor", 0.0f, 2.0f, 0.0f)),
                                        GameObjChunk(Object("Temp", "World", 1.0f, 1.0f, 1.0f)),
                                        GameObjChunk(far),
                                        GameObjChunk(sleeper),
                                        GameObjChunk(foreign)};
    for (ChunkWriter& typed : SampleTypedObjects(&NameCrc, "World"))
        objects.push_back(std::move(typed));
    main.after = {GameObjsChunk(objects)};
    main.dataRecords = {DiscardableDataChunk(Bytes(16, 0x2A))};
    return BuildDiscardablePackage(main);
}

Bytes BootPackage()
{
    return PackageWriter()
        .Add(PackageHeaderChunk(kBootIndex, "Boot", "Boot test: the second package"))
        .Add(LanguageMapChunk({LANGUAGE_ENGLISH}))
        .Add(ProbeLibrary())
        .Add(GameObjsChunk({GameObjChunk(Object("BootRoot", nullptr, 0.0f, 0.0f, 0.0f))}))
        .Build();
}

class GameBootTest : public GameRunTest {
protected:
    unsigned Frames() const override { return kFrames; }

    void SetUp() override
    {
        GameRunTest::SetUp();
        ASSERT_TRUE(WriteRom("Data/Main.pak", MainPackage()));
        ASSERT_TRUE(WriteRom("Data/Boot.pak", BootPackage()));
        ASSERT_TRUE(MountRom());
        TestLogicClasses::Add("BootProbe", &GLInstanciate<BootProbe>);
        TestLogicClasses::Add("FarProbe", &GLInstanciate<FarProbe>);
        GECallTrace::SetListener(&GameBootTest::OnCall, this);
        Trace().clear();
        AsyncTrace().clear();
    }

    void TearDown() override
    {
        GECallTrace::SetListener(nullptr, nullptr);
        GameRunTest::TearDown();
    }

    // The registry as the first step of termination finds it.
    static void OnCall(const char* call, void* cookie)
    {
        if (std::strcmp(call, "ANCutsceneMgr::StopAll") == 0)
            static_cast<GameBootTest*>(cookie)->SnapshotRegistry();
    }

    void SnapshotRegistry()
    {
        host::SystemAllocationScope system;
        std::vector<std::string> lines;
        muiFirstSlot = Slot(Find("Director"));
        for (int type = GAMEOBJ_BASE; type < GAMEOBJ_ALL; ++type) {
            for (const GOGameObj* object = gpGameObjMgrPtr->GetFirstObj(static_cast<GameObjectTypes_e>(type));
                 object != nullptr; object = object->listNext)
                lines.push_back(RegistryLine(*object));
        }
        std::sort(lines.begin(), lines.end());
        mRegistry = lines;
        mResources = gpResourceMgrPtr->GetHashCount();
        // World uses the terrain: its heights were read on the loader thread.
        const GOGameObj* world = GOGameObjMgr::ResolveHandle(Find("World"), false);
        mbTerrainLoaded = world != nullptr && world->IsUsedResourcesDiscardableDataLoaded();
    }

    static uint32_t Slot(GameObjHandle handle) { return handle >> 16; }

    std::string RegistryLine(const GOGameObj& object) const
    {
        char text[160];
        // The handle table outlives a run: slots are given relative to the
        // first object's, without their reuse count.
        std::snprintf(text, sizeof text, "%s type %d flags %08x slot +%u package %u", NameOf(object.nameCrc).c_str(),
                      static_cast<int>(object.type), object.flags,
                      (Slot(object.handle) + GOGameObjMgr::kHandleCount - muiFirstSlot) % GOGameObjMgr::kHandleCount,
                      object.packageIndex);
        const std::string parent = object.parent ? NameOf(object.parent->nameCrc) : "-";
        return std::string(text) + " at " + Translation(object) + " parent " + parent;
    }

    std::vector<std::string> mRegistry;
    uint32_t mResources = 0;
    bool mbTerrainLoaded = false;
    uint32_t muiFirstSlot = 0;
};

std::string GoldenPath()
{
    const char* root = std::getenv("GAME_TEST_SOURCE_DIR");
    return std::string(root ? root : ".") + "/tests/Integration/golden/GameBoot.txt";
}

// This run's trace when it differs from the golden file, beside the test output.
std::filesystem::path ActualPath()
{
    return std::filesystem::absolute("GameBoot.actual.txt");
}

TEST_F(GameBootTest, BootsRunsTheFramesAndQuitsWithTheTraceAndRegistryOfTheGoldenFile)
{
    const unsigned int framesBefore = uiRenderCount;
    ASSERT_TRUE(RunEngine());
    std::ostringstream out;
    for (const std::string& line : Trace())
        out << line << '\n';
    out << "-- from other threads, in order\n";
    for (const std::string& line : AsyncTrace())
        out << line << '\n';
    out << "-- registry at termination (" << mResources << " resources alive)\n";
    for (const std::string& line : mRegistry)
        out << line << '\n';
    out << "World's terrain heights " << (mbTerrainLoaded ? "in memory" : "missing") << '\n';
    const bool closeOrdered = host::PresentedFrames() >= kFrames;
    out << "-- " << uiRenderCount - framesBefore << " frames run, close order "
        << (closeOrdered ? "raised" : "not raised") << '\n';
    const std::string actual = out.str();
    // The frames of the quit countdown run the loop but draw and present
    // nothing: the last picture shown is that of the frame of the close order.
    EXPECT_EQ(host::PresentedFrames(), int64_t(kFrames));
    EXPECT_GT(uiRenderCount - framesBefore, kFrames);

    std::ifstream file(GoldenPath());
    std::stringstream golden;
    if (file.good())
        golden << file.rdbuf();
    if (file.good() && actual == golden.str()) {
        std::filesystem::remove(ActualPath());
        return;
    }
    std::ofstream(ActualPath()) << actual;
    ADD_FAILURE() << "the trace differs from " << GoldenPath() << "; this run's trace is in " << ActualPath().string()
                  << ": compare the two, and copy it over the golden file only once the change is reviewed";
    EXPECT_EQ(actual, golden.str());
}

} // namespace

} // namespace GameBootTest_cpp

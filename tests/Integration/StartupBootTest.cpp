// The game's own start-up run whole and headless: the main package holds the
// start-up object and the movie player, the boot package (index 7) the object
// that plays the logo and intro movies through the engine's movie manager and
// the host's movie stand-in. A watcher object stands in for the level
// streaming manager and belongs to the front-screen group; it traces what the
// start-up brings about, in order, up to the front-screen request.
#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "BaseUtils/BUCRC.h"
#include "Engine/GEEngineMgr.h"
#include "Engine/GameLogic/GLAPIGameObj.h"
#include "Engine/GameLogic/GLAPIPackage.h"
#include "Engine/GameLogic/GLLogicInstance.h"
#include "Engine/GameObj/GOGameObj.h"
#include "Engine/GameObj/GOGameObjMgr.h"
#include "Engine/GameObj/GOGameObjMgrBC.h"
#include "GameRunTest.h"
#include "Gamelogic/Common/Base/BaseLogic.h"
#include "Gamelogic/Common/Manager/GameManager.h"
#include "Gamelogic/Common/Manager/GameStateManager.h"
#include "Gamelogic/Common/Manager/LevelStreamingManager.h"
#include "Gamelogic/Common/Movie/MoviePlayer.h"
#include "Gamelogic/Common/Startup/StartupControl.h"
#include "Gamelogic/Common/Startup/StartupControlKVR300.h"
#include "Gamelogic/Common/Util/Managers.h"
#include "Gamelogic/Main/GLInstanciate.h"
#include "Gamelogic/Main/Math/MathUtil.h"
#include "host/host.h"
#include "support/TestLogicClasses.h"
#include "support/writer/GameObjWriter.h"
#include "support/writer/PackageWriter.h"
#include "support/writer/ResourceLibraryWriter.h"

namespace StartupBootTest_cpp {

namespace {

using namespace romwriter;
using GSM = GameStateManager;

// Builds two small packages, runs the engine on them and compares a text trace with the expected
// sequence of events. StartupWatch feeds the trace by two routes: Step polls engine state and
// records only changes, while HandleMessage records requests at the moment they arrive. Both go
// through Record into one shared list, so the order of the lines is itself under test. The fixture
// has to write the files, mount them and register the watcher's class before the engine runs, and
// it resets the shared statics afterwards.
constexpr uint32_t kFrames = 900;
constexpr GameObjHandle kSelf = GOGameObjMgrBC::kHandleCurrentLogic;

std::vector<std::string>& Trace()
{
    static std::vector<std::string> trace;
    return trace;
}

// Lines outlive the engine's heap: they are copied into the C library's.
void Record(const std::string& event)
{
    // The scope has to be open before the vector grows. The text is copied by pointer and length
    // because moving the caller's string could carry along a buffer from the engine's heap.
    host::SystemAllocationScope system;
    Trace().emplace_back(event.data(), event.size());
}

// Traces the start-up's effects as it sees them change, once a frame, and
// the front-screen messages as they arrive.
class StartupWatch : public BaseLogic {
public:
    explicit StartupWatch(const BaseArgs* args) : BaseLogic(1, args)
    {
        // State 0 is the watcher's single state, with Step as its one callback; requesting it here
        // lets polling begin without any outside trigger.
        SetStateFn(0, static_cast<StepFn>(&StartupWatch::Step), nullptr, nullptr, nullptr, nullptr, nullptr,
                   BaseObjectStateEntry::kNoParent);
        SetNextState(0, BaseObject::kExecutingSlot);
    }

    void Init() override
    {
        // Publishing its own handle here is what directs messages meant for the streaming manager
        // to this object's HandleMessage. The handle is static and outlives the object, so
        // TearDown clears it.
        LevelStreamingManager::smhLevelStreamingManager = GLAPIGameObj::GetGameObj(kSelf, nullptr);
        GLAPIGameObj::AddGroupMask(kSelf, nullptr, GameManager::kGroupFrontScreen);
    }

    uint32_t HandleMessage(uint32_t id, void* data) override
    {
        // The phase becomes part of the recorded line, so the same request sent in another phase
        // would lose the suffix and fail the comparison.
        const bool postLogic = gpEngineMgrPtr->GetEngineState() == ENGINE_STATE_POST_LOGIC;
        if (id == GameManager::kMsgGoToSection) {
            const auto* request = static_cast<const GameManager::GoToSection_MsgData*>(data);
            Record("go to section {" + std::to_string(request->muiSection) + ", " + std::to_string(request->muiMode) +
                   "}" + (postLogic ? " in the post-logic phase" : ""));
            return 1;
        }
        if (id == GameManager::kMsgFrontScreen) {
            Record("front screen");
            return 1;
        }
        return BaseLogic::HandleMessage(id, data);
    }

private:
    // Changes seen in the same step are traced in the order of these calls: package, busy flag,
    // input mask, then movies. Reordering them can change the trace even when the start-up behaves
    // the same.
    void Step(float)
    {
        Note(gpAPIPackage->IsActivated(StartupControl::kBootPackage), mbBootActive, "package 7 activated",
             "package 7 deactivated");
        Note(GSM::GetBusyFlagCount(GSM::BUSYFLAG_STARTUP) != 0, mbBusy, "busy 13 raised", "busy 13 lowered");
        // The count is tested first so that the top key is not asked for while the mask holds no
        // entries.
        const bool masked =
            GSM::smInputMask.GetCount() != 0 &&
            GSM::smInputMask.GetValue(GSM::smInputMask.GetTopKey(), 0) == StartupControlKVR300::kInputMask;
        Note(masked, mbMasked, "input mask 1 on top", "input mask removed");
        WatchMovies();
    }

    // Records edges, not levels: with the flag starting false, the readings false, true, true,
    // false give one "on" line and one "off" line. The caller's flag is updated through the
    // reference.
    void Note(bool now, bool& was, const char* on, const char* off)
    {
        if (now != was)
            Record(now ? on : off);
        was = now;
    }

    // A movie starts when its entry plays and finishes when its entry is gone.
    void WatchMovies()
    {
        const GameObjHandle handle = Managers::smManagers[Managers::MANAGER_MOVIEPLAYER];
        GOGameObj* object = handle != kNoGameObjHandle ? GOGameObjMgr::ResolveHandle(handle, false) : nullptr;
        // Leaving early keeps mPlaying as it was, so a player that cannot be resolved is not
        // mistaken for movies that have finished.
        if (object == nullptr || object->logicInstances == nullptr)
            return;
        // The cast is unchecked: it relies on the first logic instance of the registered object
        // being a MoviePlayer.
        const auto* player = static_cast<const MoviePlayer*>(object->logicInstances->GetLogic());
        std::map<std::string, bool> now;
        for (uint32_t i = 0; i < player->GetEntryCount(); ++i) {
            const MoviePlayer::MovieData& entry = player->GetEntry(i);
            // Entries are keyed by name, so two queued entries with one name would merge and the
            // later one's state would win.
            now[entry.mMovie.mszName] = entry.mucState == MoviePlayer::ENTRY_PLAYING;
        }
        for (const auto& [name, playing] : now) {
            // Indexing adds an unseen name as false, so a queued movie is tracked before it plays.
            if (playing && !mPlaying[name])
                Record("movie " + name + " starts");
            // Once true, the value stays true while the entry exists. A movie that leaves the
            // playing state therefore neither starts twice nor counts as unplayed when its entry
            // goes.
            mPlaying[name] = mPlaying[name] || playing;
        }
        // This runs after the loop for starts, so if one movie's entry vanished in the same step
        // as the next began playing, the start would be traced first. The expected list thus needs
        // the old entry gone at least one step earlier.
        for (auto it = mPlaying.begin(); it != mPlaying.end();) {
            if (now.count(it->first) == 0) {
                Record("movie " + it->first + (it->second ? " finishes" : " ends unplayed"));
                // erase returns the next valid iterator; advancing the erased one would be
                // undefined behaviour.
                it = mPlaying.erase(it);
            } else {
                ++it;
            }
        }
    }

    bool mbBootActive = false;
    bool mbBusy = false;
    bool mbMasked = false;
    std::map<std::string, bool> mPlaying;
};

// Places the object at the origin and ties it to its logic by the CRC of the class name. That name
// must also be in the package's CodeLibrary list, which hashes it the same way.
GameObjRecord Object(const char* name, const char* className)
{
    GameObjRecord object = PlacedObject(BUCRCGenerate(name), name, kNoNameHash, 0.0f, 0.0f, 0.0f);
    GameObjLogic logic;
    logic.codeNameCrc = BUCRCGenerate(className);
    object.logic = logic;
    return object;
}

ChunkWriter CodeLibrary(std::vector<const char*> classes)
{
    ResourceLibrary library;
    library.chunkType = kChunkLogicCodeLibrary;
    for (const char* name : classes)
        library.records.push_back(LogicCodeRecord(BUCRCGenerate(name), name));
    return ResourceLibraryChunk(library);
}

Bytes MainPackage()
{
    PackageInfoRecord boot;
    // The same constant numbers the boot package's own header and is the index Step polls, so the
    // three have to stay in agreement.
    boot.index = StartupControl::kBootPackage;
    boot.baseName = "Boot";
    return PackageWriter()
        .Add(PackageHeaderChunk(1, "Main", "Start-up test"))
        .Add(PackagesInfoChunk({boot}))
        .Add(LanguageMapChunk({LANGUAGE_ENGLISH}))
        .Add(CodeLibrary({"StartupControl", "MoviePlayer", "StartupWatch"}))
        .Add(GameObjsChunk({GameObjChunk(Object("Startup", "StartupControl")),
                            GameObjChunk(Object("Movies", "MoviePlayer")),
                            GameObjChunk(Object("Watch", "StartupWatch"))}))
        .Build();
}

Bytes BootPackage()
{
    return PackageWriter()
        .Add(PackageHeaderChunk(StartupControl::kBootPackage, "Boot", "Start-up test: the boot package"))
        .Add(LanguageMapChunk({LANGUAGE_ENGLISH}))
        .Add(CodeLibrary({"StartupControlKVR300"}))
        .Add(GameObjsChunk({GameObjChunk(Object("Logos", "StartupControlKVR300"))}))
        .Build();
}

class StartupBootTest : public GameRunTest {
protected:
    unsigned Frames() const override { return kFrames; }

    void SetUp() override
    {
        GameRunTest::SetUp();
        ASSERT_TRUE(WriteRom("Data/Main.pak", MainPackage()));
        ASSERT_TRUE(WriteRom("Data/Boot.pak", BootPackage()));
        // Files the host's movie stand-in shows as its one-second placeholder.
        for (const char* name : StartupControlKVR300::kMovieNames) {
            // The stored names use backslashes, so LogosIntros\Intro becomes
            // video/LogosIntros/Intro.moflex on disk, while the trace keeps the backslash form.
            std::string path = std::string("video/") + name + ".moflex";
            std::replace(path.begin(), path.end(), '\\', '/');
            ASSERT_TRUE(WriteRom(path.c_str(), Bytes(16, 0x4D)));
        }
        ASSERT_TRUE(MountRom());
        // StartupWatch is known only to this test, so its factory has to be registered before the
        // run creates the object named in the main package.
        TestLogicClasses::Add("StartupWatch", &GLInstanciate<StartupWatch>);
        Trace().clear();
    }

    void TearDown() override
    {
        // Later tests in the same process would otherwise inherit a handle to an object from a
        // finished run.
        LevelStreamingManager::smhLevelStreamingManager = kNoGameObjHandle;
        // The start-up seeds the shared generator from the clock.
        MathUtil::smRandGen.SetSeed(0);
        Trace().clear();
        GameRunTest::TearDown();
    }
};

TEST_F(StartupBootTest, BootPlaysTheFiveMoviesInOrderThenAsksForTheFrontScreen)
{
    ASSERT_TRUE(RunEngine());
    // The last three lines mix both routes: "front screen" is written when the message arrives,
    // the other two when a later poll sees the flag and the mask change.
    const std::vector<std::string> expected = {
        "package 7 activated",
        "busy 13 raised",
        "input mask 1 on top",
        "movie LogosIntros\\QuillonIntro starts",
        "movie LogosIntros\\QuillonIntro finishes",
        "movie LogosIntros\\FerrantIntro starts",
        "movie LogosIntros\\FerrantIntro finishes",
        "movie LogosIntros\\HolmgardIntro starts",
        "movie LogosIntros\\HolmgardIntro finishes",
        "movie LogosIntros\\TarselIntro starts",
        "movie LogosIntros\\TarselIntro finishes",
        "movie LogosIntros\\Intro starts",
        "movie LogosIntros\\Intro finishes",
        "go to section {2, 0} in the post-logic phase",
        "front screen",
        "busy 13 lowered",
        "input mask removed",
    };
    // Joining the lines into one string lets a failure print both complete traces, so a missing or
    // swapped event shows in its context.
    std::string actual;
    for (const std::string& line : Trace())
        actual += line + "\n";
    std::string wanted;
    for (const std::string& line : expected)
        wanted += line + "\n";
    EXPECT_EQ(actual, wanted);
}

} // namespace

} // namespace StartupBootTest_cpp

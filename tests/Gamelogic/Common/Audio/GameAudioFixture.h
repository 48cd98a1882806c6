// Fixture of the game audio tests: logic objects of the audio classes built
// with argument records, an Audio2 family that records each call as the
// request record the engine would queue (kind, target, body words) and
// answers the queries from the test's events, audio event resources found
// by name, the voice-over manager held by its test double (scheduled lines
// wait and are read back), and every static of the game audio classes restored afterwards.
#pragma once

#include <cstdint>
#include <cstdio>
#include <deque>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "../Util/UtilityObjFixture.h"
#include "Engine/Audio2/APIAudio2Parameters.h"
#include "Engine/GameLogic/BaseArgs.h"
#include "Engine/GameLogic/GLAPI3dObj.h"
#include "Engine/GameLogic/GLAPIAudio2.h"
#include "Engine/GameLogic/GLAPIGameObj.h"
#include "Engine/GameLogic/GLAPIResource.h"
#include "Engine/GameLogic/GLArgArray.h"
#include "Engine/GameLogic/GLParamBlock.h"
#include "Engine/GameObj/GOGameObjMgr.h"
#include "Engine/Resources/CMResourceTypes.h"
#include "Gamelogic/Common/Audio/AudioUtil.h"
#include "Gamelogic/Common/Audio/Music/MusicManager.h"
#include "Gamelogic/Common/Audio/Music/MusicPlayer.h"
#include "Gamelogic/Common/Base/ActionContext.h"
#include "Gamelogic/Common/Manager/Audio/AmbianceManager.h"
#include "Gamelogic/Common/Manager/Audio/AudioEvidenceManager.h"
#include "Gamelogic/Common/Manager/Audio/DialogManager.h"
#include "Gamelogic/Common/Manager/Audio/VolumeManager.h"
#include "Gamelogic/Common/Manager/GameManager.h"
#include "Gamelogic/Common/Manager/GameStateManager.h"
#include "Gamelogic/Common/Misc/InGameListener.h"
#include "Gamelogic/Common/Util/Managers.h"
#include "Gamelogic/Common/Util/PlayerData.h"
#include "Gamelogic/Main/Math/MathUtil.h"
#include "VO/VOManagerDouble.h"

// Stands in for the engine's audio, resource and 3D object tables while real audio classes run on
// top. The table entries are lambdas without captures, so they reach the running fixture through
// Current(); that limits the process to one live fixture at a time. What the classes ask for lands
// in mRequests, details that have no place in a request land in mCalls, and tests compare the
// requests as text through TakeTrace.
class GameAudioFixture : public UtilityObjFixture {
protected:
    // An event's handle is this value plus its index in mEvents, so the first event added is
    // 0x00500001 and the second 0x00500002.
    static constexpr ResourceHandle kFirstEvent = 0x00500001;
    // Sounds are numbered upwards from here, one for each accepted post, so traces show them as
    // 10001, 10002 and so on.
    static constexpr AudioHandle kFirstSound = 0x00010001;
    // All-ones word, used for empty slots in argument records and as the bus of an unknown event.
    // Hex prints it as ffffffff.
    static constexpr uint32_t kNone = 0xFFFFFFFFu;
    static constexpr uint32_t kBoneName = 0xB0E;
    static constexpr uint32_t kBoneIndex = 3;
    static constexpr uint32_t kVoiceBoneIndex = 7;

    // What the fixture knows about one audio event. The bus, sample count and distance are
    // returned as they stand by the queries in InstallAudio; the name is what resource lookup
    // matches and what a post reports as its event id.
    struct Event {
        uint32_t muiName;
        uint32_t muiBus;
        uint32_t muiSamples;
        float mfMaxDistance;
    };

    void SetUp() override
    {
        // The base fixture comes first because the pointers saved below must be the ones it leaves
        // behind; TearDown hands those back to it.
        UtilityObjFixture::SetUp();
        // Set before the tables are installed, since their lambdas dereference Current() without a
        // null check.
        Current() = this;
        mRequests.clear();
        mCalls.clear();
        mEvents.clear();
        mActive.clear();
        muiNextSound = 0;
        mpSavedAudio = gpAPIAudio2;
        mpSavedResource = gpAPIResource;
        // The generator's state is a single word here; TearDown feeds it back through SetSeed, so
        // random draws in one test do not shift those of the next.
        mSavedSeed = MathUtil::smRandGen.GetState();
        mSavedInfo = PlayerData::smPlayerInfo;
        mSavedSpawnStatus = GameManager::smuiSpawnStatus;
        mpSaved3dObj = gpAPI3dObj;
        InstallAudio();
        InstallResources();
        Install3dObj();
        ResetStatics();
        mVO.Install();
    }

    void TearDown() override
    {
        // Still set when a test called BeginLoad and left without EndLoad, for instance after a
        // fatal assertion. The flag is static state, so it would otherwise carry over into later
        // tests.
        if (muiBusyKey != 0)
            GameStateManager::RemoveBusyFlag(muiBusyKey);
        muiBusyKey = 0;
        // The saved families belong to the base fixture's engine: they go back
        // before it tears down, so nothing is left pointing into its freed memory.
        gpAPIAudio2 = mpSavedAudio;
        gpAPIResource = mpSavedResource;
        gpAPI3dObj = mpSaved3dObj;
        UtilityObjFixture::TearDown();
        mVO.Remove();
        // Runs after the base teardown because destroying objects writes to these statics too; a
        // music manager, for example, gives up its handle when deleted.
        ResetStatics();
        // mpData borrows the storage of the words vector next to it. It is cut loose before the
        // map is cleared, so the destructor of the GLParamBlock meets no pointer to memory it does
        // not own.
        for (auto& [name, block] : mBlocks)
            block.block->mpData = nullptr;
        mBlocks.clear();
        MathUtil::smRandGen.SetSeed(mSavedSeed);
        PlayerData::smPlayerInfo = mSavedInfo;
        GameManager::smuiSpawnStatus = mSavedSpawnStatus;
        Current() = nullptr;
    }

    static void ResetStatics()
    {
        // Called on the way in and on the way out, so a test starts from known values and leaves
        // none of its handles behind. A stale handle here would name an object of an engine that
        // is gone.
        AudioUtil::smhAudioManager = kNoGameObjHandle;
        DialogManager::smhMyHandle = kNoGameObjHandle;
        Managers::smManagers[Managers::MANAGER_VOPICKER] = kNoGameObjHandle;
        InGameListener::smhListener = kNoGameObjHandle;
        MusicManager::mMusicStates.Clear();
        // The layers are a fixed array rather than a container, so they are emptied by overwriting
        // each slot with a default one.
        for (MusicManager::ActiveState& layer : MusicManager::mActivatedMusicStates)
            layer = MusicManager::ActiveState{};
        MusicManager::smuiCurrentStateCRC = MusicManager::kNoState;
        MusicManager::smhMyTimer = MusicManager::kNoTimer;
        MusicManager::smhPlayEvent = kInvalidAudioHandle;
        MusicManager::smuiMyFlags = 0;
        MusicManager::smhMyHandle = kNoGameObjHandle;
        MusicPlayer::smMusicPriorityData.Clear();
        VolumeManager::mModifiers.Clear();
        VolumeManager::smSoundPriorityData.Clear();
        VolumeManager::smbLevelBegin = 0;
        VolumeManager::smfLevelBeginTime = VolumeManager::kLevelBeginTime;
        VolumeManager::smuiCategoryCount = 0;
        for (uint32_t& category : VolumeManager::smphCategoryToPlay)
            category = VolumeManager::kNoCategory;
        AmbianceManager::smCurrentAmbiances.Clear();
        AmbianceManager::smuiAmbianceStateGroupCRC = AmbianceManager::kNoState;
        AmbianceManager::smhMyHandle = kNoGameObjHandle;
        AmbianceManager::smhPlayingAmbiance = kInvalidAudioHandle;
        AmbianceManager::smuiMyFlags = 0;
        AudioEvidenceManager::smbPlaying = 0;
        AudioEvidenceManager::smhMyHandle = kNoGameObjHandle;
        AudioEvidenceManager::smhOwner = kNoGameObjHandle;
        AudioEvidenceManager::smbPlayIndex = AudioEvidenceManager::kNoIndex;
    }

    static GameAudioFixture*& Current()
    {
        // A function-local static needs no definition in a source file, and as the function is
        // inline, all test files that include this header share the same pointer.
        static GameAudioFixture* current = nullptr;
        return current;
    }

    // --- Events and the recorded requests ---------------------------------

    ResourceHandle AddEvent(uint32_t name, uint32_t bus = 0, uint32_t samples = 1, float maxDistance = 10.0f)
    {
        // Position decides the handle, so entries are only appended; removing one from the middle
        // would renumber those after it. With two events of the same name, lookup by name returns
        // the first.
        mEvents.push_back({name, bus, samples, maxDistance});
        return kFirstEvent + static_cast<ResourceHandle>(mEvents.size() - 1);
    }

    const Event* FindEvent(ResourceHandle event) const
    {
        // The subtraction is unsigned, so a handle below kFirstEvent wraps to a huge index and the
        // one comparison rejects both ends. Handle 0 gives 0xFFAFFFFF, which is past the end. The
        // pointer returned is good until the next AddEvent, which may move the vector.
        const uint32_t index = event - kFirstEvent;
        return index < mEvents.size() ? &mEvents[index] : nullptr;
    }

    static std::string Hex(uint32_t value)
    {
        // Lower case, with no prefix and no padding: 0xE5E5 becomes "e5e5". Eight digits and the
        // terminator are the most that is written.
        char text[16];
        std::snprintf(text, sizeof(text), "%x", value);
        return text;
    }

    static std::string Float(float value)
    {
        char text[32];
        // %g keeps six significant digits and drops trailing zeros, so 0.0f reads "0" and 2.5f
        // reads "2.5". Expected strings must be written the same way.
        std::snprintf(text, sizeof(text), "%g", value);
        return text;
    }

    // One line per request: its kind, target and the body words that kind
    // uses.
    static std::string Describe(const APIAudio2Parameters& r)
    {
        const std::string target = Hex(r.target);
        // The kind selects which part of the body is meaningful, so a body member is read only
        // under its own kind. Fields left out of the text, such as setReference, have to be
        // checked on mRequests directly.
        switch (r.kind) {
        case AUDIO2_POST_EVENT:
            return "post " + target + " on " + Hex(r.body.post.object) + " event " + Hex(r.body.post.eventId) +
                   " flags " + Hex(r.body.post.requestFlags);
        case AUDIO2_SET_POS:
            return "pos " + target + " at " + Float(r.body.setPos.position[0]) + "," +
                   Float(r.body.setPos.position[1]) + "," + Float(r.body.setPos.position[2]) + " facing " +
                   Float(r.body.setPos.orientation[0]) + "," + Float(r.body.setPos.orientation[1]) + "," +
                   Float(r.body.setPos.orientation[2]);
        case AUDIO2_SET_RTPC:
            return "rtpc " + target + " id " + Hex(r.body.rtpc.parameterId) + " = " + Float(r.body.rtpc.value) +
                   " over " + Float(r.body.rtpc.fadeTime) + " curve " + std::to_string(r.body.rtpc.curve);
        case AUDIO2_SET_SWITCH:
            return "switch " + target + " " + Hex(r.body.setSwitch.group) + " " + Hex(r.body.setSwitch.state);
        // The target is left out because SetGameState addresses all targets, which would add the
        // same word to each of these lines.
        case AUDIO2_SET_STATE:
            return "state " + Hex(r.body.setSwitch.group) + " " + Hex(r.body.setSwitch.state);
        default: {
            // Indexed by kind, so the names must stay in the order of the enumeration. Entries
            // without a name of their own are blank, and a kind beyond the table prints "?". A
            // stop of the first sound without fade reads "stop 10001 over 0 curve 9".
            static const char* const kNames[AUDIO2_KIND_COUNT] = {"",
                                                                  "",
                                                                  "",
                                                                  "",
                                                                  "",
                                                                  "stop",
                                                                  "stop object",
                                                                  "stop all",
                                                                  "break",
                                                                  "break object",
                                                                  "pause",
                                                                  "pause object",
                                                                  "resume",
                                                                  "resume object"};
            return std::string(r.kind < AUDIO2_KIND_COUNT ? kNames[r.kind] : "?") + " " + target + " over " +
                   Float(r.body.action.fadeTime) + " curve " + std::to_string(r.body.action.curve);
        }
        }
    }

    std::vector<std::string> Trace() const
    {
        std::vector<std::string> lines;
        for (const APIAudio2Parameters& request : mRequests)
            lines.push_back(Describe(request));
        return lines;
    }

    // Clears both logs, so the next expectation covers just what happened since. A test interested
    // in mCalls must read it before calling this. Sound numbering carries on.
    std::vector<std::string> TakeTrace()
    {
        std::vector<std::string> lines = Trace();
        mRequests.clear();
        mCalls.clear();
        return lines;
    }

    // Counts from zero: SoundNumber(0) is the handle of the first accepted post, which lets a test
    // name a sound it did not receive itself.
    AudioHandle SoundNumber(uint32_t n) const { return kFirstSound + n; }

    // A parameter block of that name hash (its handle) from the words of its
    // record (the size word is filled in).
    void AddBlock(uint32_t name, std::vector<uint32_t> words)
    {
        // The caller supplies word 0 as a placeholder, so the vector must not be empty. The size
        // is in bytes and counts itself: four words give 16.
        words[0] = static_cast<uint32_t>(words.size() * sizeof(uint32_t));
        // Adding a name again replaces the words but keeps the GLParamBlock, so a pointer already
        // handed out by GetParamBlock then sees the new record.
        Block& block = mBlocks[name];
        block.words = std::move(words);
        if (block.block == nullptr)
            block.block = std::make_unique<GLParamBlock>();
        // Taken after the move and renewed on each call, since assigning new words releases the
        // storage the old pointer referred to.
        block.block->mpData = reinterpret_cast<BaseArgs*>(block.words.data());
    }

    // --- Objects -----------------------------------------------------------

    // The class's object built from the words of its argument record (the
    // size word is filled in), constructed and initialised. An unlisted
    // object is the test's to delete.
    GOGameObj* Make(const char* className, std::vector<uint32_t> words, uint32_t name = 0, bool listed = true)
    {
        words[0] = static_cast<uint32_t>(words.size() * sizeof(uint32_t));
        // Kept for the life of the fixture, so the words passed to Create outlive the object's
        // setup even if the parameter block goes on pointing at them.
        mArgs.push_back(std::move(words));
        GOGameObj* object = listed ? Object(className) : UnlistedObject(className);
        // Named before construction, so the object can already be found by name while its
        // Constructor and Init run.
        if (name != 0)
            Name(object, name);
        // The arguments must be in place before the two calls below, because the logic reads its
        // record there; a music manager fills its state table this way.
        gpParamBlockMgrPtr->Create(reinterpret_cast<const BaseArgs*>(mArgs.back().data()),
                                   Instance(object)->mpParamBlock);
        Instance(object)->Constructor();
        Instance(object)->Init();
        return object;
    }

    // A plain object with that name hash.
    GOGameObj* Named(uint32_t name)
    {
        GOGameObj* object = Built("Named");
        Name(object, name);
        return object;
    }

    void Name(GOGameObj* object, uint32_t name)
    {
        // Both halves are needed: the object carries its own hash, and the manager's table maps
        // that hash back to the handle.
        object->nameCrc = name;
        mGameObjMgr->SetObjectHandle(GAMEOBJ_BASE, name, object->GetHandle());
    }

    static void Place(GOGameObj* object, float x, float y, float z)
    {
        // Up is +Y and forward +Z for all placed objects, so only the position differs between
        // them.
        const BUVector3 up(0.0f, 1.0f, 0.0f);
        const BUVector3 at(0.0f, 0.0f, 1.0f);
        const BUVector3 position(x, y, z);
        GLAPIGameObj::SetPos(object->GetHandle(), nullptr, &up, &at, &position);
    }

    // Header words of an argument record (size filled in by Make).
    static std::vector<uint32_t> Header(uint32_t type = 0x4A5C) { return {0, type, 1}; }

    // A self-relative array header at word `at` whose elements start at
    // word `first`.
    static uint32_t ArrayWord(uint32_t at, uint32_t first, uint32_t count)
    {
        // The count goes in the upper 16 bits and the distance in bytes, measured from the header
        // word itself, in the lower 16. ArrayWord(4, 10, 6) is six elements starting 6 * 4 = 24
        // bytes on, or 0x00060018. The elements must follow the header closely enough for the
        // distance to fit 16 bits.
        return (count << 16) | ((first - at) * 4u);
    }

    static uint32_t Word(float value)
    {
        uint32_t word;
        // Copies the bits instead of converting the value: 5.0f becomes 0x40A00000, where a cast
        // would give 5.
        std::memcpy(&word, &value, sizeof(word));
        return word;
    }

    // Delivers the action record to the object's logic.
    template <class Logic>
    static uint32_t Act(GOGameObj* object, const std::vector<uint32_t>& record, GameObjHandle actor)
    {
        // A copy, because the size word is filled in here. The context points into this local
        // vector, so the record is valid only until HandleAction returns.
        std::vector<uint32_t> words = record;
        words[0] = static_cast<uint32_t>(words.size() * sizeof(uint32_t));
        ActionContext context(actor, 0);
        context.mpAction = reinterpret_cast<const BaseArgs*>(words.data());
        return As<Logic>(object)->HandleAction(&context);
    }

    void FlushAll()
    {
        // Handling a message can post another into a phase this round has already passed; the next
        // round picks it up. The fixed number of rounds keeps a message that reposts itself from
        // looping forever.
        for (int round = 0; round < 3; ++round) {
            for (EngineStates_e phase :
                 {ENGINE_STATE_FLUSH_PHASE_0, ENGINE_STATE_FLUSH_PHASE_1, ENGINE_STATE_FLUSH_PHASE_2})
                mLogicMgr->ProcessPostedMessages(phase);
        }
    }

    // Holds the key of a single flag, so EndLoad has to come before another BeginLoad or the first
    // key is lost.
    void BeginLoad() { muiBusyKey = GameStateManager::AddBusyFlag(GameStateManager::BUSYFLAG_LEVELSTREAMING); }
    void EndLoad()
    {
        GameStateManager::RemoveBusyFlag(muiBusyKey);
        // Zero tells TearDown that there is no flag left to remove.
        muiBusyKey = 0;
    }

    // The lines waiting in the voice-over manager, one line each, taken.
    static std::vector<std::string> TakeVOLines()
    {
        std::vector<std::string> lines;
        for (const VO& vo : VOManagerDouble::TakeLines())
            lines.push_back("vo " + Hex(vo.muiEvent) + " by " + Hex(vo.mhSpeaker) + " key " + Hex(vo.muiValue) +
                            " with " + Hex(vo.mhSecond));
        return lines;
    }

    VOManagerDouble mVO;

    std::vector<APIAudio2Parameters> mRequests;
    // Keys and reverb calls, which Describe does not show. They are kept apart so that traces list
    // nothing but requests.
    std::vector<std::string> mCalls;
    std::vector<Event> mEvents;
    // Sounds reported as still playing. Posting adds to it, but stopping does not remove: a test
    // decides when a sound has ended by erasing it here.
    std::set<AudioHandle> mActive;
    uint32_t muiNextSound = 0;
    // The global pointers refer to these members while a test runs, so TearDown must restore them
    // before the fixture is destroyed.
    APIAudio2 mAudio{};
    APIResource mResource{};
    API3dObj m3dObj{};

private:
    APIAudio2Parameters& NewRequest(uint8_t kind, uint32_t target)
    {
        // The reference returned points into the vector and is lost when the next request grows
        // it. Fill one request completely before starting another.
        mRequests.emplace_back();
        mRequests.back().kind = kind;
        mRequests.back().target = target;
        return mRequests.back();
    }

    AudioHandle Post(uint32_t object, ResourceHandle event, uint32_t flags)
    {
        const Event* found = FindEvent(event);
        // An unknown event leaves no request and uses up no number, so the handles of later sounds
        // stay predictable.
        if (found == nullptr)
            return kInvalidAudioHandle;
        const AudioHandle sound = SoundNumber(muiNextSound++);
        APIAudio2Parameters& request = NewRequest(AUDIO2_POST_EVENT, sound);
        request.body.post.object = object;
        request.body.post.event = event;
        request.body.post.eventId = found->muiName;
        request.body.post.requestFlags = flags;
        mActive.insert(sound);
        return sound;
    }

    void InstallAudio()
    {
        mAudio = APIAudio2{};
        // Comes before the assignments, so the functions set below have the last word on their
        // slots.
        mAudio.FillNotInit();
        mAudio.TriggerEvent = [](GameObjHandle owner, GetObjParams*, uint32_t key, ResourceHandle event, GameObjHandle,
                                 GetObjParams*, uint32_t flags) -> AudioHandle {
            GameAudioFixture& f = *Current();
            // Logged before the event is looked up: a trigger with an unknown event leaves a key
            // in mCalls but no request.
            f.mCalls.push_back("key " + Hex(key));
            return f.Post(GLAPIGameObj::GetGameObj(owner, nullptr), event, flags);
        };
        mAudio.TriggerEventAtPos = [](const BUVector3& position, const BUVector3& orientation, ResourceHandle event,
                                      GameObjHandle, GetObjParams*, uint32_t flags) -> AudioHandle {
            GameAudioFixture& f = *Current();
            // Checked ahead of the position, since Post would refuse the event only after a
            // position request had been queued.
            if (f.FindEvent(event) == nullptr)
                return kInvalidAudioHandle;
            // The position goes in before the post, so a trace shows "pos" and then "post". This
            // request is filled in full before Post adds its own, which may move the vector.
            APIAudio2Parameters& pos = f.NewRequest(AUDIO2_SET_POS, kNoAudioObject);
            const float values[6] = {position.x, position.y, position.z, orientation.x, orientation.y, orientation.z};
            for (int i = 0; i < 3; ++i) {
                pos.body.setPos.position[i] = values[i];
                pos.body.setPos.orientation[i] = values[i + 3];
            }
            pos.body.setPos.setReference = 1;
            return f.Post(kNoAudioObject, event, flags);
        };
        mAudio.SetRTPCValue = [](GameObjHandle object, GetObjParams*, uint32_t key, uint32_t id, float value,
                                 float fade, ADAPICurveInterpolation curve) {
            Current()->mCalls.push_back("key " + Hex(key));
            // The target is the object that GetGameObj resolves, as for TriggerEvent, whereas
            // SetObjectSwitch below records the handle exactly as passed.
            APIAudio2Parameters& r = Current()->NewRequest(AUDIO2_SET_RTPC, GLAPIGameObj::GetGameObj(object, nullptr));
            r.body.rtpc.parameterId = id;
            r.body.rtpc.value = value;
            r.body.rtpc.fadeTime = fade;
            r.body.rtpc.curve = static_cast<uint8_t>(curve);
        };
        mAudio.SetObjectSwitch = [](GameObjHandle object, GetObjParams*, uint32_t key, uint32_t group, uint32_t state) {
            Current()->mCalls.push_back("key " + Hex(key));
            APIAudio2Parameters& r = Current()->NewRequest(AUDIO2_SET_SWITCH, object);
            r.body.setSwitch = {group, state};
        };
        mAudio.SetGameState = [](uint32_t group, uint32_t state) {
            // Shares the setSwitch body with object switches; the kind alone tells the two apart.
            Current()->NewRequest(AUDIO2_SET_STATE, kAudio2AllTargets).body.setSwitch = {group, state};
        };
        mAudio.StopHandle = [](ADAPIStopHandleType type, AudioHandle sound, float fade, ADAPICurveInterpolation curve) {
            // The request records fade and curve as they are after this call, so expected traces
            // hold the normalised curve and not the caller's.
            ADNormaliseCurve(fade, curve);
            APIAudio2Parameters& r =
                Current()->NewRequest(type == AD_STOP_HANDLE_BREAK ? AUDIO2_BREAK_HANDLE : AUDIO2_STOP_HANDLE, sound);
            r.body.action.fadeTime = fade;
            r.body.action.curve = static_cast<uint8_t>(curve);
        };
        mAudio.PauseHandle = [](bool pause, AudioHandle sound, float fade, ADAPICurveInterpolation curve) {
            ADNormaliseCurve(fade, curve);
            APIAudio2Parameters& r = Current()->NewRequest(pause ? AUDIO2_PAUSE_HANDLE : AUDIO2_RESUME_HANDLE, sound);
            r.body.action.fadeTime = fade;
            r.body.action.curve = static_cast<uint8_t>(curve);
        };
        mAudio.IsHandleActive = [](AudioHandle sound) { return Current()->mActive.count(sound) != 0; };
        mAudio.GetDestinationBusForEvent = [](ResourceHandle event) -> uint32_t {
            const Event* found = Current()->FindEvent(event);
            // An unknown event must differ from bus 0, which is the default bus of AddEvent.
            return found != nullptr ? found->muiBus : kNone;
        };
        mAudio.GetSamplesCountInEvent = [](ResourceHandle event) -> uint32_t {
            const Event* found = Current()->FindEvent(event);
            return found != nullptr ? found->muiSamples : 0;
        };
        mAudio.GetMaxDistanceByEvent = [](ResourceHandle event) -> float {
            const Event* found = Current()->FindEvent(event);
            return found != nullptr ? found->mfMaxDistance : 0.0f;
        };
        mAudio.SetReverbActive = [](bool on) { Current()->mCalls.push_back(on ? "reverb on" : "reverb off"); };
        mAudio.SetReverbCollisionFlags = [](uint32_t flags) {
            Current()->mCalls.push_back("reverb flags " + Hex(flags));
        };
        gpAPIAudio2 = &mAudio;
    }

    void InstallResources()
    {
        mResource = APIResource{};
        mResource.FillNotInit();
        mResource.FindResourceFromCRC = [](CMResourceTypes_e type, uint32_t crc) -> ResourceHandle {
            // Two handle schemes meet here: a parameter block's handle is its name hash, while an
            // event's is kFirstEvent plus its index. Other resource types are not found.
            if (type == CM_RESOURCE_PARAM_BLOCK)
                return Current()->mBlocks.count(crc) != 0 ? crc : kNoResourceHandle;
            if (type != CM_RESOURCE_AUDIO_EVENT)
                return kNoResourceHandle;
            const std::vector<Event>& events = Current()->mEvents;
            for (size_t i = 0; i < events.size(); ++i) {
                if (events[i].muiName == crc)
                    return kFirstEvent + static_cast<ResourceHandle>(i);
            }
            return kNoResourceHandle;
        };
        mResource.GetParamBlock = [](ResourceHandle resource, uint32_t) -> GLParamBlock* {
            auto it = Current()->mBlocks.find(resource);
            // The map keeps ownership; the pointer lasts until TearDown clears the blocks.
            return it != Current()->mBlocks.end() ? it->second.block.get() : nullptr;
        };
        // A block's handle is its name.
        mResource.GetResourceCRC = [](ResourceHandle resource) -> uint32_t { return resource; };
        gpAPIResource = &mResource;
    }

    // Every object has the voice bone at kVoiceBoneIndex and the bone
    // named kBoneName at kBoneIndex; other names are not found.
    void Install3dObj()
    {
        m3dObj = API3dObj{};
        m3dObj.FillNotInit();
        m3dObj.FindBoneIndexFromCRC = [](GameObjHandle, GetObjParams*, uint32_t crc) -> uint32_t {
            if (crc == AudioUtil::kVoiceBone)
                return kVoiceBoneIndex;
            // A name that is not found yields the key for the whole object, not an error value of
            // its own.
            return crc == kBoneName ? kBoneIndex : AudioUtil::kWholeObjectKey;
        };
        gpAPI3dObj = &m3dObj;
    }

    struct Block {
        std::vector<uint32_t> words;
        std::unique_ptr<GLParamBlock> block;
    };

    std::deque<std::vector<uint32_t>> mArgs;
    std::map<uint32_t, Block> mBlocks;
    unsigned int muiBusyKey = 0;
    APIAudio2* mpSavedAudio = nullptr;
    APIResource* mpSavedResource = nullptr;
    API3dObj* mpSaved3dObj = nullptr;
    uint32_t mSavedSeed = 0;
    PlayerData::PlayerInfo mSavedInfo;
    uint8_t mSavedSpawnStatus = 0;
};

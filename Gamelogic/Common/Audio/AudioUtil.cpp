/*
 * Turns action records and direct calls into work for the audio API, the voice-over manager and
 * the music manager. The action bodies read their words through Word and Float, resolve name
 * hashes to objects, events and bone keys where needed, and then call the functions that take
 * plain handles. Both triggers that start a sound end in ApplyLoadTimePauseRule, which talks to
 * the object held in smhAudioManager. Voice-over and music requests start no sound here; they are
 * handed to their managers.
 */
#include "Gamelogic/Common/Audio/AudioUtil.h"

#include <cstddef>

#include "Engine/GEEngineStates.h"
#include "Engine/GameLogic/GLAPI3dObj.h"
#include "Engine/GameLogic/GLAPIAudio2.h"
#include "Engine/GameLogic/GLAPIEngine.h"
#include "Engine/GameLogic/GLAPIGameObj.h"
#include "Engine/GameLogic/GLAPILogic.h"
#include "Engine/GameLogic/GLAPIResource.h"
#include "Engine/GameObj/GameObjectTypes.h"
#include "Engine/Resources/CMResourceTypes.h"
#include "Gamelogic/Common/Audio/AudioActionArgs.h"
#include "Gamelogic/Common/Audio/Music/MusicManager.h"
#include "Gamelogic/Common/Audio/VO/VOManager.h"
#include "Gamelogic/Common/Base/TriggerDebugInfo.h"
#include "Gamelogic/Common/Base/TriggerUtil.h"
#include "Gamelogic/Common/Manager/Audio/AmbianceManager.h"
#include "Gamelogic/Common/Manager/GameStateManager.h"
#include "Gamelogic/Common/Util/GOUtil.h"
#include "Gamelogic/Common/Util/PlayerData.h"
#include "Gamelogic/Main/Math/BXVector3.h"
#include "Gamelogic/Main/Math/MathUtil.h"

namespace {

constexpr uint32_t kNoPostFlags = 0;
// Draws of the shared generator are 15 bits.
constexpr float kRandMax = 32767.0f;
// Scales a draw from 0..1 up to the unit the grunt chances are stored in.
constexpr float kPercent = 100.0f;
// One past the last curve value; FindCurveInterpolationType turns numbers from here on into
// linear.
constexpr uint32_t kCurveCount = AD_CURVE_CONSTANT + 1;
constexpr float kNoFade = 0.0f;
// Serves flag words both as fallback and as comparison value, so a flag the record lacks reads as
// not set.
constexpr uint32_t kNo = 0;

// The default fallback of -1 suits name hashes. Flag words must pass kNo instead, because -1
// differs from 0 and would read as set.
template <class Args>
uint32_t Word(const Args& args, size_t offset, uint32_t fallback = AudioUtil::kNoName)
{
    return args.mHeader.template ReadField<uint32_t>(offset, fallback);
}

// A value, ramp time or chance that the record is too short for counts as 0.
template <class Args>
float Float(const Args& args, size_t offset, float fallback = 0.0f)
{
    return args.mHeader.template ReadField<float>(offset, fallback);
}

// The field's address when the record holds it, else null.
template <class Args, class Field>
const Field* FieldIn(const Args& args, const Field& field)
{
    // Forms the address without reading the field, so the range test is done before a caller
    // dereferences it.
    return args.mHeader.Contains(&field, sizeof(Field)) ? &field : nullptr;
}

// Without the 3D object API the key becomes that of the whole object, so the caller still has a
// usable key.
uint32_t BoneIndex(GameObjHandle object, uint32_t boneName)
{
    return gpAPI3dObj != nullptr ? gpAPI3dObj->FindBoneIndexFromCRC(object, nullptr, boneName)
                                 : AudioUtil::kWholeObjectKey;
}

// A hash of -1 is not looked up; the triggers then see kNoResourceHandle and return
// kNoAudioHandle.
ResourceHandle FindEvent(uint32_t nameHash)
{
    if (gpAPIResource == nullptr || nameHash == AudioUtil::kNoName)
        return kNoResourceHandle;
    return gpAPIResource->FindResourceFromCRC(CM_RESOURCE_AUDIO_EVENT, nameHash);
}

} // namespace

float AudioUtil::DrawUnit()
{
    // Dividing by the largest draw makes both ends reachable: 0 gives 0, 16384 gives about
    // 0.500015 and 32767 gives exactly 1. The caller's comparison therefore decides what happens
    // at the two ends.
    return static_cast<float>(MathUtil::smRandGen.Rand()) / kRandMax;
}

void AudioUtil::FireActionList(const BaseArgs* record, uint32_t offset)
{
    // The offset counts bytes from the start of the record, header included. The range test has to
    // precede the cast below, whose result is dereferenced for SendActions.
    if (record == nullptr || !record->Covers(offset, sizeof(GLArgBlockArray<GLActionArgs>)))
        return;
    const auto* list =
        reinterpret_cast<const GLArgBlockArray<GLActionArgs>*>(reinterpret_cast<const uint8_t*>(record) + offset);
    TriggerUtil::SendActions(*record, *list, nullptr, TriggerDebugInfo{});
}

void AudioUtil::SendOrPost(GameObjHandle target, uint32_t id, void* data, uint32_t size)
{
    if (gpAPILogic == nullptr)
        return;
    // An immediate send gives the handler the caller's own data, so an answer written there can be
    // read after the call; a posted copy brings nothing back. A caller that needs an answer must
    // use SendMessage itself, as ApplyLoadTimePauseRule does.
    if (gpAPILogic->IsInConstructor() || gpAPILogic->IsInitializing() || !gpAPIEngine->IsInSingleThreadedState())
        gpAPILogic->PostMessage(target, nullptr, id, data, size, ENGINE_STATE_CURRENT_PHASE);
    else
        gpAPILogic->SendMessage(target, nullptr, id, data);
}

GameObjHandle AudioUtil::NamedObjectOr(uint32_t nameHash, GameObjHandle fallback)
{
    // The fallback stands in for an absent name, not for a failed search: a given hash returns the
    // search result as it is.
    return nameHash != kNoName ? GLAPIGameObj::FindGameObjFromCRC(GAMEOBJ_ALL, nameHash) : fallback;
}

AudioHandle AudioUtil::TriggerAudioEvent(ResourceHandle event, GameObjHandle object, uint32_t key, GameObjHandle owner,
                                         uint32_t postFlags)
{
    // The test for kNoGameObjHandle stands before IsKilled, so that call is not made without an
    // object.
    if (gpAPIAudio2 == nullptr || event == kNoResourceHandle || object == kNoGameObjHandle ||
        GLAPIGameObj::IsKilled(object, nullptr))
        return kNoAudioHandle;
    const AudioHandle sound = gpAPIAudio2->TriggerEvent(object, nullptr, key, event, owner, nullptr, postFlags);
    // Needs the handle of the started sound, so it can't run earlier. The handle is returned even
    // when the rule paused the sound.
    ApplyLoadTimePauseRule(sound, event);
    return sound;
}

AudioHandle AudioUtil::TriggerAudioEventByName(uint32_t eventNameHash, GameObjHandle object, uint32_t key,
                                               GameObjHandle owner, uint32_t postFlags)
{
    return TriggerAudioEvent(FindEvent(eventNameHash), object, key, owner, postFlags);
}

AudioHandle AudioUtil::TriggerAudioEvent(ResourceHandle event, const BXVector3* position, const BXVector3* orientation,
                                         GameObjHandle owner, uint32_t postFlags)
{
    // The orientation may be null, but the position may not, since it is dereferenced below.
    if (gpAPIAudio2 == nullptr || position == nullptr || event == kNoResourceHandle)
        return kNoAudioHandle;
    const BXVector3 up(0.0f, 1.0f, 0.0f);
    const AudioHandle sound = gpAPIAudio2->TriggerEventAtPos(*position, orientation != nullptr ? *orientation : up,
                                                             event, owner, nullptr, postFlags);
    ApplyLoadTimePauseRule(sound, event);
    return sound;
}

void AudioUtil::ApplyLoadTimePauseRule(AudioHandle sound, ResourceHandle event)
{
    if (GameStateManager::GetBusyFlagCount(GameStateManager::BUSYFLAG_LEVELSTREAMING) == 0)
        return;
    if (gpAPIAudio2 == nullptr || gpAPILogic == nullptr || sound == kNoAudioHandle)
        return;
    // mucAllowed starts at 0, so a handler that answers but leaves it alone refuses the bus. The
    // query is sent rather than posted because its answer is read from this local struct right
    // away.
    BusQuery_MsgData query{gpAPIAudio2->GetDestinationBusForEvent(event), 0};
    // Without an audio manager object to answer and keep the sound, nobody
    // would ever resume it: it plays.
    if (gpAPILogic->SendMessage(smhAudioManager, nullptr, kMsgBusQuery, &query) == 0 || query.mucAllowed != 0)
        return;
    // The pause comes first, so the manager object is told of a sound that is already paused. The
    // message is posted with its size because the handle is a parameter that ends with this call.
    gpAPIAudio2->PauseHandle(true, sound, kNoFade, AD_CURVE_CONSTANT);
    gpAPILogic->PostMessage(smhAudioManager, nullptr, kMsgPausedDuringLoad, &sound, sizeof(sound),
                            ENGINE_STATE_CURRENT_PHASE);
}

// Three choices place the sound: the named object or the actor, the named bone or the whole
// object, and attached or at a position. A missing event name ends the action before these are
// looked up.
AudioHandle AudioUtil::TriggerAudioEvent(const TriggerAudioEventActionArgs& args, GameObjHandle actor)
{
    const uint32_t eventName = Word(args, offsetof(TriggerAudioEventActionArgs, muiEvent));
    if (eventName == kNoName)
        return kNoAudioHandle;
    const GameObjHandle object = NamedObjectOr(Word(args, offsetof(TriggerAudioEventActionArgs, muiObject)), actor);
    const uint32_t boneName = Word(args, offsetof(TriggerAudioEventActionArgs, muiBone));
    uint32_t key = boneName != kNoName ? BoneIndex(object, boneName) : kWholeObjectKey;
    const ResourceHandle event = FindEvent(eventName);
    // A record without this word reads 0 and takes this path. The position is sampled once, now,
    // and the front axis found with it becomes the sound's orientation.
    if (Word(args, offsetof(TriggerAudioEventActionArgs, muiAttached), kNo) == kNo) {
        if (object == kNoGameObjHandle)
            return kNoAudioHandle;
        BXVector3 right, up, front, position;
        GOUtil::SafeBoneGetWorldPos(object, nullptr, key, &right, &up, &front, &position);
        return TriggerAudioEvent(event, &position, &front, kNoGameObjHandle, kNoPostFlags);
    }
    // The hero's attached sounds come from the voice bone unless the record names a bone; other
    // objects keep key 255. GetGameObj resolves the handle first, so that it can be compared with
    // the stored hero handle.
    if (object != kNoGameObjHandle && boneName == kNoName &&
        GLAPIGameObj::GetGameObj(object, nullptr) == PlayerData::smPlayerInfo.mhHero)
        key = BoneIndex(object, kVoiceBone);
    return TriggerAudioEvent(event, object, key, kNoGameObjHandle, kNoPostFlags);
}

void AudioUtil::PlayVO(const PlayVOActionArgs& args, GameObjHandle actor)
{
    // Drops the line when the draw exceeds the chance. With a chance of 0.25, draw 8191 (0.24998)
    // goes on and 8192 (0.250008) stops; a chance of 1 lets the largest draw through too.
    if (AudioUtil::DrawUnit() > Float(args, offsetof(PlayVOActionArgs, mfChance)))
        return;
    const GameObjHandle speaker = NamedObjectOr(Word(args, offsetof(PlayVOActionArgs, muiSpeaker)), actor);
    if (speaker == kNoGameObjHandle)
        return;
    const uint32_t boneName = Word(args, offsetof(PlayVOActionArgs, muiBone));
    // The key stays 0 for a speaker that is not a 3D object and has no bone named in the record.
    uint32_t key = 0;
    if (boneName != kNoName)
        key = BoneIndex(speaker, boneName);
    else if (GLAPIGameObj::GetType(speaker, nullptr) == GAMEOBJ_3DOBJ)
        key = BoneIndex(speaker, kVoiceBone);
    const GameObjHandle second =
        NamedObjectOr(Word(args, offsetof(PlayVOActionArgs, muiSecondObject)), kNoGameObjHandle);
    // Null when the record ends before the list. The lists are passed as pointers into the record,
    // together with the header they belong to.
    const GLArgBlockArray<GLActionArgs>* start = FieldIn(args, args.mStartActions);
    const GLArgBlockArray<GLActionArgs>* end = FieldIn(args, args.mEndActions);
    const uint32_t event = Word(args, offsetof(PlayVOActionArgs, muiEvent));
    // A named event wins; the variations are then not looked at.
    if (event != kNoName) {
        VOManager::ScheduleVO(event, speaker, key, second, &args.mHeader, start, end);
        return;
    }
    const GLArgArray<uint32_t>* variations = FieldIn(args, args.mVariations);
    // An absent or empty array schedules nothing, although the chance was already drawn.
    if (variations != nullptr && variations->GetCount(args.mHeader) != 0)
        VOManager::ScheduleVO(*variations, args.mHeader, speaker, key, second, &args.mHeader, start, end);
}

void AudioUtil::StopVOs(const StopVOsActionArgs& args, GameObjHandle actor)
{
    // The record stores the class before the type, while this call takes the type first, so keep
    // the two casts in this order.
    VOManager::ClearVOs(
        NamedObjectOr(Word(args, offsetof(StopVOsActionArgs, muiOwner)), actor),
        static_cast<Enums::VOPriorityType_e>(Word(args, offsetof(StopVOsActionArgs, muiPriorityType), kNo)),
        static_cast<Enums::VOPriorityClass_e>(Word(args, offsetof(StopVOsActionArgs, muiPriorityClass), kNo)),
        Word(args, offsetof(StopVOsActionArgs, muiAllOwners), kNo) != kNo,
        Word(args, offsetof(StopVOsActionArgs, muiSameClassAndType), kNo) != kNo,
        Word(args, offsetof(StopVOsActionArgs, muiLowerPriority), kNo) != kNo);
}

void AudioUtil::PlayGruntVOs(const PlayGruntVOsActionArgs& args, GameObjHandle actor)
{
    const GameObjHandle object = NamedObjectOr(Word(args, offsetof(PlayGruntVOsActionArgs, muiObject)), actor);
    const uint32_t boneName = Word(args, offsetof(PlayGruntVOsActionArgs, muiBone));
    const uint32_t key = BoneIndex(object, boneName != kNoName ? boneName : kVoiceBone);
    const float p = AudioUtil::DrawUnit() * kPercent;
    // The chance must be strictly above the draw, so 0 does not pass. With a chance of 30, draw
    // 9830 (29.9997) plays and 9831 (30.003) stops, which also skips the second grunt.
    if (Float(args, offsetof(PlayGruntVOsActionArgs, mfFirstChance)) <= p)
        return;
    const uint32_t first = Word(args, offsetof(PlayGruntVOsActionArgs, muiFirstEvent));
    VOManager::ScheduleVO(VO(first, object, key));
    // The second grunt is drawn only after the first one was scheduled.
    if (Float(args, offsetof(PlayGruntVOsActionArgs, mfSecondChance)) <= AudioUtil::DrawUnit() * kPercent)
        return;
    const uint32_t second = Word(args, offsetof(PlayGruntVOsActionArgs, muiSecondEvent));
    VOManager::ScheduleVO(VO(second, object, key));
}

void AudioUtil::SetAudioVariable(const SetAudioVariableActionArgs& args, GameObjHandle actor)
{
    const uint32_t id = Word(args, offsetof(SetAudioVariableActionArgs, muiId));
    if (id == kNoName)
        return;
    // A record without a curve word gives -1 here, which becomes linear.
    const ADAPICurveInterpolation curve =
        FindCurveInterpolationType(Word(args, offsetof(SetAudioVariableActionArgs, muiCurve)));
    const GameObjHandle object = NamedObjectOr(Word(args, offsetof(SetAudioVariableActionArgs, muiObject)), actor);
    SetAudioVariable(id, Float(args, offsetof(SetAudioVariableActionArgs, mfValue)),
                     Float(args, offsetof(SetAudioVariableActionArgs, mfRampTime)), curve, object, kWholeObjectKey);
}

void AudioUtil::SetAudioVariable(uint32_t id, float value, float rampSeconds, ADAPICurveInterpolation curve,
                                 GameObjHandle object, uint32_t key)
{
    if (gpAPIAudio2 != nullptr)
        gpAPIAudio2->SetRTPCValue(object, nullptr, key, id, value, rampSeconds, curve);
}

ADAPICurveInterpolation AudioUtil::FindCurveInterpolationType(uint32_t curve)
{
    // The comparison is unsigned, so -1 lies above the range: 9 gives AD_CURVE_CONSTANT, while 10
    // and 0xFFFFFFFF give linear.
    return curve < kCurveCount ? static_cast<ADAPICurveInterpolation>(curve) : AD_CURVE_LINEAR;
}

void AudioUtil::EnableMusic(const MusicStateActionArgs& args)
{
    // Passed on untested, because MusicManager ignores a state that is not in its level table.
    MusicManager::EnableMusic(Word(args, offsetof(MusicStateActionArgs, muiState)));
}

void AudioUtil::DisableMusic(const MusicStateActionArgs& args)
{
    MusicManager::DisableMusic(Word(args, offsetof(MusicStateActionArgs, muiState)));
}

void AudioUtil::ClearMusics()
{
    MusicManager::ClearMusics();
}

void AudioUtil::SetReverbCollisionFlags(uint32_t flags)
{
    if (gpAPIAudio2 != nullptr)
        gpAPIAudio2->SetReverbCollisionFlags(flags);
}

void AudioUtil::ResetAllCues()
{
    // Empties the music layers at once but posts the evaluation that changes the music state
    // group.
    MusicManager::ClearMusics();
    AmbianceManager::ClearAllAmbiances();
    VOManager::ClearAllVOs(true);
}

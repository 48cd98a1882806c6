/*
 * Turns changes at the head of a priority list into calls on the older audio interface. Adding and
 * removing follow one pattern: note the top key and a copy of its status, change the list, and
 * call ApplyChange only if the top key moved. An empty list reads as a default stop status, so
 * removing a sole play entry stops the music with fade 0.
 */
#include "Gamelogic/Common/Audio/Music/MusicPlayer.h"

#include "Engine/GameLogic/GLAPIAudio.h"

namespace {

using Status = AudioManagerMusicStatus_deprecatedData;

} // namespace

AudioManagerMusicStatus_deprecatedData MusicPlayer::GetTopStatus()
{
    return smMusicPriorityData.GetValue(smMusicPriorityData.GetTopKey(), Status{});
}

uint32_t MusicPlayer::AddMusicStatus(const Status& data, Enums::AudioManager_MusicPriority_e priority)
{
    const uint32_t oldTop = smMusicPriorityData.GetTopKey();
    const Status oldData = GetTopStatus();
    const uint32_t handle = smMusicPriorityData.AddEntry(data, priority);
    if (handle == smMusicPriorityData.kuiNoKey)
        return kNoStatus;
    if (smMusicPriorityData.GetTopKey() != oldTop)
        ApplyChange(oldData, GetTopStatus());
    return handle;
}

void MusicPlayer::RemoveMusicStatus(uint32_t handle)
{
    const uint32_t oldTop = smMusicPriorityData.GetTopKey();
    const Status oldData = GetTopStatus();
    if (!smMusicPriorityData.RemoveEntry(handle))
        return;
    if (smMusicPriorityData.GetTopKey() != oldTop)
        ApplyChange(oldData, GetTopStatus());
}

void MusicPlayer::TryAddMusicStatus(uint32_t& id, const Status& data, Enums::AudioManager_MusicPriority_e priority)
{
    if (id == kNoStatus)
        id = AddMusicStatus(data, priority);
}

void MusicPlayer::TryRemoveMusicStatus(uint32_t& id)
{
    if (id == kNoStatus)
        return;
    RemoveMusicStatus(id);
    id = kNoStatus;
}

void MusicPlayer::ApplyChange(const Status& from, const Status& to)
{
    // Only the kind and the first word count as a difference. Two stop statuses that differ just
    // in fade time therefore cause no call.
    if ((from.mucKind == to.mucKind && from.muiFirst == to.muiFirst) || gpAPIAudio == nullptr)
        return;
    switch (to.mucKind) {
    case Status::KIND_PLAY:
        gpAPIAudio->PauseMusic(false);
        break;
    case Status::KIND_PAUSE:
        gpAPIAudio->PauseMusic(true);
        break;
    default:
        gpAPIAudio->StopMusic(to.mfFadeTime);
        break;
    }
}

/*
 * Sets the defaults, limits and byte layout of the records in a save slot. Each Write and its Read
 * go through the same fields in the same order and widths, because the records carry no field tags
 * that could reveal a mismatch. AllGameSaveData strings the records together in slot order, each
 * in a window of its own kSize. Read stores values as they come, so a record with a Validate needs
 * that call after reading and before its values are used. A changed field has to be changed in
 * Write, Read and kSize together.
 */
#include "Gamelogic/Common/Manager/SaveGame/SaveGameRecords.h"

#include <cmath>
#include <cstring>

#include "BaseUtils/Debug/BUAssert.h"
#include "Gamelogic/Common/Manager/ControllerRumble/RumbleManager.h"
#include "Gamelogic/Common/Manager/GameManager.h"
#include "Gamelogic/Common/Manager/SaveGame/SaveRecordReader.h"
#include "Gamelogic/Common/Manager/SaveGame/SaveRecordWriter.h"

namespace {

constexpr unsigned kBitsPerWord = 32;
constexpr uint64_t kLowWord = 0xFFFFFFFFull;
// Padding written after the narrow fields. A photo challenge takes 2 + 1 + 1 = 4 bytes, a
// collectible 4 + 1 + 1 + 2 = 8, and a checkpoint reference 16 + 1 + 3 = 20. The file table, photo
// table and slot end pads lie between or after records in AllGameSaveData, so they are not part of
// a record's kSize.
constexpr size_t kPhotoChallengePad = 1;
constexpr size_t kCollectiblePad = 2;
constexpr size_t kCheckpointRefPad = 3;
constexpr size_t kPlayerDataPad = 3;
constexpr size_t kVigilanteLootPad = 1;
constexpr size_t kFileTablePad = 1;
constexpr size_t kPhotoTablePad = 3;
constexpr size_t kSlotEndPad = 2;
constexpr uint8_t kFirstItemBit = 0x1;

uint8_t AsFlag(bool on)
{
    return on ? 1 : 0;
}

void WriteFloats(SaveRecordWriter& out, const float* values, size_t count)
{
    for (size_t i = 0; i < count; ++i)
        out.F32(values[i]);
}

void ReadFloats(SaveRecordReader& in, float* values, size_t count)
{
    for (size_t i = 0; i < count; ++i)
        values[i] = in.F32();
}

// The finite test has to come first: NaN fails both comparisons and would be returned unchanged.
// With limits 0 and 1 and fallback 1, 1.5 gives 1, -0.2 gives 0 and NaN gives 1. An infinity also
// takes the fallback, not the nearer limit.
float ClampOr(float value, float low, float high, float fallback)
{
    if (!std::isfinite(value))
        return fallback;
    return value < low ? low : (value > high ? high : value);
}

// Runs a record's serialiser over a window of exactly its size.
template <class Record>
void WriteRecord(SaveRecordWriter& out, const Record& record)
{
    SaveRecordWriter window = out.Record(Record::kSize);
    record.Write(window);
    // Fires when a Write leaves part of its window unfilled, the sign that a field was dropped or
    // kSize grew without the field list following.
    BU_ASSERT(window.IsAtEnd(), "save record layout does not fill its size");
}

// Uses the same kSize window as WriteRecord, so both directions step through the slot alike.
template <class Record>
void ReadRecord(SaveRecordReader& in, Record& record)
{
    SaveRecordReader window = in.Record(Record::kSize);
    record.Read(window);
}

} // namespace

// Takes 2 + 6 x 1 = 8 bytes. The week day sits between day and hour, and Read has to keep that
// place.
void SysTimeRecord::Write(SaveRecordWriter& out, const SysTime& time)
{
    out.U16(time.year).U8(time.month).U8(time.day).U8(time.weekDay).U8(time.hour).U8(time.minute).U8(time.second);
}

void SysTimeRecord::Read(SaveRecordReader& in, SysTime& time)
{
    time.year = in.U16();
    time.month = in.U8();
    time.day = in.U8();
    time.weekDay = in.U8();
    time.hour = in.U8();
    time.minute = in.U8();
    time.second = in.U8();
}

// Without full, only progress and the subtitles option go back to their defaults; volumes,
// display, controls and difficulty keep the player's choice. A new field belongs above or below
// the early return according to whether it should survive such a reset.
void GameSaveData::Reset(bool full)
{
    mbSubtitles = AsFlag(GameManager::GetSubtitlesEnabledByDefault());
    muiRescueChoice = 0;
    muiCheckpointLevel = kDefaultCheckpointLevel;
    muiCheckpointSection = kDefaultCheckpointSection;
    muiCheckpointIndex = 0;
    muiDungeonInProgress = kDefaultDungeon;
    muiFlowType = 0;
    mTaskComplete = 0;
    if (!full)
        return;
    mfVoiceVolume = kDefaultVolume;
    mfSoundVolume = kDefaultVolume;
    mfMusicVolume = kDefaultVolume;
    mfDisplayAdjustment = kDefaultDisplayAdjustment;
    mbVibration = AsFlag(RumbleManager::smbVibrationEnabledDefault);
    mbCameraYAxisInverted = AsFlag(GameManager::smbCameraYAxisInvertedDefault);
    mbCameraXAxisInverted = 0;
    mbMapRotating = 1;
    mbGyroEnabled = 1;
    muiControlPreset = 0;
    muiDifficulty = kDefaultDifficulty;
}

// Brings the settings back into range after a read. The default volume is also the upper limit, so
// a volume that is too high and one that is not finite end at the same value. The number of
// presets comes from the caller, and valid presets run from 0 to one below it: with 3 presets, a
// stored 3 becomes 0.
void GameSaveData::Validate(uint32_t controlPresetCount)
{
    mfVoiceVolume = ClampOr(mfVoiceVolume, 0.0f, kDefaultVolume, kDefaultVolume);
    mfSoundVolume = ClampOr(mfSoundVolume, 0.0f, kDefaultVolume, kDefaultVolume);
    mfMusicVolume = ClampOr(mfMusicVolume, 0.0f, kDefaultVolume, kDefaultVolume);
    mfDisplayAdjustment =
        ClampOr(mfDisplayAdjustment, kMinDisplayAdjustment, kMaxDisplayAdjustment, kDefaultDisplayAdjustment);
    // Any byte other than 0 becomes 1, so a stored 7 reads as on.
    for (uint8_t* option :
         {&mbSubtitles, &mbVibration, &mbCameraYAxisInverted, &mbCameraXAxisInverted, &mbMapRotating, &mbGyroEnabled})
        *option = AsFlag(*option != 0);
    if (muiControlPreset >= controlPresetCount)
        muiControlPreset = 0;
    // A difficulty that is too high falls back to the default, not to the highest one.
    if (muiDifficulty > kMaxDifficulty)
        muiDifficulty = kDefaultDifficulty;
}

// The layout is 4 floats, 8 single bytes, 6 words and the task bits as 2 words: 16 + 8 + 24 + 8 =
// 56 bytes. The single bytes fill two whole words, so no padding is needed.
void GameSaveData::Write(SaveRecordWriter& out) const
{
    out.F32(mfVoiceVolume).F32(mfSoundVolume).F32(mfMusicVolume).F32(mfDisplayAdjustment);
    out.U8(mbSubtitles).U8(mbVibration).U8(mbCameraYAxisInverted).U8(mbCameraXAxisInverted);
    out.U8(mbMapRotating).U8(mbGyroEnabled).U8(muiRescueChoice).U8(muiControlPreset);
    out.U32(muiCheckpointLevel).U32(muiCheckpointSection).U32(muiCheckpointIndex);
    out.U32(muiDifficulty).U32(muiDungeonInProgress).U32(muiFlowType);
    // The low half goes first: 0x0000000500000003 is written as 3 and then 5.
    out.U32(static_cast<uint32_t>(mTaskComplete & kLowWord)).U32(static_cast<uint32_t>(mTaskComplete >> kBitsPerWord));
}

void GameSaveData::Read(SaveRecordReader& in)
{
    mfVoiceVolume = in.F32();
    mfSoundVolume = in.F32();
    mfMusicVolume = in.F32();
    mfDisplayAdjustment = in.F32();
    mbSubtitles = in.U8();
    mbVibration = in.U8();
    mbCameraYAxisInverted = in.U8();
    mbCameraXAxisInverted = in.U8();
    mbMapRotating = in.U8();
    mbGyroEnabled = in.U8();
    muiRescueChoice = in.U8();
    muiControlPreset = in.U8();
    muiCheckpointLevel = in.U32();
    muiCheckpointSection = in.U32();
    muiCheckpointIndex = in.U32();
    muiDifficulty = in.U32();
    muiDungeonInProgress = in.U32();
    muiFlowType = in.U32();
    // Two separate statements fix the order of the reads, which a single expression would leave to
    // the compiler. The halves are held in 64 bits because shifting a 32-bit value by 32 is
    // undefined.
    const uint64_t low = in.U32();
    const uint64_t high = in.U32();
    mTaskComplete = low | (high << kBitsPerWord);
}

void VantorPhotoSaveData::Write(SaveRecordWriter& out) const
{
    out.U32(muiPhotoCount);
}

void VantorPhotoSaveData::Read(SaveRecordReader& in)
{
    muiPhotoCount = in.U32();
}

void PhotoChallengeSaveData::Write(SaveRecordWriter& out) const
{
    // Every entry is written, used or not, so the record keeps one size.
    for (const PackedPhotoChallengeDesc& challenge : mChallenges)
        out.U16(challenge.muiId).U8(challenge.muiFlags).Pad(kPhotoChallengePad);
}

void PhotoChallengeSaveData::Read(SaveRecordReader& in)
{
    for (PackedPhotoChallengeDesc& challenge : mChallenges) {
        challenge.muiId = in.U16();
        challenge.muiFlags = in.U8();
        in.Skip(kPhotoChallengePad);
    }
}

void CollectibleSaveData::Write(SaveRecordWriter& out) const
{
    for (const Entry& entry : mEntries)
        out.U32(entry.muiNameHash).U8(entry.muiLevel).U8(entry.muiType).Pad(kCollectiblePad);
}

void CollectibleSaveData::Read(SaveRecordReader& in)
{
    for (Entry& entry : mEntries) {
        entry.muiNameHash = in.U32();
        entry.muiLevel = in.U8();
        entry.muiType = in.U8();
        in.Skip(kCollectiblePad);
    }
}

// The whole arena goes out whatever the record count says, which keeps the records behind it at
// fixed offsets.
void PersistanceSaveData::Write(SaveRecordWriter& out) const
{
    out.U32(muiRecordCount).Bytes(maArena, kArenaSize);
}

void PersistanceSaveData::Read(SaveRecordReader& in)
{
    muiRecordCount = in.U32();
    in.Bytes(maArena, kArenaSize);
}

void UpgradeManagerSaveData::Write(SaveRecordWriter& out) const
{
    for (uint32_t set : muiSets)
        out.U32(set);
}

void UpgradeManagerSaveData::Read(SaveRecordReader& in)
{
    for (uint32_t& set : muiSets)
        set = in.U32();
}

void CheckpointRef::Write(SaveRecordWriter& out) const
{
    out.U32(mhCheckpoint).U32(muiRespawnValue).U32(muiLevelSection).U32(muiCheckpointId).U8(mbReached);
    out.Pad(kCheckpointRefPad);
}

void CheckpointRef::Read(SaveRecordReader& in)
{
    mhCheckpoint = in.U32();
    muiRespawnValue = in.U32();
    muiLevelSection = in.U32();
    muiCheckpointId = in.U32();
    mbReached = in.U8();
    in.Skip(kCheckpointRefPad);
}

// False as soon as one component of the position or the three axes is NaN or infinite. Read does
// not call this, so code that places something by a loaded transform has to ask first.
bool CheckpointUtilSaveData::HasFiniteTransform() const
{
    for (const float* axis : {mfPosition, mfRight, mfUp, mfFront})
        for (uint32_t i = 0; i < kAxisCount; ++i)
            if (!std::isfinite(axis[i]))
                return false;
    return true;
}

void CheckpointUtilSaveData::Write(SaveRecordWriter& out) const
{
    out.U32(muiLastDungeon).U32(muiCurrentId);
    // Position, right, up, front: Read lists them in the same order. Swapping two in only one
    // place would still fill the record and pass the size assertion, but exchange the vectors on
    // load.
    for (const float* axis : {mfPosition, mfRight, mfUp, mfFront})
        WriteFloats(out, axis, kAxisCount);
    for (const CheckpointRef& checkpoint : mCheckpoints)
        WriteRecord(out, checkpoint);
}

void CheckpointUtilSaveData::Read(SaveRecordReader& in)
{
    muiLastDungeon = in.U32();
    muiCurrentId = in.U32();
    for (float* axis : {mfPosition, mfRight, mfUp, mfFront})
        ReadFloats(in, axis, kAxisCount);
    for (CheckpointRef& checkpoint : mCheckpoints)
        ReadRecord(in, checkpoint);
}

void LevelStreamingManagerSaveData::Write(SaveRecordWriter& out) const
{
    out.U32(muiSection);
}

void LevelStreamingManagerSaveData::Read(SaveRecordReader& in)
{
    muiSection = in.U32();
}

void GlobalLevelControllerSaveData::Write(SaveRecordWriter& out) const
{
    out.U32(muiLastSectionReady);
}

void GlobalLevelControllerSaveData::Read(SaveRecordReader& in)
{
    muiLastSectionReady = in.U32();
}

// Sets bit 0 of the first byte in both suit sets, so a new record starts with the first suit
// unlocked and already viewed.
UnlockablesManagerSaveData::UnlockablesManagerSaveData()
{
    maUnlocked[kSuitType][0] = kFirstItemBit;
    maViewed[kSuitType][0] = kFirstItemBit;
}

// All unlocked sets come first and then all viewed sets, not in pairs by type.
void UnlockablesManagerSaveData::Write(SaveRecordWriter& out) const
{
    for (const uint8_t* set : maUnlocked)
        out.Bytes(set, kSetBytes);
    for (const uint8_t* set : maViewed)
        out.Bytes(set, kSetBytes);
}

void UnlockablesManagerSaveData::Read(SaveRecordReader& in)
{
    for (uint8_t* set : maUnlocked)
        in.Bytes(set, kSetBytes);
    for (uint8_t* set : maViewed)
        in.Bytes(set, kSetBytes);
}

// A power state above the limit becomes the limit; the other fields stay as read.
void PlayerDataSaveData::Validate()
{
    if (muiPowerState > kMaxPowerState)
        muiPowerState = kMaxPowerState;
}

// The one-byte power state is padded to a full word so that the four words behind it start at
// multiples of 4 within the record: 1 + 3 + 16 = 20 bytes.
void PlayerDataSaveData::Write(SaveRecordWriter& out) const
{
    out.U8(muiPowerState).Pad(kPlayerDataPad).U32(muiSuitId).U32(muiTechPoints).U32(muiExperience);
    out.U32(muiExperienceLevel);
}

void PlayerDataSaveData::Read(SaveRecordReader& in)
{
    muiPowerState = in.U8();
    in.Skip(kPlayerDataPad);
    muiSuitId = in.U32();
    muiTechPoints = in.U32();
    muiExperience = in.U32();
    muiExperienceLevel = in.U32();
}

VigilanteSaveData::VigilanteSaveData()
{
    // Reset leaves the last loot kind alone, so a new record has to clear it here.
    muiLoot[kLootKindCount - 1] = 0;
    Reset();
}

void VigilanteSaveData::Reset()
{
    muiLevel = kMinLevel;
    muiExperienceTrack = 0;
    muiActionPointTrack = 0;
    // Stops one short of the end, so the last loot kind survives a reset. With 4 kinds, 0 to 2 are
    // cleared and 3 keeps its amount.
    for (uint32_t kind = 0; kind + 1 < kLootKindCount; ++kind)
        muiLoot[kind] = 0;
    muiStreakDays = 0;
    muiAreaRewardPoints = 0;
    muiActionPoints = kNewActionPoints;
    muiExperience = 0;
    mLastSave = SysTime{};
    std::memset(maMissions, 0, sizeof(maMissions));
}

// The two tracks are capped at their maximum, but a streak that is too long starts again at 0. The
// level is only raised to the minimum; no upper limit is applied here.
void VigilanteSaveData::Validate()
{
    if (muiLevel < kMinLevel)
        muiLevel = kMinLevel;
    if (muiExperienceTrack > kMaxTrackPoints)
        muiExperienceTrack = kMaxTrackPoints;
    if (muiActionPointTrack > kMaxTrackPoints)
        muiActionPointTrack = kMaxTrackPoints;
    if (muiStreakDays > kMaxStreakDays)
        muiStreakDays = 0;
}

// The three leading bytes, the loot and one pad byte come before the 16-bit fields. The save time
// is laid out by SysTimeRecord, which keeps its 8 bytes the same here and in Read.
void VigilanteSaveData::Write(SaveRecordWriter& out) const
{
    out.U8(muiLevel).U8(muiExperienceTrack).U8(muiActionPointTrack).Bytes(muiLoot, kLootKindCount);
    out.Pad(kVigilanteLootPad);
    out.U16(muiStreakDays).U16(muiAreaRewardPoints).U16(muiActionPoints).U16(muiExperience);
    SysTimeRecord::Write(out, mLastSave);
    out.Bytes(maMissions, kMissionBytes);
}

void VigilanteSaveData::Read(SaveRecordReader& in)
{
    muiLevel = in.U8();
    muiExperienceTrack = in.U8();
    muiActionPointTrack = in.U8();
    in.Bytes(muiLoot, kLootKindCount);
    in.Skip(kVigilanteLootPad);
    muiStreakDays = in.U16();
    muiAreaRewardPoints = in.U16();
    muiActionPoints = in.U16();
    muiExperience = in.U16();
    SysTimeRecord::Read(in, mLastSave);
    in.Bytes(maMissions, kMissionBytes);
}

// Counts the names again and ignores the stored count, so the two cannot disagree afterwards. Each
// name gets a terminator in its last byte, and one that starts with a terminator counts as empty.
// Used entries need not be adjacent: "A", empty, "B" gives 2.
void FileManagerSaveData::Validate()
{
    uint8_t count = 0;
    for (char* name : maNames) {
        name[kNameSize - 1] = '\0';
        count += name[0] != '\0' ? 1 : 0;
    }
    muiCount = count;
}

void FileManagerSaveData::Write(SaveRecordWriter& out) const
{
    out.U8(muiCount);
    for (const char* name : maNames)
        out.Bytes(reinterpret_cast<const uint8_t*>(name), kNameSize);
}

// Names are copied as raw bytes and may lack a terminator until Validate has run, so they are not
// to be used as strings before that.
void FileManagerSaveData::Read(SaveRecordReader& in)
{
    muiCount = in.U8();
    for (char* name : maNames)
        in.Bytes(reinterpret_cast<uint8_t*>(name), kNameSize);
}

// Limits the count to the size of the photo table, so code that walks the table by it stays
// inside.
void PhotoManagerSaveData::Validate()
{
    if (muiCount > kPhotoCount)
        muiCount = kPhotoCount;
}

// The count follows the table here, whereas the file record puts its count first.
void PhotoManagerSaveData::Write(SaveRecordWriter& out) const
{
    for (const PhotoInfo& photo : mPhotos)
        out.U32(photo.muiPicture).U32(photo.muiLevel);
    out.U8(muiCount);
}

void PhotoManagerSaveData::Read(SaveRecordReader& in)
{
    for (PhotoInfo& photo : mPhotos) {
        photo.muiPicture = in.U32();
        photo.muiLevel = in.U32();
    }
    muiCount = in.U8();
}

void PettyCrimeManagerMidSaveData::Write(SaveRecordWriter& out) const
{
    // The record is nothing but this array, so its length is also the record's kSize.
    out.Bytes(maCompleted, kSize);
}

void PettyCrimeManagerMidSaveData::Read(SaveRecordReader& in)
{
    in.Bytes(maCompleted, kSize);
}

// The order of these calls fixes each record's place in the slot, so moving or resizing one shifts
// everything behind it and slots written earlier no longer read correctly. The guard is a bare
// word between two records, outside any window.
void AllGameSaveData::Write(SaveRecordWriter& out) const
{
    WriteRecord(out, mGameSaveData);
    WriteRecord(out, mVantorPhotoSaveData);
    WriteRecord(out, mPhotoChallengeSaveData);
    WriteRecord(out, mCollectibleSaveData);
    WriteRecord(out, mPersistanceSaveData);
    out.U32(muiGuard);
    WriteRecord(out, mUpgradeManagerSaveData);
    WriteRecord(out, mCheckpointUtilSaveData);
    WriteRecord(out, mLevelStreamingManagerSaveData);
    WriteRecord(out, mGlobalLevelControllerSaveData);
    WriteRecord(out, mUnlockablesManagerSaveData);
    WriteRecord(out, mPlayerDataSaveData);
    WriteRecord(out, mVigilanteSaveData);
    WriteRecord(out, mFileManagerSaveData);
    out.Pad(kFileTablePad);
    WriteRecord(out, mPhotoManagerSaveData);
    // The photo record is 8 bytes per photo plus a count byte, so 3 more bring the next record
    // back to a multiple of 4 from where this one began.
    out.Pad(kPhotoTablePad);
    WriteRecord(out, mPettyCrimeManagerMidSaveData);
    out.Pad(kSlotEndPad);
}

// Follows Write step by step, including the skipped padding. No Validate runs from here, and the
// one for the game settings needs a preset count that this call does not receive, so validation is
// left to the caller.
void AllGameSaveData::Read(SaveRecordReader& in)
{
    ReadRecord(in, mGameSaveData);
    ReadRecord(in, mVantorPhotoSaveData);
    ReadRecord(in, mPhotoChallengeSaveData);
    ReadRecord(in, mCollectibleSaveData);
    ReadRecord(in, mPersistanceSaveData);
    // Stored as read and not compared with anything here; a caller that relies on the guard has to
    // check it.
    muiGuard = in.U32();
    ReadRecord(in, mUpgradeManagerSaveData);
    ReadRecord(in, mCheckpointUtilSaveData);
    ReadRecord(in, mLevelStreamingManagerSaveData);
    ReadRecord(in, mGlobalLevelControllerSaveData);
    ReadRecord(in, mUnlockablesManagerSaveData);
    ReadRecord(in, mPlayerDataSaveData);
    ReadRecord(in, mVigilanteSaveData);
    ReadRecord(in, mFileManagerSaveData);
    in.Skip(kFileTablePad);
    ReadRecord(in, mPhotoManagerSaveData);
    in.Skip(kPhotoTablePad);
    ReadRecord(in, mPettyCrimeManagerMidSaveData);
    in.Skip(kSlotEndPad);
}

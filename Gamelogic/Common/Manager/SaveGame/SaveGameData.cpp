/*
 * Turns the in-memory save image into its fixed byte layout and back, field by field. WriteImage
 * and ReadSlots give each slot a window of fixed size, and the slot passes a window of its own to
 * its records. Write and Read must name the same fields in the same order. Reading does not
 * correct values; NormalisePlayTime is there for the stored play time.
 */
#include "Gamelogic/Common/Manager/SaveGame/SaveGameData.h"

#include <cmath>

#include "BaseUtils/Debug/BUAssert.h"
#include "Gamelogic/Common/Manager/SaveGame/SaveRecordReader.h"
#include "Gamelogic/Common/Manager/SaveGame/SaveRecordWriter.h"

namespace {

constexpr size_t kSlotStatePad = 1;
constexpr size_t kSlotTimePad = 2;
constexpr float kSecondsPerMinute = 60.0f;
constexpr uint32_t kMinutesPerHour = 60;
constexpr uint32_t kMaxHours = 0xFFFFFFFFu;
constexpr float kMaxCarriedMinutes = 4294967296.0f;

} // namespace

// The header's 24 bytes are 1 for the state, 1 of padding, 8 for the date, 2 of padding and 12 for
// the play time. Changing a field here means changing Read and the size constants too.
void SaveGameSlot::Write(SaveRecordWriter& out) const
{
    out.U8(muiState).Pad(kSlotStatePad);
    SysTimeRecord::Write(out, mSaveTime);
    out.Pad(kSlotTimePad).U32(muiPlayHours).U32(muiPlayMinutes).F32(mfPlaySeconds);
    BU_ASSERT(out.Pos() == kHeaderSize, "slot header layout");
    SaveRecordWriter data = out.Record(AllGameSaveData::kSize);
    mData.Write(data);
    BU_ASSERT(data.IsAtEnd(), "slot data layout");
}

void SaveGameSlot::Read(SaveRecordReader& in)
{
    muiState = in.U8();
    in.Skip(kSlotStatePad);
    SysTimeRecord::Read(in, mSaveTime);
    in.Skip(kSlotTimePad);
    muiPlayHours = in.U32();
    muiPlayMinutes = in.U32();
    mfPlaySeconds = in.F32();
    SaveRecordReader data = in.Record(AllGameSaveData::kSize);
    mData.Read(data);
}

// The sizes add up to 8 + 3 * 21496 + 1 + 3 = 64500, and out must have room for all of them.
void SaveGameData::WriteImage(uint8_t* out) const
{
    SaveRecordWriter image(out, kSize);
    image.U32(muiVersion).U32(muiSize);
    for (const SaveGameSlot& slot : mSlots) {
        SaveRecordWriter window = image.Record(SaveGameSlot::kSize);
        slot.Write(window);
        BU_ASSERT(window.IsAtEnd(), "slot layout");
    }
    image.U8(mbStreetPassActivation).Pad(kFlagPad);
    BU_ASSERT(image.IsAtEnd(), "image layout");
}

bool SaveGameData::IsValidImage(const uint8_t* bytes, size_t size)
{
    // Pointer and size are tested before any byte is read, so the header reader below has its 8
    // bytes.
    if (bytes == nullptr || size != kSize)
        return false;
    SaveRecordReader header(bytes, kHeaderSize);
    const uint32_t version = header.U32();
    const uint32_t imageSize = header.U32();
    return version == kVersion && imageSize == kSize;
}

bool SaveGameData::ReadSlots(const uint8_t* bytes, size_t size)
{
    // The check comes before the first slot is overwritten, so a refused image cannot leave some
    // slots replaced.
    if (!IsValidImage(bytes, size))
        return false;
    SaveRecordReader image(bytes, kSize);
    image.Skip(kHeaderSize);
    for (SaveGameSlot& slot : mSlots) {
        SaveRecordReader window = image.Record(SaveGameSlot::kSize);
        slot.Read(window);
    }
    return true;
}

// For example 1 h, 70 min, 135.5 s: 2 whole minutes leave 15.5 s, the total of 72 minutes gives 12
// min and one more hour, so the result is 2 h, 12 min, 15.5 s.
void NormalisePlayTime(uint32_t& hours, uint32_t& minutes, float& seconds)
{
    if (!std::isfinite(seconds) || seconds < 0.0f)
        seconds = 0.0f;
    // The carry stops at 2^32 minutes; so far from zero a float keeps no
    // fraction of a minute anyway.
    const float wholeMinutes = std::fmin(std::floor(seconds / kSecondsPerMinute), kMaxCarriedMinutes);
    seconds -= wholeMinutes * kSecondsPerMinute;
    // After a capped carry or float rounding the remainder can fall outside 0 to 60, and it is
    // then dropped.
    if (!(seconds >= 0.0f && seconds < kSecondsPerMinute))
        seconds = 0.0f;
    // Counted in 64 bits so that no carry wraps.
    const uint64_t totalMinutes = static_cast<uint64_t>(minutes) + static_cast<uint64_t>(wholeMinutes);
    minutes = static_cast<uint32_t>(totalMinutes % kMinutesPerHour);
    const uint64_t totalHours = static_cast<uint64_t>(hours) + totalMinutes / kMinutesPerHour;
    // Hours stop at 0xFFFFFFFF instead of wrapping to a small number.
    hours = totalHours > kMaxHours ? kMaxHours : static_cast<uint32_t>(totalHours);
}

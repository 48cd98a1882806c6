/*
 * Fixes the byte layout of the save image and the rules for reading, validating and resetting its
 * records. Serialise turns an image into bytes, which the tests compare with golden runs, fixed
 * offsets or an earlier snapshot. Other tests patch those bytes by offset and read them back,
 * first through ReadSlots, which takes or refuses the image as a whole, then through the Validate
 * calls, which bring single values into range. The last tests cover the SaveGameManager helpers on
 * the shared image, which the fixture saves and puts back.
 */
#include "Gamelogic/Common/Manager/SaveGame/SaveGameData.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <memory>
#include <vector>

#include "Engine/GameLogic/GLAPIEngine.h"
#include "FreshSaveImageGolden.h"
#include "Gamelogic/Common/Manager/GameManager.h"
#include "Gamelogic/Common/Manager/SaveGame/SaveGameManager.h"
#include "Gamelogic/Common/Manager/SaveGame/SaveRecordReader.h"
#include "Gamelogic/Common/Util/TimeStamp.h"

namespace SaveGameDataTest_cpp {

namespace {

using Bytes = std::vector<uint8_t>;

// An 8-byte file header comes first, then three slots of 21496 bytes: 8, 8 + 21496 = 21504 and
// 21504 + 21496 = 43000. The third ends at 64496, where the flag sits, and 4 more bytes make
// 64500.
constexpr size_t kSlotBase[SaveGameData::kSlotCount] = {8, 21504, 43000};
constexpr size_t kFlagOffset = 64496;
// The slot's own header takes these 24 bytes, and 24 + 21472 gives the slot size of 21496.
constexpr size_t kSlotDataOffset = 24;

// The sizes are literals on purpose: a record that grows or shrinks stops the build here instead
// of shifting everything behind it in the file. Some are odd because arrays are followed by a
// one-byte count, such as 30 * 260 + 1 = 7801 for the file names.
static_assert(GameSaveData::kSize == 56);
static_assert(CheckpointUtilSaveData::kSize == 8056);
static_assert(PlayerDataSaveData::kSize == 20);
static_assert(VigilanteSaveData::kSize == 42);
static_assert(FileManagerSaveData::kSize == 7801);
static_assert(PhotoManagerSaveData::kSize == 241);
static_assert(AllGameSaveData::kSize == 21472);
static_assert(SaveGameSlot::kSize == 21496);
static_assert(SaveGameData::kSize == 64500);

Bytes Serialise(const SaveGameData& image)
{
    // The filler is not zero, so a byte that WriteImage left unwritten would show up as 0xCC
    // wherever the tests expect 0.
    Bytes bytes(SaveGameData::kSize, 0xCC);
    image.WriteImage(bytes.data());
    return bytes;
}

uint32_t U32At(const Bytes& bytes, size_t at)
{
    // The file is little-endian. The top byte is widened before the shift because a value of 0x80
    // or more shifted by 24 would reach the sign bit of an int.
    return bytes[at] | bytes[at + 1] << 8 | bytes[at + 2] << 16 | static_cast<uint32_t>(bytes[at + 3]) << 24;
}

void PutU32(Bytes& bytes, size_t at, uint32_t value)
{
    // Writes the low byte first whatever the host's byte order, matching U32At.
    for (size_t i = 0; i < sizeof(value); ++i)
        bytes[at + i] = static_cast<uint8_t>(value >> (8 * i));
}

void PutF32(Bytes& bytes, size_t at, float value)
{
    // The bits are copied unchanged, so NaN and infinity reach the image as they are.
    uint32_t bits = 0;
    std::memcpy(&bits, &value, sizeof(bits));
    PutU32(bytes, at, bits);
}

// Writes a run's bytes count times, stride bytes apart, from base + offset. With offset 10, stride
// 4 and count 3 the copies start at base + 10, 14 and 18.
void Expand(Bytes& expected, size_t base, const GoldenRun& run)
{
    for (size_t i = 0; i < run.count; ++i) {
        size_t at = base + run.offset + i * run.stride;
        for (uint8_t byte : run.bytes)
            expected[at++] = byte;
    }
}

// Saves and restores the shared image, the current slot and the statics
// the defaults come from.
class SaveGameDataTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Kept on the heap because an image holds about 64 KB of records.
        mpSaved = std::make_unique<SaveGameData>(SaveGameManager::smSaveGameData);
        mSavedSlot = SaveGameManager::smuiCurrentSaveSlot;
        mSavedPlayTime = TimeStamp::smPlayTime;
        mpSavedEngine = gpAPIEngine;
    }

    void TearDown() override
    {
        SaveGameManager::smSaveGameData = *mpSaved;
        SaveGameManager::smuiCurrentSaveSlot = mSavedSlot;
        TimeStamp::smPlayTime = mSavedPlayTime;
        gpAPIEngine = mpSavedEngine;
        // The language is not among the values saved in SetUp; it is set to 1 here so that a test
        // which changed it does not affect the next.
        GameManager::smuiCurrentLanguage = 1;
    }

    std::unique_ptr<SaveGameData> mpSaved;
    uint32_t mSavedSlot = 0;
    TimeStamp::Clock mSavedPlayTime{};
    APIEngine* mpSavedEngine = nullptr;
};

// Compares a default-constructed image with the golden bytes over its whole length.
TEST_F(SaveGameDataTest, FreshImageMatchesTheGoldenBytes)
{
    const auto image = std::make_unique<SaveGameData>();
    const Bytes bytes = Serialise(*image);

    // The expected image starts as zeros, so bytes that no run covers, padding included, must be
    // zero as well.
    Bytes expected(SaveGameData::kSize, 0);
    for (const GoldenRun& run : kGoldenHeader)
        Expand(expected, 0, run);
    // The same slot runs are laid down at the three bases, since fresh slots are identical.
    for (size_t base : kSlotBase)
        for (const GoldenRun& run : kGoldenSlot)
            Expand(expected, base, run);
    ASSERT_EQ(bytes.size(), expected.size());
    // Stops at the first difference and names its offset, because one shifted record would
    // otherwise report thousands of bytes.
    for (size_t at = 0; at < bytes.size(); ++at)
        ASSERT_EQ(bytes[at], expected[at]) << "byte " << at;
}

TEST_F(SaveGameDataTest, FreshSubtitlesFollowTheLanguage)
{
    // The default constructor reads this static, so it has to be set before the record is created.
    GameManager::smuiCurrentLanguage = LANGUAGE_SPANISH;
    EXPECT_EQ(GameSaveData().mbSubtitles, 1);
    GameManager::smuiCurrentLanguage = LANGUAGE_ENGLISH;
    EXPECT_EQ(GameSaveData().mbSubtitles, 0);
}

// Each landmark sets the first or last field of a record in slot 1 and
// names the byte the file layout gives it.
TEST_F(SaveGameDataTest, EveryRecordLandsAtItsFileOffset)
{
    // The offset counts from the start of the slot, so it includes the 24-byte slot header.
    struct Landmark {
        const char* name;
        std::function<void(AllGameSaveData&)> set;
        size_t slotOffset;
        Bytes bytes;
    };
    // Array offsets follow from start and entry size: the challenges start at 84 with 4 bytes
    // each, so entry 79 is at 84 + 316 = 400. The arena starts at 2008, so its byte 3071 is at
    // 5079, directly before the guard at 5080.
    const Landmark landmarks[] = {
        {"voice volume", [](AllGameSaveData& d) { d.mGameSaveData.mfVoiceVolume = 0.5f; }, 24, {0, 0, 0, 0x3F}},
        {"control preset", [](AllGameSaveData& d) { d.mGameSaveData.muiControlPreset = 3; }, 47, {3}},
        {"tasks high",
         [](AllGameSaveData& d) { d.mGameSaveData.mTaskComplete = 0xAB00000000000012ull; },
         72,
         {0x12, 0, 0, 0, 0, 0, 0, 0xAB}},
        {"photo counter", [](AllGameSaveData& d) { d.mVantorPhotoSaveData.muiPhotoCount = 7; }, 80, {7}},
        {"last challenge flags",
         [](AllGameSaveData& d) {
             d.mPhotoChallengeSaveData.mChallenges[79] = {0x1234, 5};
         },
         400,
         {0x34, 0x12, 5, 0}},
        {"last collectible",
         [](AllGameSaveData& d) {
             // Entries are 8 bytes from offset 404, so number 199 is at 404 + 1592 = 1996. The id
             // comes out low byte first, then the two one-byte numbers and two bytes of padding.
             d.mCollectibleSaveData.mEntries[199] = {0x01020304, 9, 8};
         },
         1996,
         {4, 3, 2, 1, 9, 8, 0, 0}},
        {"persistence count", [](AllGameSaveData& d) { d.mPersistanceSaveData.muiRecordCount = 6; }, 2004, {6}},
        {"arena ends", [](AllGameSaveData& d) { d.mPersistanceSaveData.maArena[3071] = 0x5A; }, 5079, {0x5A}},
        {"guard", [](AllGameSaveData& d) { d.muiGuard = AllGameSaveData::kGuardWord; }, 5080, {0xEF, 0xBE, 0xEF, 0xBE}},
        {"first upgrade", [](AllGameSaveData& d) { d.mUpgradeManagerSaveData.muiSets[0] = 0x11; }, 5084, {0x11}},
        {"front axis z",
         [](AllGameSaveData& d) { d.mCheckpointUtilSaveData.mfFront[2] = 2.0f; },
         5160,
         {0, 0, 0, 0x40}},
        {"last checkpoint ref",
         [](AllGameSaveData& d) { d.mCheckpointUtilSaveData.mCheckpoints[399].mbReached = 1; },
         13160,
         {1, 0, 0, 0}},
        {"streaming section",
         [](AllGameSaveData& d) { d.mLevelStreamingManagerSaveData.muiSection = 0x42; },
         13164,
         {0x42, 0, 0, 0}},
        {"last viewed byte",
         [](AllGameSaveData& d) { d.mUnlockablesManagerSaveData.maViewed[7][12] = 0x80; },
         13379,
         {0x80}},
        {"experience level", [](AllGameSaveData& d) { d.mPlayerDataSaveData.muiExperienceLevel = 28; }, 13396, {28}},
        {"last loot kind", [](AllGameSaveData& d) { d.mVigilanteSaveData.muiLoot[5] = 99; }, 13408, {99, 0}},
        {"vigilante save year",
         [](AllGameSaveData& d) { d.mVigilanteSaveData.mLastSave.year = 2012; },
         13418,
         {0xDC, 0x07}},
        {"last mission byte", [](AllGameSaveData& d) { d.mVigilanteSaveData.maMissions[15] = 0x40; }, 13441, {0x40}},
        {"file count", [](AllGameSaveData& d) { d.mFileManagerSaveData.muiCount = 2; }, 13442, {2}},
        {"last name byte", [](AllGameSaveData& d) { d.mFileManagerSaveData.maNames[29][259] = 'x'; }, 21242, {'x', 0}},
        {"first photo", [](AllGameSaveData& d) { d.mPhotoManagerSaveData.mPhotos[0].muiPicture = 3; }, 21244, {3}},
        {"photo count", [](AllGameSaveData& d) { d.mPhotoManagerSaveData.muiCount = 30; }, 21484, {30, 0, 0, 0}},
        {"last petty crime",
         [](AllGameSaveData& d) { d.mPettyCrimeManagerMidSaveData.maCompleted[5] = 0x81; },
         21493,
         {0x81, 0, 0}},
    };
    // A fresh image per landmark means just one field differs from the defaults, so a hit at the
    // offset can only come from that field.
    for (const Landmark& landmark : landmarks) {
        const auto image = std::make_unique<SaveGameData>();
        // Slot 1 is used so that an error in the slot size would shift the result as well.
        landmark.set(image->mSlots[1].mData);
        const Bytes bytes = Serialise(*image);
        for (size_t i = 0; i < landmark.bytes.size(); ++i)
            EXPECT_EQ(bytes[kSlotBase[1] + landmark.slotOffset + i], landmark.bytes[i]) << landmark.name << " +" << i;
    }
}

TEST_F(SaveGameDataTest, SlotHeaderAndFlagLandAtTheirOffsets)
{
    const auto image = std::make_unique<SaveGameData>();
    SaveGameSlot& slot = image->mSlots[2];
    slot.muiState = SaveGameSlot::kStateGame;
    // The seven values differ from one another, so two swapped time fields would be noticed.
    slot.mSaveTime = SysTime{2013, 6, 21, 5, 23, 59, 58};
    slot.muiPlayHours = 0x0102;
    slot.muiPlayMinutes = 59;
    slot.mfPlaySeconds = 1.0f;
    image->mbStreetPassActivation = 1;
    const Bytes bytes = Serialise(*image);
    const size_t base = kSlotBase[2];
    const Bytes header(bytes.begin() + base, bytes.begin() + base + kSlotDataOffset);
    // Byte 0 is the state, and kStateGame is stored as 0. The year 2013 is 0x07DD, written DD 07.
    // Hours 0x0102 start at byte 12 as 02 01, minutes at byte 16, and 1.0f ends the header as 00
    // 00 80 3F. Bytes 1, 10 and 11 are padding.
    EXPECT_EQ(header, (Bytes{0, 0, 0xDD, 0x07, 6, 21, 5, 23, 59, 58, 0, 0, 2, 1, 0, 0, 59, 0, 0, 0, 0, 0, 0x80, 0x3F}));
    EXPECT_EQ(bytes[kFlagOffset], 1);
    EXPECT_EQ(bytes[kFlagOffset + 1], 0);
}

// Puts a different change into each slot, so slots that were swapped or read at the wrong base
// would not give the same bytes again.
TEST_F(SaveGameDataTest, ReadBackGivesTheSameBytes)
{
    auto image = std::make_unique<SaveGameData>();
    image->mSlots[0].mData.mGameSaveData.mfMusicVolume = 0.25f;
    image->mSlots[1].mData.mCheckpointUtilSaveData.mCheckpoints[17].muiCheckpointId = 77;
    image->mSlots[2].mData.mVigilanteSaveData.muiActionPoints = 1234;
    image->mSlots[2].muiState = SaveGameSlot::kStateGame;
    const Bytes bytes = Serialise(*image);

    auto loaded = std::make_unique<SaveGameData>();
    ASSERT_TRUE(loaded->ReadSlots(bytes.data(), bytes.size()));
    EXPECT_EQ(Serialise(*loaded), bytes);
}

// Images that are not this game's are refused whole: no slot changes.
TEST_F(SaveGameDataTest, RefusedImagesCopyNothing)
{
    // Slot 0 differs from a fresh slot here, so a refused image that was still copied in part
    // would change the target.
    auto good = std::make_unique<SaveGameData>();
    good->mSlots[0].muiState = SaveGameSlot::kStateGame;
    good->mSlots[0].mData.mPlayerDataSaveData.muiTechPoints = 500;
    const Bytes valid = Serialise(*good);

    // Each case builds its own bytes when it is run, from the one valid image above.
    struct Case {
        const char* name;
        std::function<Bytes()> make;
    };
    // The first three cases break one condition each: the version word at 0, which must be 18, the
    // size word at 4, which must be 64500, and the actual length.
    std::vector<Case> cases = {
        {"version 17",
         [&] {
             Bytes b = valid;
             PutU32(b, 0, 17);
             return b;
         }},
        {"size 64496",
         [&] {
             Bytes b = valid;
             PutU32(b, 4, 64496);
             return b;
         }},
        {"longer by one",
         [&] {
             Bytes b = valid;
             b.push_back(0);
             return b;
         }},
        {"empty", [] { return Bytes{}; }},
    };
    // Cut inside the header, at every record boundary of every slot and
    // around the flag byte.
    const size_t slotBoundaries[] = {0,     2,     10,    12,    16,    20,    24,    80,    84,
                                     404,   2004,  2008,  5080,  5084,  5108,  13164, 13168, 13172,
                                     13380, 13400, 13442, 21243, 21244, 21485, 21488, 21494};
    // Lengths 1, 4 and 7 end inside the file header, and kSize - 1 is a single byte short. The
    // loop adds 26 cuts for each of the 3 slots, 84 in all.
    std::vector<size_t> cuts = {1, 4, 7, kFlagOffset, kFlagOffset + 1, SaveGameData::kSize - 1};
    for (size_t base : kSlotBase)
        for (size_t offset : slotBoundaries)
            cuts.push_back(base + offset);
    // The cut is captured by value because the loop variable is gone when the case runs; the valid
    // image outlives the cases and is captured by reference.
    for (size_t cut : cuts)
        cases.push_back({"cut", [&valid, cut] { return Bytes(valid.begin(), valid.begin() + cut); }});

    for (const Case& c : cases) {
        const Bytes bytes = c.make();
        // The target is fresh for each case, and its bytes before and after must match, so the
        // refusal has to come before the first slot is copied.
        auto target = std::make_unique<SaveGameData>();
        const Bytes before = Serialise(*target);
        EXPECT_FALSE(SaveGameData::IsValidImage(bytes.data(), bytes.size())) << c.name << " " << bytes.size();
        EXPECT_FALSE(target->ReadSlots(bytes.data(), bytes.size())) << c.name << " " << bytes.size();
        EXPECT_EQ(Serialise(*target), before) << c.name << " " << bytes.size();
    }
    auto target = std::make_unique<SaveGameData>();
    // A null pointer is refused even when the length given with it is right.
    EXPECT_FALSE(target->ReadSlots(nullptr, SaveGameData::kSize));
}

// Range errors inside a well-formed image do not make ReadSlots fail. They are loaded as they are,
// and it takes the Validate calls to correct them.
TEST_F(SaveGameDataTest, HostileValuesLoadAndValidateIntoRange)
{
    Bytes bytes = Serialise(*std::make_unique<SaveGameData>());
    const size_t slot = kSlotBase[0];
    const float nan = std::numeric_limits<float>::quiet_NaN();
    PutF32(bytes, slot + 20, nan);                                     // play seconds
    PutF32(bytes, slot + 24, nan);                                     // voice volume
    PutF32(bytes, slot + 28, 7.0f);                                    // sound volume
    PutF32(bytes, slot + 32, -0.5f);                                   // music volume
    PutF32(bytes, slot + 36, -std::numeric_limits<float>::infinity()); // display adjustment
    bytes[slot + 40] = 0xFE;                                           // subtitles
    bytes[slot + 47] = 9;                                              // control preset
    PutU32(bytes, slot + 60, 7);                                       // difficulty
    PutU32(bytes, slot + 2004, 0xFFFFFFFF);                            // persistence count
    bytes[slot + 13380] = 200;                                         // power state
    bytes[slot + 13400] = 0;                                           // vigilante level
    bytes[slot + 13401] = 40;                                          // experience track
    bytes[slot + 13410] = 6;                                           // streak
    bytes[slot + 13442] = 255;                                         // file count
    std::memset(&bytes[slot + 13443], 'a', 260);                       // first name without an end
    bytes[slot + 21484] = 200;                                         // photo count
    bytes[slot] = 7;                                                   // state byte

    auto image = std::make_unique<SaveGameData>();
    ASSERT_TRUE(image->ReadSlots(bytes.data(), bytes.size()));
    SaveGameSlot& loaded = image->mSlots[0];
    // A state byte of 7 is not kStateGame, so the slot counts as empty.
    EXPECT_FALSE(loaded.HoldsGame());
    AllGameSaveData& data = loaded.mData;
    // Numbers beyond the range go to the nearest end, as 7.0 to 1.0 and -0.5 to 0.0, and the NaN
    // volume becomes 1.0. A non-zero flag such as 0xFE becomes 1. Control preset 9 and difficulty
    // 7 are not clamped to a limit but replaced, by 0 and 1.
    data.mGameSaveData.Validate(4);
    EXPECT_EQ(data.mGameSaveData.mfVoiceVolume, 1.0f);
    EXPECT_EQ(data.mGameSaveData.mfSoundVolume, 1.0f);
    EXPECT_EQ(data.mGameSaveData.mfMusicVolume, 0.0f);
    EXPECT_EQ(data.mGameSaveData.mfDisplayAdjustment, 0.0f);
    EXPECT_EQ(data.mGameSaveData.mbSubtitles, 1);
    EXPECT_EQ(data.mGameSaveData.muiControlPreset, 0);
    EXPECT_EQ(data.mGameSaveData.muiDifficulty, 1u);
    data.mPlayerDataSaveData.Validate();
    EXPECT_EQ(data.mPlayerDataSaveData.muiPowerState, 4);
    // Level 0 is raised to 1 and track 40 is cut to 15, while a streak of 6 is replaced by 0.
    data.mVigilanteSaveData.Validate();
    EXPECT_EQ(data.mVigilanteSaveData.muiLevel, 1);
    EXPECT_EQ(data.mVigilanteSaveData.muiExperienceTrack, 15);
    EXPECT_EQ(data.mVigilanteSaveData.muiStreakDays, 0);
    data.mFileManagerSaveData.Validate();
    // The count of 255 becomes 1 and not the 30 places available, because only the first name has
    // text.
    EXPECT_EQ(data.mFileManagerSaveData.muiCount, 1);
    // The 260 letters filled the whole field, so the last one gives way to the terminator and 259
    // remain.
    EXPECT_EQ(std::strlen(data.mFileManagerSaveData.maNames[0]), 259u);
    data.mPhotoManagerSaveData.Validate();
    EXPECT_EQ(data.mPhotoManagerSaveData.muiCount, 30);
    uint32_t hours = loaded.muiPlayHours;
    uint32_t minutes = loaded.muiPlayMinutes;
    // The play time has no Validate call of its own here; normalising it is what turns the NaN
    // seconds into 0.
    NormalisePlayTime(hours, minutes, loaded.mfPlaySeconds);
    EXPECT_EQ(loaded.mfPlaySeconds, 0.0f);
}

// Once a read goes past the window, the reader stays failed and later reads give zero. A caller
// can read a whole record and check for failure once at the end.
TEST(SaveRecordReaderTest, ReadsPastTheWindowGiveZeroAndFail)
{
    const uint8_t bytes[] = {0x78, 0x56, 0x34, 0x12, 0xAA, 0xBB};
    SaveRecordReader in(bytes, sizeof(bytes));
    EXPECT_EQ(in.U32(), 0x12345678u);
    // Four bytes are asked for with two left. Both the new reader and the one it came from are
    // marked as failed.
    SaveRecordReader record = in.Record(4);
    EXPECT_TRUE(record.HasFailed());
    EXPECT_EQ(record.U8(), 0);
    EXPECT_TRUE(in.HasFailed());
    // The two bytes left over would read as 0xBBAA, but after the failure the result is 0.
    EXPECT_EQ(in.U16(), 0);
    uint8_t out[3] = {1, 2, 3};
    // The output is overwritten with zeros, so a caller never keeps its old content after a failed
    // read.
    in.Bytes(out, sizeof(out));
    EXPECT_EQ(out[0] | out[1] | out[2], 0);

    SaveRecordReader exact(bytes, sizeof(bytes));
    exact.Skip(4);
    EXPECT_EQ(exact.U16(), 0xBBAA);
    // Reading up to the last byte is no failure; only going beyond it is.
    EXPECT_TRUE(exact.IsAtEnd());
    EXPECT_FALSE(exact.HasFailed());
}

TEST_F(SaveGameDataTest, CheckpointTransformMustBeFinite)
{
    CheckpointUtilSaveData checkpoints;
    EXPECT_TRUE(checkpoints.HasFiniteTransform());
    // One infinite component in one of the vectors is enough to reject the whole transform.
    checkpoints.mfUp[1] = std::numeric_limits<float>::infinity();
    EXPECT_FALSE(checkpoints.HasFiniteTransform());
}

TEST_F(SaveGameDataTest, PlayTimeIsNormalised)
{
    struct Case {
        uint32_t hours, minutes;
        float seconds;
        uint32_t wantHours, wantMinutes;
        float wantSeconds;
    };
    const float inf = std::numeric_limits<float>::infinity();
    // Seconds carry into minutes and minutes into hours: 0:59:61 gives 60 minutes and 1 second, so
    // 1:00:01. Hours stop at 0xFFFFFFFF instead of wrapping to 0. 0xFFFFFFFF minutes are 71582788
    // hours and 15 minutes. For 1e30 seconds the carry is held at 2^32 minutes, or 71582788 hours
    // and 16 minutes, to which the 5 hours are added.
    const Case cases[] = {
        {1, 2, 3.5f, 1, 2, 3.5f},
        {0, 0, -4.0f, 0, 0, 0.0f},
        {0, 0, inf, 0, 0, 0.0f},
        {0, 59, 61.0f, 1, 0, 1.0f},
        {2, 125, 0.0f, 4, 5, 0.0f},
        {0, 0, 7200.0f, 2, 0, 0.0f},
        {0xFFFFFFFF, 59, 60.0f, 0xFFFFFFFF, 0, 0.0f},
        {0, 0xFFFFFFFF, 0.0f, 71582788, 15, 0.0f},
        {5, 0, 1e30f, 71582793, 16, 0.0f},
    };
    for (const Case& c : cases) {
        // The function changes its arguments in place, so it works on copies and the messages
        // below can still print the input.
        uint32_t hours = c.hours;
        uint32_t minutes = c.minutes;
        float seconds = c.seconds;
        NormalisePlayTime(hours, minutes, seconds);
        EXPECT_EQ(hours, c.wantHours) << c.hours << ":" << c.minutes << ":" << c.seconds;
        EXPECT_EQ(minutes, c.wantMinutes) << c.hours << ":" << c.minutes << ":" << c.seconds;
        EXPECT_FLOAT_EQ(seconds, c.wantSeconds) << c.hours << ":" << c.minutes << ":" << c.seconds;
    }
}

// Sets the fields away from their defaults, then resets one copy partially and the other fully.
TEST_F(SaveGameDataTest, ResetKeepsTheOptionsUnlessFull)
{
    GameSaveData data;
    data.mfVoiceVolume = 0.1f;
    data.mfDisplayAdjustment = 0.5f;
    data.mbSubtitles = 1;
    data.mbVibration = 1;
    data.mbGyroEnabled = 0;
    data.muiRescueChoice = 2;
    data.muiControlPreset = 3;
    data.muiCheckpointLevel = 9;
    data.muiCheckpointIndex = 4;
    data.muiDifficulty = 2;
    data.muiDungeonInProgress = 5;
    data.muiFlowType = 6;
    data.mTaskComplete = 0xFF;

    // The copy keeps the original dirty, so the full reset below starts from the same values.
    GameSaveData partial = data;
    partial.Reset(false);
    EXPECT_EQ(partial.mfVoiceVolume, 0.1f);
    EXPECT_EQ(partial.mfDisplayAdjustment, 0.5f);
    EXPECT_EQ(partial.mbVibration, 1);
    EXPECT_EQ(partial.mbGyroEnabled, 0);
    EXPECT_EQ(partial.muiControlPreset, 3);
    EXPECT_EQ(partial.muiDifficulty, 2u);
    // Subtitles are not among the options that are kept; they go back to the default for the
    // current language.
    EXPECT_EQ(partial.mbSubtitles, 0);
    EXPECT_EQ(partial.muiRescueChoice, 0);
    // The default checkpoint level is 1, not 0, and the same holds for the dungeon value below.
    EXPECT_EQ(partial.muiCheckpointLevel, 1u);
    EXPECT_EQ(partial.muiCheckpointIndex, 0u);
    EXPECT_EQ(partial.muiDungeonInProgress, 1u);
    EXPECT_EQ(partial.muiFlowType, 0u);
    EXPECT_EQ(partial.mTaskComplete, 0u);

    data.Reset(true);
    EXPECT_EQ(data.mfVoiceVolume, 1.0f);
    EXPECT_EQ(data.muiDifficulty, 1u);
    EXPECT_EQ(data.mbGyroEnabled, 1);
}

// The two loot values are the first and last kind: the first is cleared and the last keeps its 42.
TEST_F(SaveGameDataTest, VigilanteResetKeepsTheLastLootKind)
{
    VigilanteSaveData vigilante;
    vigilante.muiLevel = 9;
    vigilante.muiLoot[0] = 3;
    vigilante.muiLoot[5] = 42;
    // Set to 0 because the default is 10; a reset that simply zeroed the record would fail the
    // check below.
    vigilante.muiActionPoints = 0;
    vigilante.maMissions[3] = 1;
    vigilante.Reset();
    EXPECT_EQ(vigilante.muiLevel, 1);
    EXPECT_EQ(vigilante.muiLoot[0], 0);
    EXPECT_EQ(vigilante.muiLoot[5], 42);
    EXPECT_EQ(vigilante.muiActionPoints, 10);
    EXPECT_EQ(vigilante.maMissions[3], 0);
}

// The current slot is a plain number that can be out of range, so the helpers must check it before
// they index the three slots.
TEST_F(SaveGameDataTest, CurrentSlotHelpersStayInsideTheThreeSlots)
{
    SaveGameData& image = SaveGameManager::smSaveGameData;
    image = SaveGameData{};
    AllGameSaveData data;
    data.mPlayerDataSaveData.muiTechPoints = 321;

    SaveGameManager::smuiCurrentSaveSlot = 1;
    EXPECT_EQ(SaveGameManager::GetCurSlotData(), &image.mSlots[1].mData);
    // Besides copying the record, this marks the slot as holding a game.
    SaveGameManager::SetCurSlotData(data);
    EXPECT_TRUE(image.mSlots[1].HoldsGame());
    EXPECT_EQ(image.mSlots[1].mData.mPlayerDataSaveData.muiTechPoints, 321u);

    // 3 is the first number past the last slot. The value 999 must then not appear anywhere in the
    // image.
    SaveGameManager::smuiCurrentSaveSlot = 3;
    data.mPlayerDataSaveData.muiTechPoints = 999;
    const Bytes before = Serialise(image);
    EXPECT_EQ(SaveGameManager::GetCurSlotData(), nullptr);
    SaveGameManager::SetCurSlotData(data);
    SaveGameManager::UpdateSaveDataForCurrentSlot();
    EXPECT_EQ(Serialise(image), before);

    // Works on the whole image, so it takes effect with the current slot still out of range. Only
    // the states are cleared: the 321 written to slot 1 remains.
    SaveGameManager::ClearSaveGame();
    for (const SaveGameSlot& slot : image.mSlots)
        EXPECT_FALSE(slot.HoldsGame());
    EXPECT_EQ(image.mSlots[1].mData.mPlayerDataSaveData.muiTechPoints, 321u);
}

TEST_F(SaveGameDataTest, UpdateWritesTheHeaderClockAndPlayTime)
{
    // Static so that the clock callback can read it without a capture.
    static const SysTime kNow{2012, 11, 3, 6, 14, 5, 9};
    APIEngine engine{};
    engine.GetSysClock = [](SysTime* out) { *out = kNow; };
    gpAPIEngine = &engine;
    SaveGameData& image = SaveGameManager::smSaveGameData;
    image = SaveGameData{};
    // Both words are zeroed first, so the 18 and 64500 checked below must have been written by the
    // update.
    image.muiVersion = 0;
    image.muiSize = 0;
    SaveGameManager::smuiCurrentSaveSlot = 2;
    TimeStamp::smPlayTime = {12, 34, 56.5f};

    SaveGameManager::UpdateSaveDataForCurrentSlot();
    const Bytes bytes = Serialise(image);
    EXPECT_EQ(U32At(bytes, 0), 18u);
    EXPECT_EQ(U32At(bytes, 4), 64500u);
    const size_t slot = kSlotBase[2];
    // The save time starts 2 bytes into the slot, after the state byte and its padding. The year
    // 2012 is 0x07DC, low byte first.
    EXPECT_EQ(Bytes(bytes.begin() + slot + 2, bytes.begin() + slot + 10), (Bytes{0xDC, 0x07, 11, 3, 6, 14, 5, 9}));
    EXPECT_EQ(U32At(bytes, slot + 12), 12u);
    EXPECT_EQ(U32At(bytes, slot + 16), 34u);
    EXPECT_EQ(image.mSlots[2].mfPlaySeconds, 56.5f);
    // Only the current slot gets the time; slot 0 still has its empty year.
    EXPECT_EQ(image.mSlots[0].mSaveTime.year, 0);
}

// Slots are taken over from a loaded image, but its flag and version are not.
TEST_F(SaveGameDataTest, SetSaveDataCopiesSlotsButNotTheFlag)
{
    SaveGameData& image = SaveGameManager::smSaveGameData;
    image = SaveGameData{};
    image.mbStreetPassActivation = 0;
    // No current slot: only the copy is under test here (the restore of the
    // live game has its own test with the managers running).
    SaveGameManager::smuiCurrentSaveSlot = SaveGameData::kSlotCount;
    auto loaded = std::make_unique<SaveGameData>();
    loaded->mbStreetPassActivation = 1;
    // A version that differs from kVersion shows that the shared image keeps its own header.
    loaded->muiVersion = 99;
    loaded->mSlots[2].muiState = SaveGameSlot::kStateGame;
    loaded->mSlots[2].mData.mGlobalLevelControllerSaveData.muiLastSectionReady = 12;

    SaveGameManager::SetSaveData(loaded.get());
    EXPECT_EQ(*SaveGameManager::GetStreetPassActivation(), 0);
    EXPECT_EQ(image.muiVersion, SaveGameData::kVersion);
    EXPECT_TRUE(image.mSlots[2].HoldsGame());
    EXPECT_EQ(image.mSlots[2].mData.mGlobalLevelControllerSaveData.muiLastSectionReady, 12u);

    // Read from bytes: the flag byte of the file is not taken either.
    loaded->muiVersion = SaveGameData::kVersion;
    Bytes bytes = Serialise(*loaded);
    bytes[kFlagOffset] = 1;
    ASSERT_TRUE(image.ReadSlots(bytes.data(), bytes.size()));
    EXPECT_EQ(image.mbStreetPassActivation, 0);
}

} // namespace

} // namespace SaveGameDataTest_cpp

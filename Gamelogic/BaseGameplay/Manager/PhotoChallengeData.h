// What a photo challenge asks for: the rules its challenge object registers
// with the photo challenge manager and the photo mode's working values when
// it judges a picture. The manager stores these records and hands them out;
// their meaning beyond the object and the id lies with the photo mode and
// the challenge objects. Both records hold their arrays inline, so they are
// copied and posted byte for byte.
#pragma once

#include <cstdint>

#include "Engine/GameObj/GameObjHandle.h"
#include "Gamelogic/Main/Util/InlineArray.h"

struct PhotoSubjectBaseData;

// One rule: the subjects it names by handle, and its values.
struct PhotoChallengeRule {
    static constexpr uint32_t kMaxSubjects = 3;
    static constexpr uint32_t kOptionCount = 12;

    InlineArray<GameObjHandle, kMaxSubjects> mSubjects;
    // The subject kind the rule asks for.
    uint32_t muiKind = 0;
    // Non-zero: any photo subject of that kind also matches.
    uint32_t muiAnyOfKind = 0;
    // Matching subjects counted by the photo mode for the picture it judges.
    uint32_t muiMatched = 0;
    // Subjects the rule requires.
    uint32_t muiRequired = 0;
    // Checked by the photo mode.
    uint32_t mauiOptions[kOptionCount] = {};
};

struct PhotoChallengeData {
    static constexpr uint32_t kMaxRules = 5;
    static constexpr uint32_t kMaxFrameSubjects = 5;
    static constexpr uint32_t kFrameWords = 4;
    static constexpr uint32_t kSpareWorkWords = 2;
    static constexpr uint32_t kDefaultWord52 = 3;

    GameObjHandle mhObject = kNoGameObjHandle;
    // Enums::PhotoChallengeList_e.
    uint32_t muiId = 0;
    // Met by the picture the photo mode judges.
    uint8_t mbCompleted = 0;
    // Raised and lowered by the challenge object's actions: only an enabled
    // challenge is judged.
    uint8_t mbFlag9 = 0;
    // The photo mode's working values: the best match count, the subjects
    // every rule asks for together, the one subject the picture is about
    // (if any) and the challenge's frame on the screen.
    uint32_t muiScore = 0;
    uint32_t muiTotalRequired = 0;
    const PhotoSubjectBaseData* mpSingleSubject = nullptr;
    float mafFrame[kFrameWords] = {};
    uint32_t mauiSpareWork[kSpareWorkWords] = {};
    uint8_t muiByte48 = 0;
    uint32_t muiWord52 = kDefaultWord52;
    InlineArray<PhotoChallengeRule, kMaxRules> mRules;
    // Subject records the photo mode picked for the picture it judges.
    InlineArray<const PhotoSubjectBaseData*, kMaxFrameSubjects> mFrameSubjects;
    // Every rule must be met, else one is enough.
    uint8_t mbRequireAllRules = 0;
    // Mean distance of the frame subjects from the photo lens.
    float mfDistanceSum = 0.0f;

    // A copy of other whose counts are held to the capacities.
    void CopyFrom(const PhotoChallengeData& other)
    {
        *this = other;
        mRules.ClampCount();
        for (PhotoChallengeRule& rule : mRules)
            rule.mSubjects.ClampCount();
        mFrameSubjects.ClampCount();
    }
};

// The combat module's fixture with a recording animation API: what the
// hero plays on which cue, what plays now, and a move record whose
// animation list names eight test animations.
#pragma once

#include <cstring>
#include <map>
#include <set>
#include <vector>

#include <gtest/gtest.h>

#include "Engine/Animation/ANParamRecords.h"
#include "Engine/Animation/AnimType/Procedural/AnimCueProcTransitionBone.h"
#include "Engine/Animation/Jobs/ANJobsKF.h"
#include "Engine/GameLogic/GLAPIAnimation.h"
#include "Engine/GameLogic/GLParamBlock.h"
#include "Gamelogic/BaseVantor/Helper/CombatMoveArgs.h"
#include "VantorCombatFixture.h"

// The eight animations have the handles 0x7700 to 0x7707, and each handle is also the hash it is
// found by.
inline constexpr uint32_t kAnimBase = 0x7700;
inline constexpr uint32_t kAnimEntries = 8;
// The list entry of each section's animation.
inline constexpr uint32_t kEntryOfSection[VC::kSectionCount] = {4, 1, 2, 5, 3, 6, 7};

// Follows the same way as a move's list: section 0 has entry 4 and gives 0x7704, section 4 has
// entry 3 and gives 0x7703. The section must be below kSectionCount, as nothing checks it.
inline ResourceHandle SectionAnim(uint32_t section)
{
    return kAnimBase + kEntryOfSection[section];
}

// The play hooks fill this with a braced list, so the order of the fields matters: a field moved
// here must move in both hooks too.
struct Played {
    uint32_t muiCue;
    ResourceHandle mhAnim;
    uint32_t muiFlags;
    uint8_t mucTransition;
    float mfBlend;
    float mfSpeed;
    // The tree the cue was looked for in.
    uint32_t muiTree = 0;
};

// The API entries are plain function pointers, so their lambdas cannot capture the fixture and
// reach it through Test() instead. A play is both appended to mPlays, which keeps the history, and
// stored in mPlaying, which keeps the latest animation of each cue.
class VantorCombatAnimFixture : public VantorCombatFixture {
protected:
    // The cast is unchecked and holds only while the current fixture is of this class or derived
    // from it.
    static VantorCombatAnimFixture* Test() { return static_cast<VantorCombatAnimFixture*>(Current()); }

    void SetUp() override
    {
        // The base goes first, so the resource search saved further down is the one it leaves in
        // mResource.
        VantorCombatFixture::SetUp();
        mAnimationFamily.Init();
        // This is a copy, so the entries replaced below change only the fixture's table, and the
        // others keep what Init() gave them.
        mAnimation = *mAnimationFamily.GetAPI();
        mAnimation.AnimCuePlay = [](GameObjHandle, GetObjParams*, const AnimCueGetParams& cue,
                                    const AnimCuePlayParams* params) -> unsigned int {
            Test()->mPlays.push_back({cue.muiNameCRC, params->muiCue, params->muiFlags, params->mucTransition,
                                      params->mfTransitionTime, params->mfSpeed, cue.muiTree});
            // The animation is noted as playing whatever muiPlayAnswer says, so a test that
            // scripts a failed play still finds it here.
            Test()->mPlaying[cue.muiNameCRC] = params->muiCue;
            return Test()->muiPlayAnswer;
        };
        // Plays that carry the object to a pose while the cue plays.
        mAnimation.AnimCuePlayProc = [](GameObjHandle, GetObjParams*, const AnimCueGetParams& cue,
                                        const AnimCuePlayParams* params, unsigned int) -> unsigned int {
            Test()->mPlays.push_back({cue.muiNameCRC, params->muiCue, params->muiFlags, params->mucTransition,
                                      params->mfTransitionTime, params->mfSpeed, cue.muiTree});
            // The tag in the header tells which record the parameters really are, so it must be
            // tested before the cast. Other procedural plays are recorded too but leave the last
            // carry pose as it was.
            if (params->mHeader.muiTag == ANRecordTag::kProcTransitionBone) {
                const auto* carry = static_cast<const AnimCueProcTransitionBone*>(params);
                const float* at = carry->mTargetOrientation.m[2];
                Test()->mCarryAt = BXVector3(at[0], at[1], at[2]);
                Test()->mCarryTo = BXVector3(carry->mTargetPosition);
            }
            Test()->mPlaying[cue.muiNameCRC] = params->muiCue;
            return Test()->muiPlayAnswer;
        };
        mAnimation.AnimCueGetPlaying = [](GameObjHandle, GetObjParams*, const AnimCueGetParams& cue) -> unsigned int {
            // Cues are told apart by name alone, not by object or tree. End() does not remove the
            // entry, so a test that needs the cue silent has to erase it from mPlaying.
            auto found = Test()->mPlaying.find(cue.muiNameCRC);
            return found == Test()->mPlaying.end() ? kNoResourceHandle : found->second;
        };
        mpSavedAnimation = gpAPIAnimation;
        gpAPIAnimation = &mAnimation;
        // The old search has to be saved before it is replaced; the other way round, the new one
        // would call itself without end. smFind is static because the lambda cannot capture it.
        smFind = mResource.FindResourceFromCRC;
        mResource.FindResourceFromCRC = [](CMResourceTypes_e type, uint32_t crc) -> ResourceHandle {
            // For example, 0x7707 is listed and is its own handle, while 0x7708 goes on to the old
            // search unless a test put it in mExtraAnims. Other resource types take the old search
            // as well.
            const bool listed = crc >= kAnimBase && crc < kAnimBase + kAnimEntries;
            if (type == CM_RESOURCE_ANIMATION_CUE && (listed || Test()->mExtraAnims.count(crc) != 0))
                return crc;
            return smFind(type, crc);
        };
    }
    void TearDown() override
    {
        // The base is torn down while the recording API is still in place. The saved pointer must
        // then come back, since mAnimation dies with the fixture and the global would point at
        // freed memory.
        VantorCombatFixture::TearDown();
        gpAPIAnimation = mpSavedAnimation;
    }

    // A move record of the attack type and node whose animation list names
    // the eight test animations; it shakes nothing and faces its target
    // unless muiMoveOrientation says otherwise.
    void MakeMove(uint32_t type, uint32_t node)
    {
        // The list starts in the word after the gauge field, and its offset counts from the list
        // field, not from the start of the record. Were the gauge at byte 96 and the list field at
        // byte 80, the list would start at word 25, byte 100, and the offset would be 20.
        constexpr uint32_t kListWord = VC::kMoveSignatureGauge / 4 + 1;
        constexpr uint32_t kFirstEntryOffset = kListWord * 4 - VC::kMoveAnimList;
        // Fields not written below read as zero. The vector may move its storage here, which is
        // why mpMove is set again after the record is filled.
        mMove.assign(kListWord + kAnimEntries, 0);
        // The first word holds the size of the whole record in bytes.
        mMove[0] = static_cast<uint32_t>(mMove.size() * sizeof(uint32_t));
        mMove[ParamDescBlocks::CombatMoveArgs::kAttackType / 4] = type;
        mMove[ParamDescBlocks::CombatMoveArgs::kNode / 4] = node;
        // The low half holds the offset and the high half the number of entries, so eight entries
        // add 0x80000. The offset must stay below 0x10000 or it would spill into the count.
        mMove[VC::kMoveAnimList / 4] = kFirstEntryOffset | (kAnimEntries << 16);
        // The number of kinds is one past the last valid kind, so it selects no shake.
        mMove[VC::kMoveShakeKind / 4] = VC::kShakeKindCount;
        mMove[VC::kMoveOrientationMode / 4] = muiMoveOrientation;
        for (uint32_t i = 0; i < kAnimEntries; ++i)
            mMove[kListWord + i] = kAnimBase + i;
        CombatData& move = Combat().GetCurrentMove();
        move.mpMove = reinterpret_cast<const ParamDescBlocks::CombatMoveArgs*>(mMove.data());
        move.muiAttackType = type;
        move.muiCombatNode = node;
        move.mfPlaybackSpeed = 1.0f;
    }

    // Chooses the first enemy and starts the move through its attack
    // type's check function.
    void StartMove(uint32_t type, uint32_t node, uint8_t environment)
    {
        // The move, the candidate and the main target must all be in place before the check
        // function runs, as it takes no arguments and can read them only from the module.
        MakeMove(type, node);
        Combat().GetCandidates().PushBack(CombatTargettingData{Target().Handle(), 100.0f});
        Combat().GetMainTargetData().mhTarget = Target().Handle();
        Combat().GetMainTargetData().mucEnvironment = environment;
        const VC::CheckCombatFn check = VC::GetCheckCombatFunction(type);
        ASSERT_NE(check, nullptr);
        // The check is a pointer to a member function and is called on the hero's own combat
        // module. A refusal is reported but does not stop the switch that follows.
        AsHero([&](Vantor&) { EXPECT_TRUE((Combat().*check)()); });
        Switch();
    }

    uint32_t End(ResourceHandle cue)
    {
        AnimCueEnd_MsgData end;
        end.muiCue = cue;
        end.muiCueName = VC::kCombatSectionCue;
        uint32_t result = 0;
        AsHero([&](Vantor&) { result = Combat().HandleAnimEnd(&end); });
        // The handler gets a pointer to the record and may write to it, so the record is kept for
        // tests that look at it afterwards.
        mLastEnd = end;
        return result;
    }

    // Without arguments the event carries a null parameter block instead of an empty one. The
    // block lives on the stack and is valid only during the call.
    uint32_t Event(uint32_t id, const BaseArgs* args = nullptr)
    {
        GLParamBlock block;
        if (args != nullptr)
            block.SetParamBlock(args);
        AnimEvent_MsgData event{0, id, 0, args != nullptr ? &block : nullptr, 0.0f};
        uint32_t result = 0;
        AsHero([&](Vantor&) { result = Combat().HandleAnimEvent(&event); });
        return result;
    }

    // Sections played on the combat section, in order.
    std::vector<ResourceHandle> CombatPlays() const
    {
        std::vector<ResourceHandle> plays;
        for (const Played& played : mPlays)
            if (played.muiCue == VC::kCombatSectionCue)
                plays.push_back(played.mhAnim);
        return plays;
    }
    // Searches from the back, so a repeated animation gives its latest play; null means it was
    // never played. The pointer goes into mPlays and may dangle after the next play.
    const Played* LastPlayOf(ResourceHandle anim) const
    {
        for (auto it = mPlays.rbegin(); it != mPlays.rend(); ++it)
            if (it->mhAnim == anim)
                return &*it;
        return nullptr;
    }
    // Sections the enemy was told to play.
    std::vector<uint32_t> EnemySections(GameObjHandle enemy) const
    {
        std::vector<uint32_t> sections;
        for (const Posted& posted : mPosted) {
            if (posted.muiId != VC::kMsgPlayCombatAnimation || posted.mhTarget != enemy)
                continue;
            uint32_t section = 0;
            // A wrong size is only reported, and the copy below still reads four bytes.
            EXPECT_EQ(posted.mBytes.size(), sizeof(section));
            std::memcpy(&section, posted.mBytes.data(), sizeof(section));
            sections.push_back(section);
        }
        return sections;
    }
    Enemy& Target() { return *mEnemies[0]; }

    GLAPIAnimation mAnimationFamily;
    APIAnimation mAnimation;
    APIAnimation* mpSavedAnimation = nullptr;
    static inline ResourceHandle (*smFind)(CMResourceTypes_e, uint32_t) = nullptr;
    std::vector<uint32_t> mMove;
    // MakeMove() copies this into the record, so a test has to set it before it starts the move.
    uint32_t muiMoveOrientation = VC::MOVEORI_TARGET;
    std::vector<Played> mPlays;
    std::map<uint32_t, ResourceHandle> mPlaying;
    // What a play answers: the tree the cue started (-1: none).
    unsigned int muiPlayAnswer = 1;
    AnimCueEnd_MsgData mLastEnd;
    // The pose the last carrying play took the object to: forward axis and
    // position.
    BXVector3 mCarryAt{0.0f, 0.0f, 0.0f};
    BXVector3 mCarryTo{0.0f, 0.0f, 0.0f};
    // Other animation cues the resource search finds by their hash.
    std::set<uint32_t> mExtraAnims;
};

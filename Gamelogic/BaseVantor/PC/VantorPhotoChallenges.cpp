// Photo judging, the challenges' side: which active challenge the subjects
// in frame meet, the picture frame it asks for and how well it is framed.
#include <algorithm>
#include <bit>
#include <cfloat>
#include <cmath>

#include "Engine/GameLogic/GLAPI3dObj.h"
#include "Engine/GameLogic/GLAPIGameObj.h"
#include "Engine/GameLogic/GLAPILogic.h"
#include "Engine/GameLogic/GLAPIResource.h"
#include "Engine/GameLogic/GLAPIUtil.h"
#include "Engine/Resources/CMResourceTypes.h"
#include "Gamelogic/BaseGameplay/Manager/PhotoChallengeData.h"
#include "Gamelogic/BaseGameplay/Manager/PhotoChallengeManager.h"
#include "Gamelogic/BaseGameplay/Manager/PhotoSubjectBaseData.h"
#include "Gamelogic/BaseGameplay/Objects/PhotoChallenge.h"
#include "Gamelogic/BaseVantor/PC/VantorPhoto.h"
#include "Gamelogic/Main/Math/MathUtil.h"

namespace {

using Subject = PhotoSubjectBaseData;
using Rule = PhotoChallengeRule;
using PC = PhotoChallenge;

// This value has two roles: in a rule option it means that nothing is asked, and as the preset of
// a question it stands for no answer, so an unanswered question cannot equal an ordinary wanted
// value.
constexpr uint32_t kNoValue = 0xFFFFFFFFu;
// The resource a subject reports it plays (its animation).
constexpr auto kWantedResourceType = static_cast<CMResourceTypes_e>(23);
constexpr uint32_t kMsgGetPlayedResource = 0xAD263523;
constexpr uint32_t kFacingTowards = 1;
constexpr uint32_t kFacingAway = 2;
// Civilian options: values that ask nothing.
constexpr uint32_t kAnyValueA = 2;
constexpr uint32_t kAnyValueB = 12;
constexpr uint32_t kMsgGetValueA = 0x7E762912;
constexpr uint32_t kMsgGetValueB = 0xA5AAA9CC;
constexpr uint32_t kMsgGetHeldObjectA = 0x840878FA;
constexpr uint32_t kMsgGetHeldObjectB = 0xC6328F79;
// Enemy option.
constexpr uint32_t kMsgGetEnemyValue = 0xB4507AB3;
// Vehicle states: the questions for state A 1-4 and state B 1-3.
constexpr uint32_t kStateAQuestions[] = {0xDB550D41, 0x7973EAEB, 0xEEB0BD7D, 0x833E80B5};
constexpr uint32_t kStateBQuestions[] = {0x6BE4027F, 0xEB23B51E, 0x08AB1466};
constexpr uint32_t kColourKeySlot = 0;

// Colour-key bands, [low, high) ranges; a band may have two.
struct BandRange {
    float mfLow;
    float mfHigh;
};
// Only the first muiCount ranges are read. A band with one range leaves the second zeroed, so the
// count must be raised along with any range that is added.
struct Band {
    BandRange maRanges[2];
    uint32_t muiCount;
};
// Both band tables have this length, and IsInColourKeyBand checks a rule's band number against it
// before indexing. A new band therefore has to go into both tables.
constexpr uint32_t kBandCount = 4;
constexpr Band kCivilianBands[kBandCount] = {
    {{{0.125f, 0.25f}}, 1},
    {{{0.0625f, 0.125f}, {0.375f, 0.4375f}}, 2},
    {{{0.3125f, 0.375f}}, 1},
    {{{0.5625f, 0.625f}}, 1},
};
// Same as the civilian table except for band 1, which starts at 0.1875 instead of 0.125: an index
// of 0.15 is in band 1 for a civilian but not for a vehicle.
constexpr Band kVehicleBands[kBandCount] = {
    {{{0.1875f, 0.25f}}, 1},
    {{{0.0625f, 0.125f}, {0.375f, 0.4375f}}, 2},
    {{{0.3125f, 0.375f}}, 1},
    {{{0.5625f, 0.625f}}, 1},
};

// Frames hold left, top, right and bottom in words 0 to 3. Because of the absolute value, a union
// that nothing has grown (1 to 0) measures 1 and not -1, so the size alone does not reveal an
// empty frame.
float Width(const float* frame)
{
    return std::fabs(frame[2] - frame[0]);
}

float Height(const float* frame)
{
    return std::fabs(frame[3] - frame[1]);
}

// Squared distance of a frame's centre from the screen's.
float CentreDistance(const float* frame)
{
    // The middle is the left edge plus half the width: a frame from 0.2 to 0.6 is 0.4 wide, so its
    // middle is 0.4. The result stays squared because it is only compared with other squared
    // distances.
    const float x = frame[0] + Width(frame) * 0.5f - VantorPhoto::kfScreenCentre;
    const float y = frame[1] + Height(frame) * 0.5f - VantorPhoto::kfScreenCentre;
    return x * x + y * y;
}

void CopyFrame(const float* from, float* to)
{
    // Copies kFrameWords words, so both arrays need at least that many. The four-word arrays built
    // in BuildChallengeFrame are passed here too.
    std::copy(from, from + PhotoChallengeData::kFrameWords, to);
}

void StartUnion(float* frame)
{
    // Starts inside out, low edges at 1 and high edges at 0, so that the first Grow with a frame
    // inside the screen takes over all four of its edges.
    frame[0] = 1.0f;
    frame[1] = 1.0f;
    frame[2] = 0.0f;
    frame[3] = 0.0f;
}

// Widens the frame just enough to cover the other one too. Growing [0.2, 0.3, 0.4, 0.5] by [0.3,
// 0.1, 0.6, 0.4] gives [0.2, 0.1, 0.6, 0.5].
void Grow(float* frame, const float* by)
{
    frame[0] = std::min(frame[0], by[0]);
    frame[1] = std::min(frame[1], by[1]);
    frame[2] = std::max(frame[2], by[2]);
    frame[3] = std::max(frame[3], by[3]);
}

bool FullyVisible(const Subject& subject)
{
    // The threshold is a float kept as raw bits in an integer field, so it has to be reinterpreted
    // and not converted: 0.5 is stored as 0x3F000000, which a plain cast would turn into
    // 1056964608. JudgeSubject reads the same threshold in the same way.
    return subject.mfVisibility >= std::bit_cast<float>(subject.muiValueA);
}

// Identifies an object by the CRC of its geometry resource. Objects without geometry give
// kNoValue.
uint32_t GeometryName(GameObjHandle object)
{
    if (gpAPI3dObj == nullptr || gpAPIResource == nullptr)
        return kNoValue;
    const ResourceHandle geometry = gpAPI3dObj->GeometryGet(object, nullptr);
    return geometry != kNoResourceHandle ? gpAPIResource->GetResourceCRC(geometry) : kNoValue;
}

bool LessCentreDistance(const void* a, const void* b)
{
    // The sort hands over addresses of list elements, and the elements are themselves pointers,
    // hence the double indirection. The result is a plain less-than, not a three-way comparison.
    return VantorPhoto::CompareSubjectFramePositions(*static_cast<const Subject* const*>(a),
                                                     *static_cast<const Subject* const*>(b));
}

} // namespace

bool VantorPhoto::CompareSubjectFramePositions(const Subject* a, const Subject* b)
{
    return a->mfCentreDistance < b->mfCentreDistance;
}

bool VantorPhoto::IsInColourKeyBand(uint32_t type, uint32_t band, float index)
{
    // Band numbers in the rules count from 1, and 0 means no band was asked for. Callers deal with
    // 0 first, since here it is refused like a number above kBandCount.
    if (band == 0 || band > kBandCount)
        return false;
    const Band& ranges = (type == PC::KIND_VEHICLE ? kVehicleBands : kCivilianBands)[band - 1];
    // One matching range is enough. For band 2, an index of 0.4 misses 0.0625 to 0.125 but lies in
    // 0.375 to 0.4375; an index of exactly 0.4375 is already outside.
    for (uint32_t i = 0; i < ranges.muiCount; ++i)
        if (index >= ranges.maRanges[i].mfLow && index < ranges.maRanges[i].mfHigh)
            return true;
    return false;
}

uint32_t VantorPhoto::AskWord(GameObjHandle subject, uint32_t id, uint32_t preset) const
{
    // The receiver answers by writing into this word. If nothing writes to it the caller gets its
    // preset back, so the preset should be a value that fails the caller's comparison.
    uint32_t answer = preset;
    if (gpAPILogic != nullptr)
        gpAPILogic->SendMessage(subject, nullptr, id, &answer);
    return answer;
}

bool VantorPhoto::AskBool(GameObjHandle subject, uint32_t id) const
{
    // The receiver is given the address of a single byte. Use this only for questions answered
    // with one byte; a receiver that writes a whole word would overrun it, and such questions
    // belong in AskWord.
    uint8_t answer = 0;
    if (gpAPILogic != nullptr)
        gpAPILogic->SendMessage(subject, nullptr, id, &answer);
    return answer != 0;
}

// --- Options ---------------------------------------------------------------------------------

bool VantorPhoto::ReviewSubjectCheckGeneralOptions(const Subject& subject, const Rule& rule) const
{
    // No conditions in the data leave the resource word 0: no test either.
    const uint32_t wanted = rule.mauiOptions[PC::OPTION_ANIMATION];
    if (wanted != kNoValue && wanted != 0) {
        // The rule names the resource by CRC while the subject answers with a handle, so the name
        // is looked up first. If the lookup finds no handle, the condition fails without asking
        // the subject.
        const ResourceHandle resource = gpAPIResource != nullptr
                                            ? gpAPIResource->FindResourceFromCRC(kWantedResourceType, wanted)
                                            : kNoResourceHandle;
        if (resource == kNoResourceHandle || AskWord(subject.mhSubject, kMsgGetPlayedResource, kNoValue) != resource)
            return false;
    }
    const uint32_t facing = rule.mauiOptions[PC::OPTION_FACING];
    if (facing == kFacingTowards || facing == kFacingAway) {
        BUVector3 subjectAt(0.0f, 0.0f, 1.0f);
        BUVector3 lensAt(0.0f, 0.0f, 1.0f);
        GLAPIGameObj::GetPos(subject.mhSubject, nullptr, nullptr, nullptr, &subjectAt, nullptr);
        GLAPIGameObj::GetPos(mhLensHandle, nullptr, nullptr, nullptr, &lensAt, nullptr);
        const float angle = std::fabs(MathUtil::GetHorizontalAngle(subjectAt, lensAt));
        // The angle is between the two viewing directions, not between positions. A subject
        // looking the same way as the lens shows its back, so facing away needs an angle below
        // kfFacingAngle and facing towards needs one at or above it. The inequality of the two
        // booleans rejects both wrong cases at once.
        if ((facing == kFacingAway) != (angle < kfFacingAngle))
            return false;
    }
    return true;
}

bool VantorPhoto::ReviewSubjectCheckExtraOptions(const Subject& subject, const Rule& rule) const
{
    const uint32_t* options = rule.mauiOptions;
    const GameObjHandle object = subject.mhSubject;
    // The meaning of the option words depends on the rule's kind, so they may only be read inside
    // the matching case. Every condition that is set must hold; the first one that fails ends the
    // check.
    switch (rule.muiKind) {
    case PC::KIND_CIVILIAN: {
        const uint32_t valueA = options[PC::OPTION_CIVILIAN_VALUE1];
        const uint32_t valueB = options[PC::OPTION_CIVILIAN_VALUE2];
        if (valueA != kAnyValueA && AskWord(object, kMsgGetValueA, kNoValue) != valueA)
            return false;
        if (valueB != kAnyValueB && AskWord(object, kMsgGetValueB, kNoValue) != valueB)
            return false;
        // Remembers which held object matched, because the colour band below is tested on that
        // object and not on the civilian.
        GameObjHandle matching = kNoGameObjHandle;
        const uint32_t held = options[PC::OPTION_CIVILIAN_RESOURCE];
        if (held != kNoResourceHandle) {
            // This option holds a resource handle, unlike the animation option, which holds a CRC.
            // It is turned into a CRC here because GeometryName compares objects by CRC.
            const uint32_t name = gpAPIResource != nullptr ? gpAPIResource->GetResourceCRC(held) : kNoValue;
            // The subject is asked about two held objects, and the first whose geometry matches is
            // kept. The second question is not sent once the first has matched.
            for (uint32_t question : {kMsgGetHeldObjectA, kMsgGetHeldObjectB}) {
                const GameObjHandle candidate = AskWord(object, question, kNoGameObjHandle);
                if (candidate != kNoGameObjHandle && GeometryName(candidate) == name) {
                    matching = candidate;
                    break;
                }
            }
            if (matching == kNoGameObjHandle)
                return false;
        }
        const uint32_t band = options[PC::OPTION_CIVILIAN_OPTION];
        if (band == 0)
            return true;
        // A band can only be met together with a held resource: without one no object was looked
        // for, matching is still empty and the rule fails.
        return matching != kNoGameObjHandle && gpAPI3dObj != nullptr &&
               IsInColourKeyBand(rule.muiKind, band, gpAPI3dObj->GetColorKeyIndex(matching, nullptr, kColourKeySlot));
    }
    case PC::KIND_ENEMY: {
        const uint32_t value = options[PC::OPTION_ENEMY_VALUE];
        // Zero asks nothing. It also serves as the preset, so an enemy that does not answer fails
        // any wanted value other than zero.
        return value == 0 || AskWord(object, kMsgGetEnemyValue, 0) == value;
    }
    case PC::KIND_PROP: {
        const uint32_t name = options[PC::OPTION_PROP_VALUE];
        return name == kNoValue || GeometryName(object) == name;
    }
    case PC::KIND_VEHICLE: {
        const uint32_t stateA = options[PC::OPTION_VEHICLE_VALUE1];
        const uint32_t stateB = options[PC::OPTION_VEHICLE_VALUE2];
        const uint32_t band = options[PC::OPTION_VEHICLE_VALUE3];
        // States count from 1 and select the question to send: state 4 sends kStateAQuestions[3].
        // The range test comes before the indexing, so state 5 fails without reading past the
        // table.
        if (stateA != 0 && (stateA > std::size(kStateAQuestions) || !AskBool(object, kStateAQuestions[stateA - 1])))
            return false;
        if (stateB != 0 && (stateB > std::size(kStateBQuestions) || !AskBool(object, kStateBQuestions[stateB - 1])))
            return false;
        if (band == 0)
            return true;
        // A vehicle's colour is read from the subject itself, and only after it is known to have a
        // colour key at all.
        return gpAPI3dObj != nullptr && gpAPI3dObj->HasColorKey(object, nullptr) &&
               IsInColourKeyBand(rule.muiKind, band, gpAPI3dObj->GetColorKeyIndex(object, nullptr, kColourKeySlot));
    }
    // Kinds without options of their own, such as zones, pass on the general options alone.
    default:
        return true;
    }
}

// 0, 1 or 2: once by identity, once more by type.
uint32_t VantorPhoto::MatchesOfRule(const Subject& subject, const Rule& rule) const
{
    uint32_t matches = 0;
    // Stops at the first hit, so a subject listed twice in the rule still counts once here.
    // Subjects named by the rule are held to the general options only; the extra options apply to
    // the match by kind.
    for (GameObjHandle wanted : rule.mSubjects) {
        if (wanted == subject.mhSubject && ReviewSubjectCheckGeneralOptions(subject, rule)) {
            ++matches;
            break;
        }
    }
    // Both ways can apply to the same subject. A rule that names one subject and also wants one of
    // its kind requires 2, and that subject alone can supply both matches.
    if (rule.muiKind == subject.muiKind && rule.muiAnyOfKind != 0 && ReviewSubjectCheckGeneralOptions(subject, rule) &&
        ReviewSubjectCheckExtraOptions(subject, rule))
        ++matches;
    return matches;
}

// --- Challenges ------------------------------------------------------------------------------

void VantorPhoto::CheckChallenges()
{
    // A challenge's score is the number of its matches, and the best one is sought over completed
    // challenges only. BuildPictureFrame later picks the challenges whose score equals it, so this
    // has to run first.
    muiBestScore = 0;
    PhotoChallengeManager::ActiveList* challenges = PhotoChallengeManager::GetActiveChallengeList();
    if (challenges == nullptr)
        return;
    for (PhotoChallengeData* challenge : *challenges) {
        if (challenge == nullptr || challenge->mbFlag9 == 0)
            continue;
        challenge->muiTotalRequired = 0;
        for (Rule& rule : challenge->mRules) {
            // Required matches are the named subjects plus the wanted number of any of the kind: 2
            // names and 1 of the kind make 3. CheckChallengeRules and BuildRuleFrame both rely on
            // this value being up to date.
            rule.muiRequired = rule.mSubjects.GetCount() + rule.muiAnyOfKind;
            // The total is summed only where all rules must be met. There a total of 1 tells
            // BuildRuleFrame that the whole challenge is about a single subject.
            if (challenge->mbRequireAllRules != 0)
                challenge->muiTotalRequired += rule.muiRequired;
        }
        CheckChallengeRules(*challenge);
        if (challenge->mbCompleted != 0 && challenge->muiScore > muiBestScore)
            muiBestScore = challenge->muiScore;
    }
}

void VantorPhoto::CheckChallengeRules(PhotoChallengeData& challenge)
{
    challenge.mbCompleted = 0;
    challenge.muiScore = 0;
    uint32_t satisfied = 0;
    const bool all = challenge.mbRequireAllRules != 0;
    for (Rule& rule : challenge.mRules) {
        rule.muiMatched = 0;
        for (const Subject* subject : mFrameSubjects) {
            // Stops as soon as the rule is filled, which saves the messages that testing further
            // subjects would send.
            if (rule.muiMatched >= rule.muiRequired)
                break;
            rule.muiMatched += MatchesOfRule(*subject, rule);
        }
        // The last subject may add 2 at once, so the sum can overshoot: with 2 required, 1 match
        // plus 2 more gives 3, cut back to 2. Without the cut the equality test below would miss a
        // filled rule.
        rule.muiMatched = std::min(rule.muiMatched, rule.muiRequired);
        if (rule.muiMatched == rule.muiRequired)
            ++satisfied;
        // With all rules required the matches add up, otherwise the best rule counts: rules
        // matched 2 and 3 times score 5 in the first case and 3 in the second.
        challenge.muiScore = all ? challenge.muiScore + rule.muiMatched : std::max(challenge.muiScore, rule.muiMatched);
    }
    // Either every rule must be filled or a single one is enough. Matches from unfilled rules
    // still go into the score, but the score matters only once the challenge is completed.
    challenge.mbCompleted = satisfied >= (all ? challenge.mRules.GetCount() : 1u) ? 1 : 0;
}

// Distance from where the photo lens stood at activation; a zone subject's
// is the mean over its zone objects.
float VantorPhoto::DistanceFromPhotoLens(const Subject& subject) const
{
    auto distance = [this](GameObjHandle object) {
        BUVector3 position(0.0f, 0.0f, 0.0f);
        GLAPIGameObj::GetPos(object, nullptr, nullptr, nullptr, nullptr, &position);
        return (BXVector3(position) - mPhotoLensPos).Length();
    };
    if (subject.muiKind != Subject::kKindZone)
        return distance(subject.mhSubject);
    // A zone subject without zones would otherwise divide by zero below.
    if (subject.mZones.GetCount() == 0)
        return 0.0f;
    float sum = 0.0f;
    for (GameObjHandle zone : subject.mZones)
        sum += distance(zone);
    return sum / static_cast<float>(subject.mZones.GetCount());
}

void VantorPhoto::BuildRuleFrame(PhotoChallengeData& challenge, const Rule& rule, const FrameSubjects& list,
                                 float (&frame)[4])
{
    // The list arrives sorted by distance from the screen's centre, so taking the first
    // muiRequired subjects keeps those nearest to it. The frame becomes the union of their frames.
    StartUnion(frame);
    uint32_t taken = 0;
    for (const Subject* subject : list) {
        if (taken >= rule.muiRequired)
            break;
        ++taken;
        // This is the challenge's own list of pictured subjects, not the photo's list of the same
        // name. It gathers subjects over all of the challenge's rules, and CheckPictureFrame tests
        // their visibility.
        if (!challenge.mFrameSubjects.IsFull())
            challenge.mFrameSubjects.PushBack(subject);
        challenge.mfDistanceSum += DistanceFromPhotoLens(*subject);
        Grow(frame, subject->mafFrame);
        if (rule.muiRequired != 1)
            continue;
        // A rule about one subject: the picture may be about that subject alone.
        if (challenge.mbRequireAllRules != 0) {
            // When all rules are required, one subject can stand for the picture only if nothing
            // else is required. With two rules of one subject each the total is 2, and the union
            // frame is judged instead.
            if (challenge.muiTotalRequired == 1)
                challenge.mpSingleSubject = subject;
        } else if (subject->mfCentreDistance < mfSingleSubjectDistance) {
            // When any rule will do, the subject nearest the screen's centre wins across all
            // one-subject rules, which is why the distance is kept in a member between calls.
            challenge.mpSingleSubject = subject;
            mfSingleSubjectDistance = subject->mfCentreDistance;
        }
        return;
    }
    if (challenge.mFrameSubjects.GetCount() != 0)
        challenge.mfDistanceSum /= static_cast<float>(challenge.mFrameSubjects.GetCount());
}

void VantorPhoto::BuildChallengeFrame(PhotoChallengeData& challenge)
{
    // Everything that BuildRuleFrame adds to or compares with is reset here, once per challenge
    // and not once per rule, because it accumulates over the rules.
    challenge.mpSingleSubject = nullptr;
    mfSingleSubjectDistance = FLT_MAX;
    challenge.mfDistanceSum = 0.0f;
    challenge.mFrameSubjects.Clear();
    float nearest = FLT_MAX;
    float all[4];
    StartUnion(all);
    bool built = false;
    for (const Rule& rule : challenge.mRules) {
        // The list is a member reused for every rule, so its contents are valid only until the
        // next round of the loop.
        FrameSubjects& list = mRuleSubjects;
        list.Clear();
        for (Subject* subject : mFrameSubjects)
            if (!list.IsFull() && MatchesOfRule(*subject, rule) != 0)
                list.PushBack(subject);
        // A rule without matches must not take part: its frame would still be the inside-out start
        // value, which CentreDistance would measure like a real one.
        if (list.GetCount() == 0)
            continue;
        // BuildRuleFrame takes subjects from the front, so this order decides which of them are in
        // the picture. Without the sort they keep the order in which they were judged.
        if (list.GetCount() > 1 && gpAPIUtil != nullptr)
            gpAPIUtil->QuickSort(&LessCentreDistance, list.GetData(), sizeof(Subject*), list.GetCount());
        float frame[4];
        BuildRuleFrame(challenge, rule, list, frame);
        built = true;
        Grow(all, frame);
        const float distance = CentreDistance(frame);
        // Keeps the frame of the rule nearest the screen's centre. That is the result where one
        // rule is enough; where all are required, the union replaces it after the loop.
        if (distance < nearest) {
            nearest = distance;
            CopyFrame(frame, challenge.mafFrame);
        }
    }
    if (challenge.mbRequireAllRules != 0 && built)
        CopyFrame(all, challenge.mafFrame);
}

void VantorPhoto::BuildPictureFrame()
{
    mpBestChallenge = nullptr;
    PhotoChallengeManager::ActiveList* challenges = PhotoChallengeManager::GetActiveChallengeList();
    if (challenges == nullptr)
        return;
    float nearest = FLT_MAX;
    for (PhotoChallengeData* challenge : *challenges) {
        if (challenge == nullptr || challenge->mbFlag9 == 0 || challenge->mbCompleted == 0 ||
            challenge->muiScore != muiBestScore)
            continue;
        // Must come before the distance test, as it fills the challenge's frame. Each challenge
        // keeps its own subjects and frame, so building the next one does not disturb the best so
        // far.
        BuildChallengeFrame(*challenge);
        const float distance = CentreDistance(challenge->mafFrame);
        // Among challenges with equal scores, the one framed closest to the middle of the screen
        // wins; on an exact tie the earlier one in the list stays.
        if (distance < nearest) {
            nearest = distance;
            mpBestChallenge = challenge;
        }
    }
    if (mpBestChallenge != nullptr)
        CopyFrame(mpBestChallenge->mafFrame, mafPictureFrame);
}

void VantorPhoto::CheckPictureFrame()
{
    // Clears the old verdict before any return, so that without a best challenge nothing of it
    // remains.
    mucPictureFlags &= ~kPictureMeets;
    if (mpBestChallenge == nullptr)
        return;
    if (mpBestChallenge->mpSingleSubject != nullptr) {
        // The subject's own verdict from JudgeSubject becomes the picture's, all bits at once.
        // This relies on the subject's flags and the picture's flags using the same bits for the
        // same findings.
        mucPictureFlags = mpBestChallenge->mpSingleSubject->mbFlag;
        return;
    }
    const float width = Width(mafPictureFrame);
    const float height = Height(mafPictureFrame);
    if (width >= kfMinFrameWidth && height >= kfMinFrameHeight)
        mucPictureFlags |= kPictureSized;
    const auto& subjects = mpBestChallenge->mFrameSubjects;
    if (std::all_of(subjects.begin(), subjects.end(), [](const Subject* s) { return FullyVisible(*s); }))
        mucPictureFlags |= kPictureAllVisible;
    // One large side is enough, so a tall narrow picture passes on its height alone, but neither
    // side may exceed its maximum.
    if ((width >= kfPictureFramedSize || height >= kfPictureFramedSize) && width <= kfMaxFramedWidth &&
        height <= kfMaxFramedHeight)
        mucPictureFlags |= kPictureFramed;
}

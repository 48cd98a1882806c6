// Fixture of the reaction-module tests: the enemy fight rig in a small room.
// The enemy stands at the origin facing +Z, its eye there too; the hero is
// an object placed at a scripted point (his bones read as his position). Sight rays are recorded
// and answered by the test (clear, or blocked by a wall), the frame counter
// is the test's, and the vision block lists one vision.
#pragma once

#include <cstdint>
#include <vector>

#include "../../NPC/EnemyFightRig.h"
#include "Engine/GameLogic/GLAPIEngine.h"
#include "Engine/GameLogic/GLAPIPhysic.h"
#include "Engine/Physic/PSRayIntersectionIn.h"
#include "Engine/Physic/PSRayIntersectionOut.h"
#include "Gamelogic/BaseEnemies/AI/GameLogic/EnemyActionLists.h"
#include "Gamelogic/BaseEnemies/AI/GameLogic/EnemyDetection.h"
#include "Gamelogic/BaseGameplay/Manager/DetectionManager.h"
#include "Gamelogic/Common/Manager/GameManager.h"

// SetUp points the global physics and engine tables at edited copies held by the rig, and TearDown
// puts the saved pointers back. The replacement callbacks capture nothing, so they reach the
// running test's data through Current(). A test then moves mvEye, mvHeroPoint and muiFrame by
// hand, lets the enemy think, and answers the collected rays with AnswerRays.
class ReactionRig : public EnemyFightRig {
public:
    // Returned by reference so that SetUp and TearDown can assign through it. It is null outside a
    // running test, and the callbacks dereference it unchecked, so one rig can be live at a time.
    static ReactionRig*& Current()
    {
        static ReactionRig* current = nullptr;
        return current;
    }

protected:
    static constexpr uint32_t kVisionName = 0x7150;
    static constexpr uint8_t kHeroBone = 1;
    static constexpr uint8_t kEyeBone = 0;

    // One vision: its reach, delays, target kind, ray switch and states.
    struct VisionSpec {
        // The fields are not in record order: VisionBlock writes farDelay after targetKind, apart
        // from nearDelay.
        float range = 5.0f;
        float close = 2.0f;
        float nearDelay = 0.5f;
        float farDelay = 2.0f;
        uint32_t light = 0;
        uint32_t targetKind = 0;
        float forwardOffset = 5.0f;
        float side = 3.0f;
        float halfHeight = 2.0f;
        uint32_t noRay = 0;
        std::vector<uint32_t> states{2, 3, 4};
        std::vector<uint32_t> objects;
    };

    void SetUp() override
    {
        // The base goes first because the code below dereferences gpAPIPhysic, gpAPIEngine and
        // gpAPI3dObj without a null check.
        EnemyFightRig::SetUp();
        Current() = this;
        mSavedPhysic = gpAPIPhysic;
        // Copying the whole table keeps every other entry working as before; just the one assigned
        // below changes.
        mPhysic = *gpAPIPhysic;
        // The returned number is the count after the push, so a first ray gets 1 and no ray gets
        // 0. After AnswerRays empties the list the numbers start at 1 again.
        mPhysic.RayIntersectRequest = [](const PSRayIntersectionIn& ray) -> unsigned int {
            Current()->mRays.push_back(ray);
            return static_cast<unsigned int>(Current()->mRays.size());
        };
        gpAPIPhysic = &mPhysic;
        mSavedEngine = gpAPIEngine;
        mEngine = *gpAPIEngine;
        mEngine.GetFrameCount = []() -> uint32_t { return Current()->muiFrame; };
        gpAPIEngine = &mEngine;
        // The bone index is ignored: the hero reads as mvHeroPoint and every other object as
        // mvEye. The axes are fixed, which is what makes the eye look along +Z. Each output may be
        // null, so each is tested before it is written.
        gpAPI3dObj->BoneGetWorldPos = [](GameObjHandle object, GetObjParams*, uint32_t, BUVector3* right, BUVector3* up,
                                         BUVector3* at, BUVector3* position) {
            const ReactionRig& rig = *Current();
            const bool hero = object == PlayerData::smPlayerInfo.mhHero;
            if (right != nullptr)
                *right = BUVector3(1.0f, 0.0f, 0.0f);
            if (up != nullptr)
                *up = BUVector3(0.0f, 1.0f, 0.0f);
            if (at != nullptr)
                *at = BUVector3(0.0f, 0.0f, 1.0f);
            if (position != nullptr)
                *position = hero ? rig.mvHeroPoint : rig.mvEye;
        };
        // Every hero bone starts unmapped, so a test that needs one has to fill in its entry
        // itself.
        for (uint32_t bone = 0; bone < kPlayerBoneIndexCount; ++bone)
            PlayerData::smPlayerInfo.mauiBoneIndices[bone] = kPlayerNoBone;
        PlayerData::smuiHeroStateFlags = 0;
        PlayerData::muiAnimState = 0;
        // The status is static and outlives the fixture, so it is saved here and put back in
        // TearDown.
        muiSavedSpawnStatus = GameManager::smuiSpawnStatus;
        GameManager::smuiSpawnStatus = 2;
        DetectionManager::smDetectableArray.Clear();
    }

    void TearDown() override
    {
        // The globals point into members of this object, so they must be put back before the
        // fixture is destroyed.
        gpAPIPhysic = mSavedPhysic;
        gpAPIEngine = mSavedEngine;
        GameManager::smuiSpawnStatus = muiSavedSpawnStatus;
        DetectionManager::smDetectableArray.Clear();
        PlayerData::muiAnimState = 0;
        Current() = nullptr;
        EnemyFightRig::TearDown();
    }

    // A list is a pair of 16-bit words, an offset counted from the pair itself and a count. The
    // pairs are written as zeros and patched once the place of their entries is known. The states
    // begin 44 bytes after their pair: 4 for the pair, 8 for the two action lists, 28 for seven
    // words and 4 for the objects pair.
    static Bytes VisionBlock(const VisionSpec& v)
    {
        romwriter::ArgsRecordWriter w(kPlainType);
        w.F32(v.range).F32(v.close).F32(v.nearDelay).U32(v.light).U32(0);
        const uint32_t states = w.Pos();
        w.U16(0).U16(0);
        w.U16(0).U16(0).U16(0).U16(0); // no activation or deactivation actions
        w.U32(v.targetKind).F32(v.farDelay).F32(v.forwardOffset).F32(v.side).F32(v.halfHeight).U32(v.noRay).U32(0);
        const uint32_t objects = w.Pos();
        w.U16(0).U16(0);
        w.PatchU16(states, static_cast<uint16_t>(w.Pos() - states));
        w.PatchU16(states + 2, static_cast<uint16_t>(v.states.size()));
        for (uint32_t state : v.states)
            w.U32(state);
        // Without objects the pair stays 0, 0. With the three default states the offset is 16: the
        // 4-byte pair itself and 12 bytes of states.
        if (!v.objects.empty()) {
            w.PatchU16(objects, static_cast<uint16_t>(w.Pos() - objects));
            w.PatchU16(objects + 2, static_cast<uint16_t>(v.objects.size()));
            // Eight words of 4 bytes each, as written in the loop below; a word added there must
            // be counted here too.
            constexpr uint32_t kObjectSize = 32;
            for (uint32_t name : v.objects)
                w.U32(kObjectSize).U32(kPlainType).U32(1).U32(name).F32(0.0f).F32(0.0f).F32(0.0f).U32(0xFFFFFFFFu);
        }
        return w.Build();
    }

    // The enemy's vision block listing the named visions, with the scan's
    // detection switch and delay.
    void AddVisionList(const std::vector<uint32_t>& names, uint32_t scanCanDetect = 0, float scanDetectTime = 0.0f)
    {
        romwriter::ArgsRecordWriter w(kPlainType);
        w.U16(0).U16(0).U32(scanCanDetect).F32(scanDetectTime).U32(0xFFFFFFFFu);
        // The list pair is the first thing after the header. Its offset comes to 16, the pair and
        // the three words behind it.
        w.PatchU16(romwriter::ArgsRecordWriter::kHeaderSize,
                   static_cast<uint16_t>(w.Pos() - romwriter::ArgsRecordWriter::kHeaderSize));
        w.PatchU16(romwriter::ArgsRecordWriter::kHeaderSize + 2, static_cast<uint16_t>(names.size()));
        for (uint32_t name : names)
            w.U32(name);
        // Assignment replaces whatever blocks the slot held, so a second call does not add to the
        // first.
        mSlotBlocks[EnemyParamsHelper::SLOT_VISION] = {w.Build()};
    }

    // Words after the enemy's fields: the squad entry, then the reaction
    // action lists, each firing one action of its list number at the
    // listener.
    static std::vector<uint32_t> ActionListWords(uint32_t squad)
    {
        // The list pairs must lie side by side, so one pass writes them all as zeros and a second
        // appends each list's action and patches its pair.
        romwriter::ArgsRecordWriter w(kPlainType);
        std::vector<uint32_t> links;
        for (uint32_t list = 0; list < EnemyActionLists::ListCount; ++list) {
            links.push_back(w.Pos());
            w.U16(0).U16(0);
        }
        for (uint32_t list = 0; list < EnemyActionLists::ListCount; ++list) {
            w.PatchU16(links[list], static_cast<uint16_t>(w.Pos() - links[list]));
            w.PatchU16(links[list] + 2, 1);
            w.U32(sizeof(GLActionArgs)).U32(kListActionBase + list).U32(1).U32(kListenerName);
            // The action's own pair is patched to offset 4, directly behind itself, and its count
            // stays 0. What follows is a record of header size, so it carries a type and no
            // fields.
            const uint32_t action = w.Pos();
            w.U16(0).U16(0);
            w.PatchU16(action, static_cast<uint16_t>(w.Pos() - action));
            w.U32(romwriter::ArgsRecordWriter::kHeaderSize).U32(kListActionBase + list).U32(1);
        }
        const Bytes record = w.Build();
        // The 4 is an offset from its own word, so it leads to the word after it, where the record
        // begins.
        std::vector<uint32_t> words{squad, kPointerToNext};
        // Packs the bytes low byte first. It reads four at a time, so the record's length must be
        // a multiple of 4.
        for (size_t at = 0; at < record.size(); at += 4)
            words.push_back(uint32_t(record[at]) | uint32_t(record[at + 1]) << 8 | uint32_t(record[at + 2]) << 16 |
                            uint32_t(record[at + 3]) << 24);
        return words;
    }

    // The action lists the listener heard, by list number.
    std::vector<uint32_t> ListsFired()
    {
        // TakeLog hands over the log, so lines that are not list actions are dropped here too. The
        // number is read as hexadecimal: a103 gives list 3.
        std::vector<uint32_t> lists;
        for (const std::string& line : TakeLog()) {
            if (line.rfind("list ", 0) != 0)
                continue;
            const uint32_t type = static_cast<uint32_t>(std::stoul(line.substr(5), nullptr, 16));
            if (type >= kListActionBase && type < kListActionBase + EnemyActionLists::ListCount)
                lists.push_back(type - kListActionBase);
        }
        return lists;
    }

    // Posted throws of the event and posted ends of it, then delivers them.
    std::pair<uint32_t, uint32_t> TakeEventPosts(uint8_t event)
    {
        // Counts while the messages are still queued, then flushes them. The first number is the
        // throws, the second the ends.
        std::pair<uint32_t, uint32_t> counts{0, 0};
        for (uint32_t phase = ENGINE_STATE_FLUSH_PHASE_0; phase <= ENGINE_STATE_FLUSH_PHASE_2; ++phase)
            for (GLPostedMessage* it = mLogicMgr->GetPhaseList(phase).GetHead(); it != nullptr; it = it->mpNext) {
                // The length is tested before the first payload byte is read as the event number.
                if (it->IsCancelled() || it->muiLength == 0 || *static_cast<const uint8_t*>(it->mpPayload) != event)
                    continue;
                counts.first += it->muiId == BaseEnemy::kMsgThrowEvent;
                counts.second += it->muiId == kMsgEndEvent;
            }
        FlushAll();
        return counts;
    }

    // Answers the recorded rays: blocked by a wall or clear.
    void AnswerRays(GOGameObj* object, bool wall)
    {
        // The rays are moved out first, so a new ray requested while an answer is handled lands in
        // mRays for the next call and does not disturb this loop.
        std::vector<PSRayIntersectionIn> rays;
        rays.swap(mRays);
        AsEnemy(object, [&](FixtureEnemy& e) {
            for (const PSRayIntersectionIn& ray : rays) {
                PSRayIntersectionOut out;
                out.result = wall ? PSRayIntersectionOut::kResultEnvironment : PSRayIntersectionOut::kResultNone;
                // The request's user words go back unchanged, as the answer carries nothing else
                // that tells which ray it belongs to.
                out.userWord0 = ray.userWord0;
                out.userWord1 = ray.userWord1;
                e.mDetection.HandleMessageWhenActive(EnemyDetection::kMsgRayResult, &out);
            }
        });
    }

    // List n fires action type kListActionBase + n; ListsFired subtracts the base again.
    static constexpr uint32_t kListActionBase = 0xA100;
    static constexpr uint32_t kPointerToNext = 4;
    static constexpr uint32_t kMsgEndEvent = 0x4AC7F675;

    BUVector3 mvEye{0.0f, 0.0f, 0.0f};
    // 100 units ahead, far beyond VisionSpec's default range of 5, until a test moves the hero
    // closer.
    BUVector3 mvHeroPoint{0.0f, 0.0f, 100.0f};
    std::vector<PSRayIntersectionIn> mRays;
    uint32_t muiFrame = 1;
    APIPhysic mPhysic{};

private:
    APIPhysic* mSavedPhysic = nullptr;
    APIEngine mEngine{};
    APIEngine* mSavedEngine = nullptr;
    uint8_t muiSavedSpawnStatus = 0;
};

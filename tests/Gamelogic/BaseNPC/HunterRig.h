// Fixture of the hunter tests: hunters and a hunter control built from
// argument records written here, the managers and the hero as recording
// objects, a listener that notes the action lists fired at it, web-rush
// point objects, a persistent record and a street height map. Every
// message a recorder or the listener gets lands in one trace, in order.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "../Common/Util/UtilityObjFixture.h"
#include "Engine/GameLogic/GLAPICamera.h"
#include "Engine/GameLogic/GLAPIEngine.h"
#include "Engine/GameLogic/GLAPIGameObj.h"
#include "Engine/GameLogic/GLParamBlockMgr.h"
#include "Engine/GameObj/GO3dObj.h"
#include "Engine/GameObj/GameObjectTypes.h"
#include "Gamelogic/API/GLActionArgs.h"
#include "Gamelogic/BaseGameplay/Manager/CombatTableManager.h"
#include "Gamelogic/BaseGameplay/Manager/CurrencyManager.h"
#include "Gamelogic/BaseGameplay/Manager/PhotoSubjectManager.h"
#include "Gamelogic/BaseNPC/Manager/HunterControl.h"
#include "Gamelogic/BaseNPC/Misc/BossShockwave.h"
#include "Gamelogic/BaseNPC/NPC/BaseHunter/Hunter.h"
#include "Gamelogic/BaseVantor/Manager/WebRushGhostManager.h"
#include "Gamelogic/Common/Base/ActionContext.h"
#include "Gamelogic/Common/Base/BaseLogic.h"
#include "Gamelogic/Common/Helper/HeightMapHelper.h"
#include "Gamelogic/Common/Manager/GameManager.h"
#include "Gamelogic/Common/Manager/Persistance/PersistanceManager.h"
#include "Gamelogic/Common/Util/PlayerData.h"
#include "Gamelogic/Common/Util/SphereMoveOnCol.h"
#include "Gamelogic/Main/Math/BXVector3.h"

// An argument record: a fixed part, then nested arrays appended behind it,
// each reached through its self-relative {u16 offset, u16 count}.
class ArgsBuilder {
public:
    using Bytes = std::vector<uint8_t>;
    // The builder zero-fills its record, so a name or template field meant to hold no name has to
    // be given this value explicitly.
    static constexpr uint32_t kNone = 0xFFFFFFFFu;

    // Starts a zeroed record with the type id at 4 and a 1 at 8. The size word at 0 stays zero
    // until Build writes it. fixedSize must cover at least these twelve bytes.
    ArgsBuilder(uint32_t typeId, size_t fixedSize) : mBytes(fixedSize, 0)
    {
        Put(4, typeId);
        Put(8, 1);
    }

    ArgsBuilder& U32(size_t offset, uint32_t value)
    {
        Put(offset, value);
        return *this;
    }

    ArgsBuilder& F32(size_t offset, float value)
    {
        uint32_t bits;
        std::memcpy(&bits, &value, sizeof bits);
        Put(offset, bits);
        return *this;
    }

    // Nested records behind the fixed part, padded to the size of the
    // largest: the array's stride is its first element's size.
    ArgsBuilder& Array(size_t offset, const std::vector<Bytes>& elements)
    {
        // Link takes the present end of the bytes as the array's start, so it has to run before
        // the elements are appended. With no elements the field gets a count of 0.
        Link(offset, static_cast<uint16_t>(elements.size()));
        size_t stride = 0;
        for (const Bytes& element : elements)
            stride = std::max(stride, element.size());
        // The element is taken by value because it is padded and its size word rewritten: records
        // of 20 and 28 bytes both go in as 28. Offsets inside an element count from their own
        // field, so they stay right after the copy.
        for (Bytes element : elements) {
            element.resize(stride, 0);
            const uint32_t size = static_cast<uint32_t>(stride);
            std::memcpy(element.data(), &size, sizeof size);
            mBytes.insert(mBytes.end(), element.begin(), element.end());
        }
        return *this;
    }

    // An action list of the action ids, each aimed at the target's name.
    ArgsBuilder& Actions(size_t offset, const std::vector<uint32_t>& ids, uint32_t target)
    {
        // An empty list leaves the field at offset as it was, without writing a link.
        if (ids.empty())
            return *this;
        Link(offset, static_cast<uint16_t>(ids.size()));
        // The GLActionArgs come first in one row, then a header-only action record for each id, so
        // the array keeps a fixed stride. Growing the buffer here puts both parts in range for the
        // Put calls below.
        const size_t first = mBytes.size();
        const size_t records = first + ids.size() * sizeof(GLActionArgs);
        mBytes.resize(records + ids.size() * BaseArgs::kHeaderSize, 0);
        for (size_t i = 0; i < ids.size(); ++i) {
            const size_t element = first + i * sizeof(GLActionArgs);
            const size_t record = records + i * BaseArgs::kHeaderSize;
            Put(element, sizeof(GLActionArgs));
            Put(element + 4, 0);
            Put(element + 8, 1);
            Put(element + 12, target);
            // The offset counts from this field, not from the element. With a single id the record
            // follows its element directly, so the stored value is sizeof(GLActionArgs) - 16. The
            // distance has to fit in sixteen bits.
            Put16(element + 16, static_cast<uint16_t>(record - (element + 16)));
            Put(record, BaseArgs::kHeaderSize);
            Put(record + 4, ids[i]);
            Put(record + 8, 1);
        }
        return *this;
    }

    Bytes Build() const
    {
        // The length, nested arrays included, is written into a copy; the builder keeps its zero
        // there and can be extended and built again.
        Bytes out = mBytes;
        const uint32_t size = static_cast<uint32_t>(out.size());
        std::memcpy(out.data(), &size, sizeof size);
        return out;
    }

    // A record {u32 value} as an element of a name array.
    static Bytes Name(uint32_t value) { return ArgsBuilder(0, 16).U32(12, value).Build(); }

private:
    // Pads the bytes to a multiple of four and points the field at the new end. For a 20-byte
    // record with its field at 12, the offset is 20 - 12 = 8. What the field describes must be
    // appended directly after this call, and both numbers must fit in sixteen bits.
    void Link(size_t offset, uint16_t count)
    {
        while (mBytes.size() % 4 != 0)
            mBytes.push_back(0);
        Put16(offset, static_cast<uint16_t>(mBytes.size() - offset));
        Put16(offset + 2, count);
    }

    void Put(size_t offset, uint32_t value) { std::memcpy(mBytes.data() + offset, &value, sizeof value); }
    void Put16(size_t offset, uint16_t value) { std::memcpy(mBytes.data() + offset, &value, sizeof value); }

    Bytes mBytes;
};

// Handlers and replaced engine entries are lambdas without captures, so they find the running
// fixture through Rig(), which allows one rig at a time. A test can build argument records with
// the static helpers, turn them into objects with the Make methods, drive them with Step or Relay
// and then read mTrace.
class HunterRig : public UtilityObjFixture {
public:
    using Bytes = ArgsBuilder::Bytes;

    static constexpr uint32_t kNone = ArgsBuilder::kNone;
    // The action lists written here are aimed at this name, and SetUp registers mpListener under
    // it, so a fired list arrives there.
    static constexpr uint32_t kListenerName = 0x115E7E4;
    static constexpr uint32_t kControlName = 0xC0C0C0C0;
    // Hunter i is named base + i both in Settings and in MakeHunter; the two sums have to stay the
    // same.
    static constexpr uint32_t kHunterNameBase = 0xB0000000;
    static constexpr uint32_t kPointNameBase = 0xD0000000;
    static constexpr uint32_t kSignalName = 0x516A1000;
    static constexpr float kStep = 1.0f / 30.0f;
    // Action ids the fixtures' lists fire, so the trace tells them apart.
    static constexpr uint32_t kListActivate = 0xA0000012;
    static constexpr uint32_t kListDeactivate = 0xA0000016;
    static constexpr uint32_t kListHit = 0xA0000040;
    static constexpr uint32_t kListDamageLimit = 0xA0000220;
    static constexpr uint32_t kListWebRushHit = 0xA0000240;
    static constexpr uint32_t kListPointOffered = 0xA0000216;
    static constexpr uint32_t kListCrawlStart = 0xA0000076;
    static constexpr uint32_t kListCrawlEnd = 0xA0000080;
    static constexpr uint32_t kListOnWall = 0xA0000084;
    static constexpr uint32_t kListReleased = 0xC0000016;
    static constexpr uint32_t kListFirstActivation = 0xC0000020;
    static constexpr uint32_t kListPhaseEnd = 0xC0000024;
    static constexpr uint32_t kListPhaseEndSection = 0xC0000028;
    static constexpr uint32_t kListDeathSection = 0xC0000036;
    static constexpr uint32_t kListProgressBase = 0xC0000440;
    // The state number is added to these two bases, so a trace line tells both the state and
    // whether it was entered or left.
    static constexpr uint32_t kStateEnterBase = 0xE0000000;
    static constexpr uint32_t kStateExitBase = 0xF0000000;

    static HunterRig*& Rig()
    {
        static HunterRig* current = nullptr;
        return current;
    }

    // Eight upper-case digits with leading zeros, so kListHit is noted as "list A0000040" and 0x12
    // would read "00000012".
    static std::string Hex(uint32_t value)
    {
        char text[16];
        std::snprintf(text, sizeof text, "%08X", value);
        return text;
    }

    void Note(const std::string& line) { mTrace.push_back(line); }

    // The hunter's tuning: one variant.
    struct HunterOptions {
        // Variant i gets this value plus i: with two variants the default gives limits of 3 and 4,
        // which lets a test see which variant is in use.
        uint32_t damageLimit = 3;
        uint32_t damagePerHit = 1;
        uint32_t stagedEvents = 1;
        uint32_t variants = 1;
        uint32_t impact = kNone;
        // The list fired when a web-rush point is offered to the hero.
        bool pointOfferedList = false;
        // Sound records {bone, start, stop, parameter} at their offsets.
        std::vector<std::pair<size_t, std::vector<uint32_t>>> sounds;
        // The wall-walk lists and the state lists of the wall, shock-wave and
        // fight states.
        bool fightLists = false;
        uint32_t shockWaveTemplate = kNone;
        // The template of body part 7, which carries the web stages.
        uint32_t webPartTemplate = kNone;
        // Variant timings.
        float wallTime = 5.0f;
        float shockDelay = 7.0f;
        float shockTotalTime = 0.0f;
        float shockHiddenTime = 0.0f;
        float webRushTime = 10.0f;
        // Keys {time, attack number} of the attack curve.
        std::vector<std::pair<float, float>> attackKeys;
        // Further argument words {offset, value}, written last.
        std::vector<std::pair<size_t, uint32_t>> words;
    };

    // A tuning variant: its fixed fields, then the attack curve's keys.
    static Bytes Variant(const HunterOptions& options, uint32_t index)
    {
        // Bytes in front of the attack curve's keys. A key takes eight, so two keys give a record
        // of 76 + 16 = 92 bytes.
        constexpr size_t kFixed = 76;
        ArgsBuilder variant(0, kFixed + 8 * options.attackKeys.size());
        variant.U32(Hunter::kVariantDamageLimit, options.damageLimit + index)
            .U32(Hunter::kVariantDamagePerHit, options.damagePerHit)
            .F32(Hunter::kVariantWallTime, options.wallTime)
            .F32(Hunter::kVariantShockDelay, options.shockDelay)
            .F32(Hunter::kVariantShockTotalTime, options.shockTotalTime)
            .F32(Hunter::kVariantShockHiddenTime, options.shockHiddenTime)
            .F32(Hunter::kVariantWebRushTime, options.webRushTime);
        for (size_t offset : {size_t{12}, size_t{16}, size_t{56}})
            variant.U32(offset, kNone);
        // The curve is linked by 32-bit words, unlike Link's sixteen-bit pair: a zero, the
        // distance from the second word to the keys, and their count. Were the curve at 60, the
        // second word at 64 would hold 76 - 64 = 12.
        const size_t curve = Hunter::kVariantAttackCurve;
        variant.U32(curve, 0)
            .U32(curve + 4, static_cast<uint32_t>(kFixed - (curve + 4)))
            .U32(curve + 8, static_cast<uint32_t>(options.attackKeys.size()));
        for (size_t i = 0; i < options.attackKeys.size(); ++i)
            variant.F32(kFixed + 8 * i, options.attackKeys[i].first)
                .F32(kFixed + 8 * i + 4, options.attackKeys[i].second);
        return variant.Build();
    }

    static Bytes HunterArgs(const HunterOptions& options)
    {
        ArgsBuilder args(0, 248);
        // These go in first, so that a later write wins where it shares an offset.
        for (size_t offset : {24, 32, 44, 48, 52, 56, 60, 112, 116, 120, 124, 128, 224, 232, 236, 244})
            args.U32(offset, kNone);
        args.U32(Hunter::kArgControl, kControlName);
        args.U32(Hunter::kArgImpactEffect, options.impact);
        args.U32(Hunter::kArgShockWaveTemplate, options.shockWaveTemplate);
        args.U32(Hunter::kArgWebPartTemplate, options.webPartTemplate);
        std::vector<Bytes> variants;
        for (uint32_t i = 0; i < options.variants; ++i)
            variants.push_back(Variant(options, i));
        args.Array(Hunter::kArgVariants, variants);
        args.Actions(Hunter::kArgActivateActions, {kListActivate}, kListenerName);
        args.Actions(Hunter::kArgDeactivateActions, {kListDeactivate}, kListenerName);
        args.Actions(Hunter::kArgHitActions, {kListHit}, kListenerName);
        args.Actions(Hunter::kArgDamageLimitActions, {kListDamageLimit}, kListenerName);
        args.Actions(Hunter::kArgWebRushHitActions, {kListWebRushHit}, kListenerName);
        if (options.pointOfferedList)
            args.Actions(Hunter::kArgPointOfferedActions, {kListPointOffered}, kListenerName);
        // These three states get enter and exit lists in every hunter. The wall, shock-wave and
        // fight states get theirs only with fightLists; without it their block links stay zero
        // unless words fills them.
        std::vector<uint32_t> states = {Hunter::STATE_STREET_CRASH, Hunter::STATE_EXPLOSION, Hunter::STATE_DEAD};
        if (options.fightLists) {
            args.Actions(Hunter::kArgCrawlStartActions, {kListCrawlStart}, kListenerName);
            args.Actions(Hunter::kArgCrawlEndActions, {kListCrawlEnd}, kListenerName);
            args.Actions(Hunter::kArgOnWallActions, {kListOnWall}, kListenerName);
            states.insert(states.end(),
                          {Hunter::STATE_FLY_TO_WALL, Hunter::STATE_WALK_ON_WALL, Hunter::STATE_SHOCK_WAVE,
                           Hunter::STATE_FIGHT_CAT_AND_MOUSE, Hunter::STATE_FIGHT_VN_ON_ME});
        }
        // State blocks: enter and exit lists.
        for (uint32_t state : states) {
            // For state n the block fires 0xE0000000 + n on entry and 0xF0000000 + n on exit. It
            // is built whole and then appended as an array of one, which its self-relative links
            // survive.
            ArgsBuilder block(0, 20);
            block.Actions(Hunter::kStateBlockEnter, {kStateEnterBase + state}, kListenerName);
            block.Actions(Hunter::kStateBlockExit, {kStateExitBase + state}, kListenerName);
            args.Array(StateBlockOffset(state), {block.Build()});
        }
        std::vector<Bytes> staged;
        for (uint32_t i = 0; i < options.stagedEvents; ++i)
            staged.push_back(ArgsBuilder(0, 64).U32(12, i).Build());
        args.Array(Hunter::kArgStagedEvents, staged);
        for (const auto& [offset, fields] : options.sounds) {
            ArgsBuilder sound(0, BaseArgs::kHeaderSize + sizeof(uint32_t) * fields.size());
            for (size_t i = 0; i < fields.size(); ++i)
                sound.U32(BaseArgs::kHeaderSize + sizeof(uint32_t) * i, fields[i]);
            args.Array(offset, {sound.Build()});
        }
        // Applied after everything else, so a test can replace a field set above, a link included.
        for (const auto& [offset, value] : options.words)
            args.U32(offset, value);
        return args.Build();
    }

    // Offset of the state's block link in the hunter record. States without a case, STATE_DEAD
    // among them, share 192, so a state added to HunterArgs needs its own case or it would write
    // over the dead state's link.
    static size_t StateBlockOffset(uint32_t state)
    {
        switch (state) {
        case Hunter::STATE_FLY_TO_WALL:
            return 144;
        case Hunter::STATE_WALK_ON_WALL:
            return 156;
        case Hunter::STATE_STREET_CRASH:
            return 164;
        case Hunter::STATE_EXPLOSION:
            return 168;
        case Hunter::STATE_SHOCK_WAVE:
            return 172;
        case Hunter::STATE_FIGHT_CAT_AND_MOUSE:
            return 176;
        case Hunter::STATE_FIGHT_VN_ON_ME:
            return 180;
        default:
            return 192;
        }
    }

    // A hunter settings record of the control.
    static Bytes Settings(uint32_t hunter, uint32_t points, uint32_t reward = 0)
    {
        ArgsBuilder settings(0, 64);
        settings.U32(HunterInfo::kSettingsHunterName, kHunterNameBase + hunter);
        std::vector<Bytes> names;
        for (uint32_t p = 0; p < points; ++p)
            names.push_back(ArgsBuilder::Name(PointName(hunter, p)));
        settings.Array(HunterInfo::kSettingsWebRushPoints, names);
        settings.U32(HunterInfo::kSettingsTrailIndex, hunter);
        settings.U32(HunterInfo::kSettingsRewardSelector, reward);
        return settings.Build();
    }

    // A wave {hunters at the origin, threshold}.
    static Bytes Wave(const std::vector<uint32_t>& hunters, uint32_t threshold)
    {
        std::vector<Bytes> listed;
        for (uint32_t hunter : hunters) {
            ArgsBuilder entry(0, HunterControl::kWaveHunterPosition + 36);
            entry.U32(HunterControl::kWaveHunterIndex, hunter);
            // The position record is embedded in the entry and not linked, so its header of size
            // 36, type 0 and 1 is written by hand. The words from place + 16 to place + 24 stay
            // zero.
            const size_t place = HunterControl::kWaveHunterPosition;
            entry.U32(place, 36).U32(place + 4, 0).U32(place + 8, 1).U32(place + 12, kNone);
            entry.U32(place + 28, kNone);
            listed.push_back(entry.Build());
        }
        ArgsBuilder wave(0, 20);
        wave.Array(HunterControl::kWaveHunters, listed);
        wave.U32(HunterControl::kWaveThreshold, threshold);
        return wave.Build();
    }

    static Bytes Phase(uint32_t section, const std::vector<Bytes>& waves)
    {
        ArgsBuilder phase(0, 20);
        phase.U32(HunterControl::kSectionField, section);
        // Waves with different numbers of hunters differ in length; Array pads them to the
        // longest, which gives one stride for the whole array.
        phase.Array(HunterControl::kPhaseWaves, waves);
        return phase.Build();
    }

    static Bytes SectionActions(uint32_t section, uint32_t list)
    {
        ArgsBuilder entry(0, 20);
        entry.U32(HunterControl::kSectionField, section);
        entry.Actions(HunterControl::kSectionActions, {list}, kListenerName);
        return entry.Build();
    }

    struct ControlOptions {
        uint32_t hunters = 2;
        uint32_t points = 2;
        std::vector<Bytes> phases;
        uint32_t progress = 2;
    };

    static Bytes ControlArgs(const ControlOptions& options)
    {
        ArgsBuilder args(0, 48);
        std::vector<Bytes> settings;
        for (uint32_t i = 0; i < options.hunters; ++i)
            settings.push_back(Settings(i, options.points));
        args.Array(HunterControl::kArgHunters, settings);
        args.Actions(HunterControl::kArgReleasedActions, {kListReleased}, kListenerName);
        args.Actions(HunterControl::kArgFirstActivationActions, {kListFirstActivation}, kListenerName);
        args.Actions(HunterControl::kArgPhaseEndActions, {kListPhaseEnd}, kListenerName);
        // The section is read while the record is built, so a test that wants another one sets
        // smuiCurrentLevelSection before it makes the control. The death list below follows the
        // same rule.
        args.Array(HunterControl::kArgPhaseEndSectionActions,
                   {SectionActions(GameManager::smuiCurrentLevelSection, kListPhaseEndSection)});
        args.Array(HunterControl::kArgPhases, options.phases);
        args.Array(HunterControl::kArgDeathSectionActions,
                   {SectionActions(GameManager::smuiCurrentLevelSection, kListDeathSection)});
        args.U32(HunterControl::kArgSignalObject, kSignalName);
        std::vector<Bytes> progress;
        for (uint32_t i = 0; i < options.progress; ++i) {
            ArgsBuilder step(0, 16);
            step.Actions(HunterControl::kProgressList, {kListProgressBase + i}, kListenerName);
            progress.push_back(step.Build());
        }
        args.Array(HunterControl::kArgProgressActions, progress);
        return args.Build();
    }

    // Hunter 1, point 2 is 0xD0000102. Up to 0x100 points fit before the names run into the next
    // hunter's.
    static uint32_t PointName(uint32_t hunter, uint32_t point) { return kPointNameBase + hunter * 0x100 + point; }

protected:
    void SetUp() override
    {
        // The base fixture goes up before anything here and comes down after everything here, so
        // the globals are put back while it still stands.
        UtilityObjFixture::SetUp();
        Rig() = this;
        // These globals outlive a test. The section is saved although SetUp leaves it alone, so a
        // test may change it and TearDown puts it back.
        mSavedPlayer = PlayerData::smPlayerInfo;
        mpSavedHeightMap = PlayerData::smpHeightMapHelper;
        muiSavedHeroFlags = PlayerData::smuiHeroStateFlags;
        muiSavedSection = GameManager::smuiCurrentLevelSection;
        PlayerData::smpHeightMapHelper = &mHeightMap;
        PlayerData::smuiHeroStateFlags = 0;
        mpPreviousEngine = gpAPIEngine;
        // The table is copied whole and one entry replaced, so the other calls still reach the
        // engine's functions. The frame count then moves only when muiFrame does, which Step
        // raises.
        mEngine = *gpAPIEngine;
        mEngine.GetFrameCount = [] { return Rig()->muiFrame; };
        gpAPIEngine = &mEngine;

        mpListener = Recorder("listener", GAMEOBJ_BASE, kListenerName);
        // Takes the place of Recorder's handler: the listener notes fired lists by their action's
        // type id and passes over other messages without a trace line.
        Logic(mpListener)->mOnMessage = [](TestLogic&, uint32_t id, void* data) -> uint32_t {
            if (id == BaseLogic::kMsgDoAction)
                Rig()->Note("list " + Hex(static_cast<const ActionContext*>(data)->mpAction->muiTypeId));
            return 1;
        };
        mpHero = Recorder("hero", GAMEOBJ_3DOBJ, 0);
        PlayerData::smPlayerInfo.mhHero = mpHero->GetHandle();
        CombatTableManager::smhCombatTableManager = Recorder("combat", GAMEOBJ_BASE, 0)->GetHandle();
        CurrencyManager::smhMyHandle = Recorder("currency", GAMEOBJ_BASE, 0)->GetHandle();
        WebRushGhostManager::smhWebRushManager = Recorder("webrush", GAMEOBJ_BASE, 0)->GetHandle();
        PhotoSubjectManager::shPhotoSubjectManager = kNoGameObjHandle;
        GOGameObj* persistence = Recorder("persistence", GAMEOBJ_BASE, 0);
        PersistanceManager::smhMyHandle = persistence->GetHandle();
        // This object leaves no trace lines either. It answers a memory request with the address
        // of muiRecord, so a test can check what was written through it; with mbHasRecord off,
        // mpData stays as the sender left it.
        Logic(persistence)->mOnMessage = [](TestLogic&, uint32_t id, void* data) -> uint32_t {
            HunterRig& rig = *Rig();
            if (id == PersistanceManager::kMsgGetMemory && rig.mbHasRecord)
                static_cast<PersistanceManager::GetMemory_MsgData*>(data)->mpData = &rig.muiRecord;
            return 1;
        };
        mpSignal = Recorder("signal", GAMEOBJ_BASE, kSignalName);
        // The three recorders share the trace name "cam", so a line does not tell which of them
        // got the message.
        for (uint32_t name : {0x21AB0669u, 0x3460130Bu, 0x876E36B6u})
            Recorder("cam", GAMEOBJ_BASE, name);
    }

    void TearDown() override
    {
        // The saved pointer is set only by InstallRenderCamera and so also tells whether there is
        // a table to put back.
        if (mpSavedCamera != nullptr)
            gpAPICamera = mpSavedCamera;
        mpSavedCamera = nullptr;
        if (mpSavedShockGameObj != nullptr)
            gpAPIGameObj = mpSavedShockGameObj;
        mpSavedShockGameObj = nullptr;
        // mEngine is a member of this fixture, so the global must stop pointing at it before the
        // fixture is destroyed.
        gpAPIEngine = mpPreviousEngine;
        PlayerData::smPlayerInfo = mSavedPlayer;
        PlayerData::smpHeightMapHelper = mpSavedHeightMap;
        PlayerData::smuiHeroStateFlags = muiSavedHeroFlags;
        GameManager::smuiCurrentLevelSection = muiSavedSection;
        // The manager handles go to none and not to an earlier value, since the recorders behind
        // them were made for this test.
        CombatTableManager::smhCombatTableManager = kNoGameObjHandle;
        CurrencyManager::smhMyHandle = kNoGameObjHandle;
        WebRushGhostManager::smhWebRushManager = kNoGameObjHandle;
        PersistanceManager::smhMyHandle = kNoGameObjHandle;
        WebshotTargetModule::smTargetList.Clear();
        WebRushGhostManager::ResetDefaultCenterZone();
        WebRushGhostManager::smuiMinGhostPriority = 0;
        WebRushGhostManager::smuiMinTapGhostPriority = 0;
        Rig() = nullptr;
        UtilityObjFixture::TearDown();
    }

    // A render camera that sees every sphere, in place of the engine's; the
    // test may replace more of mCamera's entries. The rig puts the engine's
    // back when the test ends.
    void InstallRenderCamera()
    {
        // Call this once in a test: a second call would save mCamera itself as the table to
        // restore. Entries changed in mCamera afterwards take effect, because the global points at
        // it.
        mpSavedCamera = gpAPICamera;
        mCamera = *gpAPICamera;
        mhRenderCamera = Recorder("camera", GAMEOBJ_BASE, 0)->GetHandle();
        mCamera.GetRenderCam = [](uint32_t) { return Rig()->mhRenderCamera; };
        mCamera.IsSphereInFrustum = [](GameObjHandle, GetObjParams*, const BUVector3&, float) { return true; };
        gpAPICamera = &mCamera;
    }

    // Copies of mpShockTemplate become shock waves, built from ShockArgs when
    // mbRealCopies is on and recorders named "shock" otherwise, listed in
    // mCopies; every other copy is the engine's. The rig puts the engine's
    // table back when the test ends.
    void InstallShockCopies()
    {
        // As with the camera, one call a test. mpShockTemplate is read at each copy, so it may be
        // set after this call; while it is null the engine makes the copies.
        mpSavedShockGameObj = gpAPIGameObj;
        mShockGameObj = *gpAPIGameObj;
        mShockGameObj.Copy = [](GameObjHandle object, GetObjParams* params, const BaseArgs* args,
                                unsigned int flags) -> GameObjHandle {
            HunterRig& rig = *Rig();
            if (rig.mpShockTemplate == nullptr || object != rig.mpShockTemplate->GetHandle())
                return rig.mpSavedShockGameObj->Copy(object, params, args, flags);
            // A shock copy ignores the caller's params, args and flags, and has no name.
            GOGameObj* copy = rig.mbRealCopies ? rig.BuildGame("BossShockwave", GAMEOBJ_BASE, 0, ShockArgs())
                                               : rig.Recorder("shock", GAMEOBJ_BASE, 0);
            rig.mCopies.push_back(copy);
            return copy->GetHandle();
        };
        gpAPIGameObj = &mShockGameObj;
    }

    // No wall graph, nobody using it, no probe cache and an empty primitive
    // cache, as when a level starts.
    static void ResetWallGraph()
    {
        // These statics outlive a test and SetUp does not reset them, so a test that depends on a
        // fresh wall graph calls this itself.
        Hunter::ClearWallNodes();
        Hunter::smuiWallNodesUserCount = 0;
        Hunter::smuiWaitForCacheUpdateFrameCount = 0;
        Hunter::smuiWallNodesUpdateFrame = 0;
        Hunter::smhPhysicCache = kNoGameObjHandle;
        SphereMoveOnCol::smObjPrimCache.Init();
    }

    // A constructed test object of the type and name whose messages land in
    // the trace as "name id".
    GOGameObj* Recorder(const char* name, GameObjectTypes_e type, uint32_t nameCrc)
    {
        // Logic is used only after Constructor has run. Init and PostInit are left out, unlike in
        // BuildGame. A test may replace mOnMessage on the returned object, as SetUp does for the
        // listener.
        GOGameObj* object = Named("TestLogic", type, nameCrc);
        Instance(object)->Constructor();
        Logic(object)->mName = std::string(name);
        Logic(object)->mOnMessage = [](TestLogic& logic, uint32_t id, void*) -> uint32_t {
            Rig()->Note(logic.mName + " " + Hex(id));
            return 1;
        };
        return object;
    }

    // A listed, active object of the class, type and name, not constructed.
    GOGameObj* Named(const char* className, GameObjectTypes_e type, uint32_t nameCrc)
    {
        GOGameObj* object = type == GAMEOBJ_3DOBJ ? new GO3dObj(nameCrc) : new GOGameObj(nameCrc, type);
        object->GetHandle();
        object->flags |= GOGameObj::kFlagsFullyActive;
        mGameObjMgr->Register(object);
        // Name 0 means unnamed: such an object is reached by its handle, and several can exist
        // without competing for one name entry.
        if (nameCrc != 0)
            mGameObjMgr->SetObjectHandle(type, nameCrc, object->GetHandle());
        auto* instance = new GLLogicInstance;
        instance->SetLogicCodeHandle(Code(className)->GetHandle());
        object->AddLogicInstance(instance);
        return object;
    }

    // A built object of a game class with its argument record.
    GOGameObj* BuildGame(const char* className, GameObjectTypes_e type, uint32_t nameCrc, const Bytes& args)
    {
        // The record is kept in mArgs, so pointers into it stay good for the rest of the test.
        // When mArgs grows, the inner vectors are moved and their buffers stay where they are.
        mArgs.push_back(Words(args));
        GOGameObj* object = Named(className, type, nameCrc);
        // The parameter block is created before Constructor; then Constructor, Init and PostInit
        // run in that order with no frame in between.
        gpParamBlockMgrPtr->Create(reinterpret_cast<const BaseArgs*>(mArgs.back().data()),
                                   Instance(object)->mpParamBlock);
        Instance(object)->Constructor();
        Instance(object)->Init();
        Instance(object)->GetLogic()->PostInit();
        return object;
    }

    GOGameObj* MakeHunter(uint32_t index) { return MakeHunter(index, HunterOptions{}); }

    GOGameObj* MakeHunter(uint32_t index, const HunterOptions& options)
    {
        return BuildGame("Hunter", GAMEOBJ_3DOBJ, kHunterNameBase + index, HunterArgs(options));
    }

    GOGameObj* MakeControl(const ControlOptions& options)
    {
        return BuildGame("HunterControl", GAMEOBJ_BASE, kControlName, ControlArgs(options));
    }

    void MakePoints(uint32_t hunter, uint32_t points)
    {
        // The count should match ControlOptions::points, so that each point name the control lists
        // for this hunter has an object behind it.
        for (uint32_t p = 0; p < points; ++p)
            Recorder("point", GAMEOBJ_BASE, PointName(hunter, p));
    }

    // Hands the hunter its set-up info, stands it with its centre at the
    // point facing +z and switches it on.
    static void SetUpAndActivate(GOGameObj* hunter, HunterInfo& info, const BXVector3& centre)
    {
        // The handle goes into info before the set-up message hands info over, and the position is
        // set before activation, so the hunter is switched on where it is to stand.
        info.mhHunter = hunter->GetHandle();
        Send(hunter, Hunter::kMsgSetUp, &info);
        const BUVector3 up(0, 1, 0);
        const BUVector3 front(0, 0, 1);
        // SetPos takes the object's origin, which lies kfCentreHeight below the centre: a centre
        // at y 10 gives an origin at 10 - kfCentreHeight.
        const BUVector3 origin = centre - BXVector3(0, Hunter::kfCentreHeight, 0);
        GLAPIGameObj::SetPos(hunter->GetHandle(), nullptr, &up, &front, &origin);
        Send(hunter, Hunter::kMsgActivate, nullptr);
    }

    // A level action relayed to the hunter with its u32 fields.
    static void Relay(GOGameObj* hunter, uint32_t id, const std::vector<uint32_t>& values)
    {
        // A twelve-byte header and then the values: two values make a size of 20, with the first
        // at offset 12. The id travels as the message id and is not written in the record.
        std::vector<uint32_t> record = {static_cast<uint32_t>(12 + 4 * values.size()), 0x12345678u, 1};
        record.insert(record.end(), values.begin(), values.end());
        // Record and context are locals, so they are good only until this method returns.
        ActionContext context(kNoGameObjHandle, 0);
        context.mpAction = reinterpret_cast<const BaseArgs*>(record.data());
        Send(hunter, id, &context);
    }

    void FlushAll()
    {
        for (EngineStates_e phase :
             {ENGINE_STATE_FLUSH_PHASE_0, ENGINE_STATE_FLUSH_PHASE_1, ENGINE_STATE_FLUSH_PHASE_2})
            mLogicMgr->ProcessPostedMessages(phase);
    }

    // One frame of the objects, then the posted messages.
    void Step(const std::vector<GOGameObj*>& objects, float dt = kStep)
    {
        // Counted before the objects run, so the first Step is frame 2. Objects run in the order
        // given, and posted messages go out only after the last of them.
        ++muiFrame;
        for (GOGameObj* object : objects)
            Frame(object, dt);
        FlushAll();
    }

    static uint32_t Slot(GOGameObj* object, uint32_t slot)
    {
        return Instance(object)->GetLogic()->GetCurrentState(slot);
    }

    // A shock wave without levels: harmless, it runs to its end once told
    // to build up.
    static Bytes ShockArgs()
    {
        ArgsBuilder args(0, 0x44);
        for (size_t offset :
             {BossShockwave::kArgEmitterTemplate, BossShockwave::kArgSphereTemplate, BossShockwave::kArgRingTemplate})
            args.U32(offset, kNone);
        return args.Build();
    }

    static std::vector<uint32_t> Words(const Bytes& bytes)
    {
        // Rounds up to whole words, so 21 bytes take six and the last three bytes are zero. The
        // word vector also gives the record the four-byte alignment its 32-bit fields need.
        std::vector<uint32_t> words((bytes.size() + 3) / 4);
        std::memcpy(words.data(), bytes.data(), bytes.size());
        return words;
    }

    // The trace lines that start with prefix.
    std::vector<std::string> TraceOf(const std::string& prefix) const
    {
        std::vector<std::string> lines;
        for (const std::string& line : mTrace) {
            // Searching back from position 0 tests only the start of the line, so "list" finds
            // "list A0000040" but no line that has the word further on. An empty prefix returns
            // the whole trace.
            if (line.rfind(prefix, 0) == 0)
                lines.push_back(line);
        }
        return lines;
    }

    std::vector<std::string> mTrace;
    std::vector<std::vector<uint32_t>> mArgs;
    HeightMapHelper mHeightMap;
    GOGameObj* mpListener = nullptr;
    GOGameObj* mpSignal = nullptr;
    GOGameObj* mpHero = nullptr;
    bool mbHasRecord = true;
    uint32_t muiRecord = 0;
    uint32_t muiFrame = 1;
    APICamera mCamera;
    GameObjHandle mhRenderCamera = kNoGameObjHandle;
    GOGameObj* mpShockTemplate = nullptr;
    std::vector<GOGameObj*> mCopies;
    // Read at the moment of a copy, so one test can have both real waves and recorders.
    bool mbRealCopies = false;

private:
    APICamera* mpSavedCamera = nullptr;
    // gpAPIGameObj points at this table once InstallShockCopies has run; the saved original is
    // still called for copies of other objects.
    APIGameObj mShockGameObj;
    APIGameObj* mpSavedShockGameObj = nullptr;
    PlayerData::PlayerInfo mSavedPlayer;
    HeightMapHelper* mpSavedHeightMap = nullptr;
    APIEngine mEngine;
    APIEngine* mpPreviousEngine = nullptr;
    uint32_t muiSavedHeroFlags = 0;
    uint32_t muiSavedSection = 0;
};

// Fixture of the reaction-module tests: the enemy rig with an animation
// list naming an animation for each kind a test asks for, an animation API
// that keeps what plays on each cue (and notes every play), and a squad
// mate that notes the messages it gets.
#pragma once

#include <algorithm>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "../../NPC/BaseEnemyRig.h"
#include "Engine/GameLogic/GLAPIAnimation.h"

class HurtReactionRig : public BaseEnemyRig {
public:
    static HurtReactionRig*& Current()
    {
        static HurtReactionRig* current = nullptr;
        return current;
    }

protected:
    // The animation of a kind: its name in the list.
    static constexpr uint32_t Anim(uint32_t kind) { return 0xA0000000u + kind; }

    void SetUp() override
    {
        BaseEnemyRig::SetUp();
        Current() = this;
        mpPreviousAnimation = gpAPIAnimation;
        mAnimation = *gpAPIAnimation;
        mAnimation.AnimCuePlay = [](GameObjHandle, GetObjParams*, const AnimCueGetParams& cue,
                                    const AnimCuePlayParams* play) -> unsigned int {
            Current()->mPlaying[cue.muiNameCRC] = play->muiCue;
            Current()->mPlays.push_back({cue.muiNameCRC, *play});
            return 1;
        };
        mAnimation.AnimCueGetPlaying = [](GameObjHandle, GetObjParams*, const AnimCueGetParams& cue) -> unsigned int {
            const auto found = Current()->mPlaying.find(cue.muiNameCRC);
            return found != Current()->mPlaying.end() ? found->second : kNoResourceHandle;
        };
        mAnimation.AnimCueStop = [](GameObjHandle, GetObjParams*, const AnimCueGetParams& cue) {
            Current()->mPlaying.erase(cue.muiNameCRC);
        };
        gpAPIAnimation = &mAnimation;
    }

    void TearDown() override
    {
        gpAPIAnimation = mpPreviousAnimation;
        Current() = nullptr;
        BaseEnemyRig::TearDown();
    }

    // The enemy package with an animation of each kind, one enemy of it in
    // squad kSquad, initialised and flushed.
    GOGameObj* MakeEnemy(const std::vector<uint32_t>& kinds)
    {
        std::vector<std::pair<uint32_t, uint32_t>> entries;
        for (uint32_t kind : kinds)
            entries.emplace_back(Anim(kind), kind);
        mSlotBlocks[EnemyParamsHelper::SLOT_ANIMATIONS] = {AnimListBlock(entries)};
        AddEnemyPackage();
        GOGameObj* object = Place({{BaseEnemy::kArgSquads, kOneSquad}}, {kSquad});
        Instance(object)->Init();
        Instance(object)->PostInit();
        FlushAll();
        TakeLogicLog();
        mPlays.clear();
        return object;
    }

    // A test logic registered as a member of squad kSquad.
    GOGameObj* SquadMate(const char* name)
    {
        GOGameObj* mate = Built(name);
        SquadManager::mSquadArray[kSquad].mMembers.PushBack(SquadManager::Member{mate->GetHandle(), nullptr});
        return mate;
    }

    // Runs frames of the enemy: pending changes, updates, posted messages.
    void Frames(GOGameObj* object, int count, float step = 0.1f)
    {
        for (int i = 0; i < count; ++i) {
            GLLogicInstance* instance = Instance(object);
            GLLogicMgrBC::PushLogicInstance(instance);
            instance->HandleStateTransition();
            instance->UpdateState(step);
            instance->HandleStateTransition();
            GLLogicMgrBC::PopLogicInstance();
            FlushAll();
        }
    }

    // The end of the animation of a kind, as the engine reports it.
    void EndAnim(GOGameObj* object, uint32_t kind)
    {
        AnimCueEnd_MsgData end;
        end.muiCue = Anim(kind);
        for (auto it = mPlaying.begin(); it != mPlaying.end(); ++it) {
            if (it->second == Anim(kind)) {
                mPlaying.erase(it);
                break;
            }
        }
        Send(object, BaseEnemyModule::kMsgAnimEnd, &end);
        FlushAll();
    }

    // The kinds played on the cue, in order.
    std::vector<uint32_t> PlayedOn(uint32_t cue) const
    {
        std::vector<uint32_t> kinds;
        for (const auto& [on, params] : mPlays)
            if (on == cue)
                kinds.push_back(params.muiCue - Anim(0));
        return kinds;
    }

    static size_t Received(const char* name, uint32_t id)
    {
        const std::string line = "Message " + std::string(name) + " " + std::to_string(id);
        return static_cast<size_t>(std::count(LogicLog().begin(), LogicLog().end(), line));
    }

    std::map<uint32_t, ResourceHandle> mPlaying;
    std::vector<std::pair<uint32_t, AnimCuePlayParams>> mPlays;

private:
    APIAnimation mAnimation{};
    APIAnimation* mpPreviousAnimation = nullptr;
};

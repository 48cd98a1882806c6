// Fixture of the enemy manager tests: the enemy object rig with logic
// objects of a named class placed from argument words.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "../NPC/BaseEnemyRig.h"

class ManagerRig : public BaseEnemyRig {
protected:
    static constexpr uint32_t kRecordType = 0xE4E;

    // A logic object of the class, its record the header then the words
    // (from +0x0c), constructed.
    GOGameObj* PlaceLogic(const char* className, const std::vector<uint32_t>& fields = {})
    {
        std::vector<uint32_t> words{0, kRecordType, 1};
        words.insert(words.end(), fields.begin(), fields.end());
        words[0] = static_cast<uint32_t>(words.size() * 4);
        mArgs.push_back(std::make_unique<std::vector<uint32_t>>(std::move(words)));
        GOGameObj* object = Object(className);
        gpParamBlockMgrPtr->Create(reinterpret_cast<const BaseArgs*>(mArgs.back()->data()),
                                   Instance(object)->mpParamBlock);
        Instance(object)->Constructor();
        return object;
    }

    template <class T>
    static T* LogicOf(GOGameObj* object)
    {
        return static_cast<T*>(Instance(object)->GetLogic());
    }

    // Runs fn as the object's logic.
    template <class Fn>
    static void AsLogic(GOGameObj* object, Fn fn)
    {
        GLLogicMgrBC::PushLogicInstance(Instance(object));
        fn();
        GLLogicMgrBC::PopLogicInstance();
    }
};

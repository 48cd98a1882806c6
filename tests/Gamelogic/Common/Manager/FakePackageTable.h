// A package table behind the engine API's package family for the level
// manager's tests: loads and unloads take a scripted number of frames,
// packages carry dependency lists and reference counts, a load can fail,
// and a test can unload a package behind the manager's back. Every call is
// logged in order.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "Engine/GameLogic/GLAPIPackage.h"
#include "Engine/Package/PKPackageInfo.h"

// Stands in for the engine's package system. Table gives out the function slots, a test fills
// packages with its script, and Frame moves time on. Only the outer Load, Unload and Activate
// calls made through the slots enter the log, not the loads of dependencies they cause.
class FakePackageTable {
public:
    // A package is unloaded while listed is false, and loading while it is listed with none of
    // loaded, failed and unloading set. The frame counts, failLoad and dependencies are the test's
    // script and survive an unload; the other fields are running state.
    struct Package {
        uint32_t refs = 0;
        bool listed = false;
        bool loaded = false;
        bool failed = false;
        bool unloading = false;
        bool failLoad = false;
        uint32_t framesLeft = 0;
        uint32_t loadFrames = 1;
        uint32_t unloadFrames = 1;
        uint32_t activations = 0;
        uint32_t pausedMask = 0;
        uint32_t renderMask = 0;
        std::vector<uint16_t> dependencies;
    };

    // The slots answer from the table that was built last, so only one table should exist at a
    // time.
    FakePackageTable() { Current() = this; }
    ~FakePackageTable() { Current() = nullptr; }

    // The package family's slots, answered by this table.
    APIPackage Table()
    {
        APIPackage table{};
        table.FillNotInit();
        table.Load = [](uint32_t id, uint32_t, LoadingPriorities_e) { Current()->Load(id, true); };
        table.Unload = [](uint32_t id) { Current()->Unload(id, true); };
        table.IsLoaded = [](uint32_t id) { return Current()->IsLoaded(id); };
        table.IsLoading = [](uint32_t id) {
            const Package* p = Current()->Find(id);
            return p != nullptr && p->listed && !p->loaded && !p->failed && !p->unloading;
        };
        // A package on its way out still counts as listed, so it is neither loaded nor unloaded
        // until its frames have passed.
        table.IsUnloaded = [](uint32_t id) {
            const Package* p = Current()->Find(id);
            return p == nullptr || !p->listed;
        };
        table.HasLoadFailed = [](uint32_t id) {
            const Package* p = Current()->Find(id);
            return p != nullptr && p->listed && p->failed;
        };
        table.IsActivated = [](uint32_t id) {
            const Package* p = Current()->Find(id);
            return Current()->IsLoaded(id) && p->activations > 0;
        };
        // Activations are counted, so two calls with on need two with off. An extra off is
        // ignored, which keeps the unsigned count from wrapping.
        table.Activate = [](uint32_t id, bool on, bool) {
            Package& p = Current()->packages[id];
            Current()->Log("Activate " + std::to_string(id) + (on ? " on" : " off"));
            if (on)
                ++p.activations;
            else if (p.activations > 0)
                --p.activations;
        };
        table.Pause = [](uint32_t id, uint32_t mask) { Current()->packages[id].pausedMask = mask; };
        table.GetPausedMask = [](uint32_t id) { return Current()->packages[id].pausedMask; };
        table.SetRenderCamMask = [](uint32_t id, uint32_t mask) { Current()->packages[id].renderMask = mask; };
        table.GetInformation = [](uint32_t id, PKPackageInfo& info) {
            const Package* p = Current()->Find(id);
            if (p == nullptr)
                return false;
            info = PKPackageInfo{};
            info.uiDependencyCount = static_cast<uint32_t>(p->dependencies.size());
            for (size_t i = 0; i < p->dependencies.size() && i < PKPackageInfo::kMaxDependencies; ++i)
                info.auiDependencies[i] = p->dependencies[i];
            return true;
        };
        return table;
    }

    // One frame of the package system: loads and unloads move on.
    void Frame()
    {
        for (auto& [id, p] : packages) {
            // Settled packages are passed over. Unloading is tested first because a package being
            // unloaded still has its loaded or failed flag set.
            if (!p.listed || (!p.unloading && (p.loaded || p.failed)))
                continue;
            // The step completes in the frame that brings the count to 0: with 2 frames the first
            // call leaves 1 and goes on, the second finishes. A count of 0 finishes at the next
            // call, just as 1 does.
            if (p.framesLeft > 0 && --p.framesLeft > 0)
                continue;
            if (p.unloading) {
                // Everything is reset except the script, so the same package can be loaded again
                // and behaves as before.
                p = Package{0, false, false, false,         false, p.failLoad, 0, p.loadFrames, p.unloadFrames,
                            0, 0,     0,     p.dependencies};
            } else if (p.failLoad) {
                p.failed = true;
            } else {
                p.loaded = true;
            }
        }
    }

    // Someone else drops every reference of the package.
    void ExternalUnload(uint32_t id)
    {
        Package& p = packages[id];
        // Setting the count to 1 makes the single Unload below drop the last reference, however
        // many were held. The dependencies lose one reference each.
        p.refs = 1;
        Unload(id, false);
    }

    bool IsLoaded(uint32_t id) const
    {
        const Package* p = Find(id);
        return p != nullptr && p->listed && p->loaded && !p->unloading && !p->failed;
    }

    const Package* Find(uint32_t id) const
    {
        auto it = packages.find(id);
        return it != packages.end() ? &it->second : nullptr;
    }

    void Log(const std::string& call) { calls.push_back(call); }

    std::map<uint32_t, Package> packages;
    std::vector<std::string> calls;

private:
    static FakePackageTable*& Current()
    {
        static FakePackageTable* current = nullptr;
        return current;
    }

    // Every call takes a reference on the package and on all its dependencies, even when it is
    // loaded already; the countdown starts only if it was not listed. Loading during an unload
    // cancels the unload and keeps the loaded flag. The dependencies must not form a circle, as
    // the recursion has no other end.
    void Load(uint32_t id, bool logged)
    {
        if (logged)
            Log("Load " + std::to_string(id));
        Package& p = packages[id];
        ++p.refs;
        if (!p.listed) {
            p.listed = true;
            p.loaded = false;
            p.failed = false;
            p.framesLeft = p.loadFrames;
        }
        p.unloading = false;
        for (uint16_t dependency : std::vector<uint16_t>(p.dependencies))
            Load(dependency, false);
    }

    void Unload(uint32_t id, bool logged)
    {
        if (logged)
            Log("Unload " + std::to_string(id));
        Package& p = packages[id];
        // A package without references is left alone, so neither its own count nor those of its
        // dependencies drop too far.
        if (p.refs == 0)
            return;
        for (uint16_t dependency : std::vector<uint16_t>(p.dependencies))
            Unload(dependency, false);
        // The recursion may have added entries to the map, but std::map keeps references valid, so
        // p can still be used.
        if (--p.refs > 0)
            return;
        p.unloading = true;
        p.activations = 0;
        p.framesLeft = p.unloadFrames;
    }
};

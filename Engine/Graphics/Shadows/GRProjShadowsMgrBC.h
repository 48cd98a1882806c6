// The base of the projected-shadow managers (3D-object shadows, light
// shadows): the cache generation their layers provide, the manager lock and
// the membership lists they keep of lights and objects.
#pragma once

#include <algorithm>
#include <cstdint>
#include <vector>

#include "BaseUtils/Multithread/BUCriticalSection.h"

struct GR3dObjShadowCasterInfos;
struct GRProjShadowCache;

class GRProjShadowsMgrBC {
public:
    GRProjShadowsMgrBC() = default;
    virtual ~GRProjShadowsMgrBC() = default;
    GRProjShadowsMgrBC(const GRProjShadowsMgrBC&) = delete;
    GRProjShadowsMgrBC& operator=(const GRProjShadowsMgrBC&) = delete;

    virtual void GenerateCache(GRProjShadowCache* cache, const GR3dObjShadowCasterInfos* infos) = 0;

protected:
    // Members of one list, each marked by a bit of its own flag word so that
    // joining twice or leaving a list never joined does nothing.
    template <class T>
    class MemberList {
    public:
        // Under the manager lock.
        bool Add(T* member, uint32_t& flags, uint32_t mark)
        {
            if (flags & mark)
                return false;
            flags |= mark;
            mMembers.push_back(member);
            return true;
        }
        bool Remove(T* member, uint32_t& flags, uint32_t mark)
        {
            if (!(flags & mark))
                return false;
            flags &= ~mark;
            const auto it = std::find(mMembers.begin(), mMembers.end(), member);
            if (it != mMembers.end()) {
                *it = mMembers.back();
                mMembers.pop_back();
            }
            return true;
        }
        uint32_t GetCount() const { return static_cast<uint32_t>(mMembers.size()); }
        T* Get(uint32_t index) const { return mMembers[index]; }

    private:
        std::vector<T*> mMembers;
    };

    // Guards the manager's membership lists against registrations from
    // loading code.
    mutable BUCriticalSection mCS;
};

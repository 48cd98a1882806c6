// A randomised model check of the game-object model: seeded sequences of
// create, parent, reparent, move, activate, kill and query run against the
// manager and against a plain reference model, compared after every step on
// handle resolution, parent links, activity, lists, query results and
// world matrices. A second test runs the same sequences while another
// thread takes and releases handles.
#include <algorithm>
#include <atomic>
#include <cstdint>
#include <iterator>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "Engine/GameLogic/GetObjParams.h"
#include "Engine/GameObj/GOGameObjMgrBC.h"
#include "GOGameObjTestFixture.h"

namespace GOGameObjModelTest_cpp {

namespace {

using Mgr = GOGameObjMgrBC;

constexpr unsigned kSeeds[] = {1u, 0xC0FFEEu, 20261212u};
constexpr int kStepsPerSeed = 3000;
// Also bounds the list walks in CheckState, so that a list linked into a loop ends in a failed
// check and not in a hang.
constexpr size_t kMaxLive = 48;
// Model::Select walks the types in this order and expects the manager to do the same. ContinueHeld
// compares the enum values directly, so the entries must stay in ascending order.
constexpr GameObjectTypes_e kTypes[] = {GAMEOBJ_BASE, GAMEOBJ_3DOBJ, GAMEOBJ_EMITTER, GAMEOBJ_LIGHT};

// Deterministic on every standard library.
class Rng {
public:
    // The state must not start at 0, because the xorshift in Next would then give 0 for ever. Seed
    // 1 starts at 2654435762.
    explicit Rng(uint32_t seed) : mState(seed * 2654435761u + 1u) {}
    uint32_t Next()
    {
        mState ^= mState << 13;
        mState ^= mState >> 17;
        mState ^= mState << 5;
        return mState;
    }
    // n must not be 0. Chance(30) is true for the values 0 to 29 out of 0 to 99.
    unsigned Below(unsigned n) { return Next() % n; }
    bool Chance(unsigned percent) { return Below(100) < percent; }
    // Whole numbers from -20 to 20, as exact products need.
    float Coord() { return static_cast<float>(static_cast<int>(Below(41)) - 20); }

private:
    uint32_t mState;
};

// Row-vector 4x4: quarter turns about Z and whole-number translations keep
// every product exact, so the model and the engine agree to the bit.
struct Mat {
    float m[4][4];
};

Mat Identity()
{
    Mat r{};
    for (int i = 0; i < 4; ++i)
        r.m[i][i] = 1.0f;
    return r;
}

// With row vectors a is applied first and b second, so a world matrix is Mul(local, parent's
// world).
Mat Mul(const Mat& a, const Mat& b)
{
    Mat r{};
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
            for (int k = 0; k < 4; ++k)
                r.m[i][j] += a.m[i][k] * b.m[k][j];
    return r;
}

// turns must be 0 to 3. With one turn and a translation of (5, 0, 0), the point (2, 0, 0) goes to
// (5, 2, 0).
Mat QuarterTurn(unsigned turns, float x, float y, float z)
{
    static constexpr float kCos[] = {1.0f, 0.0f, -1.0f, 0.0f};
    static constexpr float kSin[] = {0.0f, 1.0f, 0.0f, -1.0f};
    Mat r = Identity();
    r.m[0][0] = kCos[turns];
    r.m[0][1] = kSin[turns];
    // For turns 0 and 2 this is -0.0, which still compares equal to 0.0 in Same.
    r.m[1][0] = -kSin[turns];
    r.m[1][1] = kCos[turns];
    r.m[3][0] = x;
    r.m[3][1] = y;
    r.m[3][2] = z;
    return r;
}

BUMatrix ToEngine(const Mat& a)
{
    BUMatrix r;
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
            r.m[i][j] = a.m[i][j];
    return r;
}

bool Same(const Mat& a, const BUMatrix& b)
{
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
            if (a.m[i][j] != b.m[i][j])
                return false;
    return true;
}

// One object as the model sees it. A killed entry stays in the live map until Frame removes it,
// just as the engine keeps the object until its kills are processed. A parent of -1 means a root.
struct Entry {
    GOGameObj* object;
    GameObjHandle handle;
    GameObjectTypes_e type;
    int parent = -1;
    Mat local = Identity();
    bool active = false;
    bool killed = false;
};

// What the game-object model should be: objects by creation number (the
// order of the manager's type lists), pending activation requests by
// object (the last one wins), and the handles of deleted objects.
class Model {
public:
    std::map<int, Entry> live;
    std::map<int, bool> pendingActivate;
    std::vector<GameObjHandle> stale;
    // Never reused within a sequence, so the order of ids in the map is the order of creation.
    int nextId = 0;

    // Walks up to the root. A child at local (1, 0, 0) under a parent turned once and placed at
    // (5, 0, 0) ends up at (5, 1, 0).
    Mat World(int id) const
    {
        const Entry& e = live.at(id);
        return e.parent < 0 ? e.local : Mul(e.local, World(e.parent));
    }

    // True if of is node itself or lies above it. The order of the arguments matters: with 1 the
    // parent of 2 and 2 the parent of 3, (3, 1) is true and (1, 3) is false.
    bool IsSelfOrAncestor(int node, int of) const
    {
        for (int n = node; n >= 0; n = live.at(n).parent)
            if (n == of)
                return true;
        return false;
    }

    // Matching objects in list order: by type, then by creation.
    template <typename Pred>
    std::vector<int> Select(Pred pred) const
    {
        std::vector<int> out;
        // The type loop is the outer one because results are grouped by type first; the map then
        // supplies creation order inside each type. Killed objects are left out, as queries must
        // not return them.
        for (GameObjectTypes_e type : kTypes)
            for (const auto& [id, e] : live)
                if (e.type == type && !e.killed && pred(id, e))
                    out.push_back(id);
        return out;
    }

    // Gives -2 for an object the model does not know, which stays apart from both real ids and the
    // -1 used for no parent.
    int IdOf(const GOGameObj* object) const
    {
        for (const auto& [id, e] : live)
            if (e.object == object)
                return id;
        return -2;
    }
};

class GOGameObjModelTest : public GOGameObjTestFixture {
protected:
    // Plays one seeded sequence and checks the whole state after every step. The query record held
    // lives as long as the sequence, so that its cursor can outlast many frames; heldCursor is the
    // model's id for that cursor, or -1 if there is none.
    void RunSequence(unsigned seed)
    {
        Rng rng(seed);
        Model model;
        GetObjParams held;
        held.muiFlags = 0;
        int heldCursor = -1;
        for (int step = 0; step < kStepsPerSeed; ++step) {
            mWhere = "seed " + std::to_string(seed) + " step " + std::to_string(step);
            Step(rng, model, held, heldCursor);
            CheckState(model);
            // After a mismatch the model and the engine have parted, so further steps would only
            // report consequences of the first one.
            if (HasFatalFailure() || HasFailure())
                return;
        }
        // Settles activation requests and kills still pending from the last steps before
        // everything is killed.
        Frame(model, heldCursor);
        CheckState(model);
        // Leaves the manager empty for the next sequence.
        for (auto& [id, e] : model.live) {
            e.killed = true;
            e.object->Kill();
        }
        Frame(model, heldCursor);
        CheckState(model);
    }

    // Needs at least one live object, which Step ensures by creating while there are fewer than
    // two. Killed objects not yet deleted can be picked too, so the other operations also run on
    // them.
    int PickLive(Rng& rng, const Model& model)
    {
        auto it = model.live.begin();
        std::advance(it, rng.Below(static_cast<unsigned>(model.live.size())));
        return it->first;
    }

    void Step(Rng& rng, Model& model, GetObjParams& held, int& heldCursor)
    {
        // The limits below are cumulative: 12 to 29 links, 30 to 33 tries a cycle, and so on up to
        // 92 to 99 for the held query. With 48 objects live, 0 to 11 no longer creates but falls
        // through to Parent.
        const unsigned op = rng.Below(100);
        if (model.live.size() < 2 || (op < 12 && model.live.size() < kMaxLive))
            return Create(rng, model);
        if (op < 30)
            return Parent(rng, model);
        if (op < 34)
            return RefuseCycle(rng, model);
        if (op < 40)
            return Leave(rng, model);
        if (op < 50)
            return Move(rng, model);
        if (op < 60)
            return Activation(rng, model);
        if (op < 65)
            return Kill(rng, model);
        if (op < 72)
            return Frame(model, heldCursor);
        if (op < 80)
            return Resolve(rng, model);
        if (op < 86)
            return QueryByType(rng, model);
        if (op < 92)
            return QueryByDistance(rng, model);
        ContinueHeld(model, held, heldCursor);
    }

    void Create(Rng& rng, Model& model)
    {
        const GameObjectTypes_e type = kTypes[rng.Below(4)];
        const bool active = rng.Chance(70);
        GOGameObj* object = Listed(type, active);
        ASSERT_NE(object->handle, GOGameObj::kNoHandle) << mWhere;
        // Assumes that a new object is a root with an identity matrix; the next CheckState
        // confirms it.
        model.live[model.nextId++] = {object, object->handle, type, -1, Identity(), active, false};
    }

    void Parent(Rng& rng, Model& model)
    {
        const int p = PickLive(rng, model);
        const int c = PickLive(rng, model);
        Entry& child = model.live.at(c);
        // The model changes only for a link that is allowed and new. A root keeps its local
        // matrix, now read relative to p. A child with another parent first takes its world matrix
        // as its local one: at world (6, 0, 0) and moved under a parent at (10, 0, 0), it ends up
        // at (16, 0, 0).
        if (!model.IsSelfOrAncestor(p, c) && child.parent != p) {
            if (child.parent >= 0)
                child.local = model.World(c);
            child.parent = p;
        }
        // Called even where the model changed nothing, so the engine must itself ignore a self
        // link, a cycle or a repeated link.
        model.live.at(p).object->AddChild(child.object);
    }

    // The child is the parent or one of its ancestors: both ways of linking refuse.
    void RefuseCycle(Rng& rng, Model& model)
    {
        const int p = PickLive(rng, model);
        std::vector<int> chain;
        // Holds p first, then each ancestor up to the root, so the pick below is always a link
        // that must be refused. The model is left alone, and the next CheckState finds any link
        // that was made after all.
        for (int n = p; n >= 0; n = model.live.at(n).parent)
            chain.push_back(n);
        const int c = chain[rng.Below(static_cast<unsigned>(chain.size()))];
        GOGameObj* parent = model.live.at(p).object;
        GOGameObj* child = model.live.at(c).object;
        parent->AddChild(child);
        parent->AddGOChild(child);
    }

    void Leave(Rng& rng, Model& model)
    {
        const int c = PickLive(rng, model);
        Entry& e = model.live.at(c);
        const bool restoreLocal = rng.Chance(30);
        // The world matrix has to be read before the parent is cleared. For a child at local (1,
        // 0, 0) under a parent at (5, 0, 0), leaving without restoreLocal gives local (6, 0, 0)
        // and the object stays in place; with it the local matrix stays (1, 0, 0) and the object
        // jumps.
        if (e.parent >= 0 && !restoreLocal)
            e.local = model.World(c);
        e.parent = -1;
        e.object->LeaveParent(restoreLocal);
    }

    void Move(Rng& rng, Model& model)
    {
        const int id = PickLive(rng, model);
        Entry& e = model.live.at(id);
        const unsigned turns = rng.Below(4);
        // Drawn in separate statements, since the order in which call arguments are evaluated is
        // unspecified and could change what a seed produces.
        const float x = rng.Coord();
        const float y = rng.Coord();
        const float z = rng.Coord();
        e.local = QuarterTurn(turns, x, y, z);
        if (rng.Chance(50)) {
            e.object->SetPos(ToEngine(e.local), true, true, false);
            return;
        }
        // The second way to move: the matrix is written directly, and UpdateFrame must then bring
        // the world matrices of the object and its descendants up to date, as CheckState compares
        // them right after this step.
        e.object->localMatrix = ToEngine(e.local);
        e.object->UpdateFrame();
    }

    void Activation(Rng& rng, Model& model)
    {
        const int id = PickLive(rng, model);
        Entry& e = model.live.at(id);
        const bool on = rng.Chance(50);
        // Half of the changes are queued and show only after the next Frame. A queued request also
        // overrides a direct call made after it: queue on, switch off directly, and Frame leaves
        // the object active.
        if (rng.Chance(50)) {
            model.pendingActivate[id] = on;
            mManager->PushObjActivateRequest(e.object, on ? Mgr::kRequestActivate : Mgr::kRequestDeactivateUnregister);
            return;
        }
        e.active = on;
        if (on)
            e.object->Activate();
        else
            e.object->DeActivate(false);
    }

    // Marks the object and all its descendants. The recursion ends because the parent links never
    // form a cycle, and changing flags does not disturb the map loops still running in outer
    // calls.
    void KillTree(Model& model, int id)
    {
        model.live.at(id).killed = true;
        for (auto& [other, e] : model.live)
            if (e.parent == id)
                KillTree(model, other);
    }

    void Kill(Rng& rng, Model& model)
    {
        const int id = PickLive(rng, model);
        Entry& e = model.live.at(id);
        if (rng.Chance(30)) {
            KillTree(model, id);
            e.object->KillWithChildren();
            return;
        }
        // Children are not marked here; they live on and become roots in Frame.
        e.killed = true;
        e.object->Kill();
    }

    // The frame's fixed points: activation requests, then kills. Children
    // of a deleted object stay where they are, as roots.
    void Frame(Model& model, int& heldCursor)
    {
        // Killed objects are still in the map at this point, so a request for one of them finds
        // its entry.
        for (const auto& [id, on] : model.pendingActivate)
            model.live.at(id).active = on;
        model.pendingActivate.clear();
        // Taken before any link is cut, because World gives only the local matrix once parent is
        // -1.
        std::map<int, Mat> worlds;
        for (const auto& [id, e] : model.live)
            worlds[id] = model.World(id);
        // A child at local (1, 0, 0) under a killed parent at (5, 0, 0) becomes a root at (6, 0,
        // 0).
        for (auto& [id, e] : model.live) {
            if (e.parent >= 0 && model.live.at(e.parent).killed) {
                e.parent = -1;
                e.local = worlds.at(id);
            }
        }
        for (auto it = model.live.begin(); it != model.live.end();) {
            if (!it->second.killed) {
                ++it;
                continue;
            }
            // The held query's place is lost with the object, and -1 makes ContinueHeld expect no
            // result.
            if (heldCursor == it->first)
                heldCursor = -1;
            model.stale.push_back(it->second.handle);
            it = model.live.erase(it);
        }
        // Activation requests go first, as one of them may name an object that the kill pass
        // deletes.
        mManager->ProcessActivationRequests();
        mManager->ProcessKillRequests(false);
    }

    void Resolve(Rng& rng, Model& model)
    {
        // A handle of a deleted object must resolve to nothing, even if its slot has since been
        // given to a new object, because the serial differs.
        const bool useStale = !model.stale.empty() && rng.Chance(40);
        GameObjHandle handle;
        const Entry* e = nullptr;
        if (useStale) {
            handle = model.stale[rng.Below(static_cast<unsigned>(model.stale.size()))];
        } else {
            e = &model.live.at(PickLive(rng, model));
            handle = e->handle;
        }
        // A killed object is hidden from ordinary lookups but is still found when killed ones are
        // asked for. For a stale handle e is null, so both expectations are null.
        GOGameObj* alive = e && !e->killed ? e->object : nullptr;
        GOGameObj* present = e ? e->object : nullptr;
        EXPECT_EQ(Mgr::ResolveHandle(handle, false), alive) << mWhere;
        EXPECT_EQ(Mgr::ResolveHandle(handle, true), present) << mWhere;
        EXPECT_EQ(mManager->GetObj(handle, nullptr, nullptr, GAMEOBJ_ALL, false, false), alive) << mWhere;
        EXPECT_EQ(mManager->GetObj(handle, nullptr, nullptr, GAMEOBJ_ALL, false, true), present) << mWhere;
        // A handle lookup with a type must fail if the object is of another type, even though the
        // handle itself is valid.
        const GameObjectTypes_e type = kTypes[rng.Below(4)];
        GOGameObj* typed = e && e->type == type ? alive : nullptr;
        EXPECT_EQ(mManager->GetObj(handle, nullptr, nullptr, type, false, false), typed) << mWhere;
    }

    // Every result of a query record, first then next until none.
    std::vector<int> RunAll(const Model& model, GetObjParams& params)
    {
        std::vector<int> found;
        GOGameObj* object = mManager->GetObj(Mgr::kHandleQueryFirst, &params, nullptr, GAMEOBJ_ALL, false, false);
        // The record carries the cursor from call to call. The size limit lets through one result
        // more than there are objects, so a query that never ends stops here with a list that
        // cannot equal the expected one.
        while (object && found.size() <= model.live.size()) {
            found.push_back(model.IdOf(object));
            object = mManager->GetObj(Mgr::kHandleQueryNext, &params, nullptr, GAMEOBJ_ALL, false, false);
        }
        return found;
    }

    void QueryByType(Rng& rng, Model& model)
    {
        // Each bit stands for one type, counted from GAMEOBJ_BASE, and 0 means no filter by type.
        // With 5, bits 0 and 2 are set and only the types at those two offsets match.
        const uint32_t typeBits = rng.Below(16);
        const bool activeOnly = rng.Chance(40);
        GetObjParams params;
        params.muiFlags = typeBits | (activeOnly ? GetObjParams::kFlagActiveOnly : 0u);
        const std::vector<int> expected = model.Select([&](int, const Entry& e) {
            const bool typeOk = typeBits == 0 || (typeBits & (1u << (e.type - GAMEOBJ_BASE)));
            return typeOk && (!activeOnly || e.active);
        });
        EXPECT_EQ(RunAll(model, params), expected) << mWhere << " type bits " << typeBits;
    }

    void QueryByDistance(Rng& rng, Model& model)
    {
        GetObjParams params;
        params.mfPointX = rng.Coord();
        params.mfPointY = rng.Coord();
        params.mfPointZ = rng.Coord();
        // Whole numbers from 5 to 44.
        params.mfRadius = static_cast<float>(5 + rng.Below(40));
        const unsigned kind = rng.Below(3);
        static constexpr uint32_t kKinds[] = {GetObjParams::kFlagCloser, GetObjParams::kFlagNotCloser,
                                              GetObjParams::kFlagNearest};
        params.muiFlags = kKinds[kind];
        auto distanceSq = [&](int id) {
            const Mat w = model.World(id);
            const float dx = w.m[3][0] - params.mfPointX;
            const float dy = w.m[3][1] - params.mfPointY;
            const float dz = w.m[3][2] - params.mfPointZ;
            return dx * dx + dy * dy + dz * dz;
        };
        const float r2 = params.mfRadius * params.mfRadius;
        if (kind < 2) {
            // The comparison is strict, so an object exactly on the radius is not closer: with
            // radius 5 and an offset of (3, 4, 0), 25 < 25 fails and the object belongs to the
            // other kind.
            const bool closer = kind == 0;
            const std::vector<int> expected =
                model.Select([&](int id, const Entry&) { return (distanceSq(id) < r2) == closer; });
            EXPECT_EQ(RunAll(model, params), expected) << mWhere << " distance kind " << kind;
            return;
        }
        int nearest = -2;
        float best = 0.0f;
        for (int id : model.Select([](int, const Entry&) { return true; })) {
            const float d = distanceSq(id);
            // Only a strictly smaller distance replaces the best, so the first object in list
            // order wins a tie.
            if (nearest == -2 || d < best) {
                nearest = id;
                best = d;
            }
        }
        GOGameObj* found = mManager->GetObj(Mgr::kHandleQueryFirst, &params, nullptr, GAMEOBJ_ALL, false, false);
        EXPECT_EQ(found ? model.IdOf(found) : -2, nearest) << mWhere << " nearest";
        EXPECT_EQ(mManager->GetObj(Mgr::kHandleQueryNext, &params, nullptr, GAMEOBJ_ALL, false, false), nullptr)
            << mWhere << " nearest has no next";
    }

    // A record kept across steps and frames: its cursor may be killed or
    // deleted in between; a deleted cursor yields nothing.
    void ContinueHeld(Model& model, GetObjParams& held, int& heldCursor)
    {
        // Read from the record itself: a null cursor means that it was never used or that its last
        // run has ended, and the query starts again from the first object.
        const bool fresh = held.mpCursor == nullptr;
        int expected = -2;
        const std::vector<int> all = model.Select([](int, const Entry&) { return true; });
        if (fresh) {
            if (!all.empty())
                expected = all.front();
        } else if (heldCursor >= 0) {
            // Finds the first object behind the cursor by type and then id, skipping killed ones.
            // From id 7, a later id of the same type comes first, then the lowest id of the next
            // type that has any. The cursor may itself be killed but is still in the map, since
            // Frame resets heldCursor on deletion.
            for (GameObjectTypes_e type : kTypes) {
                for (const auto& [id, e] : model.live) {
                    if (expected != -2 || e.type != type || e.killed)
                        continue;
                    const Entry& c = model.live.at(heldCursor);
                    const bool after = type > c.type || (type == c.type && id > heldCursor);
                    if (after)
                        expected = id;
                }
            }
        }
        GOGameObj* found = mManager->GetObj(fresh ? Mgr::kHandleQueryFirst : Mgr::kHandleQueryNext, &held, nullptr,
                                            GAMEOBJ_ALL, false, false);
        const int got = found ? model.IdOf(found) : -2;
        EXPECT_EQ(got, expected) << mWhere << " held cursor " << heldCursor;
        heldCursor = got >= 0 ? got : -1;
    }

    void CheckState(const Model& model)
    {
        for (const GameObjectTypes_e type : kTypes) {
            // Inactive and killed objects count too, until they are deleted.
            unsigned count = 0;
            for (const auto& [id, e] : model.live)
                count += e.type == type;
            EXPECT_EQ(mManager->GetObjCount(type), count) << mWhere;
            std::vector<const GOGameObj*> registered;
            for (const GOGameObj* o = mManager->GetFirstActiveObj(type); o && registered.size() <= kMaxLive;
                 o = o->activeNext)
                registered.push_back(o);
            for (const auto& [id, e] : model.live) {
                if (e.type != type)
                    continue;
                const bool listed = std::find(registered.begin(), registered.end(), e.object) != registered.end();
                // The registered list must hold an object exactly while it is active, killed or
                // not.
                EXPECT_EQ(listed, e.active) << mWhere << " registered list, object " << id;
            }
            // Objects unknown to the model are dropped first. If more are then left than the type
            // has objects, at least one is in the list twice.
            std::erase_if(registered, [&](const GOGameObj* o) { return model.IdOf(o) < 0; });
            EXPECT_LE(registered.size(), count) << mWhere;
        }
        for (const auto& [id, e] : model.live) {
            const GOGameObj* o = e.object;
            GOGameObj* expectedParent = e.parent >= 0 ? model.live.at(e.parent).object : nullptr;
            // Fatal, unlike the checks around it: with a wrong parent the world matrix and child
            // counts below would fail as well.
            ASSERT_EQ(o->parent, expectedParent) << mWhere << " parent of " << id;
            EXPECT_EQ(o->IsActive(), e.active) << mWhere << " activity of " << id;
            EXPECT_EQ((o->flags & GOGameObj::kFlagKilled) != 0, e.killed) << mWhere << " kill of " << id;
            EXPECT_TRUE(Same(model.World(id), o->worldMatrix)) << mWhere << " world of " << id;
            // Each listed child must point back to this object, and the number must match the
            // model's, so a missing child shows as well as one in the wrong list.
            unsigned children = 0;
            for (const GOGameObj* c = o->firstChild; c && children <= kMaxLive; c = c->nextSibling) {
                ++children;
                EXPECT_EQ(c->parent, o) << mWhere << " child link of " << id;
            }
            unsigned modelChildren = 0;
            for (const auto& [other, oe] : model.live)
                modelChildren += oe.parent == id;
            EXPECT_EQ(children, modelChildren) << mWhere << " children of " << id;
        }
    }

    // Seed and step of the current operation, added to failure messages so that the sequence can
    // be replayed. The checks after the last step still carry that step's text.
    std::string mWhere;
};

TEST_F(GOGameObjModelTest, RandomSequencesMatchTheReferenceModel)
{
    for (unsigned seed : kSeeds) {
        RunSequence(seed);
        if (HasFailure())
            return;
    }
}

// Loading threads take handles while the main thread makes, resolves and
// deletes objects: the table stays consistent on both sides.
TEST_F(GOGameObjModelTest, HandlesTakenOnAnotherThreadDuringTheSequence)
{
    GOGameObj* loaded = Loose();
    std::atomic<bool> stop{false};
    // The loader thread only counts mismatches; they are tested on the main thread after the join.
    std::atomic<unsigned> mismatches{0};
    std::atomic<unsigned> rounds{0};
    std::thread loader([&] {
        // Runs at least 200 rounds even if the sequences finish first, which the last check relies
        // on.
        while (!stop.load() || rounds.load() < 200) {
            // Four handles for the same object are held at once, so each needs a slot of its own.
            GameObjHandle taken[4];
            for (GameObjHandle& h : taken)
                h = Mgr::GetGameObjectHandle(loaded);
            for (GameObjHandle h : taken) {
                if (h == 0 || Mgr::ResolveHandle(h, false) != loaded || Mgr::ResolveHandle(h, true) != loaded)
                    mismatches.fetch_add(1);
            }
            for (GameObjHandle h : taken) {
                Mgr::ReleaseGameObjectHandle(h);
                // Must hold at once, even if the main thread has already taken the slot, because
                // the new handle has another serial.
                if (Mgr::ResolveHandle(h, true) != nullptr)
                    mismatches.fetch_add(1);
            }
            rounds.fetch_add(1);
        }
    });
    for (unsigned seed : kSeeds)
        RunSequence(seed);
    // Reached after a failed sequence too, since RunSequence then simply returns. The join must
    // not be skipped: destroying a std::thread that is still joinable ends the program.
    stop.store(true);
    loader.join();
    EXPECT_EQ(mismatches.load(), 0u);
    EXPECT_GE(rounds.load(), 200u);
}

} // namespace

} // namespace GOGameObjModelTest_cpp

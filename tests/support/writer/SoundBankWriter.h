// Sound banks as the sound engine's bank reader reads them: a little-endian
// byte writer, the node parameter block, bus bodies and the bank itself
// (BKHD first, then the chunks in the order added) with the bodies of its
// hierarchy records (sounds, actor-mixers, buses, events and actions, and
// the music: tracks, segments, playlists and music switches).
// Shared by the sample ROM and the sound engine's tests.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

namespace romwriter {

// Little-endian bytes and chunks {tag, u32 size, payload}.
class SoundBytes {
public:
    SoundBytes& U8(uint8_t v)
    {
        m_bytes.push_back(v);
        return *this;
    }
    SoundBytes& U16(uint16_t v) { return U8(static_cast<uint8_t>(v)).U8(static_cast<uint8_t>(v >> 8)); }
    SoundBytes& U32(uint32_t v) { return U16(static_cast<uint16_t>(v)).U16(static_cast<uint16_t>(v >> 16)); }
    SoundBytes& F32(float v)
    {
        uint32_t bits = 0;
        std::memcpy(&bits, &v, sizeof bits);
        return U32(bits);
    }
    SoundBytes& F64(double v)
    {
        uint64_t bits = 0;
        std::memcpy(&bits, &v, sizeof bits);
        return U32(static_cast<uint32_t>(bits)).U32(static_cast<uint32_t>(bits >> 32));
    }
    SoundBytes& Tag(const char* tag) { return Raw(tag, 4); }
    SoundBytes& Raw(const void* data, size_t size)
    {
        const auto* p = static_cast<const uint8_t*>(data);
        m_bytes.insert(m_bytes.end(), p, p + size);
        return *this;
    }
    SoundBytes& Raw(const std::vector<uint8_t>& data) { return Raw(data.data(), data.size()); }
    // A chunk: tag, u32 payload size, payload.
    SoundBytes& Chunk(const char* tag, const std::vector<uint8_t>& payload)
    {
        return Tag(tag).U32(static_cast<uint32_t>(payload.size())).Raw(payload);
    }
    size_t Size() const { return m_bytes.size(); }
    const std::vector<uint8_t>& Bytes() const { return m_bytes; }
    std::vector<uint8_t> Take() { return std::move(m_bytes); }

private:
    std::vector<uint8_t> m_bytes;
};

// A node parameter block from the parts given; empty parts write their
// counts only.
struct SoundNodeBlock {
    struct Effect {
        uint8_t index;
        uint32_t id;
        bool shareSet;
        bool rendered;
    };
    struct Prop {
        uint8_t id;
        // Written as they stand: an f32 or an s32 bit pattern.
        uint32_t bits;
    };
    struct Range {
        uint8_t id;
        float min;
        float max;
    };
    struct Vertex {
        float x, y, z;
        int32_t duration;
    };
    struct PlayList {
        uint32_t firstVertex;
        int32_t numVertices;
        float rangeX, rangeY;
    };
    struct State {
        uint32_t stateID;
        uint32_t instanceID;
    };
    struct StateGroup {
        uint32_t groupID;
        uint8_t syncType;
        std::vector<State> states;
    };
    struct Curve {
        uint32_t rtpcID;
        uint32_t paramID;
        uint32_t curveID;
        uint8_t scaling;
        // From, to pairs, linear.
        std::vector<std::pair<float, float>> points;
    };
    // Positioning: none (inherit), 2D, or 3D of a positioning type.
    enum Positioning { kInherit, k2D, k3D };
    // 3D positioning types: along a path of the bank's, or placed by the game.
    static constexpr uint32_t kUserDefined = 2;
    static constexpr uint32_t kGameDefined = 3;
    static constexpr uint32_t kLinear = 4;

    bool fxOverride = false;
    uint8_t bypassBits = 0;
    std::vector<Effect> effects;
    uint32_t busID = 0;
    uint32_t parentID = 0;
    bool priorityOverride = false;
    bool priorityDistFactor = false;
    std::vector<Prop> props;
    std::vector<Range> ranges;
    Positioning positioning = kInherit;
    bool panner = false;
    uint32_t type3D = 0;
    uint32_t attenuationID = 0;
    bool spatialized = false;
    bool dynamic = false;
    uint32_t pathMode = 0;
    bool pathLooping = false;
    uint32_t pathTransitionMs = 0;
    bool followOrientation = false;
    std::vector<Vertex> vertices;
    std::vector<PlayList> playlist;
    uint8_t queueBehavior = 0;
    bool killNewest = false;
    bool useVirtual = false;
    uint16_t maxInstances = 0;
    bool globalLimit = false;
    uint8_t belowThreshold = 0;
    bool maxOverride = false;
    bool virtualOverride = false;
    std::vector<StateGroup> stateGroups;
    std::vector<Curve> curves;
    bool feedback = false;
    uint32_t feedbackBus = 0;

    std::vector<uint8_t> Bytes() const
    {
        SoundBytes b;
        b.U8(fxOverride).U8(static_cast<uint8_t>(effects.size()));
        if (!effects.empty()) {
            b.U8(bypassBits);
            for (const Effect& e : effects)
                b.U8(e.index).U32(e.id).U8(e.shareSet).U8(e.rendered);
        }
        b.U32(busID).U32(parentID).U8(priorityOverride).U8(priorityDistFactor);
        b.U8(static_cast<uint8_t>(props.size()));
        for (const Prop& p : props)
            b.U8(p.id);
        for (const Prop& p : props)
            b.U32(p.bits);
        b.U8(static_cast<uint8_t>(ranges.size()));
        for (const Range& r : ranges)
            b.U8(r.id);
        for (const Range& r : ranges)
            b.F32(r.min).F32(r.max);
        WritePositioning(b);
        b.U8(queueBehavior).U8(killNewest).U8(useVirtual).U16(maxInstances).U8(globalLimit).U8(belowThreshold);
        b.U8(maxOverride).U8(virtualOverride);
        b.U32(static_cast<uint32_t>(stateGroups.size()));
        for (const StateGroup& g : stateGroups) {
            b.U32(g.groupID).U8(g.syncType).U16(static_cast<uint16_t>(g.states.size()));
            for (const State& s : g.states)
                b.U32(s.stateID).U32(s.instanceID);
        }
        b.U16(static_cast<uint16_t>(curves.size()));
        for (const Curve& c : curves) {
            b.U32(c.rtpcID).U32(c.paramID).U32(c.curveID).U8(c.scaling).U16(static_cast<uint16_t>(c.points.size()));
            for (const auto& [from, to] : c.points)
                b.F32(from).F32(to).U32(kLinear);
        }
        if (feedback)
            b.U32(feedbackBus);
        return b.Take();
    }

private:
    void WritePositioning(SoundBytes& b) const
    {
        b.U8(positioning != kInherit);
        if (positioning == kInherit)
            return;
        b.U8(positioning == k3D);
        if (positioning == k2D) {
            b.U8(panner);
            return;
        }
        b.U32(type3D).U32(attenuationID).U8(spatialized);
        if (type3D == kGameDefined)
            b.U8(dynamic);
        if (type3D != kUserDefined)
            return;
        b.U32(pathMode).U8(pathLooping).U32(pathTransitionMs).U8(followOrientation);
        b.U32(static_cast<uint32_t>(vertices.size()));
        for (const Vertex& v : vertices)
            b.F32(v.x).F32(v.y).F32(v.z).U32(static_cast<uint32_t>(v.duration));
        b.U32(static_cast<uint32_t>(playlist.size()));
        for (const PlayList& p : playlist)
            b.U32(p.firstVertex).U32(static_cast<uint32_t>(p.numVertices));
        for (const PlayList& p : playlist)
            b.F32(p.rangeX).F32(p.rangeY);
    }
};

// The body of a bus record, field by field as the loader reads it.
struct SoundBusBody {
    struct Prop {
        uint8_t id;
        float value;
    };
    struct Duck {
        uint32_t busID;
        float volume;
        uint32_t fadeOutMs;
        uint32_t fadeInMs;
        uint8_t curve;
    };
    struct Effect {
        uint8_t slot;
        uint32_t id;
        bool shareSet;
    };

    explicit SoundBusBody(uint32_t busID, uint32_t parent = 0) : id(busID), parentID(parent) {}

    uint32_t id;
    uint32_t parentID;
    std::vector<Prop> props;
    bool killNewest = false;
    bool useVirtual = false;
    uint16_t maxInstances = 0;
    bool overrideParent = false;
    uint16_t channelConfig = 63;
    bool environmental = false;
    uint32_t recoveryMs = 0;
    float maxDuckVolume = -96.3f;
    std::vector<Duck> ducks;
    std::vector<Effect> effects;
    uint8_t bypassBits = 0;

    std::vector<uint8_t> Bytes() const
    {
        SoundBytes b;
        b.U32(id).U32(parentID).U8(static_cast<uint8_t>(props.size()));
        for (const Prop& p : props)
            b.U8(p.id);
        for (const Prop& p : props)
            b.F32(p.value);
        b.U8(killNewest).U8(useVirtual).U16(maxInstances).U8(overrideParent).U16(channelConfig).U8(0).U8(0);
        b.U8(environmental).U32(recoveryMs).F32(maxDuckVolume).U32(static_cast<uint32_t>(ducks.size()));
        for (const Duck& d : ducks)
            b.U32(d.busID).F32(d.volume).U32(d.fadeOutMs).U32(d.fadeInMs).U8(d.curve);
        b.U8(static_cast<uint8_t>(effects.size()));
        if (!effects.empty() || environmental)
            b.U8(bypassBits);
        for (const Effect& e : effects)
            b.U8(e.slot).U32(e.id).U8(e.shareSet).U8(0);
        // No game-parameter curves, no state groups.
        b.U16(0).U32(0);
        return b.Take();
    }
};

// The music part every music record has after its id: the node parameter
// block, the children, the grid and tempo, and the stingers.
struct SoundMusicNode {
    struct Stinger {
        uint32_t triggerID;
        uint32_t segmentID;
        uint32_t syncPlayAt;
        uint32_t cueFilter;
        uint32_t dontRepeatMs;
        uint32_t segmentLookAhead;
    };

    SoundNodeBlock block;
    std::vector<uint32_t> children;
    double gridMs = 0.0;
    double gridOffsetMs = 0.0;
    float tempo = 120.0f;
    uint8_t beatsPerBar = 4;
    uint8_t beatValue = 4;
    bool overrideGrid = false;
    std::vector<Stinger> stingers;

    void Write(SoundBytes& b) const
    {
        b.Raw(block.Bytes()).U32(static_cast<uint32_t>(children.size()));
        for (uint32_t child : children)
            b.U32(child);
        b.F64(gridMs).F64(gridOffsetMs).F32(tempo).U8(beatsPerBar).U8(beatValue).U8(overrideGrid);
        b.U32(static_cast<uint32_t>(stingers.size()));
        for (const Stinger& s : stingers)
            b.U32(s.triggerID)
                .U32(s.segmentID)
                .U32(s.syncPlayAt)
                .U32(s.cueFilter)
                .U32(s.dontRepeatMs)
                .U32(s.segmentLookAhead);
    }
};

// A transition rule of a music switch or playlist: from a source to a
// destination (any node by default), when (the sync type), with which fades
// and through which transition segment.
struct SoundMusicRule {
    static constexpr uint32_t kAnyNode = 0xFFFFFFFFu;
    // Sync types, entry types and fade curves the rules use.
    static constexpr uint32_t kSyncImmediate = 0;
    static constexpr uint32_t kSyncNextBar = 2;
    static constexpr uint32_t kSyncNextBeat = 3;
    static constexpr uint32_t kSyncExitMarker = 7;
    static constexpr uint16_t kEntryAtEntryCue = 0;
    static constexpr uint16_t kEntryAtSameTime = 1;
    static constexpr uint32_t kCurveLinear = 4;

    struct Fade {
        int32_t ms = 0;
        uint32_t curve = kCurveLinear;
        int32_t offsetMs = 0;
    };

    uint32_t src = kAnyNode;
    uint32_t dest = kAnyNode;
    Fade srcFade;
    uint32_t syncType = kSyncNextBar;
    uint32_t srcFilter = 0;
    bool postExit = false;
    Fade destFade;
    uint32_t destFilter = 0;
    uint32_t jumpTo = 0;
    uint16_t entryType = kEntryAtEntryCue;
    bool preEntry = false;
    bool matchCue = false;
    bool transEnabled = false;
    uint32_t transSegment = 0;
    Fade transIn;
    Fade transOut;
    bool transPreEntry = false;
    bool transPostExit = false;

    void Write(SoundBytes& b) const
    {
        b.U32(src).U32(dest);
        WriteFade(b, srcFade);
        b.U32(syncType).U32(srcFilter).U8(postExit);
        WriteFade(b, destFade);
        b.U32(destFilter).U32(jumpTo).U16(entryType).U8(preEntry).U8(matchCue).U8(transEnabled).U32(transSegment);
        WriteFade(b, transIn);
        WriteFade(b, transOut);
        b.U8(transPreEntry).U8(transPostExit);
    }
    // A music node part followed by its rules: the head of a switch's or
    // playlist's record after the id.
    static void WriteWithNode(SoundBytes& b, const SoundMusicNode& node, const std::vector<SoundMusicRule>& rules)
    {
        node.Write(b);
        b.U32(static_cast<uint32_t>(rules.size()));
        for (const SoundMusicRule& rule : rules)
            rule.Write(b);
    }

private:
    static void WriteFade(SoundBytes& b, const Fade& f)
    {
        b.U32(static_cast<uint32_t>(f.ms)).U32(f.curve).U32(static_cast<uint32_t>(f.offsetMs));
    }
};

// A music segment (type 10): its length and its markers; the first marker
// is the entry cue and the last the exit cue.
struct SoundMusicSegment {
    struct Marker {
        uint32_t id;
        double ms;
        std::string name;
    };

    uint32_t id = 0;
    SoundMusicNode node;
    double durationMs = 0.0;
    std::vector<Marker> markers;

    std::vector<uint8_t> Bytes() const
    {
        SoundBytes b;
        b.U32(id);
        node.Write(b);
        b.F64(durationMs).U32(static_cast<uint32_t>(markers.size()));
        for (const Marker& m : markers)
            b.U32(m.id).F64(m.ms).U32(static_cast<uint32_t>(m.name.size())).Raw(m.name.data(), m.name.size());
        return b.Take();
    }
};

// A music track (type 11): its sources, the clips placing them in the
// segment, clip automation, the node block, the sub-track type and the
// streaming look-ahead.
struct SoundMusicTrack {
    static constexpr uint32_t kInMemory = 0;
    static constexpr uint32_t kNoFile = 0xFFFFFFFFu;
    static constexpr uint32_t kNormal = 0;

    // An in-memory source; a plug-in source (not a codec) carries its
    // parameter bytes. Media of size 0 are supplied from outside.
    struct Source {
        uint32_t pluginID;
        uint32_t sourceID;
        uint32_t fileID = kNoFile;
        uint32_t offset = 0;
        uint32_t size = 0;
        bool hasParams = false;
        std::vector<uint8_t> params = {};
    };
    // Times in ms.
    struct Clip {
        uint32_t subTrack;
        uint32_t source;
        double playAt, beginTrim, endTrim, srcDuration;
    };
    struct Point {
        float from, to;
        uint32_t interp;
    };
    struct Automation {
        uint32_t clip;
        uint32_t type;
        std::vector<Point> points;
    };

    uint32_t id = 0;
    std::vector<Source> sources;
    std::vector<Clip> clips;
    uint32_t subTracks = 1;
    std::vector<Automation> automation;
    SoundNodeBlock block;
    uint32_t rsType = kNormal;
    int32_t lookAheadMs = 100;

    std::vector<uint8_t> Bytes() const
    {
        SoundBytes b;
        b.U32(id).U32(static_cast<uint32_t>(sources.size()));
        for (const Source& s : sources) {
            b.U32(s.pluginID).U32(kInMemory).U32(s.sourceID).U32(s.fileID).U32(s.offset).U32(s.size).U8(0);
            if (s.hasParams)
                b.U32(static_cast<uint32_t>(s.params.size())).Raw(s.params);
        }
        b.U32(static_cast<uint32_t>(clips.size()));
        for (const Clip& c : clips)
            b.U32(c.subTrack).U32(c.source).F64(c.playAt).F64(c.beginTrim).F64(c.endTrim).F64(c.srcDuration);
        if (!clips.empty())
            b.U32(subTracks);
        b.U32(static_cast<uint32_t>(automation.size()));
        for (const Automation& a : automation) {
            b.U32(a.clip).U32(a.type).U32(static_cast<uint32_t>(a.points.size()));
            for (const Point& p : a.points)
                b.F32(p.from).F32(p.to).U32(p.interp);
        }
        b.Raw(block.Bytes()).U32(rsType).U32(static_cast<uint32_t>(lookAheadMs));
        return b.Take();
    }
};

// A music playlist (type 13): its rules, then the playlist tree written in
// pre-order, each record naming a segment (0 for a group) and how many
// records below it are its children.
struct SoundMusicPlaylist {
    static constexpr uint32_t kNeutralWeight = 50000;
    // Group types.
    static constexpr uint32_t kContinuousSequence = 0;
    static constexpr uint32_t kStepSequence = 1;
    static constexpr uint32_t kContinuousRandom = 2;
    static constexpr uint32_t kStepRandom = 3;

    struct Item {
        uint32_t segmentID;
        uint32_t itemID;
        uint32_t children;
        uint32_t type = kContinuousSequence;
        // Times played; 0 for ever.
        int16_t loop = 1;
        uint32_t weight = kNeutralWeight;
        uint16_t avoidRepeat = 0;
        bool usesWeight = false;
        bool shuffle = false;
    };

    uint32_t id = 0;
    SoundMusicNode node;
    std::vector<SoundMusicRule> rules;
    std::vector<Item> items;
    // Items announced; the real count when UINT32_MAX.
    uint32_t count = UINT32_MAX;

    std::vector<uint8_t> Bytes() const
    {
        SoundBytes b;
        b.U32(id);
        SoundMusicRule::WriteWithNode(b, node, rules);
        b.U32(count == UINT32_MAX ? static_cast<uint32_t>(items.size()) : count);
        for (const Item& i : items)
            b.U32(i.segmentID)
                .U32(i.itemID)
                .U32(i.children)
                .U32(i.type)
                .U16(static_cast<uint16_t>(i.loop))
                .U32(i.weight)
                .U16(i.avoidRepeat)
                .U8(i.usesWeight)
                .U8(i.shuffle);
        return b.Take();
    }
};

// A music switch (type 12): its rules, then the switch or state group it
// follows, the value without music of its own, whether music common to two
// values goes on playing, and the value → node pairs.
struct SoundMusicSwitch {
    static constexpr uint32_t kSwitchGroup = 0;
    static constexpr uint32_t kStateGroup = 1;

    struct Pair {
        uint32_t value;
        uint32_t nodeID;
    };

    uint32_t id = 0;
    SoundMusicNode node;
    std::vector<SoundMusicRule> rules;
    uint32_t groupType = kStateGroup;
    uint32_t groupID = 0;
    uint32_t defaultValue = 0;
    bool continuePlayback = true;
    std::vector<Pair> pairs;
    // Pairs announced; the real count when UINT32_MAX.
    uint32_t count = UINT32_MAX;

    std::vector<uint8_t> Bytes() const
    {
        SoundBytes b;
        b.U32(id);
        SoundMusicRule::WriteWithNode(b, node, rules);
        b.U32(groupType).U32(groupID).U32(defaultValue).U8(continuePlayback);
        b.U32(count == UINT32_MAX ? static_cast<uint32_t>(pairs.size()) : count);
        for (const Pair& p : pairs)
            b.U32(p.value).U32(p.nodeID);
        return b.Take();
    }
};

// The global settings chunk (STMG): the volume threshold, the voice limit
// and the state groups with their default transition times; no state
// transitions, switch groups or game-parameter defaults. The defaults are
// the engine's own.
struct SoundGlobalSettings {
    struct StateGroup {
        uint32_t groupID;
        uint32_t defaultMs = 0;
    };

    float thresholdDB = -96.3f;
    uint16_t maxVoices = 256;
    std::vector<StateGroup> stateGroups;

    std::vector<uint8_t> Bytes() const
    {
        SoundBytes b;
        b.F32(thresholdDB).U16(maxVoices).U32(static_cast<uint32_t>(stateGroups.size()));
        for (const StateGroup& g : stateGroups)
            b.U32(g.groupID).U32(g.defaultMs).U32(0);
        return b.U32(0).U32(0).Take();
    }
};

// Hierarchy record types.
constexpr uint8_t kHircSound = 2;
constexpr uint8_t kHircAction = 3;
constexpr uint8_t kHircEvent = 4;
constexpr uint8_t kHircRanSeq = 5;
constexpr uint8_t kHircActorMixer = 7;
constexpr uint8_t kHircBus = 8;
constexpr uint8_t kHircMusicSegment = 10;
constexpr uint8_t kHircMusicTrack = 11;
constexpr uint8_t kHircMusicSwitch = 12;
constexpr uint8_t kHircMusicPlaylist = 13;
constexpr uint8_t kHircAttenuation = 14;

// The loop count property of a node, and its count that never ends.
constexpr uint8_t kPropLoop = 6;
constexpr uint32_t kLoopForever = 0;

// Codec plug-in ids of media sources: the codec in the top 16 bits, the
// codec plug-in type (1) in the low ones.
constexpr uint32_t kCodecPluginPCM = 0x10001;
constexpr uint32_t kCodecPluginADPCM = 0x50001;

// One hierarchy record: its type and body.
using HircRecord = std::pair<uint8_t, std::vector<uint8_t>>;

class SoundBankWriter {
public:
    static constexpr uint32_t kVersion = 65;

    explicit SoundBankWriter(uint32_t bankID, uint32_t version = kVersion, uint32_t extraHeader = 0)
    {
        SoundBytes header;
        header.U32(version).U32(bankID).U32(0).U32(0);
        header.Raw(std::vector<uint8_t>(extraHeader, 0));
        m_bank.Chunk("BKHD", header.Take());
    }

    SoundBankWriter& Chunk(const char* tag, const std::vector<uint8_t>& payload)
    {
        m_bank.Chunk(tag, payload);
        return *this;
    }

    // Hierarchy records {type, body}; count overrides the record count.
    SoundBankWriter& Hirc(const std::vector<HircRecord>& objects, uint32_t count = UINT32_MAX)
    {
        SoundBytes h;
        h.U32(count == UINT32_MAX ? static_cast<uint32_t>(objects.size()) : count);
        for (const auto& [type, body] : objects)
            h.U8(type).U32(static_cast<uint32_t>(body.size())).Raw(body);
        return Chunk("HIRC", h.Take());
    }

    // Media {id, bytes}, laid out one after the other in DATA.
    SoundBankWriter& Media(const std::vector<std::pair<uint32_t, std::vector<uint8_t>>>& media)
    {
        SoundBytes index;
        SoundBytes data;
        for (const auto& [id, bytes] : media) {
            index.U32(id).U32(static_cast<uint32_t>(data.Size())).U32(static_cast<uint32_t>(bytes.size()));
            data.Raw(bytes);
        }
        return Chunk("DIDX", index.Take()).Chunk("DATA", data.Take());
    }

    // One string table of {bank id, name}.
    SoundBankWriter& Stid(const std::vector<std::pair<uint32_t, std::string>>& names)
    {
        SoundBytes s;
        s.U32(1).U32(static_cast<uint32_t>(names.size()));
        for (const auto& [id, name] : names)
            s.U32(id).U8(static_cast<uint8_t>(name.size())).Raw(name.data(), name.size());
        return Chunk("STID", s.Take());
    }

    std::vector<uint8_t> Build() const { return m_bank.Bytes(); }

    // Bodies of the objects the loader knows.
    static std::vector<uint8_t> Object(uint32_t id) { return SoundBytes().U32(id).Take(); }
    static std::vector<uint8_t> State(uint32_t id) { return SoundBytes().U32(id).U8(0).Take(); }
    // A property of an action record: its id and the 4 bytes of its value.
    struct Prop {
        uint8_t id;
        uint32_t bits;
    };
    struct Range {
        uint8_t id;
        uint32_t min;
        uint32_t max;
    };
    static uint32_t Bits(float value)
    {
        uint32_t bits = 0;
        std::memcpy(&bits, &value, sizeof bits);
        return bits;
    }
    // An action record: element, properties, ranges, then the type's own
    // part as given.
    static std::vector<uint8_t> ActionRecord(uint32_t id, uint16_t type, uint32_t element,
                                             const std::vector<Prop>& props, const std::vector<Range>& ranges,
                                             const std::vector<uint8_t>& specific)
    {
        SoundBytes bytes;
        bytes.U32(id).U16(type).U32(element).U8(static_cast<uint8_t>(props.size()));
        for (const Prop& prop : props)
            bytes.U8(prop.id);
        for (const Prop& prop : props)
            bytes.U32(prop.bits);
        bytes.U8(static_cast<uint8_t>(ranges.size()));
        for (const Range& range : ranges)
            bytes.U8(range.id);
        for (const Range& range : ranges)
            bytes.U32(range.min).U32(range.max);
        return bytes.Raw(specific).Take();
    }
    // A play action: linear fade curve, no bank file.
    static std::vector<uint8_t> PlayAction(uint32_t id, uint32_t element, const std::vector<Prop>& props = {},
                                           const std::vector<Range>& ranges = {})
    {
        return ActionRecord(id, kPlayActionType, element, props, ranges,
                            SoundBytes().U8(kLinearCurve).U32(kNoFileID).Take());
    }
    // An action record without properties or ranges; a play action ends
    // with its fade curve and bank file, a stop with its curve and no
    // exceptions, a pause or resume with its curve, a clear flag and no
    // exceptions.
    static std::vector<uint8_t> Action(uint32_t id, uint16_t type, uint32_t element = 0)
    {
        if (type == kPlayActionType)
            return PlayAction(id, element);
        const uint16_t family = type >> 8;
        if (family == kStopFamily)
            return ActionRecord(id, type, element, {}, {}, SoundBytes().U8(kLinearCurve).U32(0).Take());
        if (family == kPauseFamily || family == kResumeFamily)
            return ActionRecord(id, type, element, {}, {}, SoundBytes().U8(kLinearCurve).U8(0).U32(0).Take());
        return ActionRecord(id, type, element, {}, {}, {});
    }
    static constexpr uint16_t kStopFamily = 0x01;
    static constexpr uint16_t kPauseFamily = 0x02;
    static constexpr uint16_t kResumeFamily = 0x03;
    // An event listing its actions in order.
    static std::vector<uint8_t> Event(uint32_t id, const std::vector<uint32_t>& actions)
    {
        SoundBytes bytes;
        bytes.U32(id).U32(static_cast<uint32_t>(actions.size()));
        for (uint32_t action : actions)
            bytes.U32(action);
        return bytes.Take();
    }
    static constexpr uint16_t kPlayActionType = 0x0403;
    static constexpr uint8_t kLinearCurve = 4;
    static constexpr uint32_t kNoFileID = 0xFFFFFFFFu;
    // How a sound's source reads its media: from memory, streamed from a
    // file, or streamed with the file's start kept in memory (prefetched).
    static constexpr uint32_t kInMemory = 0;
    static constexpr uint32_t kStreamed = 1;
    static constexpr uint32_t kPrefetched = 2;
    // A sound: id, a source of a codec (in memory by default: its media at
    // offset in the file, none by default: then the media is supplied from
    // outside by its source id; a streamed source reads file fileID), then
    // its node parameter block.
    static std::vector<uint8_t> CodecSound(uint32_t id, uint32_t codecPluginID, uint32_t sourceID,
                                           const SoundNodeBlock& block, uint32_t fileID = 0, uint32_t offset = 0,
                                           uint32_t size = 0, uint32_t streamType = kInMemory)
    {
        SoundBytes bytes;
        bytes.U32(id).U32(codecPluginID).U32(streamType).U32(sourceID).U32(fileID);
        if (streamType != kStreamed)
            bytes.U32(offset).U32(size);
        return bytes.U8(0).Raw(block.Bytes()).Take();
    }
    // A PCM sound with an empty node parameter block.
    static std::vector<uint8_t> Sound(uint32_t id, uint32_t sourceID, uint32_t fileID = 0, uint32_t offset = 0,
                                      uint32_t size = 0)
    {
        return CodecSound(id, kCodecPluginPCM, sourceID, SoundNodeBlock(), fileID, offset, size);
    }
    // A play action whose target lies in the bank with that file id.
    static std::vector<uint8_t> PlayActionIn(uint32_t id, uint32_t element, uint32_t fileID)
    {
        return ActionRecord(id, kPlayActionType, element, {}, {}, SoundBytes().U8(kLinearCurve).U32(fileID).Take());
    }
    // An actor-mixer: id, node parameter block, child ids.
    static std::vector<uint8_t> ActorMixer(uint32_t id, const SoundNodeBlock& block,
                                           const std::vector<uint32_t>& children)
    {
        SoundBytes bytes;
        bytes.U32(id).Raw(block.Bytes()).U32(static_cast<uint32_t>(children.size()));
        for (uint32_t child : children)
            bytes.U32(child);
        return bytes.Take();
    }

private:
    SoundBytes m_bank;
};

// An attenuation (type 14): no cone; curves over the distance from the
// listener, each used by the roles whose slot names it. Volume curves give
// dB and are not rescaled.
struct SoundAttenuation {
    static constexpr uint8_t kNoCurve = 255;
    static constexpr uint8_t kScalingNone = 0;
    // Curve slots of the dry volume, the wet volume, the low-pass, the spread.
    enum Role { kDry, kWet, kLowPass, kSpread, kRoles };

    struct Curve {
        uint8_t scaling = kScalingNone;
        // {distance, value} pairs, linear between them.
        std::vector<std::pair<float, float>> points;
    };

    uint32_t id = 0;
    uint8_t uses[kRoles] = {kNoCurve, kNoCurve, kNoCurve, kNoCurve};
    std::vector<Curve> curves;

    std::vector<uint8_t> Bytes() const
    {
        SoundBytes b;
        b.U32(id).U8(0).Raw(uses, kRoles).U8(static_cast<uint8_t>(curves.size()));
        for (const Curve& curve : curves) {
            b.U8(curve.scaling).U16(static_cast<uint16_t>(curve.points.size()));
            for (const auto& [from, to] : curve.points)
                b.F32(from).F32(to).U32(SoundNodeBlock::kLinear);
        }
        // No game-parameter entries.
        return b.U16(0).Take();
    }
};

// A random container (type 5): each play picks one of its children, all
// equally likely, played once; avoidRepeat is how many of the last picks
// are not picked again.
struct SoundRandomContainer {
    static constexpr uint8_t kModeRandom = 0;
    static constexpr uint8_t kRandomNormal = 0;
    static constexpr uint16_t kPlayOnce = 1;
    static constexpr uint32_t kEvenWeight = 50000;

    uint32_t id = 0;
    SoundNodeBlock block;
    std::vector<uint32_t> children;
    uint16_t avoidRepeat = 0;

    std::vector<uint8_t> Bytes() const
    {
        SoundBytes b;
        b.U32(id).Raw(block.Bytes());
        // Loop, transition time and its range, avoid-repeat count.
        b.U16(kPlayOnce).F32(0.0f).F32(0.0f).F32(0.0f).U16(avoidRepeat);
        // Transition mode, random mode, mode, unused, reset, backward,
        // continuous, global.
        b.U8(0).U8(kRandomNormal).U8(kModeRandom).U8(0).U8(0).U8(0).U8(0).U8(0);
        b.U32(static_cast<uint32_t>(children.size()));
        for (uint32_t child : children)
            b.U32(child);
        b.U16(static_cast<uint16_t>(children.size()));
        for (uint32_t child : children)
            b.U32(child).U32(kEvenWeight);
        return b.Take();
    }
};

// A bank whose events each play one sound: the sounds' media are supplied
// from outside under their source ids; the sounds are children of one
// actor-mixer that outputs to the master bus, also written here. A
// positioned sound is panned where its game object is (3D, placed by the
// game and followed as it or the listener moves, spatialised, lowered over its distance to the listener as its
// attenuation says, if it has one; the bank's attenuations are written
// here too); the others play in the middle. A looping sound plays until it
// is stopped.
struct EventSound {
    uint32_t eventID;
    uint32_t actionID;
    uint32_t soundID;
    uint32_t codecPlugin;
    uint32_t sourceID;
    bool positioned = false;
    bool looping = false;
    // The attenuation a positioned sound follows over its distance to the
    // listener (0: none).
    uint32_t attenuationID = 0;
    // Most instances of the sound at once over all objects (0: no limit);
    // a new one over the limit stops the oldest.
    uint16_t maxInstances = 0;
    // Other sounds the event may play instead, chosen at random each time
    // (never the same one twice running): the event then plays a random
    // container of id randomID holding this sound and these.
    struct Variant {
        uint32_t soundID;
        uint32_t sourceID;
    };
    uint32_t randomID = 0;
    std::vector<Variant> variants = {};
    // A streamed sound (prefetched: the file's start comes in memory under
    // its source id) reads the streamed file of this id; 0: in memory.
    uint32_t streamFileID = 0;
};

inline std::vector<uint8_t> EventSoundsBank(uint32_t bankID, uint32_t masterBusID, uint32_t mixerID,
                                            const std::vector<EventSound>& sounds,
                                            const std::vector<SoundAttenuation>& attenuations = {})
{
    std::vector<HircRecord> records = {{kHircBus, SoundBusBody(masterBusID).Bytes()}};
    for (const SoundAttenuation& attenuation : attenuations)
        records.push_back({kHircAttenuation, attenuation.Bytes()});
    std::vector<uint32_t> children;
    for (const EventSound& sound : sounds) {
        const bool random = !sound.variants.empty();
        SoundNodeBlock child;
        child.parentID = random ? sound.randomID : mixerID;
        if (sound.positioned) {
            child.positioning = SoundNodeBlock::k3D;
            child.type3D = SoundNodeBlock::kGameDefined;
            child.spatialized = true;
            child.dynamic = true;
            child.attenuationID = sound.attenuationID;
        }
        if (sound.looping)
            child.props.push_back({kPropLoop, kLoopForever});
        if (sound.maxInstances > 0) {
            child.maxInstances = sound.maxInstances;
            child.globalLimit = true;
            child.maxOverride = true;
        }
        std::vector<EventSound::Variant> played = {{sound.soundID, sound.sourceID}};
        played.insert(played.end(), sound.variants.begin(), sound.variants.end());
        SoundRandomContainer container;
        container.id = sound.randomID;
        container.block.parentID = mixerID;
        container.avoidRepeat = 1;
        for (const EventSound::Variant& variant : played) {
            container.children.push_back(variant.soundID);
            const uint32_t streamType =
                sound.streamFileID != 0 ? SoundBankWriter::kPrefetched : SoundBankWriter::kInMemory;
            records.push_back(
                {kHircSound, SoundBankWriter::CodecSound(variant.soundID, sound.codecPlugin, variant.sourceID, child,
                                                         sound.streamFileID, 0, 0, streamType)});
        }
        if (random)
            records.push_back({kHircRanSeq, container.Bytes()});
        children.push_back(random ? sound.randomID : sound.soundID);
    }
    SoundNodeBlock mixing;
    mixing.busID = masterBusID;
    records.push_back({kHircActorMixer, SoundBankWriter::ActorMixer(mixerID, mixing, children)});
    for (const EventSound& sound : sounds) {
        const uint32_t target = sound.variants.empty() ? sound.soundID : sound.randomID;
        records.push_back({kHircAction, SoundBankWriter::PlayAction(sound.actionID, target)});
        records.push_back({kHircEvent, SoundBankWriter::Event(sound.eventID, {sound.actionID})});
    }
    return SoundBankWriter(bankID).Hirc(records).Build();
}

// A level's music: a music switch following a state group, with one
// playlist for each value of the group (the first part's value is also the
// default), each playing its segments in order, over and over. A segment is
// a whole number of bars of the music's tempo and holds one track playing
// one clip of its media (supplied from outside under its source id) from
// its start to its end: entry cue at the start, exit cue at the end, where
// the next segment starts. Moves between values wait for the next bar and
// cut without fades. The switch outputs to the master bus, also written
// here; one event plays it. The bank's global settings declare the state
// group.
struct LevelMusicSegment {
    uint32_t segmentID;
    uint32_t trackID;
    uint32_t sourceID;
    uint32_t bars;
};

struct LevelMusicPart {
    uint32_t stateID;
    uint32_t playlistID;
    std::vector<LevelMusicSegment> segments;
};

struct LevelMusic {
    uint32_t masterBusID;
    uint32_t switchID;
    uint32_t stateGroupID;
    uint32_t eventID;
    uint32_t actionID;
    float tempo = 120.0f;
    uint8_t beatsPerBar = 4;
    std::vector<LevelMusicPart> parts;

    double BarMs() const { return kMsPerMinute * beatsPerBar / tempo; }
    static constexpr double kMsPerMinute = 60000.0;
    // Marker ids of the segments' cues.
    static constexpr uint32_t kEntryCue = 1;
    static constexpr uint32_t kExitCue = 2;
};

inline std::vector<HircRecord> LevelMusicRecords(const LevelMusic& music)
{
    std::vector<HircRecord> records = {{kHircBus, SoundBusBody(music.masterBusID).Bytes()}};
    SoundMusicNode timing;
    timing.tempo = music.tempo;
    timing.beatsPerBar = music.beatsPerBar;
    timing.gridMs = music.BarMs();
    SoundMusicSwitch musicSwitch;
    musicSwitch.id = music.switchID;
    musicSwitch.node = timing;
    musicSwitch.node.overrideGrid = true;
    musicSwitch.node.block.busID = music.masterBusID;
    musicSwitch.rules = {SoundMusicRule()};
    musicSwitch.groupType = SoundMusicSwitch::kStateGroup;
    musicSwitch.groupID = music.stateGroupID;
    if (!music.parts.empty())
        musicSwitch.defaultValue = music.parts.front().stateID;
    for (const LevelMusicPart& part : music.parts) {
        SoundMusicPlaylist playlist;
        playlist.id = part.playlistID;
        playlist.node = timing;
        // Segments follow one another at their exit cues.
        SoundMusicRule follow;
        follow.syncType = SoundMusicRule::kSyncExitMarker;
        playlist.rules = {follow};
        playlist.items.push_back({0, part.playlistID, static_cast<uint32_t>(part.segments.size())});
        playlist.items.back().loop = 0;
        for (const LevelMusicSegment& piece : part.segments) {
            const double ms = music.BarMs() * piece.bars;
            SoundMusicTrack track;
            track.id = piece.trackID;
            track.sources = {{kCodecPluginPCM, piece.sourceID}};
            track.clips = {{0, piece.sourceID, 0.0, 0.0, 0.0, ms}};
            records.push_back({kHircMusicTrack, track.Bytes()});
            SoundMusicSegment segment;
            segment.id = piece.segmentID;
            segment.node = timing;
            segment.node.children = {piece.trackID};
            segment.durationMs = ms;
            segment.markers = {{LevelMusic::kEntryCue, 0.0, ""}, {LevelMusic::kExitCue, ms, ""}};
            records.push_back({kHircMusicSegment, segment.Bytes()});
            playlist.node.children.push_back(piece.segmentID);
            playlist.items.push_back({piece.segmentID, piece.segmentID, 0});
        }
        records.push_back({kHircMusicPlaylist, playlist.Bytes()});
        musicSwitch.node.children.push_back(part.playlistID);
        musicSwitch.pairs.push_back({part.stateID, part.playlistID});
    }
    records.push_back({kHircMusicSwitch, musicSwitch.Bytes()});
    records.push_back({kHircAction, SoundBankWriter::PlayAction(music.actionID, music.switchID)});
    records.push_back({kHircEvent, SoundBankWriter::Event(music.eventID, {music.actionID})});
    return records;
}

inline std::vector<uint8_t> LevelMusicBank(uint32_t bankID, const LevelMusic& music)
{
    SoundGlobalSettings settings;
    settings.stateGroups = {{music.stateGroupID}};
    return SoundBankWriter(bankID).Chunk("STMG", settings.Bytes()).Hirc(LevelMusicRecords(music)).Build();
}

} // namespace romwriter

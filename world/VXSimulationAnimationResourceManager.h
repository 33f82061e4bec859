// The performers' animation cache: ".s15" animations (one block a direction) and ".s16"
// composite records (one block an action and direction) under "resource\ani", loaded on
// demand and kept in two bounded caches evicted in load order.
#pragma once

#include "core/VXObject.h"
#include "core/VXString.h"

#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <vector>

class VXFile;
class VXLoadedAnimation;

// One part of a composite: played in the channel of its index, animation identifier = base +
// the performer's value in equipment slot `slot` (a slot holding 0 plays nothing).
struct VXCompositePart {
    uint32_t slot;
    uint32_t base;
};

// The record of one (composite, action, direction).
struct VXSimulationComposite {
    static constexpr uint32_t kChannels = 10;
    // The channel whose frame places the performer (0 when the stored value is not below 8).
    uint32_t frameChannel = 0;
    // At most kChannels parts: a part past the performer's ten channels is never played.
    std::vector<VXCompositePart> parts;
};

class VXSimulationAnimationResourceManager : public VXObject {
public:
    static constexpr uint32_t kDefaultLimit = 256;
    static constexpr uint32_t kMinimumLimit = 16;
    static constexpr int32_t kActions = 16;
    static constexpr int32_t kDirections = 8;

    VXSimulationAnimationResourceManager() = default;
    ~VXSimulationAnimationResourceManager() override;
    VXResult Init() override;

    // The installation folder (ending in a separator) that "resource\ani" lies under.
    void SetBasePath(const VXChar* folder);
    const VXString& GetBasePath() const { return basePath_; }

    // The animation of (identifier, action, direction, variant; 0 is no variant): cached, else
    // loaded from "%05d\%05d-%02d.s15" (or "%05d\%05d-%02d-%05d.s15"). VX_E_NOT_FOUND for an
    // action outside 0-15 or a direction outside 0-7 (no file is opened); VX_E_FILE when the
    // file cannot be opened, its table is cut or damaged or the direction's block is empty or
    // lies past the end; VX_E_OUT_OF_MEMORY. The caller shares the animation with the cache.
    VXResult GetAnimation(uint32_t id, int32_t action, int32_t direction, uint32_t variant,
                          std::shared_ptr<VXLoadedAnimation>* animation);
    // The composite record of (identifier, action, direction) from "%05d.s16": the same rules.
    VXResult GetComposite(uint32_t id, int32_t action, int32_t direction,
                          std::shared_ptr<const VXSimulationComposite>* record);

    // Drops the caches' own holds (what channels still play stays alive with them).
    void ReleaseAll();
    // ReleaseAll, then halves the limit, not below 16 (memory pressure).
    void Purge();

    uint32_t GetLimit() const { return limit_; }
    size_t GetAnimationCount() const { return animationOrder_.size(); }
    size_t GetCompositeCount() const { return compositeOrder_.size(); }
    // Files opened so far (tests: a refused lookup opens none).
    uint32_t GetFileOpenCount() const { return opens_; }

    // The block of one direction of an open ".s15" file / of one (action, direction) of an
    // ".s16" file, read and loaded; the file is read from wherever it is (disk or memory).
    // `problem`, when given, gets why a damaged file gave nothing, or less than it holds (empty
    // when it read whole, or when that block is merely empty).
    static VXResult LoadAnimationBlock(VXFile* file, uint32_t direction, std::shared_ptr<VXLoadedAnimation>* animation,
                                       std::string* problem = nullptr);
    static VXResult LoadCompositeBlock(VXFile* file, uint32_t index,
                                       std::shared_ptr<const VXSimulationComposite>* record,
                                       std::string* problem = nullptr);

private:
    struct Key {
        uint64_t triple; // identifier, action, direction
        uint32_t variant;
        bool operator==(const Key&) const = default;
    };
    static Key MakeKey(uint32_t id, int32_t action, int32_t direction, uint32_t variant) {
        return {uint64_t(id) << 32 | uint64_t(uint32_t(action)) << 8 | uint64_t(uint32_t(direction)), variant};
    }
    // An open-addressed table of at most kDefaultLimit entries (linear probing, deletion by
    // shifting back), so a hit costs a hash and a compare or two.
    template <class V> class Table {
    public:
        static constexpr uint32_t kSlots = 4 * kDefaultLimit;
        Table() : slots_(kSlots) {}
        V* Find(const Key& key) {
            for (uint32_t i = Home(key);; i = (i + 1) & (kSlots - 1)) {
                Slot& slot = slots_[i];
                if (!slot.used)
                    return nullptr;
                if (slot.key == key)
                    return &slot.value;
            }
        }
        void Insert(const Key& key, V value) {
            uint32_t i = Home(key);
            while (slots_[i].used)
                i = (i + 1) & (kSlots - 1);
            slots_[i] = {key, std::move(value), true};
        }
        void Erase(const Key& key);
        void Clear() {
            for (Slot& slot : slots_)
                slot = {};
        }

    private:
        struct Slot {
            Key key{};
            V value{};
            bool used = false;
        };
        static uint32_t Home(const Key& key) {
            uint64_t h = (key.triple ^ (uint64_t(key.variant) << 17)) * 0x9E3779B97F4A7C15ull;
            return uint32_t(h >> 54) & (kSlots - 1);
        }
        std::vector<Slot> slots_;
    };
    VXString AniPath(const VXString& name) const;

    Table<std::shared_ptr<VXLoadedAnimation>> animations_;
    Table<std::shared_ptr<const VXSimulationComposite>> composites_;
    std::deque<Key> animationOrder_; // oldest first
    std::deque<Key> compositeOrder_;
    VXString basePath_;
    uint32_t limit_ = kDefaultLimit;
    uint32_t opens_ = 0;
};

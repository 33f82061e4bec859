/*
 * Serves animations and composite records from two caches, loading one block of a file on a miss.
 * A lookup refuses actions and directions out of range, probes its table, then opens the file,
 * cuts the block out by the offset table, parses it from memory and shares the result with the
 * caller. Each table is paired with a queue of its keys, and the two must change together, since
 * the queue decides what is evicted and when. Failed and empty blocks are not remembered, so
 * asking again opens the file again.
 */
#include "world/VXSimulationAnimationResourceManager.h"

#include "core/VXByteReader.h"
#include "core/VXFile.h"
#include "platform/Files.h"
#include "resources/VXClientServices.h"
#include "resources/VXMultiAniRecords.h"
#include "resources/VXResourceAnimation.h"
#include "resources/VXResourceMultiAnimation.h"
#include "world/VXSimulationAnimation.h"

#include <algorithm>
#include <new>
#include <string>

namespace {

// ".s15": nine offsets into the file, block d from offset d to offset d + 1.
constexpr uint32_t kAnimationTableEntries = 9;
// ".s16": 129 offsets after which the blocks lie, block i from 516 + offset i to 516 + offset i + 1.
constexpr uint32_t kCompositeTableEntries = 129;
// 129 * 4 = 516 bytes. It is the base of the composite offsets and also the size of the table
// buffer in ReadBlock, so it must not be smaller than the animation table's 36 bytes.
constexpr uint64_t kCompositeTableBytes = kCompositeTableEntries * 4;

// The file's size, or -1 when it cannot be told.
int64_t FileSize(VXFile* file) {
    // A negative Seek counts as failure only for a disk file; in other modes the position from
    // Tell decides.
    if (file->Seek(0, 2) < 0 && file->GetMode() == VXFile::kDisk)
        return -1;
    int64_t size = file->Tell();
    // Leaves the file at its start, where ReadBlock goes on to read the table.
    file->Seek(0, 0);
    return size;
}

// Reads the bytes [begin, end) of the file; false when they are not all there.
bool ReadRange(VXFile* file, uint64_t begin, uint64_t end, int64_t size, std::vector<uint8_t>& out) {
    // Seek takes a signed 32-bit offset, so a range reaching past INT32_MAX is refused before the
    // cast below.
    if (end <= begin || end > uint64_t(size) || end > INT32_MAX)
        return false;
    try {
        out.resize(size_t(end - begin));
    } catch (const std::bad_alloc&) {
        return false;
    }
    if (file->Seek(int32_t(begin), 0) < 0 && file->GetMode() == VXFile::kDisk)
        return false;
    // Seek's result is not judged for files that are not on disk, so the position itself is
    // checked before reading.
    if (file->Tell() != begin)
        return false;
    return file->Read(out.data(), uint32_t(out.size())) == out.size();
}

// The block [begin, end) of a file whose table of `entries` offsets lies at its start, the
// offsets counted from `base`; block `index` lies between entries index and index + 1. An empty
// block is no damage (that direction has no animation); anything else that fails says why in
// `problem`.
VXResult ReadBlock(VXFile* file, uint32_t entries, uint64_t base, uint32_t index, std::vector<uint8_t>& block,
                   std::string* problem) {
    auto damaged = [&](const char* why) {
        if (problem)
            *problem = why;
        return VX_E_FILE;
    };
    int64_t size = FileSize(file);
    if (size == 0)
        return damaged("the file is empty");
    // An unknown size of -1 is caught here as well, before the casts to uint64_t further down
    // could turn it into a huge limit.
    if (size < int64_t(entries) * 4)
        return damaged("it ends inside its table of blocks (cut short)");
    uint8_t table[kCompositeTableBytes];
    if (file->Read(table, entries * 4) != entries * 4)
        return damaged("its table of blocks could not be read");
    VXByteReader reader(table, entries * 4);
    // Block 2 skips 8 bytes and then reads entries 2 and 3 as its begin and end. A table of n
    // entries therefore describes n - 1 blocks: 8 directions from 9 entries, 128 poses from 129.
    reader.Skip(size_t(index) * 4);
    // Added in 64 bits, so a large offset cannot wrap past the base and pass the checks below.
    uint64_t begin = base + reader.U32();
    uint64_t end = base + reader.U32();
    if (!reader.Ok() || end == begin)
        return VX_E_FILE; // an empty block: that direction has no animation
    if (end < begin)
        return damaged("its table of blocks is out of order");
    if (end > uint64_t(size))
        return damaged("a block runs past its end (cut short)");
    return ReadRange(file, begin, end, size, block) ? VX_OK : damaged("a block in it could not be read");
}

// Names a performer's animation file that opened but gave nothing to draw (once a path).
void SayDamaged(const VXString& path, const std::string& problem, const char* lost) {
    // An empty problem stands for a whole read and for an empty block alike; neither is reported.
    if (!problem.empty())
        VXSayUnusableFile("damaged animation", platform::HostPath(path.View()), problem, lost);
}

} // namespace

// Removes a key without leaving a marker: later entries of the same run are moved back into the
// hole, which keeps Find's rule that a search may stop at the first unused slot.
template <class V> void VXSimulationAnimationResourceManager::Table<V>::Erase(const Key& key) {
    uint32_t i = Home(key);
    // The search ends because the table never fills: it has 1024 slots, and the callers keep it to
    // 256 entries at most.
    while (slots_[i].used && !(slots_[i].key == key))
        i = (i + 1) & (kSlots - 1);
    if (!slots_[i].used)
        return;
    // Shift back each later entry of the run that may sit in the hole, so no search stops
    // short of it.
    for (uint32_t j = (i + 1) & (kSlots - 1); slots_[j].used; j = (j + 1) & (kSlots - 1)) {
        uint32_t home = Home(slots_[j].key);
        // An entry stays when its home lies after the hole, since its search never crosses the
        // hole. With the hole at 5 and an entry at 7, home 6 stays but home 4 moves to 5, and the
        // hole becomes 7. The second form covers a run that wraps: with the hole at 1022 and an
        // entry at 1, home 1023 stays and home 1020 moves.
        bool between = i <= j ? (home > i && home <= j) : (home > i || home <= j);
        if (between)
            continue;
        slots_[i] = std::move(slots_[j]);
        i = j;
    }
    // Clears the last hole, which also drops the table's hold on the value there.
    slots_[i] = {};
}

VXSimulationAnimationResourceManager::~VXSimulationAnimationResourceManager() = default;

VXResult VXSimulationAnimationResourceManager::Init() { return VX_OK; }

// Null gives an empty folder. The cache key does not include the folder, so entries loaded under
// an earlier one are still served until they are evicted or released.
void VXSimulationAnimationResourceManager::SetBasePath(const VXChar* folder) { basePath_ = folder ? folder : u""; }

// The base is joined as it stands: "game\" and "00012.s16" give "game\resource\ani\00012.s16".
VXString VXSimulationAnimationResourceManager::AniPath(const VXString& name) const {
    VXString path = basePath_;
    path += u"resource";
    path += u"\\";
    path += u"ani";
    path += u"\\";
    path += name;
    return path;
}

VXResult VXSimulationAnimationResourceManager::LoadAnimationBlock(VXFile* file, uint32_t direction,
                                                                  std::shared_ptr<VXLoadedAnimation>* animation,
                                                                  std::string* problem) {
    if (!file || !animation || direction >= uint32_t(kDirections))
        return VX_E_BAD_ARG;
    std::vector<uint8_t> block;
    VXResult result = ReadBlock(file, kAnimationTableEntries, 0, direction, block, problem);
    // The block has been copied by now, so the file is closed on success and failure alike; a
    // caller cannot read a second block without opening it again.
    file->Close();
    if (result != VX_OK)
        return result;
    std::unique_ptr<VXResourceAnimation> resource(new (std::nothrow) VXResourceAnimation);
    if (!resource)
        return VX_E_OUT_OF_MEMORY;
    if ((result = resource->Init()) != VX_OK)
        return result;
    VXFile memory;
    // The block must stay alive until Load returns, as the memory file is opened over its bytes.
    memory.OpenMemory(block.data(), uint32_t(block.size()), VXFILE_BINARY);
    result = resource->Load(&memory);
    // A load can succeed and still report a problem, when only part of the block was usable. The
    // text is copied here, before the resource is moved away or destroyed.
    if (problem && (result != VX_OK || *resource->LoadProblem()))
        *problem = *resource->LoadProblem() ? resource->LoadProblem() : "its block is not a picture";
    if (result != VX_OK)
        return result;
    *animation = VXLoadedAnimation::Create(std::move(resource));
    return *animation ? VX_OK : VX_E_OUT_OF_MEMORY;
}

VXResult VXSimulationAnimationResourceManager::LoadCompositeBlock(VXFile* file, uint32_t index,
                                                                  std::shared_ptr<const VXSimulationComposite>* record,
                                                                  std::string* problem) {
    if (!file || !record || index >= uint32_t(kActions * kDirections))
        return VX_E_BAD_ARG;
    std::vector<uint8_t> block;
    VXResult result = ReadBlock(file, kCompositeTableEntries, kCompositeTableBytes, index, block, problem);
    file->Close();
    if (result != VX_OK)
        return result;
    VXResourceMultiAnimation multi;
    if ((result = multi.Init()) != VX_OK)
        return result;
    VXFile memory;
    memory.OpenMemory(block.data(), uint32_t(block.size()), VXFILE_BINARY);
    result = multi.LoadFromFile(&memory);
    VXMultiAniHead* head = result == VX_OK ? multi.GetHead() : nullptr;
    if (!head) {
        if (problem)
            *problem = "its block is not a list of parts";
        // A load that succeeds without yielding a head still counts as a bad file, so VX_OK is
        // never returned without a record.
        return result == VX_OK ? VX_E_FILE : result;
    }
    std::shared_ptr<VXSimulationComposite> composite;
    try {
        composite = std::make_shared<VXSimulationComposite>();
        uint32_t channel = head->GetPayloadWord(1);
        composite->frameChannel = channel < 8 ? channel : 0;
        const std::vector<uint32_t>& slots = head->GetTableA();
        const std::vector<uint32_t>& bases = head->GetTableB();
        // Slots and bases pair up by index and the shorter list decides: 12 slots and 11 bases
        // give 11 pairs, of which the first 10 are kept.
        size_t parts = std::min(slots.size(), bases.size());
        for (size_t i = 0; i < parts && i < VXSimulationComposite::kChannels; ++i)
            composite->parts.push_back({slots[i], bases[i]});
    } catch (const std::bad_alloc&) {
        return VX_E_OUT_OF_MEMORY;
    }
    *record = std::move(composite);
    return VX_OK;
}

VXResult VXSimulationAnimationResourceManager::GetAnimation(uint32_t id, int32_t action, int32_t direction,
                                                            uint32_t variant,
                                                            std::shared_ptr<VXLoadedAnimation>* animation) {
    if (!animation)
        return VX_E_BAD_ARG;
    // The actor's action starts at -1 and the wire may send anything: refused before any file.
    if (action < 0 || action >= kActions || direction < 0 || direction >= kDirections) {
        animation->reset();
        return VX_E_NOT_FOUND;
    }
    Key key = MakeKey(id, action, direction, variant);
    // A hit does not move the key in animationOrder_, so eviction follows the order of loading,
    // not of last use.
    if (auto* found = animations_.Find(key)) {
        *animation = *found;
        return VX_OK;
    }
    animation->reset();

    // Identifier 12 with action 3 gives "00012\00012-03.s15", and with variant 7
    // "00012\00012-03-00007.s15". The direction is not in the name: it picks the block, so each
    // direction is loaded and cached by itself.
    VXString name;
    if (variant)
        name.Format(u"%05u\\%05u-%02d-%05u.s15", id, id, action, variant);
    else
        name.Format(u"%05u\\%05u-%02d.s15", id, id, action);
    VXString path = AniPath(name);
    VXFile file;
    ++opens_;
    if (!file.Open(path.GetBuffer(), VXFILE_BINARY))
        return VX_E_FILE;
    std::shared_ptr<VXLoadedAnimation> loaded;
    std::string problem;
    VXResult result = LoadAnimationBlock(&file, uint32_t(direction), &loaded, &problem);
    // Runs before the result is checked, because a successful load may also carry a problem to
    // report.
    SayDamaged(path, problem,
               result == VX_OK ? "only what comes before the damage is drawn" : "that pose is not drawn");
    if (result != VX_OK)
        return result;
    try {
        // The queue grows first because that can throw; if it does, the table has not been touched
        // and the two still agree.
        animationOrder_.push_back(key);
    } catch (const std::bad_alloc&) {
        return VX_E_OUT_OF_MEMORY;
    }
    // Makes room before the insert, so the table stays within limit_. As the limit is never below
    // 16, the key just pushed is not evicted itself.
    while (animationOrder_.size() > limit_) {
        // Erase takes the front key by reference, so it must finish before pop_front destroys that
        // key.
        animations_.Erase(animationOrder_.front());
        animationOrder_.pop_front();
    }
    // Insert does not look for an equal key; it relies on the miss found above. It gets a copy of
    // the pointer, so the cache and the caller each hold the animation.
    animations_.Insert(key, loaded);
    *animation = std::move(loaded);
    return VX_OK;
}

VXResult VXSimulationAnimationResourceManager::GetComposite(uint32_t id, int32_t action, int32_t direction,
                                                            std::shared_ptr<const VXSimulationComposite>* record) {
    if (!record)
        return VX_E_BAD_ARG;
    if (action < 0 || action >= kActions || direction < 0 || direction >= kDirections) {
        record->reset();
        return VX_E_NOT_FOUND;
    }
    // Composites have no variant, so 0 fills that part of the key; their separate table keeps them
    // from meeting animation keys.
    Key key = MakeKey(id, action, direction, 0);
    if (auto* found = composites_.Find(key)) {
        *record = *found;
        return VX_OK;
    }
    record->reset();

    VXString name;
    // One file holds all 128 poses of a composite, unlike animations, which have a file for each
    // action.
    name.Format(u"%05u.s16", id);
    VXString path = AniPath(name);
    VXFile file;
    ++opens_;
    if (!file.Open(path.GetBuffer(), VXFILE_BINARY))
        return VX_E_FILE;
    std::shared_ptr<const VXSimulationComposite> loaded;
    std::string problem;
    // Blocks run through the directions of one action before the next: action 3, direction 5 is
    // block 3 * 8 + 5 = 29.
    VXResult result = LoadCompositeBlock(&file, uint32_t(action * kDirections + direction), &loaded, &problem);
    SayDamaged(path, problem, "the figure is not drawn in that pose");
    if (result != VX_OK)
        return result;
    try {
        // Same order as in GetAnimation: queue, evict, then insert.
        compositeOrder_.push_back(key);
    } catch (const std::bad_alloc&) {
        return VX_E_OUT_OF_MEMORY;
    }
    while (compositeOrder_.size() > limit_) {
        composites_.Erase(compositeOrder_.front());
        compositeOrder_.pop_front();
    }
    composites_.Insert(key, loaded);
    *record = std::move(loaded);
    return VX_OK;
}

// Tables and queues are emptied together; a key left in only one of them would upset the count or
// the eviction.
void VXSimulationAnimationResourceManager::ReleaseAll() {
    animations_.Clear();
    composites_.Clear();
    animationOrder_.clear();
    compositeOrder_.clear();
}

void VXSimulationAnimationResourceManager::Purge() {
    ReleaseAll();
    // The limit applies to each cache separately. Repeated calls take it from 256 through 128, 64
    // and 32 to 16, where it stays.
    limit_ = limit_ / 2 < kMinimumLimit ? kMinimumLimit : limit_ / 2;
}

/*
 * Loads or creates an animation as a tree of records linked by ids, then flattens it into tables
 * indexed by channel and by frame or sound unit. Load and CreateNew both start with Release and
 * end in BuildTables, which needs the root id and the finished links. The Get methods read those
 * tables, while the Find and Count methods walk the live tree through the registry, so the two can
 * differ once the tree changes. The tables hold plain pointers to objects that the base manager
 * deletes, so they must be emptied before the objects go.
 */
#include "resources/VXResourceAnimation.h"

#include "platform/FileProblem.h"
#include "platform/Files.h"
#include "resources/VXClientServices.h"

#include <algorithm>
#include <climits>
#include <string>

namespace {

// The objects of one loaded file by id, so that the tables are built in one walk of each
// chain without a registry search per step. The first object with an id wins, as in the
// registry. An object joins at most one chain: a damaged file that links one object from two
// places (or in a circle) cannot put it in two tables or loop.
class LocalIndex {
public:
    // Keeps a reference to the object list, so the list must outlive the index and not change
    // while it is in use.
    explicit LocalIndex(const std::vector<VXResourceObject*>& objects) : objects_(objects), taken_(objects.size()) {
        byId_.reserve(objects.size());
        for (uint32_t i = 0; i < objects.size(); ++i)
            byId_.push_back({objects[i]->GetId(), i});
        // The stable sort keeps equal ids in list order. Ids 7, 3, 7 become (3, 1), (7, 0), (7,
        // 2), and a search for 7 gives position 0, the first object.
        std::stable_sort(byId_.begin(), byId_.end(), [](const Entry& a, const Entry& b) { return a.id < b.id; });
    }
    // Does not look at or set the taken marks: a header reached from two channels is found both
    // times, but its frames go to the first channel only.
    VXResourceObject* Find(uint32_t id) const {
        int32_t position = Position(id);
        return position < 0 ? nullptr : objects_[position];
    }
    // The objects along a first-child / next-sibling chain, up to limit of them; ends at an
    // unknown id or at an object already taken.
    std::vector<VXResourceObject*> Chain(uint32_t first, uint64_t limit) {
        std::vector<VXResourceObject*> chain;
        // The marks last as long as the index, not just for one chain. For links 5 -> 6 -> 5 the
        // walk returns 5 and 6, then stops because 5 is taken.
        for (int32_t at = Position(first); at >= 0 && chain.size() < limit && !taken_[at];
             at = Position(objects_[at]->GetNextSibling())) {
            taken_[at] = true;
            chain.push_back(objects_[at]);
        }
        return chain;
    }

private:
    struct Entry {
        uint32_t id;
        uint32_t position;
    };
    int32_t Position(uint32_t id) const {
        // Id 0 means no link, which is how a chain normally ends.
        if (id == 0)
            return -1;
        auto it = std::lower_bound(byId_.begin(), byId_.end(), id, [](const Entry& e, uint32_t v) { return e.id < v; });
        return it != byId_.end() && it->id == id ? int32_t(it->position) : -1;
    }

    const std::vector<VXResourceObject*>& objects_;
    std::vector<Entry> byId_;
    std::vector<bool> taken_;
};

constexpr uint64_t kNoLimit = ~uint64_t(0);

} // namespace

VXResourceAnimation::~VXResourceAnimation() { Release(); }

VXResult VXResourceAnimation::Init() {
    VXResult result = VXLocalResourceObjectManager::Init();
    rootId_ = fileId_ = 0;
    ClearTables();
    return result;
}

void VXResourceAnimation::ClearTables() {
    headers_.clear();
    soundInfos_.clear();
    frames_.clear();
    units_.clear();
}

void VXResourceAnimation::Release() {
    // The tables point into the objects, so they are emptied before the objects are deleted; the
    // file id is given back after both.
    ClearTables();
    // Every object of the file goes, the kind nodes and channels with the frames: after a
    // reload nothing of the old file lingers.
    DeleteObjects();
    ReleaseFileId(&fileId_);
    rootId_ = 0;
}

VXResult VXResourceAnimation::OpenFile(const VXChar* path) {
    VXFile file;
    if (!path || !file.Open(path, VXFILE_BINARY)) {
        // With no animation to ask, the report finds out from the file itself why it could not be
        // read. A null path is ignored there.
        VXSayDamagedPicture(path, nullptr);
        return VX_E_FILE;
    }
    VXResult result = Load(&file);
    // Runs whatever the result was; it decides by the read end and the frames left whether there
    // is anything to say.
    VXSayDamagedPicture(path, this);
    return result;
}

VXResult VXResourceAnimation::Load(VXFile* file) {
    Release();
    VXResult result = ReadFileObjects(file, &fileId_);
    // Success with file id 0 means that the file gave no root: the tables stay empty and the
    // caller still gets VX_OK.
    if (result != VX_OK || fileId_ == 0)
        return result;
    // The first object read is taken as the root, the start of the sibling chain of kind nodes.
    rootId_ = Objects().front()->GetId();
    BuildTables();
    return VX_OK;
}

const char* VXResourceAnimation::LoadProblem() const {
    switch (GetReadEnd()) {
    case ReadEnd::Whole: return "";
    case ReadEnd::CutShort: return "it ends in the middle of a record (cut short)";
    // An unknown record at the very start means some other kind of file; after at least one good
    // record it means damage inside a picture.
    case ReadEnd::UnknownRecord: return GetRecordsRead() == 0 ? "not a picture file" : "a record in it is of no known kind";
    case ReadEnd::ShortRecord: return "a record in it is shorter than its kind";
    }
    return "";
}

void VXSayDamagedPicture(const VXChar* path, const VXResourceAnimation* animation) {
    // Only the first frame of channel 0 is asked for, so an animation whose frames are all in
    // other channels counts as having none.
    const bool framesLeft = animation && animation->GetFrame(0, 0);
    if (!path || (animation && !*animation->LoadProblem() && framesLeft))
        return; // read whole: the common case asks the file system nothing
    const std::string host = platform::HostPath(std::u16string_view(path));
    if (!platform::FileExists(host) && !platform::IsDirectory(host))
        return;
    // A file that opened and read whole is not damaged; one that did not open says why.
    const std::string reason = animation ? (*animation->LoadProblem() || framesLeft
                                                ? std::string(animation->LoadProblem())
                                                : platform::WhyNotRead(host, ""))
                                         : platform::WhyNotRead(host, "not a picture file");
    VXSayUnusableFile("damaged picture", host, reason,
                      framesLeft ? "only what comes before the damage is drawn" : "it is not drawn");
}

void VXResourceAnimation::BuildTables() {
    ClearTables();
    if (rootId_ == 0)
        return;
    // Made afresh for each build, so all objects start out as not taken.
    LocalIndex index(Objects());
    VXAniType* animations = nullptr;
    VXAniType* sounds = nullptr;
    // The first node of each kind is used; later ones of the same kind are passed over.
    for (VXResourceObject* node : index.Chain(rootId_, kNoLimit)) {
        VXAniType* kind = VXResourceCast<VXAniType>(node);
        if (kind && kind->GetKind() == VXAniType::kAnimation && !animations)
            animations = kind;
        if (kind && kind->GetKind() == VXAniType::kSound && !sounds)
            sounds = kind;
    }
    if (animations) {
        std::vector<VXResourceObject*> channels = index.Chain(animations->GetFirstChild(), kNoLimit);
        // One slot per node in the chain, filled or not, so a node of the wrong class leaves a
        // null header and does not shift the channels after it.
        headers_.assign(channels.size(), nullptr);
        frames_.resize(channels.size());
        for (size_t i = 0; i < channels.size(); ++i) {
            if (!VXResourceCast<VXAniChannel>(channels[i]))
                continue;
            VXScaHeader* header = VXResourceCast<VXScaHeader>(index.Find(channels[i]->GetFirstChild()));
            headers_[i] = header;
            if (!header || header->GetFrameCount() == 0)
                continue;
            // A frame count larger than the frames really there leaves the rest missing.
            for (VXResourceObject* frame : index.Chain(header->GetFirstChild(), header->GetFrameCount()))
                frames_[i].push_back(VXResourceCast<VXScaFrame>(frame));
        }
    }
    if (sounds) {
        std::vector<VXResourceObject*> channels = index.Chain(sounds->GetFirstChild(), kNoLimit);
        soundInfos_.assign(channels.size(), nullptr);
        units_.resize(channels.size());
        for (size_t i = 0; i < channels.size(); ++i) {
            if (!VXResourceCast<VXSoundChannel>(channels[i]))
                continue;
            VXSoundInfo* info = VXResourceCast<VXSoundInfo>(index.Find(channels[i]->GetFirstChild()));
            soundInfos_[i] = info;
            if (!info)
                continue;
            std::vector<VXResourceObject*> units = index.Chain(info->GetFirstChild(), kNoLimit);
            // Replaces the stored count by the number of children found, those of another class
            // included.
            info->SetPayloadWord(0, static_cast<uint32_t>(units.size()));
            for (VXResourceObject* unit : units)
                units_[i].push_back(VXResourceCast<VXSoundUnit>(unit));
        }
    }
}

VXResult VXResourceAnimation::CreateNew() {
    Release();
    VXResourceObjectManager* registry = VXGetResourceRegistry();
    if (!registry)
        return VX_E_BAD_ARG;
    fileId_ = registry->NewFileId();
    if (fileId_ == 0)
        return VX_E_RANGE;
    VXAniType* animations = NewRecord<VXAniType>(fileId_);
    VXAniChannel* channel = NewRecord<VXAniChannel>(fileId_);
    VXScaHeader* header = NewRecord<VXScaHeader>(fileId_);
    VXAniType* sounds = NewRecord<VXAniType>(fileId_);
    VXSoundChannel* soundChannel = NewRecord<VXSoundChannel>(fileId_);
    VXSoundInfo* info = NewRecord<VXSoundInfo>(fileId_);
    // The records are tested together; Release then deletes those that were made and gives back
    // the file id.
    if (!animations || !channel || !header || !sounds || !soundChannel || !info) {
        Release();
        return VX_E_OUT_OF_MEMORY;
    }
    animations->SetKind(VXAniType::kAnimation);
    sounds->SetKind(VXAniType::kSound);
    // The sound node hangs beside the animation node, not below it, because BuildTables and
    // FindKindNode look for both along the root's siblings.
    animations->SetNextSibling(sounds->GetId());
    animations->AddChild(channel);
    channel->AddChild(header);
    sounds->AddChild(soundChannel);
    soundChannel->AddChild(info);
    rootId_ = animations->GetId();
    BuildTables();
    return VX_OK;
}

// The count the header states, which can be larger than the number of frames in the table.
uint32_t VXResourceAnimation::GetChannelFrameCount(uint32_t channel) const {
    VXScaHeader* header = GetHeader(channel);
    return header ? header->GetFrameCount() : 0;
}

uint32_t VXResourceAnimation::GetChannelDuration(uint32_t channel) const {
    VXScaHeader* header = GetHeader(channel);
    return header ? header->GetDuration() : 0;
}

void VXResourceAnimation::GetChannelExtent(uint32_t* a, uint32_t* b, uint32_t channel) const {
    if (VXScaHeader* header = GetHeader(channel))
        header->GetExtent(a, b);
}

VXScaHeader* VXResourceAnimation::GetHeader(uint32_t channel) const {
    return channel < headers_.size() ? headers_[channel] : nullptr;
}

VXScaFrame* VXResourceAnimation::GetFrame(uint32_t frame, uint32_t channel) const {
    if (channel >= frames_.size() || frame >= frames_[channel].size())
        return nullptr;
    return frames_[channel][frame];
}

uint32_t VXResourceAnimation::GetSoundUnitCount(uint32_t channel) const {
    if (channel >= soundInfos_.size() || !soundInfos_[channel])
        return 0;
    return soundInfos_[channel]->GetUnitCount();
}

VXResult VXResourceAnimation::GetSoundUnit(uint32_t unit, uint32_t* soundId, uint32_t* delay, uint32_t channel) const {
    if (channel >= soundInfos_.size() || !soundInfos_[channel])
        return VX_E_DATA;
    // Against the table built at load: children added since are not in it.
    if (unit >= units_[channel].size())
        return VX_E_RANGE;
    VXSoundUnit* object = units_[channel][unit];
    // A child that is not a sound unit holds its place as null and is reported like a unit out of
    // range.
    if (!object)
        return VX_E_RANGE;
    if (soundId)
        *soundId = object->GetSoundId();
    if (delay)
        *delay = object->GetDelay();
    return VX_OK;
}

// Null stands both for a position outside the table and for a child that is not a sound unit.
VXSoundUnit* VXResourceAnimation::GetSoundUnitObject(uint32_t unit, uint32_t channel) const {
    if (channel >= units_.size() || unit >= units_[channel].size())
        return nullptr;
    return units_[channel][unit];
}

VXAniType* VXResourceAnimation::FindKindNode(uint32_t kind) const {
    VXResourceObjectManager* registry = VXGetResourceRegistry();
    VXResourceObject* node = nullptr;
    VXChainGuard guard;
    // The walk goes through the registry and not the local index, so it needs its own guard
    // against sibling links that run in a circle.
    for (uint32_t id = rootId_; registry && id && registry->Find(id, &node) == VX_OK && guard.Visit(id);
         id = node->GetNextSibling()) {
        VXAniType* type = VXResourceCast<VXAniType>(node);
        if (type && type->GetKind() == kind)
            return type;
    }
    return nullptr;
}

VXAniChannel* VXResourceAnimation::FindAniChannel(uint32_t i) const {
    // GetChildId takes a signed index; a larger i would turn negative in the cast.
    VXAniType* node = i <= INT32_MAX ? FindKindNode(VXAniType::kAnimation) : nullptr;
    return node ? VXFindResource<VXAniChannel>(node->GetChildId(int32_t(i))) : nullptr;
}

VXSoundChannel* VXResourceAnimation::FindSoundChannel(uint32_t i) const {
    VXAniType* node = i <= INT32_MAX ? FindKindNode(VXAniType::kSound) : nullptr;
    return node ? VXFindResource<VXSoundChannel>(node->GetChildId(int32_t(i))) : nullptr;
}

uint32_t VXResourceAnimation::CountAniChannels() const {
    uint32_t count = 0;
    if (VXAniType* node = FindKindNode(VXAniType::kAnimation))
        node->CountChildren(&count);
    return count;
}

uint32_t VXResourceAnimation::CountSoundChannels() const {
    uint32_t count = 0;
    if (VXAniType* node = FindKindNode(VXAniType::kSound))
        node->CountChildren(&count);
    return count;
}

uint32_t VXResourceAnimation::CountChannelFrames(uint32_t channel) const {
    VXAniChannel* node = FindAniChannel(channel);
    VXScaHeader* header = node ? VXFindResource<VXScaHeader>(node->GetFirstChild()) : nullptr;
    return header ? header->GetFrameCount() : 0;
}

VXScaFrame* VXResourceAnimation::FindFrame(uint32_t frame, uint32_t channel) const {
    VXAniChannel* node = FindAniChannel(channel);
    VXScaHeader* header = node ? VXFindResource<VXScaHeader>(node->GetFirstChild()) : nullptr;
    // The header's count is the bound, even if more children are linked below it.
    if (!header || frame >= header->GetFrameCount())
        return nullptr;
    return VXFindResource<VXScaFrame>(header->GetChildId(int32_t(frame)));
}

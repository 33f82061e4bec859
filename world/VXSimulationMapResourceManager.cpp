/*
 * Keeps map pieces in small caches and loads them one queued request at a time, or at once for a
 * caller that waits. GetMapImage and GetMapMass go through Fetch, which finds or creates an entry
 * and queues its request. ProcessRequest, or Serve for a waiting caller, leads to Load, which
 * marks the entry loaded or failed. GetMapOverlay builds on GetMapMass and has a cache of its own.
 * Requests point at entries without owning them, so a request must leave the queue before its
 * entry is freed.
 */
#include "world/VXSimulationMapResourceManager.h"

#include "core/VXByteReader.h"
#include "core/VXFile.h"
#include "platform/FileProblem.h"
#include "platform/Files.h"
#include "platform/Utf.h"
#include "platform/Window.h"
#include "resources/VXResourceMapMass.h"
#include "resources/VXResourceMapZone.h"
#include "resources/VXSurfaceHolder.h"

#include <algorithm>
#include <climits>
#include <new>
#include <string>

namespace {

constexpr uint32_t kPieceHeight = 256;

// Column 3, row 5 gives 0x00030005. Both numbers must fit 16 bits, or two pieces could share a
// key; Fetch checks this before it packs.
uint32_t KeyOf(uint32_t column, uint32_t row) { return column << 16 | row; }

std::string HostOf(const VXString& path) {
    return platform::HostPath(std::u16string_view(path.GetBuffer() ? path.GetBuffer() : u""));
}

} // namespace

// Adds up the sizes before the wanted column, because the file stores no offsets. With sizes 100,
// 200 and 50 the header takes 4 + 3 * 4 = 16 bytes, so column 2 starts at 16 + 100 + 200 = 316 and
// is 50 bytes long.
VXResult VXReadRowPicture(VXFile& file, uint32_t column, std::vector<uint8_t>& picture) {
    if (file.SeekToEnd() < 0)
        return VX_E_DATA;
    const uint64_t fileSize = file.Tell();
    // Seek takes a signed 32-bit offset, so a larger file is refused here and the cast further
    // down cannot overflow.
    if (fileSize > uint64_t(INT32_MAX) || file.SeekToBegin() < 0)
        return VX_E_DATA;
    uint8_t word[4];
    if (file.Read(word, 4) != 4)
        return VX_E_DATA;
    const uint32_t count = VXLoadLE32(word);
    if (column >= count)
        return VX_E_RANGE;
    // Worked out in 64 bits, since a damaged count near 2^32 would wrap in 32 bits and could pass
    // for a small header.
    const uint64_t firstPicture = 4 + 4ull * count;
    if (firstPicture > fileSize)
        return VX_E_DATA;
    // Only the sizes up to the column are needed; they lie inside the checked header.
    std::vector<uint8_t> sizes(size_t(column + 1ull) * 4);
    if (file.Read(sizes.data(), uint32_t(sizes.size())) != sizes.size())
        return VX_E_DATA;
    uint64_t offset = firstPicture;
    for (uint32_t c = 0; c < column; ++c) offset += VXLoadLE32(&sizes[size_t(c) * 4]);
    const uint32_t length = VXLoadLE32(&sizes[size_t(column) * 4]);
    // The length is compared with what is left after the offset; the test before it keeps that
    // subtraction from going below zero.
    if (length == 0 || offset > fileSize || length > fileSize - offset)
        return VX_E_DATA;
    if (file.Seek(int32_t(offset), 0) < 0 || file.Tell() != offset)
        return VX_E_DATA;
    // The length is known to lie inside the file, so a damaged size cannot ask for more memory
    // than the file has bytes.
    try {
        picture.resize(length);
    } catch (const std::bad_alloc&) {
        return VX_E_OUT_OF_MEMORY;
    }
    if (file.Read(picture.data(), length) != length)
        return VX_E_DATA;
    return VX_OK;
}

// Reads "012-007.jpg" as column 12, row 7 and ignores what follows. The column may already be
// written when the row proves missing, so the outputs count only on true.
bool VXParsePieceName(const VXChar* name, uint32_t* column, uint32_t* row) {
    if (!name)
        return false;
    auto number = [](const VXChar*& p, uint32_t* out) {
        if (*p < u'0' || *p > u'9')
            return false;
        uint32_t value = 0;
        for (; *p >= u'0' && *p <= u'9'; ++p) {
            value = value * 10 + uint32_t(*p - u'0');
            // Tested at each digit: the value is at most 65535 before the next step, so ten times
            // it plus 9 cannot overflow, however long the number is.
            if (value > 0xFFFF)
                return false;
        }
        *out = value;
        return true;
    };
    const VXChar* p = name;
    if (!number(p, column))
        return false;
    while (*p && *p != u'-') ++p;
    if (*p != u'-')
        return false;
    ++p;
    return number(p, row);
}

// Defined here, where the surface and cell data classes are complete types; the header only
// declares them, and unique_ptr needs the full type to delete what it holds.
VXMapCacheEntry::VXMapCacheEntry() = default;
VXMapCacheEntry::~VXMapCacheEntry() = default;

VXSimulationMapResourceManager::VXSimulationMapResourceManager() = default;

VXSimulationMapResourceManager::~VXSimulationMapResourceManager() { ReleaseAll(); }

// Reserves the full limits up front. Since the limits are checked before anything is added, later
// insertions need not grow these vectors.
VXResult VXSimulationMapResourceManager::Init() {
    try {
        for (Cache& cache : caches_) {
            cache.entries.reserve(kCacheLimit);
            cache.keys.reserve(kCacheLimit);
        }
        overlays_.reserve(kCacheLimit);
        overlayKeys_.reserve(kCacheLimit);
        queue_.reserve(kQueueLimit);
    } catch (const std::bad_alloc&) {
        return VX_E_OUT_OF_MEMORY;
    }
    return VX_OK;
}

// Surfaces and cell data handed out earlier are gone after this. The queue is emptied too, because
// its requests point at the freed entries. The folder, the map and the list of files already named
// stay.
void VXSimulationMapResourceManager::ReleaseAll() {
    queue_.clear();
    for (Cache& cache : caches_) {
        cache.entries.clear();
        cache.keys.clear();
    }
    overlays_.clear();
    overlayKeys_.clear();
}

// Three digits are the least width, not a limit: column 1000, row 7 gives "1000-007.jpg", which
// VXParsePieceName still reads.
VXString VXSimulationMapResourceManager::RequestName(uint32_t kind, uint32_t column, uint32_t row) {
    VXString name;
    name.Format(kind == kPicture ? u"%03d-%03d.jpg" : u"%03d-%03d.smi", column, row);
    return name;
}

// Looks without changing the entry's age or queuing a load. Entries and keys run in parallel, so
// one index serves both, and any change to one vector must be made to the other.
const VXMapCacheEntry* VXSimulationMapResourceManager::FindEntry(uint32_t kind, uint32_t column,
                                                                 uint32_t row) const {
    const Cache& cache = caches_[kind];
    auto it = std::find(cache.keys.begin(), cache.keys.end(), KeyOf(column, row));
    return it == cache.keys.end() ? nullptr : cache.entries[size_t(it - cache.keys.begin())].get();
}

bool VXSimulationMapResourceManager::IsQueued(const VXMapCacheEntry* entry) const {
    return std::any_of(queue_.begin(), queue_.end(), [&](const Request& r) { return r.target == entry; });
}

// Has to run before an entry is freed, or ProcessRequest would later write through a dangling
// pointer.
void VXSimulationMapResourceManager::DropRequest(const VXMapCacheEntry* entry) {
    std::erase_if(queue_, [&](const Request& r) { return r.target == entry; });
}

// A full queue refuses the request and leaves the entry as it was.
VXResult VXSimulationMapResourceManager::QueueRequest(uint32_t kind, const VXChar* name, VXMapCacheEntry* entry) {
    if (queue_.size() >= kQueueLimit)
        return VX_E_RANGE;
    entry->loaded = 0;
    queue_.push_back({VXString(name), kind, entry});
    return VX_OK;
}

// Keeps the order of the others: promoting C in A, B, C gives C, A, B. A request that is missing
// or already first changes nothing.
void VXSimulationMapResourceManager::PromoteRequest(VXMapCacheEntry* entry) {
    auto it = std::find_if(queue_.begin(), queue_.end(), [&](const Request& r) { return r.target == entry; });
    if (it == queue_.end() || it == queue_.begin())
        return;
    Request request = std::move(*it);
    queue_.erase(it);
    queue_.insert(queue_.begin(), std::move(request));
}

VXResult VXSimulationMapResourceManager::ProcessRequest() {
    if (queue_.empty())
        return VX_OK;
    // Taken off before it is served, so a failing request cannot block those behind it.
    Request request = std::move(queue_.front());
    queue_.erase(queue_.begin());
    uint32_t column = 0, row = 0;
    if (!VXParsePieceName(request.name.GetBuffer(), &column, &row)) {
        request.target->failed = 1;
        return VX_E_BAD_ARG;
    }
    return Load(request.kind, column, row, request.target);
}

VXResult VXSimulationMapResourceManager::Load(uint32_t kind, uint32_t column, uint32_t row, VXMapCacheEntry* entry) {
    std::string file, why;
    const VXResult result = kind == kPicture ? LoadPicture(column, row, entry, &file, &why)
                                             : LoadCellData(column, row, entry, &file, &why);
    if (result == VX_OK) {
        entry->loaded = 1;
        return VX_OK;
    }
    // Lack of memory marks the entry failed as well, but without a message, since the loaders then
    // leave the file name empty.
    entry->failed = 1;
    if (!file.empty())
        SayUnreadable(file, why);
    return result;
}

void VXSimulationMapResourceManager::SayUnreadable(const std::string& file, const std::string& why) {
    // A damaged installation is named once a file, not at every piece it spoils.
    if (std::find(named_.begin(), named_.end(), file) != named_.end())
        return;
    named_.push_back(file);
    const std::string line = "A piece of the map cannot be read: " + file + ": " + why + ".";
    platform::ShowMessageBox(nullptr, u"open map faild", u"open map faild\n" + platform::FromUtf8(line));
}

// With a map 600 pixels high, row 2 starts at 512 and is read, while row 3 starts at 768 and is
// skipped. The skipped piece still counts as loaded, with no picture put into its surface.
VXResult VXSimulationMapResourceManager::LoadPicture(uint32_t column, uint32_t row, VXMapCacheEntry* entry,
                                                     std::string* file, std::string* why) {
    // A row wholly below the map has no picture; a partial last row has one.
    if (uint64_t(row) * kPieceHeight >= mapHeight_)
        return VX_OK;
    VXString path = folder_;
    VXString leaf;
    // The row picks the file and the column the picture inside it: column 12, row 7 is the
    // thirteenth picture in 007.s10.
    leaf.Format(u"%03d.s10", row);
    path += leaf;
    VXFile rowFile;
    VXResult result = VX_OK;
    std::vector<uint8_t> picture;
    std::string fault;
    if (!rowFile.Open(path.GetBuffer(), VXFILE_BINARY)) {
        result = VX_E_NOTHING;
        fault = "it cannot be opened";
    } else {
        result = VXReadRowPicture(rowFile, column, picture);
        rowFile.Close();
        if (result == VX_E_RANGE)
            fault = "it holds no picture of column " + std::to_string(column);
        else if (result == VX_E_DATA)
            fault = "not a row of map pictures";
        else if (result == VX_OK && (!entry->picture || !entry->picture->LoadJpeg(picture.data(), uint32_t(picture.size())))) {
            result = VX_E_DATA;
            fault = "the picture of column " + std::to_string(column) + " is no JPEG image";
        }
    }
    if (result != VX_OK && result != VX_E_OUT_OF_MEMORY) {
        *file = HostOf(path);
        *why = platform::WhyNotRead(*file, fault);
    }
    return result;
}

VXResult VXSimulationMapResourceManager::LoadCellData(uint32_t column, uint32_t row, VXMapCacheEntry* entry,
                                                      std::string* file, std::string* why) {
    // There is no file to blame here, so the names stay empty and the entry fails without a
    // message.
    if (!map_ || !entry->mass)
        return VX_E_NOT_FOUND;
    uint32_t offset = 0, packed = 0, unpacked = 0;
    VXResult result = map_->GetCell(column, row, &offset, &packed, &unpacked);
    if (result == VX_OK) {
        const std::vector<uint8_t>& data = map_->GetCompanionData();
        result = entry->mass->LoadFromBuffer(data.data(), uint32_t(data.size()), offset, packed, unpacked);
        // Cell data without its grid would read as -1 everywhere; count it as not had.
        if (result == VX_OK && !entry->mass->GetMassInfo())
            result = VX_E_DATA;
    }
    if (result != VX_OK && result != VX_E_OUT_OF_MEMORY && cellDataFile_.GetLength() != 0) {
        *file = HostOf(cellDataFile_);
        *why = platform::WhyNotRead(*file, "the cell data of piece " + std::to_string(column) + ", " +
                                               std::to_string(row) + " cannot be read");
    }
    return result;
}

// Loads the entry before returning and leaves the outcome in its flags. Its request is moved to
// the front first because ProcessRequest serves the front one; otherwise another piece would be
// loaded and this one would still be missing.
void VXSimulationMapResourceManager::Serve(uint32_t kind, uint32_t column, uint32_t row, VXMapCacheEntry* entry) {
    if (entry->loaded || entry->failed)
        return;
    if (IsQueued(entry)) {
        PromoteRequest(entry);
        ProcessRequest();
    } else {
        // Its request was never queued (the queue was full): load this entry, not another's.
        Load(kind, column, row, entry);
    }
}

// Position in the cache is age: an ask without waiting moves a held entry to the newest end, a
// waited one leaves it in place. Without waiting, VX_OK does not mean that the piece is loaded.
// With waiting, a failed load comes back as VX_E_NOT_FOUND whatever its cause. A pointer handed
// out lasts until the entry is evicted or ReleaseAll runs.
VXResult VXSimulationMapResourceManager::Fetch(uint32_t kind, uint32_t column, uint32_t row, VXMapCacheEntry** out,
                                               uint32_t wait) {
    if (column > 0xFFFF || row > 0xFFFF)
        return VX_E_RANGE;
    Cache& cache = caches_[kind];
    const uint32_t key = KeyOf(column, row);
    auto it = std::find(cache.keys.begin(), cache.keys.end(), key);
    VXMapCacheEntry* entry = nullptr;
    if (it != cache.keys.end()) {
        const size_t i = size_t(it - cache.keys.begin());
        entry = cache.entries[i].get();
        if (!wait) {
            // Moved out before the erase, which would otherwise delete the entry. The object keeps
            // its address, so a queued request still points at it.
            std::unique_ptr<VXMapCacheEntry> moved = std::move(cache.entries[i]);
            cache.entries.erase(cache.entries.begin() + i);
            cache.keys.erase(it);
            cache.entries.push_back(std::move(moved));
            cache.keys.push_back(key);
            // An entry can be held without a request when the queue was full at an earlier ask;
            // this gives it another chance.
            if (!entry->loaded && !entry->failed && !IsQueued(entry))
                QueueRequest(kind, RequestName(kind, column, row).GetBuffer(), entry);
            return VX_OK;
        }
    } else {
        if (cache.entries.size() >= kCacheLimit) {
            // The front entry is the oldest, and its request has to go before it does.
            DropRequest(cache.entries.front().get());
            cache.entries.erase(cache.entries.begin());
            cache.keys.erase(cache.keys.begin());
        }
        // Until it is queued below, the new entry belongs to this pointer alone, so an early
        // return frees it and leaves nothing pointing at it.
        auto created = std::unique_ptr<VXMapCacheEntry>(new (std::nothrow) VXMapCacheEntry);
        if (!created)
            return VX_E_OUT_OF_MEMORY;
        if (kind == kPicture) {
            created->picture.reset(new (std::nothrow) VXSurfaceHolder);
            if (!created->picture || !created->picture->GetSurface())
                return VX_E_OUT_OF_MEMORY;
        } else {
            created->mass.reset(new (std::nothrow) VXResourceMapMass);
            if (!created->mass)
                return VX_E_OUT_OF_MEMORY;
            const VXResult init = created->mass->Init();
            if (init != VX_OK)
                return init;
        }
        entry = created.get();
        // A full queue leaves the entry unqueued; a later ask queues it again or loads it.
        QueueRequest(kind, RequestName(kind, column, row).GetBuffer(), entry);
        cache.entries.push_back(std::move(created));
        cache.keys.push_back(key);
        if (!wait)
            return VX_OK;
    }
    Serve(kind, column, row, entry);
    if (!entry->loaded)
        return VX_E_NOT_FOUND;
    *out = entry;
    return VX_OK;
}

VXResult VXSimulationMapResourceManager::GetMapImage(uint32_t column, uint32_t row, VXSurfaceHolder** surface,
                                                     uint32_t wait) {
    VXMapCacheEntry* entry = nullptr;
    const VXResult result = Fetch(kPicture, column, row, &entry, wait);
    // Fetch sets the entry only on a waited success, so without the test of wait this would read
    // through null.
    if (result == VX_OK && wait && surface)
        *surface = entry->picture.get();
    return result;
}

VXResult VXSimulationMapResourceManager::GetMapMass(uint32_t column, uint32_t row, VXResourceMapMass** mass,
                                                    uint32_t wait) {
    VXMapCacheEntry* entry = nullptr;
    const VXResult result = Fetch(kCellData, column, row, &entry, wait);
    if (result == VX_OK && wait && mass)
        *mass = entry->mass.get();
    return result;
}

// Builds the overlay on the first ask and loads the cell data on the spot if needed. A hit does
// not renew its age, so the overlay made first is dropped first. The surface pointer is written
// untested and must not be null.
VXResult VXSimulationMapResourceManager::GetMapOverlay(uint32_t column, uint32_t row, VXSurfaceHolder** surface) {
    const uint32_t key = KeyOf(column, row);
    auto it = std::find(overlayKeys_.begin(), overlayKeys_.end(), key);
    if (it != overlayKeys_.end()) {
        *surface = overlays_[size_t(it - overlayKeys_.begin())].get();
        return VX_OK;
    }
    if (overlays_.size() >= kCacheLimit) {
        overlays_.erase(overlays_.begin());
        overlayKeys_.erase(overlayKeys_.begin());
    }
    std::unique_ptr<VXSurfaceHolder> overlay(new (std::nothrow) VXSurfaceHolder);
    if (!overlay || !overlay->GetSurface())
        return VX_E_OUT_OF_MEMORY;
    VXResourceMapMass* mass = nullptr;
    // The cell data belongs to the other cache and may be evicted by a later fetch, so it is used
    // here and not kept. On failure no overlay is stored, and the next ask comes this way again.
    const VXResult fetched = GetMapMass(column, row, &mass, 1);
    if (fetched != VX_OK)
        return fetched;
    // A picture the library cannot read leaves the overlay empty; it is not tried every frame.
    if (mass->GetImageSize() && mass->GetImageData())
        overlay->CreateFromMemory(0, mass->GetImageData(), mass->GetImageSize());
    *surface = overlay.get();
    overlays_.push_back(std::move(overlay));
    overlayKeys_.push_back(key);
    return VX_OK;
}

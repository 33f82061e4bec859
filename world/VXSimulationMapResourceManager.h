// Streams the pieces of a zone's map (512 x 256 pixels, 32 x 32 cells each): their pictures
// from the row files, their cell data from the zone's map resource, and overlays made from
// the cell data. Three caches of at most 64 entries and a queue of at most 128 load requests;
// one request is served a zone step, and a caller that needs a piece at once has its own
// request served on the spot.
#pragma once

#include "core/VXObject.h"
#include "core/VXString.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class VXFile;
class VXResourceMapMass;
class VXResourceMapZone;
class VXSurfaceHolder;

// Reads the picture of one column from a row file ("%03d.s10"): a u32 count n, n u32 sizes,
// then the n pictures back to back. VX_E_RANGE when the column is not in the file; VX_E_DATA
// when the count, the sizes or the picture's place do not fit in the file.
VXResult VXReadRowPicture(VXFile& file, uint32_t column, std::vector<uint8_t>& picture);

// Column and row of a request name ("%03d-%03d.jpg"): the decimal number at the start and the
// one after the first hyphen. False when either is missing or does not fit 16 bits.
bool VXParsePieceName(const VXChar* name, uint32_t* column, uint32_t* row);

struct VXMapCacheEntry {
    uint32_t loaded = 0;
    // The load ran and failed: waited fetches answer VX_E_NOT_FOUND without reading again
    // until the entry is evicted.
    uint32_t failed = 0;
    std::unique_ptr<VXSurfaceHolder> picture;
    std::unique_ptr<VXResourceMapMass> mass;
    VXMapCacheEntry();
    ~VXMapCacheEntry();
};

class VXSimulationMapResourceManager : public VXObject {
public:
    static constexpr uint32_t kCacheLimit = 64;
    static constexpr uint32_t kQueueLimit = 128;
    enum : uint32_t { kPicture = 0, kCellData = 1 };

    VXSimulationMapResourceManager();
    ~VXSimulationMapResourceManager() override;

    VXResult Init() override;
    void SetZoneFolder(const VXChar* folder) { folder_ = folder; }
    const VXString& GetZoneFolder() const { return folder_; }
    // The zone's own map and its height in pixels (rows at or below it have no pictures), and
    // the file its cell data comes from, named when a piece's cell data cannot be read.
    void SetMap(const VXResourceMapZone* map, uint32_t mapHeight, const VXChar* cellDataFile = nullptr) {
        map_ = map;
        mapHeight_ = mapHeight;
        cellDataFile_ = cellDataFile ? cellDataFile : u"";
    }

    // With wait 0 the out-parameter may be null and is not written.
    VXResult GetMapImage(uint32_t column, uint32_t row, VXSurfaceHolder** surface, uint32_t wait);
    VXResult GetMapMass(uint32_t column, uint32_t row, VXResourceMapMass** mass, uint32_t wait);
    VXResult GetMapOverlay(uint32_t column, uint32_t row, VXSurfaceHolder** surface);

    VXResult QueueRequest(uint32_t kind, const VXChar* name, VXMapCacheEntry* entry);
    VXResult ProcessRequest();
    void PromoteRequest(VXMapCacheEntry* entry);
    void ReleaseAll();

    // What tests and the zone look at.
    uint32_t GetQueuedCount() const { return uint32_t(queue_.size()); }
    const VXString& GetQueuedName(uint32_t i) const { return queue_[i].name; }
    uint32_t GetCachedCount(uint32_t kind) const { return uint32_t(caches_[kind].keys.size()); }
    // The cached key at an age position (0 the oldest).
    uint32_t GetCachedKey(uint32_t kind, uint32_t i) const { return caches_[kind].keys[i]; }
    const VXMapCacheEntry* FindEntry(uint32_t kind, uint32_t column, uint32_t row) const;
    uint32_t GetOverlayCount() const { return uint32_t(overlayKeys_.size()); }

private:
    struct Cache {
        std::vector<std::unique_ptr<VXMapCacheEntry>> entries;
        std::vector<uint32_t> keys;
    };
    struct Request {
        VXString name;
        uint32_t kind;
        VXMapCacheEntry* target;
    };

    VXResult Fetch(uint32_t kind, uint32_t column, uint32_t row, VXMapCacheEntry** out, uint32_t wait);
    void Serve(uint32_t kind, uint32_t column, uint32_t row, VXMapCacheEntry* entry);
    VXResult Load(uint32_t kind, uint32_t column, uint32_t row, VXMapCacheEntry* entry);
    // On failure file and why name what could not be read (file empty: nothing to name).
    VXResult LoadPicture(uint32_t column, uint32_t row, VXMapCacheEntry* entry, std::string* file, std::string* why);
    VXResult LoadCellData(uint32_t column, uint32_t row, VXMapCacheEntry* entry, std::string* file,
                          std::string* why);
    // Says once a file, in the map's box, that a piece of it cannot be read.
    void SayUnreadable(const std::string& file, const std::string& why);
    bool IsQueued(const VXMapCacheEntry* entry) const;
    void DropRequest(const VXMapCacheEntry* entry);
    static VXString RequestName(uint32_t kind, uint32_t column, uint32_t row);

    Cache caches_[2];
    std::vector<std::unique_ptr<VXSurfaceHolder>> overlays_;
    std::vector<uint32_t> overlayKeys_;
    VXString folder_;
    std::vector<Request> queue_;
    const VXResourceMapZone* map_ = nullptr;
    uint32_t mapHeight_ = 0;
    VXString cellDataFile_;
    std::vector<std::string> named_; // files said to be unreadable
};

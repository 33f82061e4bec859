#include "resources/VXResourceObjectManager.h"

#include "core/VXFile.h"

namespace {

VXResourceObjectManager* g_registry = nullptr;

// Draws give up after this many tries; with fewer than 65535 ids in use a free one turns up
// within a few draws, so only a full table ever gets here.
constexpr uint32_t kMaxDraws = 1u << 22;

} // namespace

VXResourceObjectManager* VXGetResourceRegistry() { return g_registry; }

VXResourceRegistryScope::VXResourceRegistryScope(VXResourceObjectManager* registry) : previous_(g_registry) {
    g_registry = registry;
}

VXResourceRegistryScope::~VXResourceRegistryScope() { g_registry = previous_; }

VXResourceObjectManager::~VXResourceObjectManager() {
    objects_.Free();
    fileIds_.Free();
}

VXResult VXResourceObjectManager::Init() {
    objects_.Init();
    fileIds_.Init();
    random_.Seed();
    return VX_OK;
}

VXResult VXResourceObjectManager::Register(VXResourceObject* object) {
    if (!object)
        return VX_E_BAD_ARG;
    return objects_.Insert(object->GetId(), object);
}

VXResult VXResourceObjectManager::Find(uint32_t id, VXResourceObject** object) const {
    return objects_.Find(id, object);
}

VXResult VXResourceObjectManager::Unregister(uint32_t id) { return objects_.Remove(id); }

VXResult VXResourceObjectManager::Unregister(uint32_t id, const VXResourceObject* object) {
    return objects_.RemoveEntry(id, reinterpret_cast<VXIdHashMap::Value>(object));
}

uint32_t VXResourceObjectManager::NewFileId() {
    for (uint32_t i = 0; i < kMaxDraws; ++i) {
        uint32_t candidate = random_.Next() & 0xFFFF0000u;
        if (candidate == 0 || HasFileId(candidate))
            continue;
        if (fileIds_.Insert(candidate, VXIdHashMap::Value(1)) != VX_OK)
            return 0;
        return candidate;
    }
    return 0;
}

bool VXResourceObjectManager::HasFileId(uint32_t fileId) const {
    VXIdHashMap::Value value = 0;
    return fileIds_.Find(fileId, &value) == VX_OK;
}

VXResult VXResourceObjectManager::AddFileId(uint32_t fileId) {
    if (HasFileId(fileId))
        return VX_OK;
    return fileIds_.Insert(fileId, VXIdHashMap::Value(1));
}

VXResult VXResourceObjectManager::RemoveFileId(uint32_t fileId) {
    fileIds_.Remove(fileId);
    return VX_OK;
}

uint16_t VXResourceObjectManager::NewObjectId(uint32_t fileId) {
    for (uint32_t i = 0; i < kMaxDraws; ++i) {
        uint32_t candidate = (random_.Next() & 0xFFFFu) | VXResourceFileId(fileId);
        if (VXResourceIndex(candidate) == 0)
            continue;
        VXResourceObject* holder = nullptr;
        if (objects_.Find(candidate, &holder) == VX_OK)
            continue;
        return static_cast<uint16_t>(candidate);
    }
    return 0;
}

VXLocalResourceObjectManager::~VXLocalResourceObjectManager() { DeleteObjects(); }

VXResult VXLocalResourceObjectManager::Adopt(VXResourceObject* object) {
    if (!object)
        return VX_E_BAD_ARG;
    try {
        objects_.push_back(object);
    } catch (const std::bad_alloc&) {
        return VX_E_OUT_OF_MEMORY;
    }
    return VX_OK;
}

VXResult VXLocalResourceObjectManager::AddId(uint32_t id) {
    VXResourceObjectManager* registry = VXGetResourceRegistry();
    VXResourceObject* object = nullptr;
    if (!registry)
        return VX_E_BAD_ARG;
    VXResult result = registry->Find(id, &object);
    if (result != VX_OK)
        return result;
    for (VXResourceObject* owned : objects_) {
        if (owned == object)
            return VX_OK;
    }
    return Adopt(object);
}

VXResult VXLocalResourceObjectManager::GetFirst(uint32_t* id) const {
    if (objects_.empty())
        return VX_E_RANGE;
    *id = objects_.front()->GetId();
    return VX_OK;
}

void VXLocalResourceObjectManager::DeleteObjects() {
    // Through the owned pointers, not through registry lookups: a damaged file may hold two
    // records with one id, and a lookup would find the same one twice.
    std::vector<VXResourceObject*> objects;
    objects.swap(objects_);
    for (VXResourceObject* object : objects)
        delete object;
}

VXResult VXLocalResourceObjectManager::ReadFileObjects(VXFile* file, uint32_t* fileId) {
    *fileId = 0;
    readEnd_ = ReadEnd::Whole;
    recordsRead_ = 0;
    if (!file)
        return VX_E_BAD_ARG;
    VXResourceObjectManager* registry = VXGetResourceRegistry();
    if (!registry) {
        file->Close();
        return VX_E_BAD_ARG;
    }
    // Recorded like every drawn file id, so two files loaded in one tick never share one.
    *fileId = registry->NewFileId();
    if (*fileId == 0) {
        file->Close();
        return VX_E_RANGE;
    }
    VXResult result = ReadAll(file, *fileId);
    file->Close();
    if (objects_.empty())
        ReleaseFileId(fileId);
    return result;
}

void VXLocalResourceObjectManager::ReleaseFileId(uint32_t* fileId) {
    if (*fileId)
        if (VXResourceObjectManager* registry = VXGetResourceRegistry())
            registry->RemoveFileId(*fileId);
    *fileId = 0;
}

VXResult VXLocalResourceObjectManager::EndRead(VXResult last) {
    recordsRead_ = static_cast<uint32_t>(objects_.size());
    // VX_E_FILE: no type code left to read, or type 0.
    readEnd_ = last == VX_E_DATA            ? ReadEnd::CutShort
               : last == VX_E_OUT_OF_MEMORY ? ReadEnd::UnknownRecord
               : last == VX_E_RECORD_SIZE   ? ReadEnd::ShortRecord
                                            : ReadEnd::Whole;
    if (last != VX_E_RECORD_SIZE)
        return VX_OK;
    DeleteObjects();
    return VX_E_FILE;
}

VXResult VXLocalResourceObjectManager::ReadAll(VXFile* file, uint32_t fileId) {
    VXResourceObject* object = nullptr;
    VXResult last = VX_OK;
    uint32_t at = file->Tell();
    while ((last = VXResourceObjectReadFromStream(&object, file, fileId, this)) == VX_OK)
        at = file->Tell();
    // A type code cut short (the file ends one to three bytes into it) ends the read as the
    // file's end does, but the file was cut.
    const uint32_t codeBytes = file->Tell() - at;
    return EndRead(last == VX_E_FILE && codeBytes > 0 && codeBytes < 4 ? VX_E_DATA : last);
}

VXResult VXLocalResourceObjectManager::ReadAll(const uint8_t* data, uint32_t size, uint32_t fileId) {
    uint32_t offset = 0;
    VXResourceObject* object = nullptr;
    VXResult last = VX_OK;
    while (offset < size &&
           (last = VXResourceObjectReadFromBuffer(&object, data, size, &offset, fileId, this)) == VX_OK) {
    }
    // Likewise; a failed step leaves the offset before the type code it could not read.
    return EndRead(last == VX_E_FILE && offset < size && size - offset < 4 ? VX_E_DATA : last);
}

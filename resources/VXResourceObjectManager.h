// The global registry of live resource objects and of the file ids in use, and the base of
// the per-file managers that own the objects of one loaded file.
#pragma once

#include "core/VXObject.h"
#include "core/VXRandom.h"
#include "resources/VXIdHashMap.h"
#include "resources/VXResourceObject.h"

#include <cstdint>
#include <new>
#include <vector>

class VXResourceObjectManager : public VXObject {
public:
    VXResourceObjectManager() = default;
    ~VXResourceObjectManager() override;

    // Creates both maps and seeds the identifier generator from the tick count.
    VXResult Init() override;

    VXResult Register(VXResourceObject* object);
    VXResult Find(uint32_t id, VXResourceObject** object) const;
    VXResult Unregister(uint32_t id);
    // Removes the entry of this very object (two damaged records may share one id).
    VXResult Unregister(uint32_t id, const VXResourceObject* object);
    uint32_t GetObjectCount() const { return objects_.GetCount(); }

    // A fresh file id (low 16 bits 0), recorded at once so that no later draw can repeat it
    // before the file is released. 0 only when every file id is taken.
    uint32_t NewFileId();
    // Records a file id; recording it again changes nothing.
    VXResult AddFileId(uint32_t fileId);
    // Forgets a file id; 0 also when it was not recorded.
    VXResult RemoveFileId(uint32_t fileId);
    bool HasFileId(uint32_t fileId) const;
    uint32_t GetFileIdCount() const { return fileIds_.GetCount(); }
    // A fresh index within the file whose identifier nobody holds; 0 only when all are taken.
    uint16_t NewObjectId(uint32_t fileId);

    // Makes the identifier sequence reproducible.
    void SeedIds(uint32_t seed) { random_.SeedWith(seed); }

private:
    VXIdHashMap objects_;
    VXIdHashMap fileIds_;
    // One generator for the registry's life: generators seeded afresh in the same millisecond
    // would draw the same sequence.
    VXRandom random_;
};

// The registry in force, or null; every resource operation reads it.
VXResourceObjectManager* VXGetResourceRegistry();

// Installs a registry (initialised by its owner) for the life of the guard and restores the
// previous one after.
class VXResourceRegistryScope {
public:
    explicit VXResourceRegistryScope(VXResourceObjectManager* registry);
    ~VXResourceRegistryScope();
    VXResourceRegistryScope(const VXResourceRegistryScope&) = delete;
    VXResourceRegistryScope& operator=(const VXResourceRegistryScope&) = delete;

private:
    VXResourceObjectManager* previous_;
};

// Owns the objects read from one resource file (or created for one), in read order; deleting
// the manager deletes them.
class VXLocalResourceObjectManager : public VXObject {
public:
    VXLocalResourceObjectManager() = default;
    ~VXLocalResourceObjectManager() override;
    VXResult Init() override { return VX_OK; }

    // Takes ownership of a registered object.
    VXResult Adopt(VXResourceObject* object);
    // Takes ownership of the registered object with this id.
    VXResult AddId(uint32_t id);
    VXResult GetFirst(uint32_t* id) const;
    uint32_t GetIdCount() const { return static_cast<uint32_t>(objects_.size()); }
    uint32_t GetIdAt(uint32_t index) const { return index < objects_.size() ? objects_[index]->GetId() : 0; }
    const std::vector<VXResourceObject*>& Objects() const { return objects_; }

    // How the last read of a file ended: at its end (or at the format's own end, a record of
    // type 0), or on a record that could not be read, after which the rest of the file is lost.
    enum class ReadEnd { Whole, CutShort, UnknownRecord, ShortRecord };
    ReadEnd GetReadEnd() const { return readEnd_; }
    // Records the last read took before it ended (kept also when a short record refused them).
    uint32_t GetRecordsRead() const { return recordsRead_; }

    // A new record of class T under fileId: fresh index, registered, owned here. Null when
    // memory, indices or the registry are missing.
    template <class T> T* NewRecord(uint32_t fileId) {
        VXResourceObjectManager* registry = VXGetResourceRegistry();
        if (!registry)
            return nullptr;
        uint16_t index = registry->NewObjectId(fileId);
        if (index == 0)
            return nullptr;
        T* object = VXNewInitialised<T>(nullptr);
        if (!object)
            return nullptr;
        object->SetId(VXResourceFileId(fileId) | index);
        if (registry->Register(object) != VX_OK) {
            delete object;
            return nullptr;
        }
        if (Adopt(object) != VX_OK) {
            delete object;
            return nullptr;
        }
        return object;
    }

protected:
    // Draws a file id, reads every record of the file under it and closes the file. When nothing
    // was read the id goes back to the registry and *fileId is 0. VX_E_BAD_ARG without a file or
    // a registry, VX_E_RANGE when no file id is left, VX_E_FILE when ReadAll refuses the file.
    VXResult ReadFileObjects(VXFile* file, uint32_t* fileId);
    // Gives a file id back to the registry (when there is one) and clears it.
    static void ReleaseFileId(uint32_t* fileId);
    // Deletes every owned object (each unregisters itself) and empties the list.
    void DeleteObjects();
    // Reads records under fileId until the end; a damaged record ends the read and what came
    // before it stays. A record stored shorter than its class refuses the whole file: every
    // owned object is deleted and VX_E_FILE returned.
    VXResult ReadAll(VXFile* file, uint32_t fileId);
    VXResult ReadAll(const uint8_t* data, uint32_t size, uint32_t fileId);

private:
    // What a read loop that ended on `last` gives its caller.
    VXResult EndRead(VXResult last);

    std::vector<VXResourceObject*> objects_;
    ReadEnd readEnd_ = ReadEnd::Whole;
    uint32_t recordsRead_ = 0;
};

// The registered object with this id as T, or null (unknown id, other class, no registry).
template <class T> T* VXFindResource(uint32_t id) {
    VXResourceObjectManager* registry = VXGetResourceRegistry();
    VXResourceObject* object = nullptr;
    if (!registry || id == 0 || registry->Find(id, &object) != VX_OK)
        return nullptr;
    return VXResourceCast<T>(object);
}

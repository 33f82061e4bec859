/*
 * Loads, saves and links resource records. The two read functions at the end take a type code,
 * have the factory build the record, let Load fill it and then enter it in the registry and, if
 * one is given, a local manager. Records refer to each other by id: the file keeps only the index
 * part, and Load adds the file id. The child walks and SaveSubtree resolve these ids through the
 * registry and rely on the chain guard to stop on circular links.
 */
#include "resources/VXResourceObject.h"

#include "resources/VXResourceFactory.h"
#include "resources/VXResourceObjectManager.h"

#include <cstring>
#include <vector>

namespace {

// A stored reference holds only an index; the loader adds the file id. Stray high bits in a
// damaged file must not make the reference point into another file.
uint32_t Rebase(uint32_t stored, uint32_t fileId) {
    uint32_t index = VXResourceIndex(stored);
    // Index 0 means no link and has to stay 0; adding the file id would turn it into a reference
    // that looks real.
    return index ? (VXResourceFileId(fileId) | index) : 0;
}

// Folds a missing registry, a zero id and an unknown id into null, so the walks below can use null
// as their end.
VXResourceObject* Lookup(VXResourceObjectManager* registry, uint32_t id) {
    VXResourceObject* object = nullptr;
    if (!registry || id == 0 || registry->Find(id, &object) != VX_OK)
        return nullptr;
    return object;
}

} // namespace

VXResourceObject::~VXResourceObject() {
    // A record whose Load failed is deleted with an id already set but without having been
    // registered. The pointer is therefore passed with the id, which alone does not show whose
    // entry it is.
    if (VXResourceObjectManager* registry = VXGetResourceRegistry())
        registry->Unregister(id_, this);
}

uint32_t VXResourceObject::GetPayloadWord(uint32_t index) const {
    // The 64-bit product keeps index 0x40000000 from wrapping round to word 0. With a capacity of
    // 10 bytes, words 0 and 1 can be read; word 2 would need 12 bytes and gives 0.
    if (uint64_t(index) * 4 + 4 > GetPayloadCapacity())
        return 0;
    return VXLoadLE32(PayloadData() + index * 4);
}

void VXResourceObject::SetPayloadWord(uint32_t index, uint32_t value) {
    // A word outside the payload is dropped silently, so callers get no sign that nothing was
    // stored.
    if (uint64_t(index) * 4 + 4 <= GetPayloadCapacity())
        VXStoreLE32(PayloadData() + index * 4, value);
}

VXResult VXResourceObject::Load(VXResourceReader& reader, uint32_t fileId) {
    VXResourceObjectManager* registry = VXGetResourceRegistry();
    if (!registry)
        return VX_E_BAD_ARG;
    // size, id, word, parent, first child, next sibling
    uint8_t common[24];
    // The type code in front of these 24 bytes has already been consumed by the read function that
    // chose the class.
    if (!reader.Read(common, sizeof common))
        return VX_E_DATA;
    VXByteReader in(common, sizeof common);
    uint32_t stored = in.U32();
    uint32_t fields[5];
    for (uint32_t& field : fields)
        field = in.U32();
    // The stored size must be the class's. A shorter record would leave the class's last
    // fields to the bytes of whatever follows it, so the file is refused instead.
    const uint32_t classSize = ClassSize();
    // Tested before any member changes and before a file id is taken, so a refused record leaves
    // the object as it was and uses up no id.
    if (stored < classSize)
        return VX_E_RECORD_SIZE;
    // A zero file id asks for a fresh one; the caller can learn it from the loaded record's id.
    if (fileId == 0) {
        fileId = registry->NewFileId();
        if (fileId == 0)
            return VX_E_RANGE;
    }
    id_ = Rebase(fields[0], fileId);
    word_ = fields[1];
    parent_ = Rebase(fields[2], fileId);
    firstChild_ = Rebase(fields[3], fileId);
    nextSibling_ = Rebase(fields[4], fileId);

    // A record may state a larger size than its class has: the class's part is loaded and the
    // rest skipped, so the records after it stay in step.
    FreeTrailing();
    // Cleared first so that a read that fails cannot leave payload from an earlier load behind.
    std::memset(PayloadData(), 0, classSize - kCommonSize);
    if (!reader.Read(PayloadData(), classSize - kCommonSize))
        return VX_E_DATA;
    // With a class size of 40 and a stored size of 48, the 8 extra bytes are passed over here.
    // This must come before the trailing data, which begins after the full stored size.
    if (stored > classSize && !reader.Skip(stored - classSize))
        return VX_E_DATA;
    return LoadTrailing(reader);
}

VXResult VXResourceObject::LoadFromStream(VXFile* file, uint32_t fileId) {
    if (!file)
        return VX_E_BAD_ARG;
    VXStreamReader reader(file);
    return Load(reader, fileId);
}

VXResult VXResourceObject::LoadFromBuffer(const uint8_t* buffer, uint32_t size, uint32_t* offset, uint32_t fileId) {
    if (!buffer || !offset)
        return VX_E_BAD_ARG;
    // The reader moves the caller's offset as it goes. After success it stands just behind the
    // record; after a failure, behind the last piece that could be read.
    VXMemoryReader reader(buffer, size, offset);
    return Load(reader, fileId);
}

VXResult VXResourceObject::SaveToStream(VXFile* file) {
    if (!file)
        return VX_E_BAD_ARG;
    const uint32_t size = ClassSize();
    VXByteWriter out;
    // The type code comes first because the read functions take it before calling Load; the other
    // six values follow in the order Load expects. Ids are cut to their index, so the file can be
    // loaded under a different file id next time.
    for (uint32_t value : {GetClassId(), size, VXResourceIndex(id_), word_, VXResourceIndex(parent_),
                           VXResourceIndex(firstChild_), VXResourceIndex(nextSibling_)})
        out.U32(value);
    out.Append(PayloadData(), size - kCommonSize);
    if (!VXWriteBytes(file, out.Bytes().data(), out.Size()))
        return VX_E_FILE;
    return SaveTrailing(file);
}

VXResult VXResourceObject::CountChildren(uint32_t* count) const {
    uint32_t n = 0;
    VXResourceObjectManager* registry = VXGetResourceRegistry();
    VXChainGuard guard;
    // The walk ends at the first repeated id, so a damaged chain A, B, A counts as 2.
    for (VXResourceObject* child = Lookup(registry, firstChild_); child && guard.Visit(child->GetId());
         child = Lookup(registry, child->GetNextSibling()))
        ++n;
    if (count)
        *count = n;
    return VX_OK;
}

VXResult VXResourceObject::AddChild(VXResourceObject* child) {
    if (!child || child == this)
        return VX_E_BAD_ARG;
    VXResourceObjectManager* registry = VXGetResourceRegistry();
    VXResourceObject* last = nullptr;
    VXChainGuard guard;
    // The whole list is walked to find its tail, and nothing is changed until the walk is over, so
    // an error leaves the list as it was. A link to an unknown id counts as the end and is then
    // overwritten by the new child.
    for (VXResourceObject* next = Lookup(registry, firstChild_); next; next = Lookup(registry, next->GetNextSibling())) {
        if (!guard.Visit(next->GetId()))
            return VX_E_DATA;
        // Appending a child that is on the list already would close it into a circle.
        if (next == child)
            return VX_E_BAD_ARG;
        last = next;
    }
    if (last)
        last->SetNextSibling(child->GetId());
    else
        firstChild_ = child->GetId();
    // Only this child gets a new parent. Its own next-sibling link is left alone, so records
    // already chained behind it appear in this list too.
    child->SetParent(id_);
    return VX_OK;
}

VXResult VXResourceObject::AddChild(uint32_t childId) {
    VXResourceObject* child = Lookup(VXGetResourceRegistry(), childId);
    return child ? AddChild(child) : VX_E_NOT_FOUND;
}

uint32_t VXResourceObject::GetChildId(int32_t i) const {
    VXResourceObjectManager* registry = VXGetResourceRegistry();
    VXChainGuard guard;
    VXResourceObject* child = Lookup(registry, firstChild_);
    // Follows i links from the first child. An index past the end gives 0, as does a walk that has
    // to step from the same child twice.
    for (int32_t k = 0; child && k < i; ++k) {
        if (!guard.Visit(child->GetId()))
            return 0;
        child = Lookup(registry, child->GetNextSibling());
    }
    return child ? child->GetId() : 0;
}

VXResult VXResourceObject::SaveSubtree(VXFile* file, uint32_t id) const {
    VXResourceObjectManager* registry = VXGetResourceRegistry();
    if (!registry)
        return VX_E_BAD_ARG;
    // Preorder with an explicit stack: deep chains must not exhaust the call stack, and a link
    // back to an object already written ends the save instead of repeating it forever.
    std::vector<uint32_t> pending{id};
    VXChainGuard guard;
    while (!pending.empty()) {
        uint32_t next = pending.back();
        pending.pop_back();
        // Absent links are pushed like any others and dropped here, which spares a test at each
        // push.
        if (next == 0)
            continue;
        VXResourceObject* object = nullptr;
        VXResult result = registry->Find(next, &object);
        // A link to an object that is not registered fails the save, so an incomplete tree is not
        // reported as saved. Records written before that point remain in the file.
        if (result != VX_OK)
            return result;
        if (!guard.Visit(next))
            return VX_E_DATA;
        result = object->SaveToStream(file);
        if (result != VX_OK)
            return result;
        // The sibling is pushed first so that the child is popped first and a record's subtree
        // precedes its siblings. If R has children A and B, and A has child C, the order is R, A,
        // C, B, followed by R's own siblings.
        pending.push_back(object->GetNextSibling());
        pending.push_back(object->GetFirstChild());
    }
    return VX_OK;
}

namespace {

// Takes ownership of the object: if either the registry or the local manager refuses it, it is
// deleted here, and its destructor takes it out of the registry. The output is set only on
// success.
VXResult Adopt(VXResourceObject* object, VXResourceObject** out, VXLocalResourceObjectManager* local) {
    VXResourceObjectManager* registry = VXGetResourceRegistry();
    VXResult result = registry ? registry->Register(object) : VX_E_BAD_ARG;
    if (result == VX_OK && local)
        result = local->Adopt(object);
    if (result != VX_OK) {
        delete object;
        return result;
    }
    if (out)
        *out = object;
    return VX_OK;
}

} // namespace

VXResult VXResourceObjectReadFromStream(VXResourceObject** out, VXFile* file, uint32_t fileId,
                                        VXLocalResourceObjectManager* local) {
    if (!file)
        return VX_E_BAD_ARG;
    VXStreamReader reader(file);
    uint32_t code = 0;
    // Running out of data and a zero code both give VX_E_FILE, before any object has been created.
    if (!reader.ReadU32(&code) || code == 0)
        return VX_E_FILE;
    VXResourceObject* object = VXCreateResourceRecord(code);
    if (!object)
        return VX_E_OUT_OF_MEMORY;
    VXResult result = object->LoadFromStream(file, fileId);
    if (result != VX_OK) {
        // Nothing else holds the object yet, as registration comes only after a complete load.
        delete object;
        return result;
    }
    return Adopt(object, out, local);
}

VXResult VXResourceObjectReadFromBuffer(VXResourceObject** out, const uint8_t* buffer, uint32_t size,
                                        uint32_t* offset, uint32_t fileId, VXLocalResourceObjectManager* local) {
    if (!offset)
        return VX_E_BAD_ARG;
    VXMemoryReader reader(buffer, size, offset);
    uint32_t code = 0;
    if (!reader.ReadU32(&code) || code == 0)
        return VX_E_FILE;
    VXResourceObject* object = VXCreateResourceRecord(code);
    if (!object)
        return VX_E_OUT_OF_MEMORY;
    // Continues with a second reader at the same offset, which reading the code has moved on by 4
    // bytes.
    VXResult result = object->LoadFromBuffer(buffer, size, offset, fileId);
    if (result != VX_OK) {
        delete object;
        return result;
    }
    return Adopt(object, out, local);
}

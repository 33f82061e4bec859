// The skill loader over any pair of files: the bytes before the first 0xFF are "main.s07", the
// bytes after it the level file that every skill reads.
#include "core/EncTextFile.h"
#include "core/RecordTable.h"
#include "core/VXText.h"
#include "world/skills/VXSkillTable.h"

#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstring>

namespace {

bool Parse(const uint8_t* data, size_t size, RecordTable& table) {
    FILE* stream = fmemopen(size ? const_cast<uint8_t*>(data) : nullptr, size ? size : 1, "rb");
    if (!stream)
        return false;
    EncTextFile lines;
    lines.ReadStream(stream);
    std::fclose(stream);
    return table.LoadLines(lines) == VX_OK;
}

// Away from the limits, a skill number is what the record table's own reading gives.
void CheckNumber(const VXChar* text) {
    int32_t value = ParseSkillNumber(text);
    if (value != INT32_MAX && value != INT32_MIN && value != -1 && value != ParseNumber(text))
        __builtin_trap();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const uint8_t* split = static_cast<const uint8_t*>(std::memchr(data, 0xFF, size));
    size_t mainSize = split ? size_t(split - data) : size;
    RecordTable main;
    if (!Parse(data, mainSize, main) || main.RecordCount() > 64)
        return 0;
    const uint8_t* levelData = split ? split + 1 : data + size;
    size_t levelSize = size_t(data + size - levelData);

    SkillTable table;
    table.SetLogSink([](const std::string&) {});
    table.LoadTables(main, [&](uint32_t, RecordTable& levels) { return Parse(levelData, levelSize, levels); });

    for (uint32_t i = 0; i < table.GetSkillCount(); ++i) {
        VXSkillRecord* skill = table.GetSkillAt(i);
        uint32_t id = skill->Id();
        if (id > kSkillMaxId || skill->LevelCount() > kSkillMaxLevels)
            __builtin_trap();
        // The later of two records with one identifier is the one found.
        VXSkillRecord* found = table.FindSkill(id);
        if (id == 0 ? found != nullptr : found == nullptr || found->Id() != id)
            __builtin_trap();
        for (uint32_t j = i + 1; j < table.GetSkillCount(); ++j) {
            if (table.GetSkillAt(j)->Id() == id && found == skill)
                __builtin_trap();
        }
        for (uint32_t n = 1; n <= skill->LevelCount(); ++n) {
            const VXSkillLevel* level = skill->GetLevel(n);
            if (!level || level->Level() != n || level->SkillId() != id)
                __builtin_trap();
        }
        if (skill->GetLevel(0) || skill->GetLevel(skill->LevelCount() + 1))
            __builtin_trap();
    }
    for (RecordTableRecord* record = main.FirstRecord(); record; record = main.NextRecord()) {
        for (RecordTableField* field = main.FirstField(record); field; field = main.NextField(record))
            CheckNumber(field->Value());
    }
    return 0;
}

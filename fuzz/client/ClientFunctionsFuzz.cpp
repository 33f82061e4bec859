// The script-callable functions and the services beside them over arbitrary records and
// arguments. The bytes first write words of the local actor's and the locked target's records
// (what the world server sends), then name calls: a function by number with argument cells of
// any type, count and text. The calls run against a page holding one control of each class.
#include "client/VXClientConfig.h"
#include "client/VXClientFunctionHost.h"
#include "client/VXClientFunctions.h"
#include "client/VXClientWorldServices.h"
#include "core/RecordTable.h"
#include "core/VXByteReader.h"
#include "ui/VXUIManager.h"
#include "world/VXRecordPerformer.h"
#include "world/VXScriptData.h"
#include "world/skills/VXSkillTable.h"

#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

namespace {

// The ids from 101 to 114 lie in the range ReadCell favours; the two grid items are reached by
// full 32-bit integers.
constexpr char kPage[] = "Page:7;1024X768;\"P\"\n"
                         "\tLabel:101;10,10,100,30;Attr:3;\n"
                         "\tEditor:102;10,40,200,20;Attr:3;\n"
                         "\tAniButton:103;10,70,50,20;Attr:3;\n"
                         "\tChatBulletin:105;10,100,299,23;Attr:3;\n"
                         "\tImageProgress:106;10,130,100,10;Attr:3;\n"
                         "\tAniList:107;300,10,100,52;Attr:3;\n"
                         "\t.ColumnsInfo:60,CTText,0,name|40,CTText,0,level\n"
                         "\tRadioBox:108;10,150,50,20;Attr:3;\n"
                         "\tQuestForm:109;10,200,200,100;Attr:3;\n"
                         "\tChatEditor:110;10,320,200,20;Attr:3;\n"
                         "\tTriggerBtn:114;600,10,50,20;Attr:3;\n"
                         "\tGridItem:30031;500,10,32,32;Attr:3;\n"
                         "\tGridItem:30131;500,50,32,32;Attr:3;\n";

// Functions that reach a client manager (none here) are harmless; every number is tried.
class FuzzClient : public VXClientFunctionHost, public VXScriptDataHost {
public:
    FuzzClient() {
        objects.Init();
        actor = new VXActor;
        actor->SetId(7);
        objects.Add(actor);
        target = new VXNPC;
        target->SetId(9);
        objects.Add(target);
        ui.Init();
        // The process id keeps fuzzers that run side by side out of each other's directory.
        root = std::filesystem::temp_directory_path() / ("vx_fuzz_client_functions." + std::to_string(getpid()));
        std::filesystem::create_directories(root / "resource" / "ui");
        // The temporary stream closes at the end of this statement, so the page is fully on disk
        // before LoadPage(7) asks for it.
        std::ofstream(root / "resource" / "ui" / "00007.s02", std::ios::binary) << kPage;
        std::string narrow = root.string();
        std::u16string wide(narrow.begin(), narrow.end());
        ui.LoadWordFilter(wide.c_str());
        RecordTable main;
        main.AddRecord(12);
        // The callback ignores the id it is given and fills two level records, one with a cooldown
        // and one with a continuance, so skill lookups have data without a file.
        skills.LoadTables(main, [](uint32_t, RecordTable& levels) {
            levels.SetValue(levels.AddRecord(1), u"Cooldown", u"1500");
            levels.SetValue(levels.AddRecord(2), u"Continuance", u"30");
            return true;
        });
        // Registered last, when the objects, page and skills that the callbacks hand out are in
        // place.
        VXSetScriptDataHost(this);
        VXSetClientFunctionHost(this);
    }
    ~FuzzClient() override {
        // With an error_code a failed removal is returned as a value; an exception leaving a
        // destructor would end the process.
        std::error_code ignored;
        std::filesystem::remove_all(root, ignored);
    }

    VXMsgParam* GetScriptGlobals() override { return globals; }
    VXUIManager& GetUIManager() override { return ui; }
    VXClientConfig& GetConfig() override { return config; }
    VXResult SaveConfig() override { return VX_OK; }
    // Ownership of the event ends here; without the delete each posted event would leak.
    void PostEvent(VXEvent* event) override { delete event; }
    bool IsInGame() override { return true; }
    bool IsRunning() override { return true; }
    uint32_t TickCount() override { return tick; }
    void GetItemCooldown(uint32_t* start, uint32_t* duration) override {
        *start = cooldownStart;
        *duration = cooldownMs;
    }
    // Odd ids give a text with quotes and angle brackets, even ids an empty one and false, so an
    // input reaches both outcomes by its choice of id.
    bool GetClientString(uint32_t id, VXString* text) override {
        *text = id % 2 ? u"<odd \"string\">" : u"";
        return id % 2 != 0;
    }
    void ClearParamTable(uint32_t) override {}
    platform::Window* GetMainWindow() override { return nullptr; }
    uint32_t GetLocalPlayerId() override { return 7; }
    VXSimulationObject* GetLocalActor() override { return actor; }
    uint32_t GetLockedTargetId() override { return 9; }
    VXSimulationObject* FindWorldObject(uint32_t id) override {
        VXSimulationObject* object = nullptr;
        return objects.Find(id, &object) == VX_OK ? object : nullptr;
    }
    uint32_t GetZoneMapId() override { return 1; }
    // 7 and 9 are the objects added in the constructor; 11 is not among them, so callers also meet
    // an id without an object.
    void GetVisibleObjectIds(std::vector<uint32_t>* ids) override { *ids = {7, 9, 11}; }
    VXResult SetTarget(uint32_t) override { return VX_OK; }
    VXResult UseSkill() override { return VX_OK; }

    VXSimulationObjectManager* GetObjectManager() override { return &objects; }
    VXResult GetLocalActorId(uint32_t* id) override {
        *id = 7;
        return VX_OK;
    }
    VXResult GetZoneId(uint32_t* id) override {
        *id = 0;
        return VX_E_NOT_FOUND;
    }
    // Null outside the 256 globals keeps a number taken from the input from indexing past the
    // array.
    VXMsgParam* GetGlobal(uint32_t n) override { return n < 256 ? &globals[n] : nullptr; }

    VXMsgParam globals[256];
    VXClientConfig config;
    VXUIManager ui;
    VXSimulationObjectManager objects;
    VXActor* actor = nullptr;
    VXNPC* target = nullptr;
    SkillTable skills;
    // Must stay below skills: members are built in order and destroyed in reverse, so the table
    // outlives the scope that points to it.
    SkillTableScope scopedSkills{&skills};
    uint32_t tick = 100000, cooldownStart = 0, cooldownMs = 0;
    std::filesystem::path root;
};

// Built at the first call and shared by all inputs, so record words, globals and config keep what
// earlier inputs left in them.
FuzzClient& Env() {
    static FuzzClient* env = new FuzzClient; // kept to the end: the process exits from the fuzzer
    return *env;
}

VXMsgParam ReadCell(VXByteReader& in) {
    VXMsgParam cell;
    uint8_t type = in.U8();
    switch (type % 6) {
    case 0:
        cell.SetInteger(int32_t(in.U32()));
        break;
    case 1:
        // One byte gives 100 to 355, so 1 names the label 101 and 14 the button 114. A free 32-bit
        // value would seldom hit a control.
        cell.SetInteger(int32_t(in.U8()) + 100); // near the page's control ids
        break;
    case 2: {
        uint8_t n = in.U8();
        std::u16string text;
        for (uint8_t i = 0; i < n && in.Left() >= 2; ++i)
            text += char16_t(in.U16());
        // Passed as a terminated text, so a zero unit read from the input ends it early.
        cell.SetString(text.c_str());
        break;
    }
    case 3:
        cell.SetBareString();
        break;
    case 4:
        cell.SetReference(in.U8() % 5, in.U8() + 100u);
        break;
    default:
        break; // type 0
    }
    return cell;
}

} // namespace

// Reads the input in a fixed order: a count byte, that many pairs of 6 bytes, three 32-bit host
// values, then calls until fewer than 2 bytes are left. Changing the order or size of a read gives
// saved inputs another meaning.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzClient& env = Env();
    env.ui.LoadPage(7); // page 7 opens anew every time, timers and all
    VXByteReader in(data, size);
    // Record words: a count, then (word, value) pairs for the actor or the target.
    uint8_t writes = in.U8();
    for (uint8_t i = 0; i < writes && in.Ok(); ++i) {
        uint16_t word = in.U16();
        uint32_t value = in.U32();
        // The top bit picks the record and the low 15 bits the word, so 0x8005 means word 5 of the
        // target. The cast gives both branches one pointer type.
        VXRecordPerformer* p = word & 0x8000 ? static_cast<VXRecordPerformer*>(env.target) : env.actor;
        // Checked again after the reads, so a pair cut off by the end of the input is not written;
        // the loop's own test would come too late.
        if (in.Ok())
            p->Words()[(word & 0x7FFF) % p->WordCount()] = value;
    }
    env.cooldownStart = in.U32();
    env.cooldownMs = in.U32();
    env.tick = in.U32();

    // These services run for every input, before the calls, so the record words just written are
    // read back even when no call follows.
    uint32_t count = 0;
    std::unique_ptr<VXZoneMarkerEntry[]> markers;
    CollectZoneMarkers(&count, &markers);
    VXPlayerInfoText(env.actor);
    VXPlayerInfoText(env.target);
    for (uint32_t slot = 0; slot < 13; ++slot) {
        // The first argument alternates between 1 and 2, so even slots are asked with 1 and odd
        // ones with 2.
        uint32_t icon = 0, value = 0;
        GetPerformerSlotIcon(1 + slot % 2, slot, &icon, &value);
    }
    uint32_t cooldown = 0, flag = 0;
    // The first argument is a record word that the pairs above can set, so the input controls it.
    UseSkillFromGrid(env.actor->Words()[302], &cooldown, &flag);

    // Calls: a function number, an argument count, the cells.
    while (in.Left() >= 2) {
        // The remainder turns each byte into a valid index of the function table.
        uint32_t number = in.U8() % VX_CLIENT_FUNCTION_COUNT;
        uint8_t n = in.U8() % 8;
        std::vector<VXMsgParam> args;
        // Stops early when the input runs out, which is why the call below passes args.size() and
        // not n.
        for (uint8_t i = 0; i < n && in.Ok(); ++i)
            args.push_back(ReadCell(in));
        const VXClientFunction& f = VXClientFunctions()[number];
        // The cells live in args until the end of this round; with no arguments the function gets
        // a count of 0 and null.
        f.function(int32_t(args.size()), args.empty() ? nullptr : args.data());
    }
    return 0;
}

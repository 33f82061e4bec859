/*
 * Implements the functions that scripts call by name and the table that registers them with the
 * script engine. A call brings an argument count and array; most bodies fetch the host in force,
 * check the count, convert the arguments, then read client state or find a control and act on it.
 * Answers go into the script globals #1 to #3, while the return value only reports whether the
 * call could be carried out. A few functions near the end bypass the host and ask the client
 * manager directly.
 */
#include "client/VXClientFunctions.h"

#include "client/VXClientConfig.h"
#include "client/VXClientFunctionHost.h"
#include "client/VXClientWorldServices.h"
#include "client/VXSimulationClientManager.h"
#include "core/VXScriptDataRef.h"
#include "core/VXText.h"
#include "script/VXSEDEL.h"
#include "ui/VXUIManager.h"
#include "ui/controls/VXAniButtonControl.h"
#include "ui/controls/VXAniListControl.h"
#include "ui/controls/VXAniProgressControl.h"
#include "ui/controls/VXChatBulletin.h"
#include "ui/controls/VXChatEditor.h"
#include "ui/controls/VXEditControl.h"
#include "ui/controls/VXGridItemControl.h"
#include "ui/controls/VXLabelControl.h"
#include "ui/controls/VXQuestForm.h"
#include "ui/controls/VXRadioControl.h"
#include "ui/controls/VXTriggerButtonControl.h"
#include "world/VXScriptData.h"
#include "world/VXSimulationObject.h"
#include "world/skills/VXSkillUse.h"

#include <new>
#include <string>

namespace {

using Args = VXMsgParam*;

// Event (1, 117): a slash command typed into an editor, for the script.
constexpr uint32_t kEventSlashCommand = 117;
// The grid slots whose cooldown follows the shared item cooldown: #170-#178 and #179-#187.
constexpr uint32_t kCooldownVariables = 170, kCooldownSlots = 9;
// First control ids of the two banks, each nine ids long: 30031 to 30039 pair with #170 to #178,
// and 30131 to 30139 with #179 to #187.
constexpr uint32_t kCooldownBankA = 30031, kCooldownBankB = 30131;
// Information words the functions read.
constexpr uint32_t kWordProfession = 433;
constexpr uint32_t kWordGroup = 462;
// Stands in for each colour that a script leaves out of BuildProgressTips, where it is printed in
// decimal as 16777215.
constexpr uint32_t kDefaultTipColour = 0xFFFFFF;

// ---- arguments, results and controls ----

// A control id or other number that scripts pass as an integer or as numeric text ("0x2F").
// A text without characters, any other type, or 0: VX_E_BAD_ARG.
VXResult NumericArgument(const VXMsgParam& p, uint32_t* value) {
    int32_t v = 0;
    // Flags are refused here, although IntegerOrText and Plain accept them.
    if (p.GetType() == VX_PARAM_INTEGER)
        v = p.GetWordInt();
    else if (p.GetType() == VX_PARAM_STRING && p.GetText())
        v = ParseNumber(p.GetText());
    else
        return VX_E_BAD_ARG;
    // Tested after both conversions, so the integer 0 and a text that parses to 0 fail alike. A
    // negative number passes and wraps: -1 becomes 4294967295 and is looked up as that id.
    if (v == 0)
        return VX_E_BAD_ARG;
    *value = uint32_t(v);
    return VX_OK;
}

// An integer, or a number written as text (0 allowed); other types: VX_E_BAD_ARG.
VXResult IntegerOrText(const VXMsgParam& p, int32_t* value) {
    if (p.GetType() == VX_PARAM_INTEGER || p.GetType() == VX_PARAM_FLAG) {
        *value = p.GetWordInt();
        return VX_OK;
    }
    if (p.GetType() == VX_PARAM_STRING) {
        *value = ParseNumber(p.GetText());
        return VX_OK;
    }
    // Nothing has been written to value on this path, so the caller's initial value stands.
    return VX_E_BAD_ARG;
}

// A plain number argument: the integer's (or flag's) word. A text's word is its address, never a
// number a script meant, so it counts as 0.
int32_t Plain(const VXMsgParam& p) {
    // Callers cannot tell a wrong type from a real 0: the text "12" counts as 0 here, while
    // NumericArgument and IntegerOrText would parse it.
    return p.GetType() == VX_PARAM_INTEGER || p.GetType() == VX_PARAM_FLAG ? p.GetWordInt() : 0;
}

// The text of a string argument; null for any other type.
const VXChar* TextOf(const VXMsgParam& p) {
    if (p.GetType() != VX_PARAM_STRING)
        return nullptr;
    const VXChar* text = p.GetText();
    // A string parameter without a text pointer becomes an empty text. Null therefore means only
    // "not a string", which the callers answer with VX_E_BAD_ARG.
    return text ? text : u"";
}

// Indexes the globals without a bounds check; the functions here pass only 1 to 3. The reference
// points into the host's own array, so writing through it sets the global itself.
VXMsgParam& Result(VXClientFunctionHost& host, uint32_t n) { return host.GetScriptGlobals()[n]; }

// A string result; an empty text is a string without characters.
void SetText(VXMsgParam& out, const std::u16string& text) {
    if (text.empty())
        out.SetBareString();
    else
        out.SetString(text.c_str());
}

// Sets control to null when nothing is found, so a caller may ignore the result and test the
// pointer, as UpdateHPMPCooldown does.
VXResult FindControl(VXClientFunctionHost& host, uint32_t id, VXUIObject** control) {
    *control = host.GetUIManager().FindControl(id);
    return *control ? VX_OK : VX_E_NOT_FOUND;
}

// A control of one class, named by a numeric argument: VX_E_BAD_ARG for the argument,
// VX_E_NOT_FOUND when absent or of another class.
template <class T> VXResult FindControlOf(VXClientFunctionHost& host, const VXMsgParam& arg, T** out) {
    // The class looked for follows from the type of the caller's pointer. On the two early returns
    // out is not written, so callers must return on an error before they use it.
    uint32_t id = 0;
    if (VXResult r = NumericArgument(arg, &id); r != VX_OK)
        return r;
    VXUIObject* control = nullptr;
    if (VXResult r = FindControl(host, id, &control); r != VX_OK)
        return r;
    *out = dynamic_cast<T*>(control);
    return *out ? VX_OK : VX_E_NOT_FOUND;
}

// The same for a control named by a plain integer.
template <class T> VXResult FindControlByPlainId(VXClientFunctionHost& host, const VXMsgParam& arg, T** out) {
    // No id is refused as a bad argument: a text counts as id 0 and is looked up like any other
    // number.
    VXUIObject* control = nullptr;
    if (VXResult r = FindControl(host, uint32_t(Plain(arg)), &control); r != VX_OK)
        return r;
    *out = dynamic_cast<T*>(control);
    return *out ? VX_OK : VX_E_NOT_FOUND;
}

// Each function body runs with the host in force; without one nothing can be done.
#define VX_HOST_OR_FAIL()                                       \
    VXClientFunctionHost* hostPtr = VXGetClientFunctionHost();  \
    if (!hostPtr)                                               \
        return VX_E_NOTHING;                                    \
    VXClientFunctionHost& host = *hostPtr

// Needs count and v in the enclosing function and must stand before the first use of v[i]. A null
// array is accepted only with a count of 0. Types are not checked here; that is left to the
// conversion helpers.
#define VX_EXPECT_COUNT(condition)      \
    if (!(condition) || (count && !v)) \
        return VX_E_BAD_ARG

// ---- world and state ----

uint32_t GetPlayerZoneID(int32_t, Args) {
    VX_HOST_OR_FAIL();
    // Being in no zone is no error for the script: it gets VX_OK with 0 in #1.
    Result(host, 1).SetInteger(int32_t(host.GetZoneMapId()));
    return VX_OK;
}

uint32_t GetPlayerProfessionalID(int32_t, Args) {
    VX_HOST_OR_FAIL();
    Result(host, 1).SetInteger(int32_t(VXClientInfoWord(host.GetLocalActor(), kWordProfession)));
    return VX_OK;
}

uint32_t GetPlayerGroupID(int32_t, Args) {
    VX_HOST_OR_FAIL();
    Result(host, 1).SetInteger(int32_t(VXClientInfoWord(host.GetLocalActor(), kWordGroup)));
    return VX_OK;
}

uint32_t GetGameStatus(int32_t, Args) {
    VX_HOST_OR_FAIL();
    Result(host, 1).SetInteger(host.IsRunning() ? 1 : 0);
    return VX_OK;
}

uint32_t GetRandomInteger(int32_t count, Args v) {
    VX_HOST_OR_FAIL();
    VX_EXPECT_COUNT(count == 0 || count == 1);
    VXUIManager& ui = host.GetUIManager();
    // Without a generator the number is 0, and so is the result, whatever the limit.
    uint32_t r = ui.random ? ui.random->Next() : 0;
    // Unsigned, so no divisor (negative, or -1 against INT_MIN) can trap.
    uint32_t n = count == 1 ? uint32_t(Plain(v[0])) : 0;
    // With a limit of 10 and a drawn 37 the script gets 7, so results run from 0 to 9. No limit,
    // or a limit of 0, hands over the whole 32-bit number, which reads as negative from 2147483648
    // on.
    Result(host, 1).SetInteger(int32_t(n ? r % n : r));
    return VX_OK;
}

uint32_t GetLockedPlayerID(int32_t, Args) {
    VX_HOST_OR_FAIL();
    uint32_t id = host.GetLockedTargetId();
    VXSimulationObject* target = id ? host.FindWorldObject(id) : nullptr;
    // Only an actor counts as a player here. Another kind of locked object, or an id whose object
    // is not found, gives 0 just like no lock.
    Result(host, 1).SetInteger(target && target->GetClassId() == VX_CLASS_ACTOR ? int32_t(id) : 0);
    return VX_OK;
}

uint32_t BuildPlayerHitInfo(int32_t, Args) {
    VX_HOST_OR_FAIL();
    VXBuildPlayerInfoText(host.GetLocalActor());
    return VX_OK;
}

uint32_t BuildLockedItemHitInfo(int32_t, Args) {
    VX_HOST_OR_FAIL();
    uint32_t id = host.GetLockedTargetId();
    // With nothing locked, or when the locked object cannot be found, the text builder is called
    // with null rather than skipped.
    VXBuildPlayerInfoText(id ? host.FindWorldObject(id) : nullptr);
    return VX_OK;
}

uint32_t ScriptGetBindData(int32_t count, Args v) {
    VX_HOST_OR_FAIL();
    VX_EXPECT_COUNT(count == 2 || count == 3);
    uint32_t kind = uint32_t(Plain(v[0])), property = uint32_t(Plain(v[1]));
    // A third argument other than 0 asks for text; without it, or with 0, the value is read as an
    // integer. Since Plain counts text as 0, a string in third place also selects the integer.
    if (count == 3 && Plain(v[2]) != 0) {
        VXString text;
        if (GetBoundString(kind, property, &text) != VX_OK)
            text = u"";
        // A failed lookup still answers VX_OK: #1 then holds an empty string here or 0 in the
        // other branch, never the result of an earlier call.
        SetText(Result(host, 1), text.GetBuffer() ? text.GetBuffer() : u"");
    } else {
        int32_t value = 0;
        if (GetBoundInteger(kind, property, &value) != VX_OK)
            value = 0;
        Result(host, 1).SetInteger(value);
    }
    return VX_OK;
}

uint32_t ScriptSetLockObject(int32_t count, Args v) {
    VX_HOST_OR_FAIL();
    VX_EXPECT_COUNT(count == 0 || count == 1);
    uint32_t id = count == 1 ? uint32_t(Plain(v[0])) : 0;
    // No argument, 0, or an argument that is not a number makes the local player the target.
    if (id == 0)
        id = host.GetLocalPlayerId();
    // The host's result goes back unchanged, so with the running client a call outside a game
    // yields VX_E_NOTHING.
    return host.SetTarget(id);
}

// Copies the shared item cooldown onto the grid slots whose script variable holds 1 or 2. For
// example, with start 1000, duration 5000 and now 4000, 2000 ms remain, so each marked slot is
// given 3000 elapsed of 5000. Slots that are not marked are left as they are, not reset.
uint32_t UpdateHPMPCooldown(int32_t, Args) {
    VX_HOST_OR_FAIL();
    uint32_t start = 0, duration = 0;
    host.GetItemCooldown(&start, &duration);
    // A 0 in either value means there is no cooldown, so the time arithmetic below is skipped.
    if (start == 0 || duration == 0)
        return VX_OK;
    uint32_t now = host.TickCount();
    // Signed across the tick's wrap: a cooldown that has run out sets nothing.
    if (int32_t(start + duration - now) <= 0)
        return VX_OK;
    VXMsgParam* globals = host.GetScriptGlobals();
    // One loop covers both banks: i from 0 to 8 is the first, 9 to 17 the second. For i = 12 the
    // variable is #182 and the control is 30131 + 3 = 30134.
    for (uint32_t i = 0; i < 2 * kCooldownSlots; ++i) {
        int32_t mark = 0;
        // A variable that holds no integer counts as unmarked, like any number other than 1 and 2.
        if (!globals[kCooldownVariables + i].GetInteger(&mark) || (mark != 1 && mark != 2))
            continue;
        uint32_t slot = i < kCooldownSlots ? kCooldownBankA + i : kCooldownBankB + (i - kCooldownSlots);
        VXUIObject* control = nullptr;
        FindControl(host, slot, &control);
        // A slot that is absent leaves control null, and the cast of null is null, so missing
        // controls and other classes are passed over without ending the loop.
        if (auto* grid = dynamic_cast<VXGridItemControl*>(control))
            grid->SetCooldown(now - start, duration);
    }
    return VX_OK;
}

// ---- options ----

uint32_t GetKeyboradStatus(int32_t, Args) {
    VX_HOST_OR_FAIL();
    Result(host, 1).SetInteger(host.GetConfig().softKeyboard ? 1 : 0);
    return VX_OK;
}

uint32_t SetKeyboradStatus(int32_t count, Args v) {
    VX_HOST_OR_FAIL();
    VX_EXPECT_COUNT(count == 1);
    // Any number other than 0 is stored as 1; a text counts as 0 and switches the setting off.
    host.GetConfig().softKeyboard = Plain(v[0]) != 0 ? 1 : 0;
    host.SaveConfig();
    return VX_OK;
}

uint32_t GetScreenRotation(int32_t, Args) {
    VX_HOST_OR_FAIL();
    Result(host, 1).SetInteger(int32_t(host.GetConfig().screenRotation));
    return VX_OK;
}

uint32_t SetScreenRotation(int32_t count, Args v) {
    VX_HOST_OR_FAIL();
    VX_EXPECT_COUNT(count == 1);
    // Stored without a range check. A negative number is kept as its unsigned bit pattern, and
    // GetScreenRotation casts it back, so -1 is read as -1.
    host.GetConfig().screenRotation = uint32_t(Plain(v[0]));
    host.SaveConfig();
    return VX_OK;
}

// Shared body of the two remember setters; flag is a pointer to the configuration member to
// change. Unlike the other option setters it also takes numeric text, so "1" switches the flag on,
// and an argument of another type is refused before anything is changed or saved.
VXResult SetRememberFlag(int32_t count, Args v, uint32_t VXClientConfig::*flag) {
    VX_HOST_OR_FAIL();
    VX_EXPECT_COUNT(count == 1);
    int32_t value = 0;
    if (VXResult r = IntegerOrText(v[0], &value); r != VX_OK)
        return r;
    host.GetConfig().*flag = value != 0 ? 1 : 0;
    // Written out at once after the change. The script gets VX_OK whatever the saving returns.
    host.SaveConfig();
    return VX_OK;
}

uint32_t SetRememberUserName(int32_t count, Args v) { return SetRememberFlag(count, v, &VXClientConfig::saveUserName); }
uint32_t SetRememberUserPass(int32_t count, Args v) { return SetRememberFlag(count, v, &VXClientConfig::savePassword); }

uint32_t GetRememberUserName(int32_t, Args) {
    VX_HOST_OR_FAIL();
    Result(host, 1).SetInteger(host.GetConfig().saveUserName ? 1 : 0);
    return VX_OK;
}

uint32_t GetRememberUserPass(int32_t, Args) {
    VX_HOST_OR_FAIL();
    Result(host, 1).SetInteger(host.GetConfig().savePassword ? 1 : 0);
    return VX_OK;
}

uint32_t GetRememberUserNamePass(int32_t, Args) {
    VX_HOST_OR_FAIL();
    // Fills two globals in one call, the account name in #1 and the password in #2. An empty field
    // still becomes a string, through SetText, so the script finds the same type each time.
    SetText(Result(host, 1), host.GetConfig().accountName);
    SetText(Result(host, 2), host.GetConfig().password);
    return VX_OK;
}

uint32_t GetFullScreenStatus(int32_t, Args) {
    VX_HOST_OR_FAIL();
    Result(host, 1).SetInteger(int32_t(host.GetConfig().fullScreenWish));
    return VX_OK;
}

uint32_t SetFullScreenStatus(int32_t count, Args v) {
    VX_HOST_OR_FAIL();
    VX_EXPECT_COUNT(count == 1);
    host.GetConfig().fullScreenWish = uint32_t(Plain(v[0]));
    // Only the wish and this mark are set; the window is not touched here and, unlike the other
    // option setters, the configuration is not saved by this call.
    host.GetConfig().fullScreenChangePending = 1;
    return VX_OK;
}

// ---- controls ----

uint32_t SetUIControlBgImg(int32_t count, Args v) {
    VX_HOST_OR_FAIL();
    VX_EXPECT_COUNT(count == 2);
    VXAnimationControl* control = nullptr;
    if (VXResult r = FindControlOf(host, v[0], &control); r != VX_OK)
        return r;
    // The old player goes before the new id is set, so the previous picture cannot stay behind
    // when the new one fails to load.
    control->player.Release();
    // A picture that does not load leaves the control empty; the script is not told.
    control->SetAnimationId(uint32_t(Plain(v[1])));
    return VX_OK;
}

uint32_t SetUIControlFtImg(int32_t count, Args v) {
    VX_HOST_OR_FAIL();
    VX_EXPECT_COUNT(count == 2);
    VXUIObject* control = nullptr;
    uint32_t id = 0;
    if (VXResult r = NumericArgument(v[0], &id); r != VX_OK)
        return r;
    if (VXResult r = FindControl(host, id, &control); r != VX_OK)
        return r;
    // A control of another class is left alone and the call still succeeds, whereas
    // SetUIControlBgImg answers VX_E_NOT_FOUND in that case.
    if (auto* button = dynamic_cast<VXAniButtonControl*>(control))
        button->SetExtraAnimation1(uint32_t(Plain(v[1])));
    return VX_OK;
}

uint32_t SetUIControlActivate(int32_t count, Args v) {
    VX_HOST_OR_FAIL();
    VX_EXPECT_COUNT(count == 1);
    // Stricter than the other control functions: numeric text is refused, and so is a flag. The
    // integer 0 is not refused but looked up as an id.
    if (v[0].GetType() != VX_PARAM_INTEGER)
        return VX_E_BAD_ARG;
    VXUIObject* control = nullptr;
    if (VXResult r = FindControl(host, uint32_t(v[0].GetWordInt()), &control); r != VX_OK)
        return r;
    host.GetUIManager().SetFocus(control);
    return VX_OK;
}

uint32_t GetUIControlVisible(int32_t count, Args v) {
    VX_HOST_OR_FAIL();
    VX_EXPECT_COUNT(count == 1);
    uint32_t id = 0;
    if (VXResult r = NumericArgument(v[0], &id); r != VX_OK)
        return r;
    VXUIObject* control = nullptr;
    if (VXResult r = FindControl(host, id, &control); r != VX_OK)
        return r;
    // Tests the control's own flag only; whether its parent is shown does not enter into the
    // answer.
    Result(host, 1).SetInteger((control->flags & VX_UI_VISIBLE) ? 1 : 0);
    return VX_OK;
}

uint32_t CheckExistUIVisibleControl(int32_t count, Args v) {
    VX_HOST_OR_FAIL();
    VX_EXPECT_COUNT(count >= 0);
    int32_t found = 0;
    // Stops at the first visible control. With no arguments the loop does not run and the answer
    // is 0.
    for (int32_t i = 0; i < count && !found; ++i) {
        uint32_t id = 0;
        VXUIObject* control = nullptr;
        // A bad argument or an absent control counts as not visible instead of failing the call,
        // so one wrong id does not hide a visible control later in the list.
        if (NumericArgument(v[i], &id) == VX_OK && FindControl(host, id, &control) == VX_OK)
            found = (control->flags & VX_UI_VISIBLE) ? 1 : 0;
    }
    Result(host, 1).SetInteger(found);
    return VX_OK;
}

uint32_t UseGridItemContent(int32_t count, Args v) {
    VX_HOST_OR_FAIL();
    VX_EXPECT_COUNT(count == 1);
    VXGridItemControl* grid = nullptr;
    if (VXResult r = FindControlOf(host, v[0], &grid); r != VX_OK)
        return r;
    grid->Use(false);
    return VX_OK;
}

uint32_t BeginTriggerButton(int32_t count, Args v) {
    VX_HOST_OR_FAIL();
    VX_EXPECT_COUNT(count == 1);
    VXTriggerButtonControl* trigger = nullptr;
    if (VXResult r = FindControlOf(host, v[0], &trigger); r != VX_OK)
        return r;
    trigger->Arm();
    return VX_OK;
}

uint32_t StopTriggerButton(int32_t count, Args v) {
    VX_HOST_OR_FAIL();
    VX_EXPECT_COUNT(count == 1);
    VXTriggerButtonControl* trigger = nullptr;
    if (VXResult r = FindControlOf(host, v[0], &trigger); r != VX_OK)
        return r;
    trigger->Disarm();
    return VX_OK;
}

uint32_t SplitChatContent(int32_t count, Args v) {
    VX_HOST_OR_FAIL();
    VX_EXPECT_COUNT(count == 1);
    const VXChar* text = TextOf(v[0]);
    if (!text)
        return VX_E_BAD_ARG;
    std::u16string line = text;
    // Only the first mark splits the line: "Ann:>hi" gives "hi" in #1, "6" in #2 and "Ann" in #3,
    // and "a:>b:>c" gives "b:>c" with "a".
    size_t mark = line.find(u":>");
    if (mark == std::u16string::npos) {
        SetText(Result(host, 1), line);
        // #2 is set as a string in both branches, so scripts must compare it with text, not with a
        // number. #3 is emptied here so that no name from an earlier line remains.
        Result(host, 2).SetString(u"0");
        SetText(Result(host, 3), u"");
    } else {
        SetText(Result(host, 1), line.substr(mark + 2));
        Result(host, 2).SetString(u"6");
        SetText(Result(host, 3), line.substr(0, mark));
    }
    return VX_OK;
}

uint32_t GetListItemName(int32_t count, Args v) {
    VX_HOST_OR_FAIL();
    VX_EXPECT_COUNT(count == 2);
    VXAniListControl* list = nullptr;
    if (VXResult r = FindControlOf(host, v[0], &list); r != VX_OK)
        return r;
    VXMsgParam& out = Result(host, 1);
    // Reset before the column check, so a column out of range leaves #1 without a value. A missing
    // row or cell gives an empty string instead.
    out.Reset();
    uint32_t column = uint32_t(Plain(v[1]));
    // The comparison is unsigned, so a negative column is caught too: -1 becomes 4294967295.
    if (column >= uint32_t(list->GetColumnCount()))
        return VX_OK;
    std::u16string text;
    int32_t row = list->selected;
    // The selection may point at no row, for instance after ClearListControl, which sets it to 0
    // on an empty list.
    if (row >= 0 && row < list->GetRowCount()) {
        const VXAniListControl::Row& r = list->GetRow(row);
        // A row may hold fewer cells than the list has columns, and a cell may have no control, so
        // both are checked before the text is read.
        if (column < r.cells.size() && r.cells[column].control)
            if (const VXChar* cell = r.cells[column].control->GetText())
                text = cell;
    }
    SetText(out, text);
    return VX_OK;
}

uint32_t GetListItemCounter(int32_t count, Args v) {
    VX_HOST_OR_FAIL();
    VX_EXPECT_COUNT(count == 1);
    VXAniListControl* list = nullptr;
    if (VXResult r = FindControlOf(host, v[0], &list); r != VX_OK)
        return r;
    Result(host, 1).SetInteger(list->GetRowCount());
    return VX_OK;
}

uint32_t GetListCurrentPage(int32_t count, Args v) {
    VX_HOST_OR_FAIL();
    VX_EXPECT_COUNT(count == 1);
    VXAniListControl* list = nullptr;
    if (VXResult r = FindControlOf(host, v[0], &list); r != VX_OK)
        return r;
    Result(host, 1).SetInteger(list->currentPage);
    return VX_OK;
}

uint32_t ClearListControl(int32_t count, Args v) {
    VX_HOST_OR_FAIL();
    VX_EXPECT_COUNT(count == 1);
    VXAniListControl* list = nullptr;
    if (VXResult r = FindControlOf(host, v[0], &list); r != VX_OK)
        return r;
    // The table is named by the list's dataTable number and must be cleared through the host,
    // since ClearRows is a call on the control alone. With the running client, a number without a
    // table is ignored.
    host.ClearParamTable(list->dataTable);
    list->ClearRows();
    // Selection and page go back to 0 so that neither keeps a position from the rows just removed.
    list->selected = 0;
    list->currentPage = 0;
    return VX_OK;
}

// Used as a template argument of SetControlPage, so each move yields its own function with the
// plain signature that the function table needs.
enum class PageMove { First, Last, Prev, Next };

// Lists page; chat bulletins and labels scroll; other classes stay as they are.
template <PageMove Move> uint32_t SetControlPage(int32_t count, Args v) {
    VX_HOST_OR_FAIL();
    VX_EXPECT_COUNT(count == 1);
    uint32_t id = 0;
    if (VXResult r = NumericArgument(v[0], &id); r != VX_OK)
        return r;
    VXUIObject* control = nullptr;
    if (VXResult r = FindControl(host, id, &control); r != VX_OK)
        return r;
    if (auto* list = dynamic_cast<VXAniListControl*>(control)) {
        // Move is fixed for each instance, so the same one case runs on every call; the same holds
        // for the two switches below.
        switch (Move) {
        case PageMove::First: list->PageHome(); break;
        case PageMove::Last: list->PageEnd(); break;
        case PageMove::Prev: list->PageUp(); break;
        case PageMove::Next: list->PageDown(); break;
        }
    } else if (auto* chat = dynamic_cast<VXChatBulletin*>(control)) {
        switch (Move) {
        case PageMove::First: chat->ScrollToTop(); break;
        case PageMove::Last: chat->ScrollToEnd(); break;
        case PageMove::Prev: chat->ScrollUp(); break;
        case PageMove::Next: chat->ScrollDown(); break;
        }
    } else if (auto* label = dynamic_cast<VXLabelControl*>(control)) {
        switch (Move) {
        case PageMove::First: label->ScrollToTop(); break;
        case PageMove::Last: label->ScrollToEnd(); break;
        case PageMove::Prev: label->ScrollUp(); break;
        case PageMove::Next: label->ScrollDown(); break;
        }
    }
    return VX_OK;
}

// The sort order argument: 1 when absent, any value other than 0 counts as 1.
VXResult SortOrder(int32_t count, Args v, int32_t index, bool* descending) {
    *descending = true;
    // index is the place of the optional order: 2 for SortListByColumn and 1 for SortListByID.
    // With two arguments and index 2 the order is absent, so descending stays true.
    if (count <= index)
        return VX_OK;
    int32_t order = 0;
    if (VXResult r = IntegerOrText(v[index], &order); r != VX_OK)
        return r;
    *descending = order != 0;
    return VX_OK;
}

uint32_t SortListByColumn(int32_t count, Args v) {
    VX_HOST_OR_FAIL();
    VX_EXPECT_COUNT(count == 2 || count == 3);
    int32_t column = 0;
    bool descending = true;
    // Column and order are converted before the control is looked up, so a bad one is reported as
    // VX_E_BAD_ARG even when the control does not exist.
    if (VXResult r = IntegerOrText(v[1], &column); r != VX_OK)
        return r;
    if (VXResult r = SortOrder(count, v, 2, &descending); r != VX_OK)
        return r;
    uint32_t id = 0;
    if (VXResult r = NumericArgument(v[0], &id); r != VX_OK)
        return r;
    VXUIObject* control = nullptr;
    if (VXResult r = FindControl(host, id, &control); r != VX_OK)
        return r;
    // A negative column reaches the list as a large unsigned number; it is not checked here. A
    // control that is not a list is left alone and the call succeeds.
    if (auto* list = dynamic_cast<VXAniListControl*>(control))
        list->SortByColumn(uint32_t(column), descending);
    return VX_OK;
}

uint32_t SortListByID(int32_t count, Args v) {
    VX_HOST_OR_FAIL();
    VX_EXPECT_COUNT(count == 1 || count == 2);
    bool descending = true;
    // Both list sorts share this rule: an order of 0, as a number or as text, sorts ascending, and
    // anything else that converts sorts descending.
    if (VXResult r = SortOrder(count, v, 1, &descending); r != VX_OK)
        return r;
    uint32_t id = 0;
    if (VXResult r = NumericArgument(v[0], &id); r != VX_OK)
        return r;
    VXUIObject* control = nullptr;
    if (VXResult r = FindControl(host, id, &control); r != VX_OK)
        return r;
    if (auto* list = dynamic_cast<VXAniListControl*>(control))
        list->SortByRowKey(descending);
    return VX_OK;
}

uint32_t AddUITimerEvent(int32_t count, Args v) {
    VX_HOST_OR_FAIL();
    // The first three arguments are delay, kind and id; without all three no timer can be built.
    // Any further ones are optional and become the timer's cells.
    VX_EXPECT_COUNT(count >= 3);
    VXUITimerRecord timer;
    timer.startTick = host.TickCount();
    timer.delay = uint32_t(Plain(v[0]));
    timer.kind = uint32_t(Plain(v[1]));
    timer.id = uint32_t(Plain(v[2]));
    // One cell for each argument after the third: with five arguments there are two cells, v[3] in
    // cells[0] and v[4] in cells[1]. The count check above keeps this size from going negative.
    timer.cells.resize(size_t(count - 3));
    for (int32_t i = 3; i < count; ++i) {
        const VXMsgParam& arg = v[i];
        VXMsgParam& cell = timer.cells[size_t(i - 3)];
        if (arg.GetType() == VX_PARAM_STRING) {
            cell.SetString(arg.GetText() ? arg.GetText() : u"");
        } else if (arg.GetType() == VX_PARAM_REFERENCE) {
            // A control reference carries the control's text at the time the timer is set.
            const VXChar* text = nullptr;
            // Only reference kind 3 is looked up as a control. Another kind, an absent control or
            // one without text all leave an empty string in the cell, so the cells keep their
            // places.
            if (arg.GetReferenceKind() == 3)
                if (VXUIObject* control = host.GetUIManager().FindControl(arg.GetReferenceNumber()))
                    text = control->GetText();
            cell.SetString(text ? text : u"");
        } else {
            // Numbers, flags and the remaining types keep their type in the cell.
            cell = arg;
        }
    }
    // The record is moved into the call, so it must not be used here afterwards.
    host.GetUIManager().AddTimerEvent(std::move(timer));
    return VX_OK;
}

uint32_t SetQuestItem(int32_t count, Args v) {
    VX_HOST_OR_FAIL();
    VX_EXPECT_COUNT(count == 6);
    VXUIObject* control = nullptr;
    if (VXResult r = FindControl(host, uint32_t(Plain(v[0])), &control); r != VX_OK)
        return r;
    // All five values pass through Plain, so a text among them arrives as 0. A control that is not
    // a quest form is skipped without an error.
    if (auto* quest = dynamic_cast<VXQuestForm*>(control))
        quest->SetItemIcon(uint32_t(Plain(v[1])), uint32_t(Plain(v[2])), uint32_t(Plain(v[3])), Plain(v[4]),
                           Plain(v[5]));
    return VX_OK;
}

uint32_t ClearQuestControl(int32_t count, Args v) {
    VX_HOST_OR_FAIL();
    VX_EXPECT_COUNT(count == 1);
    VXUIObject* control = nullptr;
    if (VXResult r = FindControl(host, uint32_t(Plain(v[0])), &control); r != VX_OK)
        return r;
    if (auto* quest = dynamic_cast<VXQuestForm*>(control))
        quest->Reset();
    return VX_OK;
}

bool IsSlashBlank(VXChar c) { return c == u' ' || c == u'\t' || c == u'\r' || c == u'\n'; }

// Turns the typed text of an editor into a script event when it starts with a slash and ends with
// a colon. For "/ hi :" the marks and the blanks inside them are removed and "hi" is posted.
// Blanks within the command stay.
uint32_t EditorExtendFunction(int32_t count, Args v) {
    VX_HOST_OR_FAIL();
    VX_EXPECT_COUNT(count == 1);
    VXEditControl* editor = nullptr;
    if (VXResult r = FindControlByPlainId(host, v[0], &editor); r != VX_OK)
        return r;
    const VXChar* typed = editor->GetText();
    std::u16string text = typed ? typed : u"";
    // At least two characters are needed so that slash and colon are not the same position. Text
    // of another form gives VX_E_NOT_FOUND, the same answer as a missing editor, and stays in the
    // editor.
    if (text.size() < 2 || text.front() != u'/' || text.back() != u':')
        return VX_E_NOT_FOUND;
    // first and last bound the command as a half-open range: "/abc:" starts with 1 and 4, which is
    // "abc". For "/:" both are 1, so an empty command is posted.
    size_t first = 1, last = text.size() - 1;
    while (first < last && IsSlashBlank(text[first]))
        ++first;
    // Stops at first, so a command made only of blanks ends as an empty range and the length below
    // cannot underflow.
    while (last > first && IsSlashBlank(text[last - 1]))
        --last;
    auto* params = new (std::nothrow) VXMsgParamList(4);
    // The entries 0 to 3 are used below without further checks, so a list that does not have all
    // four is dropped here.
    if (!params || params->GetCount() != 4) {
        delete params;
        return VX_E_OUT_OF_MEMORY;
    }
    // The command travels in the last of the four parameters; the first three are set to empty
    // strings so that each one has a type and a value.
    for (uint32_t i = 0; i < 3; ++i)
        params->At(i)->SetString(u"");
    params->At(3)->SetString(text.substr(first, last - first).c_str());
    auto* event = new (std::nothrow) VXEvent(VX_EVENT_CLIENT, kEventSlashCommand, params);
    if (!event) {
        // No event was made to carry the list, so it still belongs to this function and must be
        // freed here.
        delete params;
        return VX_E_OUT_OF_MEMORY;
    }
    host.PostEvent(event);
    // Cleared only once the event is posted; after an earlier failure the typed text is still
    // there.
    editor->ClearText();
    return VX_OK;
}

uint32_t AppendLinkage(int32_t count, Args v) {
    VX_HOST_OR_FAIL();
    VX_EXPECT_COUNT(count == 2);
    const VXChar* markup = TextOf(v[1]);
    // The markup is checked before the editor is looked up, so a wrong type gives VX_E_BAD_ARG
    // even when the editor is absent. Empty markup is accepted.
    if (!markup)
        return VX_E_BAD_ARG;
    VXChatEditor* editor = nullptr;
    if (VXResult r = FindControlByPlainId(host, v[0], &editor); r != VX_OK)
        return r;
    editor->ImportMarkup(markup);
    return VX_OK;
}

// Writes a tip for a progress bar into #1 as markup with colour, font and "value/maximum". The
// arguments after the control are font and then the colours for high, middle and low; each may be
// left out from the end.
uint32_t BuildProgressTips(int32_t count, Args v) {
    VX_HOST_OR_FAIL();
    VX_EXPECT_COUNT(count >= 1 && count <= 5);
    VXAniProgressControl* bar = nullptr;
    if (VXResult r = FindControlByPlainId(host, v[0], &bar); r != VX_OK)
        return r;
    // Each default depends on the count alone, so with three arguments the high colour is the
    // script's and the other two are 0xFFFFFF.
    int32_t font = count > 1 ? Plain(v[1]) : 0;
    int32_t high = count > 2 ? Plain(v[2]) : int32_t(kDefaultTipColour);
    int32_t middle = count > 3 ? Plain(v[3]) : int32_t(kDefaultTipColour);
    int32_t low = count > 4 ? Plain(v[4]) : int32_t(kDefaultTipColour);
    int32_t c = bar->value, m = bar->maximum;
    VXChar text[128];
    // An empty maximum would divide by zero, so it takes the other branch, which shows 0/0 in the
    // high colour whatever the value is.
    if (m != 0) {
        // In 64 bits: c x 100 overflows 32 bits from c = 21,474,837 on.
        int64_t percent = int64_t(c) * 100 / m;
        // The division drops the fraction before the limits are tested: 399 of 1000 is 39 and
        // takes low, 400 is 40 and takes middle, 799 is 79 and still middle, 800 is 80 and takes
        // high.
        int32_t colour = percent >= 80 ? high : percent < 40 ? low : middle;
        // Four numbers of at most 11 characters and about 20 fixed ones stay well below the 128 of
        // the buffer.
        FormatWide(text, std::size(text), u"<C = %d, F = %d, T = \"%d/%d\">", colour, font, c, m);
    } else {
        FormatWide(text, std::size(text), u"<C = %d, F = %d, T = \"0/0\">", high, font);
    }
    Result(host, 1).SetString(text);
    return VX_OK;
}

uint32_t SetRadioBoxText(int32_t count, Args v) {
    VX_HOST_OR_FAIL();
    VX_EXPECT_COUNT(count == 2);
    const VXChar* text = TextOf(v[1]);
    // An empty caption is allowed; only an argument that is not a string is refused, before the
    // control is looked up.
    if (!text)
        return VX_E_BAD_ARG;
    VXRadioControl* radio = nullptr;
    if (VXResult r = FindControlByPlainId(host, v[0], &radio); r != VX_OK)
        return r;
    radio->SetCaption(text);
    return VX_OK;
}

// ---- functions of other parts of the client ----

uint32_t SaveScreenFunction(int32_t, VXMsgParam*) {
    VXSimulationClientManager* client = VXGetClientManager();
    return client ? client->SaveScreen() : VX_E_NOTHING;
}

uint32_t GotoCharList(int32_t, VXMsgParam*) {
    VXSimulationClientManager* client = VXGetClientManager();
    return client ? client->GotoCharList() : VX_E_NOTHING;
}

uint32_t GotoServerList(int32_t, VXMsgParam*) {
    VXSimulationClientManager* client = VXGetClientManager();
    return client ? client->GotoServerList() : VX_E_NOTHING;
}

// Takes the same path as a lost connection instead of a separate call for the logon form.
uint32_t GotoLogonForm(int32_t, VXMsgParam*) {
    VXSimulationClientManager* client = VXGetClientManager();
    return client ? client->OnConnectionLost() : VX_E_NOTHING;
}

// Pairs each script name with its body. ClientUseSkill must stay first, because the running
// client's host calls entry 0 to use a skill. The names are what scripts call, so their spelling
// must not change, including those that differ from the C++ name. When an entry is added,
// VX_CLIENT_FUNCTION_COUNT must grow with it: too many entries do not compile, and too few leave
// null names and bodies at the end.
const VXClientFunction kFunctions[VX_CLIENT_FUNCTION_COUNT] = {
    {u"ClientUseSkill", ClientUseSkill},
    {u"GetPlayerZoneID", GetPlayerZoneID},
    {u"GetPlayerProfessionalID", GetPlayerProfessionalID},
    {u"SetUIControlBgImg", SetUIControlBgImg},
    {u"SetUIControlFtImg", SetUIControlFtImg},
    {u"SetUIControlActivate", SetUIControlActivate},
    {u"GetUIControlVisible", GetUIControlVisible},
    {u"CheckExistUIVisibleControl", CheckExistUIVisibleControl},
    {u"UseGridItemContent", UseGridItemContent},
    {u"VXSplitChatContent", SplitChatContent},
    {u"VXGetListItemName", GetListItemName},
    {u"VXGetListItemCounter", GetListItemCounter},
    {u"VXGetListCurrentPage", GetListCurrentPage},
    {u"VXClearListControl", ClearListControl},
    {u"VXGetKeyboradStatus", GetKeyboradStatus},
    {u"VXSetKeyboradStatus", SetKeyboradStatus},
    {u"VXGetScreenRotation", GetScreenRotation},
    {u"VXSetScreenRotation", SetScreenRotation},
    {u"VXSetRememberUserName", SetRememberUserName},
    {u"VXGetRememberUserName", GetRememberUserName},
    {u"VXSetRememberUserPass", SetRememberUserPass},
    {u"VXGetRememberUserPass", GetRememberUserPass},
    {u"VXGetRememberUserNamePass", GetRememberUserNamePass},
    {u"SaveScreen", SaveScreenFunction},
    {u"VXBeginTriggerButton", BeginTriggerButton},
    {u"VXStopTriggerButton", StopTriggerButton},
    {u"VXSetControlPageFirst", SetControlPage<PageMove::First>},
    {u"VXSetControlPageLast", SetControlPage<PageMove::Last>},
    {u"VXSetControlPagePrev", SetControlPage<PageMove::Prev>},
    {u"VXSetControlPageNext", SetControlPage<PageMove::Next>},
    {u"VXSortListByColumn", SortListByColumn},
    {u"VXSortListByID", SortListByID},
    {u"VXAddUITimerEvent", AddUITimerEvent},
    {u"VXSetQuestItem", SetQuestItem},
    {u"VXClearQuestControl", ClearQuestControl},
    {u"VXGetGameStatus", GetGameStatus},
    {u"VXGetPlayerGroupID", GetPlayerGroupID},
    {u"VXGetRandomInteger", GetRandomInteger},
    {u"VXGetLockedPlayerID", GetLockedPlayerID},
    {u"VXGotoCharList", GotoCharList},
    {u"VXGotoServerList", GotoServerList},
    {u"VXGotoLogonForm", GotoLogonForm},
    {u"VXEditorExtendFunction", EditorExtendFunction},
    {u"VXAppendLinkage", AppendLinkage},
    {u"VXBuildProgressTips", BuildProgressTips},
    {u"VXSetRadioBoxText", SetRadioBoxText},
    {u"VXBuildPlayerHitInfo", BuildPlayerHitInfo},
    {u"VXBuildLockedItemHitInfo", BuildLockedItemHitInfo},
    {u"VXScriptGetBindData", ScriptGetBindData},
    {u"VXScriptSetLockObject", ScriptSetLockObject},
    {u"VXUpdateHPMPCooldown", UpdateHPMPCooldown},
    {u"VXGetFullScreenStatus", GetFullScreenStatus},
    {u"VXSetFullScreenStatus", SetFullScreenStatus},
};

} // namespace

// Points to the static table, which lives as long as the program and holds
// VX_CLIENT_FUNCTION_COUNT entries; there is no end mark to stop at.
const VXClientFunction* VXClientFunctions() { return kFunctions; }

// Adds the functions in table order and stops at the first one the engine refuses, passing on its
// result. Those added before it are not taken back, so after an error the engine may hold part of
// the table.
VXResult VXRegisterClientFunctions(VXSEDEL& engine) {
    for (const VXClientFunction& f : kFunctions)
        if (VXResult r = engine.AddFunction(f.name, f.function); r != VX_OK)
            return r;
    return VX_OK;
}

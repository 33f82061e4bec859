/*
 * Turns one page record into one live control. VXUIBuildControls finds the record's type in a
 * fixed table, has the factory create the class named there, copies the settings common to all
 * records and then lets ApplyTypeSteps copy those that belong to the type. Event scripts arrive as
 * text and are compiled on the way. Data flows mainly from record to control, but a list writes
 * its button size back into the record, and so does an auto-sized control with its right and
 * bottom edges.
 */
#include "ui/VXUIBuilder.h"

#include "ui/VXUIFactory.h"
#include "ui/VXUIPageScript.h"
#include "ui/controls/VXAniButtonControl.h"
#include "ui/controls/VXAniListControl.h"
#include "ui/controls/VXAniProgressControl.h"
#include "ui/controls/VXAnimationControl.h"
#include "ui/controls/VXChatBulletin.h"
#include "ui/controls/VXChatEditor.h"
#include "ui/controls/VXCheckControl.h"
#include "ui/controls/VXEditControl.h"
#include "ui/controls/VXGridItemControl.h"
#include "ui/controls/VXLabelControl.h"
#include "ui/controls/VXMarQueeControl.h"
#include "ui/controls/VXQuestForm.h"
#include "ui/controls/VXRadioControl.h"
#include "ui/controls/VXSmallMapControl.h"
#include "ui/controls/VXSystemBulletin.h"
#include "ui/controls/VXTriggerButtonControl.h"
#include "ui/controls/VXZoneMapControl.h"

#include <memory>

namespace {

// Each page type: its page-file name, its class and whether the factory makes that class (a row
// not built gives a stand-in control); a type's own setters are its steps in ApplyTypeSteps.
constexpr VXUIBuilderRow kTable[] = {
    {VX_UI_TYPE_EDITOR, "Editor", VX_CLASS_UI_EDITOR, true},
    {VX_UI_TYPE_IMAGE_PROGRESS, "ImageProgress", VX_CLASS_UI_PROGRESS, true},
    {VX_UI_TYPE_LABEL, "Label", VX_CLASS_UI_LABEL, true},
    {VX_UI_TYPE_MARQUEE, "Marquee", VX_CLASS_UI_MARQUEE, true},
    {VX_UI_TYPE_CHECKBOX, "CheckBox", VX_CLASS_UI_CHECKBOX, true},
    {VX_UI_TYPE_ANIBUTTON, "AniButton", VX_CLASS_UI_BUTTON, true},
    {VX_UI_TYPE_ANILIST, "AniList", VX_CLASS_UI_LIST, true},
    {VX_UI_TYPE_GRIDITEM, "GridItem", VX_CLASS_UI_GRID_ITEM, true},
    {VX_UI_TYPE_RADIOBOX, "RadioBox", VX_CLASS_UI_RADIO, true},
    {VX_UI_TYPE_ANIMATION, "Animation", VX_CLASS_UI_ANIMATION, true},
    {VX_UI_TYPE_SMALLMAP, "SmallMap", VX_CLASS_UI_SMALL_MAP, true},
    {VX_UI_TYPE_HIDEOBJECT, "HideObject", VX_CLASS_UI_HIDE_OBJECT, true},
    {VX_UI_TYPE_CHATBULLETIN, "ChatBulletin", VX_CLASS_UI_CHAT_BULLETIN, true},
    {VX_UI_TYPE_ZONEMAP, "ZoneMap", VX_CLASS_UI_ZONE_MAP, true},
    {VX_UI_TYPE_TRIGGERBTN, "TriggerBtn", VX_CLASS_UI_TRIGGER, true},
    {VX_UI_TYPE_QUESTFORM, "QuestForm", VX_CLASS_UI_QUEST_FORM, true},
    {VX_UI_TYPE_SYSTEMBULLETIN, "SystemBulletin", VX_CLASS_UI_SYSTEM_BULLETIN, true},
    {VX_UI_TYPE_CHATEDITOR, "ChatEditor", VX_CLASS_UI_CHAT_EDITOR, true},
};

// The table is indexed by type number minus one, so its rows must stay in the numeric order of the
// type constants without gaps: type 1 is kTable[0]. Type 0 and anything above VX_UI_TYPE_LAST give
// null.
const VXUIBuilderRow* RowOf(uint32_t type) {
    return type >= 1 && type <= VX_UI_TYPE_LAST ? &kTable[type - 1] : nullptr;
}

// Empty text gives null without calling the compiler, so a record with no script for an event
// passes null on. The result is a raw pointer that the receiver has to take over, as the
// script.reset calls do.
VXUIPageScript* Compile(const VXUIRecordText& text) {
    return text.empty() ? nullptr : VXUICompilePageScript(text.c_str());
}

void EditorSteps(const TUIEditor& r, VXEditControl* c) {
    c->SetAnimationId(r.bgAnimation);
    c->logMode = r.Readonly;
    c->digitsOnly = r.Numericonly;
    c->password = r.Password;
    c->maxLength = r.MaxLengthPerLine;
    c->SetEditAlignment(r.Alignment);
    c->idleTimeout = r.AutoClearTime;
    c->upperFirst = r.AutoShift;
    // The title goes in after the length, password and alignment settings but before multiLine and
    // typedLimit, so SetText runs while those two still hold their earlier values.
    c->SetText(r.Title.c_str());
    c->multiLine = r.MultiLine;
    c->typedLimit = r.MaxSize;
}

// The record is not const because its two page animation sizes are replaced at the end.
void ListSteps(TUIAniList& r, VXAniListControl* c) {
    c->SetAnimationId(r.bgAnimation);
    c->SetScrollAnimations(r.pageUpAnimation, r.pageUpULAnimation, r.pageDownAnimation, r.pageDownHLAnimation);
    c->SetColumnAnimation(r.SelectMask);
    c->rowHeight = r.AniItemHeight;
    // Height comes before width in this call. Both fields must be read here, since the last two
    // lines of this function overwrite them.
    c->SetCellOffset(r.pageAnimationHeight, r.pageAnimationWidth);
    c->itemTextAlign = static_cast<int8_t>(r.AniItemTextAlign);
    c->selectionOffsetX = static_cast<int16_t>(r.SelectMaskOffset);
    // The casts to signed 16 bits let the page move the selection mask left or up: 65533 becomes
    // -3, while 17 stays 17.
    c->selectionOffsetY = static_cast<int16_t>(r.SelectMaskUpDown);
    // Runs once the background, scroll and column picture identifiers are set; a new picture
    // setting belongs above this call.
    c->LoadAnimations();
    c->SetPageCtrlLayout(static_cast<int8_t>(r.pageCtrlLayout));
    c->selectedColour = r.SelectColor;
    c->normalColour = r.CommonColor;
    c->sortColumn = r.SortColumn;
    c->sortMode = static_cast<uint8_t>(r.SortKey);
    c->sortDescending = r.SortDescending;
    // Bounded by the declared count and by the columns really present: a count of 5 with 3 columns
    // adds 3 and does not read past the vector.
    for (uint16_t i = 0; i < r.ColumnCount && i < r.Columns.size(); ++i)
        c->AddColumn(&r.Columns[i]);
    c->showHeader = r.ShowColumn;
    c->dataTable = r.DynamicDataSource;
    // From here on the record holds the control's button size instead of the page's values.
    // Building the same record again would pass these sizes to SetCellOffset.
    r.pageAnimationHeight = static_cast<uint16_t>(c->buttonHeight);
    r.pageAnimationWidth = static_cast<uint16_t>(c->buttonWidth);
}

void GridSteps(const TUIGridItem& r, VXGridItemControl* c) {
    c->useScript.reset(Compile(r.EventOnUsingItem));
    c->itemId = r.AttatchedItem;
    c->mode = r.GridItemMode;
    // Compared with zero before narrowing, so a value such as 256, whose low byte is zero, still
    // locks dragging.
    c->dragLock = static_cast<uint8_t>(r.DisableDrag != 0);
    c->bindType = r.GridBindType;
    c->bindIndex = r.GridBindIndex;
    c->SetAnimationId(r.GridAnimation);
    c->SetIconAnimation(r.SelectedAnimation);
}

void TriggerSteps(const TUITriggerBtn& r, VXTriggerButtonControl* c) {
    c->SetAnimationId(r.bgAnimation);
    c->SetTextAlign(static_cast<int32_t>(r.Alignment));
    c->SetCaption(r.Title.c_str());
    // Keeps the low byte alone: 0x102 gives trigger type 2.
    c->triggerType = static_cast<uint8_t>(r.TriggerType & 0xFF);
    // Seconds on the page; held in 32 bits so a minute or more neither turns negative nor wraps.
    uint64_t ms = static_cast<uint64_t>(r.TriggerTime) * 1000;
    // 60 seconds gives 60000. The largest whole number of seconds that fits is 4294967, about 49
    // days; a longer time is held at UINT32_MAX.
    c->interval = ms > UINT32_MAX ? UINT32_MAX : static_cast<uint32_t>(ms);
    c->needRepeat = r.NeedRepeat;
}

// The type steps of the built classes. Each cast is checked: a record of another type (or a
// control that is not of its class) is left as the common steps made it.
void ApplyTypeSteps(const VXUIBuilderRow& row, TItemBase* record, VXUIObject* control) {
    switch (row.type) {
    case VX_UI_TYPE_ANIMATION:
        // The condition has already checked the control's class, which is why the body can use a
        // plain static_cast.
        if (auto* r = dynamic_cast<TUIAnimation*>(record); r && dynamic_cast<VXAnimationControl*>(control))
            static_cast<VXAnimationControl*>(control)->SetAnimationId(r->bgAnimation);
        break;
    case VX_UI_TYPE_HIDEOBJECT:
        // SetText is called through the base class, so only the record needs a cast here.
        if (auto* r = dynamic_cast<TUIHideObject*>(record))
            control->SetText(r->Title.c_str());
        break;
    case VX_UI_TYPE_ANIBUTTON:
        if (auto* r = dynamic_cast<TUIAniButton*>(record)) {
            if (auto* c = dynamic_cast<VXAniButtonControl*>(control)) {
                c->SetAnimationId(r->bgAnimation);
                c->SetExtraAnimation1(r->ftAnimation);
                // Zero means the page names no such picture, and the control then keeps what it
                // had.
                if (r->MousebgAnim != 0)
                    c->SetExtraAnimation2(r->MousebgAnim);
                c->SetCaptionAlign(static_cast<int16_t>(r->Alignment));
                c->SetCaption(r->Title.c_str());
            }
        }
        break;
    case VX_UI_TYPE_CHECKBOX:
        if (auto* r = dynamic_cast<TUICheckBox*>(record)) {
            if (auto* c = dynamic_cast<VXCheckControl*>(control)) {
                // The argument order is background, checked, unchecked. The radio box below takes
                // unchecked first, so the two calls must not be copied from one another.
                c->SetCheckAnimations(r->bgAnimation, r->CheckedAnimation, r->UncheckAnimation);
                c->SetCaption(r->Title.c_str());
            }
        }
        break;
    case VX_UI_TYPE_RADIOBOX:
        if (auto* r = dynamic_cast<TUIRadioBox*>(record)) {
            if (auto* c = dynamic_cast<VXRadioControl*>(control)) {
                c->SetRadioAnimations(r->UncheckAnimation, r->CheckedAnimation);
                c->SetCaption(r->Title.c_str());
                c->group = r->GroupID;
                c->showCaption = r->ShowText;
            }
        }
        break;
    case VX_UI_TYPE_IMAGE_PROGRESS:
        if (auto* r = dynamic_cast<TUIAnimationProgress*>(record)) {
            if (auto* c = dynamic_cast<VXAniProgressControl*>(control)) {
                c->SetAnimationId(r->bgAnimation);
                c->SetBarAnimation(r->ftAnimation);
                // The record supplies just the maximum, so the range starts at 0 and the bar
                // starts empty. With a MaxValue of 100 the control runs from 0 to 100.
                c->minimum = 0;
                c->value = 0;
                c->maximum = static_cast<int32_t>(r->MaxValue);
                c->direction = r->Direction;
                c->SetProgressRect(r->ProgressRect);
                // Comes last, after both pictures, the range and the bar's rectangle are set.
                c->LoadAnimation(false);
            }
        }
        break;
    case VX_UI_TYPE_LABEL:
        if (auto* r = dynamic_cast<TUILabel*>(record)) {
            if (auto* c = dynamic_cast<VXLabelControl*>(control)) {
                c->script.reset(Compile(r->EventOnHotLink));
                c->SetAnimationId(r->bgAnimation);
                // Keeps the low 16 bits and extends their sign: 5 stays 5, but 0xFFFF becomes -1
                // and is stored as 0xFFFFFFFF. Code that compares bindMode must expect the widened
                // value.
                c->bindMode = static_cast<uint32_t>(static_cast<int32_t>(static_cast<int16_t>(r->DataBindType)));
                c->SetAlignment(r->Alignment);
                c->SetText(r->Title.c_str());
                c->operand = static_cast<int32_t>(r->DataBindParam);
            }
        }
        break;
    case VX_UI_TYPE_MARQUEE:
        if (auto* r = dynamic_cast<TUIMarQuee*>(record)) {
            if (auto* c = dynamic_cast<VXMarQueeControl*>(control)) {
                // Widened with its sign in the same way as the label's bindMode.
                c->mode = static_cast<uint32_t>(static_cast<int32_t>(static_cast<int16_t>(r->rollType)));
                c->speed = static_cast<int16_t>(r->rollRate);
                c->SetAnimationId(r->bgAnimation);
                c->SetText(r->Title.c_str());
            }
        }
        break;
    case VX_UI_TYPE_EDITOR:
        if (auto* r = dynamic_cast<TUIEditor*>(record))
            if (auto* c = dynamic_cast<VXEditControl*>(control))
                EditorSteps(*r, c);
        break;
    case VX_UI_TYPE_ANILIST:
        if (auto* r = dynamic_cast<TUIAniList*>(record))
            if (auto* c = dynamic_cast<VXAniListControl*>(control))
                ListSteps(*r, c);
        break;
    case VX_UI_TYPE_GRIDITEM:
        if (auto* r = dynamic_cast<TUIGridItem*>(record))
            if (auto* c = dynamic_cast<VXGridItemControl*>(control))
                GridSteps(*r, c);
        break;
    case VX_UI_TYPE_SMALLMAP:
        if (auto* r = dynamic_cast<TUISmallMap*>(record)) {
            if (auto* c = dynamic_cast<VXSmallMapControl*>(control)) {
                c->SetAnimationId(r->bgAnimation);
                c->SetSmallMapOffset({static_cast<int32_t>(r->PositionOffsetX), static_cast<int32_t>(r->PositionOffsetY)});
                c->mapWidth = static_cast<int32_t>(r->ZoneWidth);
                c->mapHeight = static_cast<int32_t>(r->ZoneHeight);
                // The picture, offset and map size have to be in place first. The argument is true
                // here and false for the progress bar.
                c->LoadAnimation(true);
            }
        }
        break;
    case VX_UI_TYPE_CHATBULLETIN:
        if (auto* r = dynamic_cast<TUIChatBulletin*>(record)) {
            if (auto* c = dynamic_cast<VXChatBulletin*>(control)) {
                c->SetAnimationId(r->bgAnimation);
                c->autoClear = static_cast<int16_t>(r->AutoClearTime);
                c->upperFirst = r->AutoShift;
                // The title is added as a line of the bulletin rather than set as a caption, once
                // upperFirst is known.
                c->AddLine(r->Title.c_str());
            }
        }
        break;
    case VX_UI_TYPE_QUESTFORM:
        if (auto* r = dynamic_cast<TUIQuestForm*>(record)) {
            if (auto* c = dynamic_cast<VXQuestForm*>(control)) {
                // The record's two numbered values are the slot size, width first.
                c->slotWidth = static_cast<int16_t>(r->QuestFormValue1);
                c->slotHeight = static_cast<int16_t>(r->QuestFormValue2);
            }
        }
        break;
    case VX_UI_TYPE_TRIGGERBTN:
        if (auto* r = dynamic_cast<TUITriggerBtn*>(record))
            if (auto* c = dynamic_cast<VXTriggerButtonControl*>(control))
                TriggerSteps(*r, c);
        break;
    case VX_UI_TYPE_SYSTEMBULLETIN:
        if (auto* r = dynamic_cast<TUISystemBulletin*>(record)) {
            if (auto* c = dynamic_cast<VXSystemBulletin*>(control)) {
                c->SetAnimationId(r->bgAnimation);
                c->autoClearSeconds = r->AutoClearTime;
                c->upperFirst = r->AutoShift;
            }
        }
        break;
    case VX_UI_TYPE_ZONEMAP:
        if (auto* r = dynamic_cast<TUIZoneMap*>(record)) {
            if (auto* c = dynamic_cast<VXZoneMapControl*>(control)) {
                c->dataSource = r->DynamicDataSource;
                c->SetMarkerAnimation(r->ftAnimation);
            }
        }
        break;
    case VX_UI_TYPE_CHATEDITOR:
        if (auto* r = dynamic_cast<TUIChatEditor*>(record))
            if (auto* c = dynamic_cast<VXChatEditor*>(control))
                c->SetAnimationId(r->bgAnimation);
        break;
    // Every row of the table has a case above, so this is reached only if a row is added without
    // steps; its control then keeps the common settings.
    default:
        break;
    }
}

} // namespace

const VXUIBuilderRow* VXUIBuilderTable(size_t* count) {
    *count = sizeof(kTable) / sizeof(kTable[0]);
    return kTable;
}

// Returns 0 for a type outside the table.
uint32_t VXUIClassIdOfType(uint32_t type) {
    const VXUIBuilderRow* row = RowOf(type);
    return row ? row->classId : 0;
}

// The caller owns the returned control. Null comes back for a null record, a type outside the
// table or a class the factory does not make. The manager, surface and image cache are stored in
// the control as plain pointers, so they must outlive its use of them. Only this one record is
// handled; any nesting is up to the caller.
VXUIObject* VXUIBuildControls(VXUIManager* manager, TItemBase* record, VXSurfaceHolder* surface, VXFontManager*,
                              VXUIAnimResourceManager* imageCache, uint16_t inheritedMark) {
    const VXUIBuilderRow* row = record ? RowOf(record->type) : nullptr;
    if (!row)
        return nullptr;
    std::unique_ptr<VXUIObject> control(VXUICreateObjectByClassId(row->classId));
    if (!control)
        return nullptr;
    // Set ahead of the type steps, because those assign and load the animations.
    if (auto* animated = dynamic_cast<VXAnimationControl*>(control.get()))
        animated->deferredLoad = inheritedMark;
    control->manager = manager;
    control->SetRect(record->rect);
    control->id = record->id;
    control->SetTextColor(record->TxtColor);
    // Only the low byte of Attr reaches the control: 0x103 gives flags 3.
    control->flags = static_cast<uint16_t>(record->Attr & 0xFF);
    control->opacity = record->Opacity;
    // The low byte of layout is treated as signed and then widened: 1 stays 1, while 0xFF becomes
    // -1 and is stored as 0xFFFF.
    control->relativeToParent = static_cast<uint16_t>(static_cast<int16_t>(static_cast<int8_t>(record->layout & 0xFF)));
    control->fontIndex = record->TxtFont;
    control->autoResize = record->AutoResize;
    // Copies all units but the last, which is then set to zero so the text ends even when the
    // record fills its array. With 8 units, 0 to 6 would be copied and 7 cleared.
    for (uint32_t i = 0; i + 1 < VX_UI_EMBED_HINT_UNITS; ++i)
        control->inlineText[i] = record->EmbedHitText[i];
    control->inlineText[VX_UI_EMBED_HINT_UNITS - 1] = 0;
    control->showDuration = static_cast<uint16_t>(record->autoCloseTime & 0xFFFF);
    // The order left, right, up, down is fixed by index, so readers of recordWords depend on it.
    control->recordWords[0] = record->EKeyLeft;
    control->recordWords[1] = record->EKeyRight;
    control->recordWords[2] = record->EKeyUp;
    control->recordWords[3] = record->EKeyDown;
    control->dockX = record->XDocking;
    control->dockY = record->YDocking;
    control->SetEvent(VX_UI_EVENT_KEY_LEFT, Compile(record->EKeyLeftScript));
    control->SetEvent(VX_UI_EVENT_KEY_RIGHT, Compile(record->EKeyRightScript));
    control->SetEvent(VX_UI_EVENT_KEY_UP, Compile(record->EKeyUpScript));
    control->SetEvent(VX_UI_EVENT_KEY_DOWN, Compile(record->EKeyDownScript));
    control->SetEvent(VX_UI_EVENT_TRIGGER, Compile(record->EventOnTrigger));
    // An empty title leaves the control's own hint text untouched.
    if (!record->HitTitle.empty())
        control->hintText = record->HitTitle.c_str();
    control->hintStringId = record->HitFromStringTable;
    // The cache, like the surface below, is assigned before the type steps run, since several of
    // them call for pictures to be loaded.
    control->imageCache = imageCache;
    control->SetEvent(VX_UI_EVENT_HIT, Compile(record->OnHitEvent));
    control->SetEvent(VX_UI_EVENT_CLICK, Compile(record->EventOnClick));
    control->SetEvent(VX_UI_EVENT_SHIFT_CLICK, Compile(record->EventOnShiftClick));
    control->SetEvent(VX_UI_EVENT_ENTER, Compile(record->EventOnEnter));
    control->SetEvent(VX_UI_EVENT_CHANGED, Compile(record->EventOnChanged));
    control->SetEvent(VX_UI_EVENT_PEN_MOVING, Compile(record->EventOnPenMoving));
    control->SetEvent(VX_UI_EVENT_MOVING_ITEM, Compile(record->EventOnMovingItem));
    control->surface = surface;
    // A row marked as not built gets the common settings alone.
    if (row->built)
        ApplyTypeSteps(*row, record, control.get());
    // Tests the record's class, not its type number, so the mask also reaches records derived from
    // TUIAnimation. Zero leaves the control's mask as it is.
    if (auto* r = dynamic_cast<TUIAnimation*>(record); r && r->maskAnimation != 0)
        if (auto* animated = dynamic_cast<VXAnimationControl*>(control.get()))
            animated->maskAnimationId = r->maskAnimation;
    // Done after the type steps, which may change the control's size. Left and top stay as the
    // page gave them: if a control placed from 10 to 50 now ends at 90, the record's right edge
    // becomes 90.
    if (control->autoResize != 0) {
        record->rect.right = control->right;
        record->rect.bottom = control->bottom;
    }
    // Until this point the unique_ptr deletes the control on an early exit; release hands it to
    // the caller.
    return control.release();
}

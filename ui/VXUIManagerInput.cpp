// Focus, input routing and the user-interface commands.
#include "resources/VXFontManager.h"
#include "ui/VXUIControlCalls.h"
#include "ui/VXUIHost.h"
#include "ui/VXUIManager.h"
#include "ui/controls/VXAnimationControl.h"

#include <algorithm>

namespace {

constexpr uint32_t kTab = 9;
constexpr int kMaxDepth = 64;

bool IsPen(uint32_t code) {
    return code == VX_INPUT_POINTER_DOWN || code == VX_INPUT_POINTER_UP || code == VX_INPUT_POINTER_MOVE;
}

bool IsTextFocus(const VXUIObject* control) {
    if (!control)
        return false;
    uint32_t cls = control->GetClassId();
    return cls == VX_CLASS_UI_EDITOR || cls == VX_CLASS_UI_LIST || cls == VX_CLASS_UI_CHAT_EDITOR;
}

bool IsMessageBox(const VXUIObject* control) { return control->GetClassId() == VX_CLASS_UI_MESSAGE_BOX; }

// A control that answers keys of its own while it has them (a TAB stop, the chat line, a trigger
// button, a quest form); a label, a bar, a bulletin or a map has nothing to do with them.
bool TakesKeys(VXUIObject* control) {
    switch (control->GetClassId()) {
    case VX_CLASS_UI_EDITOR:
        return !VXUIIsReadOnlyEditor(control);
    case VX_CLASS_UI_BUTTON:
    case VX_CLASS_UI_CHECKBOX:
    case VX_CLASS_UI_RADIO:
    case VX_CLASS_UI_LIST:
    case VX_CLASS_UI_GRID_ITEM:
    case VX_CLASS_UI_TRIGGER:
    case VX_CLASS_UI_QUEST_FORM:
    case VX_CLASS_UI_CHAT_EDITOR:
        return true;
    default:
        return false;
    }
}

// An integer parameter; a text cell where a number is wanted is skipped, never read as one.
bool IntParam(VXMsgParamList* params, uint32_t index, int32_t* value) {
    VXMsgParam* cell = params ? params->At(index) : nullptr;
    return cell && cell->GetInteger(value);
}

// Whether a press at a point lands on the interface: on the control's picture where it has one
// (its hit test reads the picture's alpha), else on its rectangle. A plain animation without a
// picture draws nothing (a page's frame over the whole screen), and text alone over the world (a
// label, the chat or system bulletin, a read-only editor, none with a picture of its own) leaves
// the world beneath it to the press.
bool LandsOn(VXUIObject* control, int32_t x, int32_t y) {
    if (!control->HitTest(x, y))
        return false;
    switch (control->GetClassId()) {
    case VX_CLASS_UI_EDITOR:
        if (!VXUIIsReadOnlyEditor(control))
            return true;
        break;
    case VX_CLASS_UI_ANIMATION:
    case VX_CLASS_UI_LABEL:
    case VX_CLASS_UI_CHAT_BULLETIN:
    case VX_CLASS_UI_SYSTEM_BULLETIN:
        break;
    default:
        return true;
    }
    const auto* animation = dynamic_cast<const VXAnimationControl*>(control);
    return animation && (animation->animationId != 0 || animation->animationName.GetLength() > 0);
}

// The cursor goes back to the arrow once input lands on the interface.
void ResetCursor() {
    if (GetCursorId() != 0)
        LoadCursorAni(0);
}

} // namespace

// ---- focus ----

void VXUIManager::CollectFocusable(VXUIObject* control, std::vector<VXUIObject*>* out, uint32_t* count, int depth) {
    if (depth >= kMaxDepth)
        return;
    for (uint32_t i = 0; i < control->GetChildCount(); ++i) {
        VXUIObject* child = ChildAt(control, i);
        if (!child || !(child->flags & VX_UI_VISIBLE))
            continue;
        if (child->flags & VX_UI_ENABLED) {
            bool takes = false;
            switch (child->GetClassId()) {
            case VX_CLASS_UI_BUTTON:
            case VX_CLASS_UI_CHECKBOX:
            case VX_CLASS_UI_RADIO:
            case VX_CLASS_UI_LIST:
            case VX_CLASS_UI_GRID_ITEM:
                takes = true;
                break;
            case VX_CLASS_UI_EDITOR:
                takes = !VXUIIsReadOnlyEditor(child);
                break;
            default:
                break;
            }
            if (takes) {
                ++*count;
                if (out)
                    out->push_back(child);
            }
        }
        CollectFocusable(child, out, count, depth + 1);
    }
}

uint32_t VXUIManager::GetFocusableControls(std::vector<VXUIObject*>* out) {
    if (out)
        out->clear();
    for (const VXUIFloatingEntry& entry : floating)
        if (IsMessageBox(entry.control)) {
            if (out)
                out->push_back(entry.control);
            return 1;
        }
    uint32_t count = 0;
    if (VXUIObject* root = GetRoot())
        CollectFocusable(root, out, &count, 0);
    for (const VXUIFloatingEntry& entry : floating)
        if (entry.control->flags & VX_UI_VISIBLE)
            CollectFocusable(entry.control, out, &count, 0);
    return count;
}

VXUIObject* VXUIManager::KeysToGoBackTo() const {
    // The press on the button that opened the question took the keys from where the person
    // was typing; they go back there, not to the button.
    if (keysBeforePress_ && keysTakenBy_ && focus == keysTakenBy_)
        return keysBeforePress_;
    return focus;
}

bool VXUIManager::IsQuestionShown() const {
    return std::any_of(floating.begin(), floating.end(), [](const VXUIFloatingEntry& e) {
        return (e.control->flags & VX_UI_VISIBLE) && (IsMessageBox(e.control) || (e.control->flags & VX_UI_MODAL));
    });
}

bool VXUIManager::PointerLeavesKeys(VXUIObject* control) const {
    // While a box, the chat line or a list has the keys, the pointer frames what it passes over
    // (as TAB frames a button) and the keys stay where the person types; only a press on a
    // control that answers keys itself takes them.
    if (!pointerRouted_ || !control || control == focus || !IsTextFocus(focus))
        return false;
    if (pointerRouted_ == VX_INPUT_POINTER_MOVE || !TakesKeys(control))
        return true;
    // The chat line is no TAB stop, and the buttons beside it (a map, a page's arrows) take
    // clicks only: a press on one acts and leaves the keys in the chat line, else what is typed
    // next would go to a button and be lost. Only another box or list takes them.
    return focus->GetClassId() == VX_CLASS_UI_CHAT_EDITOR && !IsTextFocus(control);
}

void VXUIManager::SetFocus(VXUIObject* control) {
    if (focus && control && focus->id == control->id)
        return;
    CallScope scope(*this);
    // The pointer frames only what answers keys (a box, a button, a list, a slot): a label, a
    // title, a text or a panel under it neither takes the frame nor the keys, so a question's
    // keys stay on its button and the frame stays where TAB and Enter act.
    if (pointerRouted_ && control && !TakesKeys(control))
        return;
    if (PointerLeavesKeys(control)) {
        if (highlight != control) {
            if (highlight)
                highlight->SetFocus(false);
            highlight = control;
            control->SetFocus(true);
        }
        return;
    }
    // The old focus gives up the keys too: the chat line is no TAB stop, so the loop below
    // would leave it active (drawing its caret) while the keys go elsewhere.
    VXUIObject* before = focus;
    if (focus) {
        focus->SetFocus(false);
        focus->SetActive(false);
    }
    std::vector<VXUIObject*> focusable;
    if (GetFocusableControls(&focusable) == 0)
        return;
    const bool press = pointerRouted_ == VX_INPUT_POINTER_DOWN || pointerRouted_ == VX_INPUT_POINTER_UP ||
                       pointerRouted_ == VX_INPUT_DOUBLE_CLICK;
    if (press && before && IsTextFocus(before) && control && !IsTextFocus(control)) {
        keysBeforePress_ = before;
        keysTakenBy_ = control;
    } else {
        keysBeforePress_ = keysTakenBy_ = nullptr;
    }
    for (VXUIObject* each : focusable)
        each->SetActive(false);
    focus = nullptr;
    HideTip();
    focus = control;
    if (highlight != control) {
        if (highlight)
            highlight->SetFocus(false);
        highlight = control;
        if (highlight)
            highlight->SetFocus(true);
    }
    if (control) {
        control->SetActive(true);
        if (control->GetClassId() == VX_CLASS_UI_EDITOR) {
            lastEditorId = control->id;
            if (keyboard)
                AttachKeyboard(control);
        }
    }
    if (shownWindows == 0)
        savedFocus = focus;
}

void VXUIManager::FocusNext() {
    CallScope scope(*this);
    if (highlight)
        highlight->SetFocus(false);
    std::vector<VXUIObject*> focusable;
    if (GetFocusableControls(&focusable) == 0)
        return;
    // TAB goes on from where it stands: the button it framed last while the keys stayed where
    // they are, else the control with the keys. The frame the pointer leaves is only a look.
    VXUIObject* from = tabFramed_ && tabKeys_ == focus ? tabFramed_ : focus;
    auto at = std::find(focusable.begin(), focusable.end(), from);
    VXUIObject* next = (at == focusable.end() || at + 1 == focusable.end()) ? focusable.front() : *(at + 1);
    highlight = next;
    uint32_t cls = next->GetClassId();
    tabFramed_ = tabKeys_ = nullptr;
    if (cls == VX_CLASS_UI_EDITOR || cls == VX_CLASS_UI_LIST) {
        SetFocus(next);
    } else {
        tabFramed_ = next;
        tabKeys_ = focus;
    }
    // The frame goes on whichever way: SetFocus finds the highlight already moved and leaves it
    // as it is, so an editor reached by TAB would take the keys without its caret.
    next->SetFocus(true);
}

// ---- windows ----

void VXUIManager::ShowWindow(VXUIObject* control) {
    if (!control || (control->flags & VX_UI_VISIBLE))
        return;
    CallScope scope(*this);
    control->flags |= VX_UI_VISIBLE | VX_UI_ENABLED;
    control->shownTick = VXUIGetHost().TickCount();
    ++shownWindows;
    // A question takes every input until it is answered: no menu stays open over it.
    if (control->flags & VX_UI_MODAL)
        CloseMenus();

    std::vector<VXUIObject*> focusable;
    uint32_t count = 0;
    CollectFocusable(control, &focusable, &count, 0);
    for (VXUIObject* each : focusable)
        if (each->flags & VX_UI_FOCUS_ON_SHOW) {
            // A message box is not where the focus goes back to: the hide hands the focus to a
            // standing box anyway, and the box's close returns it to what it displaced, which
            // must survive here (the box is deleted on its close).
            if (!focus || !IsMessageBox(focus))
                savedFocus = KeysToGoBackTo();
            if (focus)
                focus->SetActive(false);
            focus = highlight = each;
            tabFramed_ = tabKeys_ = nullptr;
            each->SetActive(true);
            break;
        }

    auto self = std::find_if(floating.begin(), floating.end(), [&](const VXUIFloatingEntry& e) { return e.control == control; });
    if ((control->flags & VX_UI_FLOATING) && self != floating.end() && self != floating.begin()) {
        // Before the first entry that is not a shown modal window.
        auto first = std::find_if(floating.begin(), self, [](const VXUIFloatingEntry& e) {
            return !((e.control->flags & VX_UI_VISIBLE) && (e.control->flags & VX_UI_MODAL));
        });
        if (first != self)
            std::iter_swap(first, self);
    }
    self = std::find_if(floating.begin(), floating.end(), [&](const VXUIFloatingEntry& e) { return e.control == control; });
    if ((control->flags & VX_UI_MODAL) && self != floating.end() && self != floating.begin())
        std::iter_swap(floating.begin(), self);

    VXUIRect rect = control->GetRect();
    if (lastPenX >= rect.left && lastPenX <= rect.right && lastPenY >= rect.top && lastPenY <= rect.bottom)
        ResetCursor();
}

void VXUIManager::HideWindow(VXUIObject* control) {
    if (!control || !(control->flags & VX_UI_VISIBLE))
        return;
    CallScope scope(*this);
    shownWindows = std::max(shownWindows - 1, 0);
    tipVisible = false;
    tipStartTick = 0;
    control->flags &= static_cast<uint16_t>(~(VX_UI_VISIBLE | VX_UI_ENABLED));
    UnloadControlTree(control);
    // A menu opened beside what hides offers what is no longer there.
    for (const VXUIPopupMenuState& entry : menus)
        if (entry.menu.visible && entry.anchorId)
            if (VXUIObject* anchor = FindControl(entry.anchorId); anchor && IsInSubtree(anchor, control)) {
                CloseMenus();
                break;
            }
    const bool hadKeys = focus && IsInSubtree(focus, control);
    tabFramed_ = tabKeys_ = nullptr;
    if (hadKeys) {
        focus->SetActive(false);
        focus = highlight = nullptr;
        DetachKeyboard();
    }
    for (const VXUIFloatingEntry& entry : floating)
        if (IsMessageBox(entry.control)) {
            if (focus)
                focus->SetActive(false);
            focus = highlight = entry.control;
            return;
        }
    // A window without the keys (a map the person closes while typing) leaves them where they
    // are; only its frame goes with it.
    if (!hadKeys) {
        if (highlight && IsInSubtree(highlight, control)) {
            highlight->SetFocus(false);
            highlight = focus;
        }
        return;
    }
    // A window that had the keys (a question) gives them back to where they were when it
    // opened (the chat line, a box), unless that has left the screen meanwhile.
    VXUIObject* back = savedFocus;
    savedFocus = focus = highlight = nullptr;
    if (back && !IsInSubtree(back, control) && IsShownOnPage(back))
        SetFocus(back);
}

// ---- state watcher ----

void VXUIManager::PostTargetReport(int32_t value) {
    auto* params = new VXMsgParamList(1);
    if (params->At(0))
        params->At(0)->SetInteger(value);
    VXUIGetHost().PostEvent(new VXEvent(VX_EVENT_CLIENT, VX_UI_EVENT_TARGET_STATE, params));
}

void VXUIManager::WatchTargetState() {
    CallScope scope(*this);
    VXUIHost& host = VXUIGetHost();
    uint32_t target = host.GetLockedTargetId();
    int32_t report = 0;
    if (target != watchedId) {
        watchedId = target;
        if (target) {
            uint32_t state = 0;
            if (host.GetObjectState(target, &state) != VX_OK)
                state = 0;
            watchedState = state;
            report = 1;
        } else {
            watchedState = 0;
            report = 2;
        }
    }
    if (watchedId) {
        uint32_t state = 0;
        if (host.GetObjectState(watchedId, &state) == VX_OK && state == 3 && watchedState != 3) {
            watchedState = 3;
            report = 3;
        }
    }
    if (report)
        PostTargetReport(report);
}

// ---- routing ----

int VXUIManager::RouteToControl(VXUIObject* control, VXUserEvent* input) {
    if (!control || (control->flags & (VX_UI_VISIBLE | VX_UI_ENABLED)) != (VX_UI_VISIBLE | VX_UI_ENABLED))
        return 0;
    uint32_t cls = control->GetClassId();
    // Read by the client: a press captured here is no order to the world beneath, whether or
    // not a control acts on it (a panel's background, a bar, the chat view).
    if ((input->code == VX_INPUT_POINTER_DOWN || input->code == VX_INPUT_POINTER_UP) &&
        LandsOn(control, input->x, input->y))
        pointerCaptured = 1;
    CallScope scope(*this);
    // A handler that takes a control out of the page (closes it, opens another, destroys a
    // window) has acted on the event: it goes no further, neither to controls that left nor
    // to ones that now answer to the same identifiers.
    const uint32_t generation = generation_;
    // A page nests far less than this; a deeper walk is a damaged tree.
    if (routeDepth_ < kMaxDepth) {
        ++routeDepth_;
        int taken = 0;
        for (uint32_t i = control->GetChildCount(); i-- > 0 && !taken;) {
            VXUIObject* child = ChildAt(control, i);
            taken = child ? RouteToControl(child, input) : 0;
        }
        --routeDepth_;
        if (taken || generation_ != generation)
            return 1;
    }
    if (control->HandleMessage(input) == 1 || generation_ != generation)
        return 1;
    if (cls == VX_CLASS_UI_ANIMATION && (control->flags & (VX_UI_CATCH_POINTER | VX_UI_FLOATING)) &&
        control->HitTest(input->x, input->y))
        return 1;
    return 0;
}

int VXUIManager::RouteInput(VXUserEvent* input) {
    VXUIHost& host = VXUIGetHost();
    struct PointerScope {
        uint32_t& routed;
        uint32_t outer;
        ~PointerScope() { routed = outer; }
    } pointerScope{pointerRouted_, pointerRouted_};
    pointerRouted_ = IsPen(input->code) || input->code == VX_INPUT_DOUBLE_CLICK ? input->code : 0;
    // Each press and release says anew whether it landed on the interface.
    if (input->code == VX_INPUT_POINTER_DOWN || input->code == VX_INPUT_POINTER_UP)
        pointerCaptured = 0;
    // A control acts on a release only when the press landed on it too: a walk pressed on the
    // ground and let go over a button, a slot or an arrow is no click there.
    if (input->code == VX_INPUT_POINTER_DOWN || input->code == VX_INPUT_DOUBLE_CLICK) {
        pressHeld_ = true;
        pressX_ = input->x;
        pressY_ = input->y;
    } else if (input->code == VX_INPUT_POINTER_UP) {
        if (pressHeld_)
            input->SetPress(pressX_, pressY_);
        else
            input->SetNoPress();
        pressHeld_ = false;
    }
    // A handler may change the page under any step below; see RouteToControl.
    const uint32_t generation = generation_;
    // The question drawn on top has the keys: of the shown message boxes and modal windows, the
    // first in the floating order (index 0 is drawn last, on top). A box there answers its keys
    // (Enter, keypad Enter, the arrows) before anything can take them as a shortcut; a modal
    // window there takes them below. A key the box leaves goes on only when no modal window
    // stands beneath it, and never to that window.
    auto isModal = [](const VXUIFloatingEntry& e) {
        return (e.control->flags & VX_UI_VISIBLE) && (e.control->flags & VX_UI_MODAL);
    };
    if (input->code == VX_INPUT_KEY_DOWN || input->code == VX_INPUT_KEY_UP) {
        auto top = std::find_if(floating.begin(), floating.end(), [&](const VXUIFloatingEntry& e) {
            return isModal(e) || (IsMessageBox(e.control) && (e.control->flags & VX_UI_VISIBLE));
        });
        if (top != floating.end() && IsMessageBox(top->control)) {
            if (top->control->HandleMessage(input) || generation_ != generation)
                return 1;
            if (std::any_of(floating.begin(), floating.end(), isModal))
                return 1;
        }
    }
    // 1. A shown modal window takes everything.
    auto modal = std::find_if(floating.begin(), floating.end(), isModal);
    if (modal != floating.end()) {
        VXUIObject* window = modal->control;
        bool taken = false;
        for (uint32_t i = window->GetChildCount(); i-- > 0 && !taken;)
            taken = RouteToControl(ChildAt(window, i), input) != 0;
        if (!taken)
            window->HandleMessage(input);
        return 1;
    }
    // 2.
    if (IsPen(input->code)) {
        lastPenX = input->x;
        lastPenY = input->y;
    }
    // An open menu is drawn above the page and its windows, so it sees the pointer first.
    if (RouteToMenus(input)) {
        if (input->code == VX_INPUT_POINTER_DOWN || input->code == VX_INPUT_POINTER_UP)
            pointerCaptured = 1;
        return 1;
    }
    // 3. TAB.
    if (input->code == VX_INPUT_KEY_UP && input->key == kTab) {
        FocusNext();
        if (highlight)
            ShowHint(highlight);
        return 1;
    }
    // 4. A released key outside text input is the page's shortcut.
    if (input->code == VX_INPUT_KEY_UP && !IsTextFocus(focus)) {
        if (VXMsgParam* shared = host.GetSharedEventArgument())
            shared->SetInteger(static_cast<int32_t>(input->Key()));
        if (shortcutEvent)
            RunEventScript(shortcutEvent.get());
        return 1;
    }
    // 5. Floating windows. The list may change under a handler, so walk a copy.
    std::vector<VXUIFloatingEntry> windows = floating;
    for (const VXUIFloatingEntry& entry : windows) {
        VXUIObject* window = entry.control;
        if (std::none_of(floating.begin(), floating.end(), [&](const VXUIFloatingEntry& e) { return e.control == window; }))
            continue;
        if (!(window->flags & VX_UI_VISIBLE))
            continue;
        bool taken = false;
        for (uint32_t i = window->GetChildCount(); i-- > 0 && !taken;)
            taken = RouteToControl(ChildAt(window, i), input) != 0;
        if (taken || window->HandleMessage(input) || generation_ != generation) {
            ResetCursor();
            return 1;
        }
    }
    // 6. Popup menus (the keys; the pointer went to them above). A menu that took the event has
    // done its work and closes.
    for (VXUIPopupMenuState& entry : menus) {
        if (!entry.menu.visible || !entry.menu.HandlePen(input))
            continue;
        CloseMenus();
        return 1;
    }
    // 7. Soft keyboard.
    bool keyboardOn = host.IsSoftKeyboardOn() && keyboard && keyboardVisible;
    if (keyboardOn && IsPen(input->code)) {
        if (keyboard->HandleMessage(input) || input->code == VX_INPUT_POINTER_MOVE)
            return 1;
    }
    // 8. The focused control takes keys.
    if (focus && (input->code == VX_INPUT_KEY_DOWN || input->code == VX_INPUT_KEY_UP) && focus->HandleMessage(input))
        return 1;
    if (generation_ != generation)
        return 1;
    // 9. Drag.
    if (input->code == VX_INPUT_POINTER_MOVE) {
        drag.currentX = input->x;
        drag.currentY = input->y;
        if (drag.leftSource == 0 && drag.sourceId) {
            VXUIObject* source = FindControl(drag.sourceId);
            if (source && source->HitTest(input->x, input->y) != 1)
                drag.leftSource = 1;
        }
    }
    // 10. The page tree, the last child first.
    VXUIObject* root = GetRoot();
    if (!root)
        return 0;
    int handled = 0;
    for (uint32_t i = root->GetChildCount(); i-- > 0;) {
        VXUIObject* child = FindControl(root->GetChildId(i));
        if (!child)
            return 0;
        if (child == root)
            continue;
        if (RouteToControl(child, input)) {
            handled = 1;
            break;
        }
    }
    // 11. Leaving the control whose hint shows hides its tip (once the tip's hold is over, see
    // Update), even where the pointer comes to rest on a control that frames itself.
    if (input->code == VX_INPUT_POINTER_MOVE && tipVisible) {
        VXUIObject* owner = hintOwner_ ? hintOwner_ : highlight;
        if (!owner) {
            HideTip();
        } else if (!owner->HitTest(input->x, input->y)) {
            HideTip();
            hintLeft_ = tipVisible && hintOwner_;
        } else {
            hintLeft_ = false;
        }
        // The frame the pointer left goes with its tip.
        if (highlight && !highlight->HitTest(input->x, input->y)) {
            highlight->SetFocus(false);
            highlight = nullptr;
        }
    }
    // 12. A pen up ends a drag.
    if (input->code == VX_INPUT_POINTER_UP) {
        drag = VXUIDragRecord{};
        dragImage.reset();
    }
    // 13. Soft keyboard: a key or a pen up elsewhere lets it go.
    if (keyboardOn && (input->code == VX_INPUT_KEY_DOWN || input->code == VX_INPUT_POINTER_UP) &&
        !keyboard->HitTest(input->x, input->y)) {
        bool keep = focus && focus->GetClassId() == VX_CLASS_UI_EDITOR && focus->HitTest(input->x, input->y);
        if (!keep)
            DetachKeyboard();
    }
    if (keyboard && (!focus || focus->GetClassId() != VX_CLASS_UI_EDITOR))
        DetachKeyboard();
    // 14.
    if (!handled) {
        // A release on a drawn part of the page that does nothing with it (the chat view, a
        // panel's background) leaves the keys where they are; one beside everything drops them.
        if (input->code == VX_INPUT_POINTER_UP && !pointerCaptured) {
            if (focus)
                focus->SetActive(false);
            focus = nullptr;
        }
        if (IsPen(input->code))
            HideTip();
    } else {
        ResetCursor();
    }
    return handled;
}

// ---- commands ----

void VXUIManager::CloseWindowCommand(VXUIObject* control, int depth, uint32_t generation) {
    if (depth >= kMaxDepth)
        return;
    // A check box's write reaches the host, which may change the page: the walk stops there.
    for (uint32_t i = 0; i < control->GetChildCount() && generation_ == generation; ++i) {
        VXUIObject* child = ChildAt(control, i);
        if (!child)
            continue;
        if (child->GetClassId() == VX_CLASS_UI_CHECKBOX)
            child->OnValueChanged();
        else
            CloseWindowCommand(child, depth + 1, generation);
    }
}

void VXUIManager::CloseCommandBox(uint32_t id) {
    if (focus)
        focus->SetActive(false);
    RemoveFloatingControl(id);
    focus = highlight = nullptr;
    tabFramed_ = tabKeys_ = nullptr;
    // The control that had the focus before the box takes it back (a refused logon leaves the
    // password box ready for the next try), unless it has left the screen meanwhile.
    VXUIObject* back = savedFocus;
    savedFocus = nullptr;
    if (back && IsShownOnPage(back))
        SetFocus(back);
}

bool VXUIManager::IsShownOnPage(VXUIObject* control) {
    // The control and every parent up to the root are shown and the control takes input.
    if (!control || (control->flags & (VX_UI_VISIBLE | VX_UI_ENABLED)) != (VX_UI_VISIBLE | VX_UI_ENABLED))
        return false;
    VXUIObject* root = GetRoot();
    VXUIObject* walk = control;
    for (int level = 0; walk && level < kMaxDepth; ++level) {
        if (walk == root)
            return true;
        if (!(walk->flags & VX_UI_VISIBLE))
            return false;
        if (!walk->parentId)
            return true;
        walk = FindControl(walk->parentId);
    }
    return false;
}

void VXUIManager::ShowPopupMenu(uint32_t menuId, uint32_t anchorId) {
    auto entry = std::find_if(menus.begin(), menus.end(), [&](const VXUIPopupMenuState& m) { return m.menu.menuId == menuId; });
    if (entry == menus.end())
        return;
    VXPopupMenu& menu = entry->menu;
    menu.surface = surface;
    if (VXUIObject* anchor = FindControl(anchorId)) {
        VXUIRect rect;
        anchor->GetScreenRect(&rect);
        menu.SetPosition(rect.right, rect.top);
    }
    entry->anchorId = anchorId;
    for (VXUIPopupMenuState& other : menus)
        if (&other != &*entry)
            other.menu.visible = 0;
    menu.visible = 1;
}

void VXUIManager::CloseMenus() {
    for (VXUIPopupMenuState& entry : menus) {
        entry.menu.visible = 0;
        entry.anchorId = 0;
        entry.menu.left = entry.menu.top = 0;
    }
}

bool VXUIManager::RouteToMenus(VXUserEvent* input) {
    const bool press = input->code == VX_INPUT_POINTER_DOWN || input->code == VX_INPUT_DOUBLE_CLICK;
    if (input->code == VX_INPUT_POINTER_DOWN)
        menuPressSpent_ = false; // a release lost on the way is not waited for
    if (menuPressSpent_ && (input->code == VX_INPUT_POINTER_UP || input->code == VX_INPUT_DOUBLE_CLICK)) {
        menuPressSpent_ = input->code != VX_INPUT_POINTER_UP;
        return true;
    }
    auto open = std::find_if(menus.begin(), menus.end(), [](const VXUIPopupMenuState& m) { return m.menu.visible != 0; });
    if (open == menus.end() || !(press || input->code == VX_INPUT_POINTER_UP || input->code == VX_INPUT_POINTER_MOVE))
        return false;
    VXPopupMenu& menu = open->menu;
    const bool onMenu = menu.Covers(input->x, input->y);
    if (input->code == VX_INPUT_POINTER_UP && menu.HandlePen(input)) {
        CloseMenus();
        return true;
    }
    if (onMenu)
        return true;
    if (input->code == VX_INPUT_POINTER_MOVE)
        return false;
    // A press elsewhere only puts the menu away: what lies under it is not clicked, walked to or
    // targeted, and the press's release goes nowhere either.
    CloseMenus();
    menuPressSpent_ = press;
    return true;
}

void VXUIManager::PageCommand(VXMsgParamList* params, uint32_t command) {
    static const VXUIPageMove kMoves[] = {VXUIPageMove::Up, VXUIPageMove::Down, VXUIPageMove::First, VXUIPageMove::Last};
    for (uint32_t i = 0; params && i < params->GetCount(); ++i) {
        int32_t id = 0;
        if (IntParam(params, i, &id))
            VXUIMoveControlPage(FindControl(static_cast<uint32_t>(id)), kMoves[command - VX_UI_CMD_PAGE_UP]);
    }
}

VXResult VXUIManager::HandleCommand(VXEvent* event, int* handled) {
    *handled = 0;
    if (!objectMap || !event)
        return VX_OK;
    CallScope scope(*this);
    if (event->Kind() == VX_EVENT_INPUT) {
        VXUserEvent* input = nullptr;
        event->GetUserEvent(&input);
        if (input)
            *handled = RouteInput(input);
        return VX_OK;
    }
    if (event->Kind() != VX_EVENT_CLIENT)
        return VX_OK;

    VXMsgParamList* params = nullptr;
    event->GetParamList(&params);
    uint32_t count = params ? params->GetCount() : 0;
    int32_t first = 0;
    bool hasFirst = IntParam(params, 0, &first);
    bool focusAfter = false;

    switch (event->Id()) {
    case VX_UI_CMD_MESSAGE_BOX:
        ShowMessageBox(event);
        focusAfter = true;
        break;
    case VX_UI_CMD_CLOSE_MESSAGE_BOX:
        if (hasFirst)
            CloseCommandBox(static_cast<uint32_t>(first));
        focusAfter = true;
        break;
    case VX_UI_CMD_GO_TO_PAGE:
        // A page number given as text is refused: read by its address it would name no page.
        if (hasFirst)
            LoadPage(static_cast<uint32_t>(first));
        focusAfter = true;
        break;
    case VX_UI_CMD_PUT_TEXT:
        PutTextToControl(event);
        break;
    case VX_UI_CMD_TOGGLE_WINDOWS:
    case VX_UI_CMD_HIDE_WINDOWS:
        for (uint32_t i = 0; i < count; ++i) {
            int32_t id = 0;
            if (!IntParam(params, i, &id))
                continue;
            VXUIObject* control = FindControl(static_cast<uint32_t>(id));
            if (event->Id() == VX_UI_CMD_TOGGLE_WINDOWS && control && !(control->flags & VX_UI_VISIBLE))
                ShowWindow(control);
            else
                HideWindow(control);
        }
        focusAfter = true;
        break;
    case VX_UI_CMD_CLOSE_WINDOW:
        if (VXUIObject* control = hasFirst ? FindControl(static_cast<uint32_t>(first)) : nullptr) {
            CloseWindowCommand(control, 0, generation_);
            control->flags &= static_cast<uint16_t>(~(VX_UI_VISIBLE | VX_UI_ENABLED));
        }
        break;
    case VX_UI_CMD_SHOW_FIRST:
        for (uint32_t i = count; i-- > 0;) {
            int32_t id = 0;
            if (!IntParam(params, i, &id))
                continue;
            VXUIObject* control = FindControl(static_cast<uint32_t>(id));
            if (i == 0)
                ShowWindow(control);
            else
                HideWindow(control);
        }
        focusAfter = true;
        break;
    case VX_UI_CMD_PAGE_UP:
    case VX_UI_CMD_PAGE_DOWN:
    case VX_UI_CMD_FIRST_PAGE:
    case VX_UI_CMD_LAST_PAGE:
        PageCommand(params, event->Id());
        break;
    case VX_UI_CMD_SHOW_TIP:
        ShowTipCommand(event);
        break;
    case VX_UI_CMD_POPUP_MENU: {
        int32_t anchor = 0;
        if (hasFirst && IntParam(params, 1, &anchor))
            ShowPopupMenu(static_cast<uint32_t>(first), static_cast<uint32_t>(anchor));
        break;
    }
    default:
        return VX_OK;
    }
    *handled = 1;
    if (focusAfter && !focus)
        FocusNext();
    return VX_OK;
}

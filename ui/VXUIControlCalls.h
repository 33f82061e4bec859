// Calls from the UI manager into control classes of the control set. Each goes through a checked
// cast to the class (never the class identifier alone: the soft keyboard reports the plain
// animation's identifier) and does nothing for an object of another class.
#pragma once

#include "core/VXTypes.h"
#include "ui/VXUIObject.h"

#include <cstdint>

// Page movements of commands 20 to 23.
enum class VXUIPageMove { Up, Down, First, Last };

// Moves a control by (dx, dy): the animation control's Offset, the rectangle of any other object.
void VXUIOffsetControl(VXUIObject* control, int32_t dx, int32_t dy);
// The editor's read-only byte; false for anything that is not an editor.
bool VXUIIsReadOnlyEditor(VXUIObject* control);
// Page command on a list, label, chat bulletin, quest form or editor; nothing for others.
void VXUIMoveControlPage(VXUIObject* control, VXUIPageMove move);
// Text commands: an editor's new line, a chat bulletin's line (scrolled to the end when it was
// showing its last page), a system bulletin's message.
void VXUIEditorAppendLine(VXUIObject* control, const VXChar* text);
void VXUIChatAddText(VXUIObject* control, const VXChar* text);
void VXUISystemBulletinAdd(VXUIObject* control, const VXChar* text);
// A radio box checks itself in its group.
void VXUIRadioCheckInGroup(VXUIObject* control, int flag);
// A button with a press animation plays it once.
void VXUIButtonPlayPress(VXUIObject* control);
// A zone map's marker animation for the local player; nothing for other controls.
void VXUIZoneMapSetMarker(VXUIObject* control, uint32_t animationId);
// The selected row's control of a list; null for anything else or no selection.
VXUIObject* VXUIListSelectedRowControl(VXUIObject* control);

// The tip box's frame (width and height) for a text laid out within a width, made on first use:
// false when the text does not lay out.
bool VXUITipFrameSize(VXUIManager* manager, const VXChar* text, int32_t maxWidth, int32_t* w, int32_t* h);

// The soft keyboard: made when the client's option is on, attached to an editor.
VXUIObject* VXUICreateSoftKeyboard(VXUIManager* manager);
void VXUIKeyboardAttach(VXUIObject* keyboard, VXUIObject* editor);
void VXUIKeyboardDetach(VXUIObject* keyboard);

// A message box of a style (command 1): a floating object the manager keeps but does not
// register; null while the class is not built.
VXUIObject* VXUICreateMessageBox(VXUIManager* manager, uint32_t boxId, uint32_t style, const VXChar* text,
                                 uint32_t callbackId, uint32_t secondValue);

#include "client/VXClientFunctions.h"

#include "client/VXSimulationClientManager.h"
#include "script/VXSEDEL.h"

namespace {

// Stands in for a function whose part of the client has not landed.
uint32_t NotYet(int32_t, VXMsgParam*) { return VX_OK; }

VXMsgParam* Result(uint32_t n) {
    VXSimulationClientManager* client = VXGetClientManager();
    return client ? &client->GetScriptGlobals()[n] : nullptr;
}

uint32_t SaveScreenFunction(int32_t, VXMsgParam*) {
    VXSimulationClientManager* client = VXGetClientManager();
    return client ? client->SaveScreen() : VX_E_NOTHING;
}

uint32_t GetFullScreenStatus(int32_t, VXMsgParam*) {
    VXSimulationClientManager* client = VXGetClientManager();
    if (VXMsgParam* r = Result(1))
        r->SetInteger(static_cast<int32_t>(client->GetConfig().fullScreenWish));
    return VX_OK;
}

uint32_t SetFullScreenStatus(int32_t count, VXMsgParam* values) {
    VXSimulationClientManager* client = VXGetClientManager();
    if (!client || count != 1 || !values)
        return VX_E_BAD_ARG;
    client->GetConfig().fullScreenWish = values[0].GetWordInt();
    client->GetConfig().fullScreenChangePending = 1;
    return VX_OK;
}

uint32_t GotoCharList(int32_t, VXMsgParam*) {
    VXSimulationClientManager* client = VXGetClientManager();
    return client ? client->GotoCharList() : VX_E_NOTHING;
}

uint32_t GotoServerList(int32_t, VXMsgParam*) {
    VXSimulationClientManager* client = VXGetClientManager();
    return client ? client->GotoServerList() : VX_E_NOTHING;
}

uint32_t GotoLogonForm(int32_t, VXMsgParam*) {
    VXSimulationClientManager* client = VXGetClientManager();
    return client ? client->OnConnectionLost() : VX_E_NOTHING;
}

const VXClientFunction kFunctions[VX_CLIENT_FUNCTION_COUNT] = {
    {u"ClientUseSkill", NotYet},
    {u"GetPlayerZoneID", NotYet},
    {u"GetPlayerProfessionalID", NotYet},
    {u"SetUIControlBgImg", NotYet},
    {u"SetUIControlFtImg", NotYet},
    {u"SetUIControlActivate", NotYet},
    {u"GetUIControlVisible", NotYet},
    {u"CheckExistUIVisibleControl", NotYet},
    {u"UseGridItemContent", NotYet},
    {u"VXSplitChatContent", NotYet},
    {u"VXGetListItemName", NotYet},
    {u"VXGetListItemCounter", NotYet},
    {u"VXGetListCurrentPage", NotYet},
    {u"VXClearListControl", NotYet},
    {u"VXGetKeyboradStatus", NotYet},
    {u"VXSetKeyboradStatus", NotYet},
    {u"VXGetScreenRotation", NotYet},
    {u"VXSetScreenRotation", NotYet},
    {u"VXSetRememberUserName", NotYet},
    {u"VXGetRememberUserName", NotYet},
    {u"VXSetRememberUserPass", NotYet},
    {u"VXGetRememberUserPass", NotYet},
    {u"VXGetRememberUserNamePass", NotYet},
    {u"SaveScreen", SaveScreenFunction},
    {u"VXBeginTriggerButton", NotYet},
    {u"VXStopTriggerButton", NotYet},
    {u"VXSetControlPageFirst", NotYet},
    {u"VXSetControlPageLast", NotYet},
    {u"VXSetControlPagePrev", NotYet},
    {u"VXSetControlPageNext", NotYet},
    {u"VXSortListByColumn", NotYet},
    {u"VXSortListByID", NotYet},
    {u"VXAddUITimerEvent", NotYet},
    {u"VXSetQuestItem", NotYet},
    {u"VXClearQuestControl", NotYet},
    {u"VXGetGameStatus", NotYet},
    {u"VXGetPlayerGroupID", NotYet},
    {u"VXGetRandomInteger", NotYet},
    {u"VXGetLockedPlayerID", NotYet},
    {u"VXGotoCharList", GotoCharList},
    {u"VXGotoServerList", GotoServerList},
    {u"VXGotoLogonForm", GotoLogonForm},
    {u"VXEditorExtendFunction", NotYet},
    {u"VXAppendLinkage", NotYet},
    {u"VXBuildProgressTips", NotYet},
    {u"VXSetRadioBoxText", NotYet},
    {u"VXBuildPlayerHitInfo", NotYet},
    {u"VXBuildLockedItemHitInfo", NotYet},
    {u"VXScriptGetBindData", NotYet},
    {u"VXScriptSetLockObject", NotYet},
    {u"VXUpdateHPMPCooldown", NotYet},
    {u"VXGetFullScreenStatus", GetFullScreenStatus},
    {u"VXSetFullScreenStatus", SetFullScreenStatus},
};

} // namespace

const VXClientFunction* VXClientFunctions() { return kFunctions; }

VXResult VXRegisterClientFunctions(VXSEDEL& engine) {
    for (const VXClientFunction& f : kFunctions)
        if (VXResult r = engine.AddFunction(f.name, f.function); r != VX_OK)
            return r;
    return VX_OK;
}

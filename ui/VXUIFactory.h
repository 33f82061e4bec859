// The factory of the user-interface family: creates and initialises a control from its class
// identifier (the client's factory hands the 0x3000xxxx identifiers here). A class of the control
// set that is not built yet is made as a stand-in: the base object reporting the class's
// identifier, so the common steps of the builder apply and the type steps wait.
#pragma once

#include "ui/VXUIObject.h"

#include <cstdint>

// The stand-in of a control class that is not built yet.
class VXUIStandInControl : public VXUIObject {
public:
    explicit VXUIStandInControl(uint32_t classId) : classId_(classId) {}
    uint32_t GetClassId() const override { return classId_; }

private:
    uint32_t classId_;
};

// A new, initialised control of the family; null for an identifier without a class (0x30000000,
// 0x3000000C, the message box, anything past 0x30000014 or outside the family) and when Init
// fails (the object is deleted).
VXUIObject* VXUICreateObjectByClassId(uint32_t classId);
// True when the identifier's class is built (not a stand-in).
bool VXUIIsClassBuilt(uint32_t classId);

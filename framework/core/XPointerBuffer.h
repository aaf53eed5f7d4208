// The storage object of XObjectList and of the other pointer arrays.
#pragma once

#include "core/XBuffer.h"

class XPointerBuffer : public XBuffer {
public:
    XPointerBuffer();
    ~XPointerBuffer() override;
};

/*
 * Builds the base XBuffer from 0 and a null pointer, adding no state.
 */
#include "core/XPointerBuffer.h"

XPointerBuffer::XPointerBuffer() : XBuffer(0, nullptr) {}

XPointerBuffer::~XPointerBuffer() = default;

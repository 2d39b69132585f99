// The program's one window on a fresh headless backend.
#pragma once

#include "jovwindow.h"
#include "platform/headless/headless.h"

#include <cstdint>

inline WindowDesc windowDesc(const char* title, uint32_t style, uint32_t exStyle, int32_t width, int32_t height,
                             int32_t x, int32_t y)
{
    WindowDesc desc;
    desc.title = title;
    desc.style = style;
    desc.exStyle = exStyle;
    desc.width = width;
    desc.height = height;
    desc.x = x;
    desc.y = y;
    return desc;
}

// Resets the headless backend (clock, input, windows, records) and opens
// gWindow as described.
inline bool openWindow(const WindowDesc& desc)
{
    headless::reset();
    return gWindow->create(plat::getModuleInstance(), &desc);
}

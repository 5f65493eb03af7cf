#pragma once

#include <windows.h>

namespace orvelline {

// {6B1F0C52-93D7-4E8A-B4C6-2F5A7D90E311}, as registered by OVShExt.reg.
inline constexpr CLSID kShellExtClassId = {
    0x6B1F0C52, 0x93D7, 0x4E8A, {0xB4, 0xC6, 0x2F, 0x5A, 0x7D, 0x90, 0xE3, 0x11}};

}  // namespace orvelline

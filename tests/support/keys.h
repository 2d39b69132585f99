// The key codes the tests press: the library's names for the keys it names,
// and letters, whose codes are their capitals.
#pragma once

#include "platform/platform.h"

namespace keys {

constexpr int kLeftButton = plat::kVkLButton;
constexpr int kRightButton = plat::kVkRButton;
constexpr int kMiddleButton = plat::kVkMButton;
constexpr int kTab = plat::kVkTab;
constexpr int kShift = plat::kVkShift;
constexpr int kCtrl = plat::kVkControl;
constexpr int kEscape = plat::kVkEscape;
constexpr int kSpace = plat::kVkSpace;
constexpr int kLeft = plat::kVkLeft;
constexpr int kUp = plat::kVkUp;
constexpr int kRight = plat::kVkRight;
constexpr int kDown = plat::kVkDown;
constexpr int kF1 = plat::kVkF1;

constexpr int kKeyA = 'A';
constexpr int kKeyC = 'C';
constexpr int kKeyV = 'V';
constexpr int kKeyE = 'E';
constexpr int kKeyF = 'F';
constexpr int kKeyG = 'G';
constexpr int kKeyO = 'O';
constexpr int kKeyS = 'S';
constexpr int kKeyY = 'Y';
constexpr int kKeyZ = 'Z';

}  // namespace keys

// Angle constants shared by every module.
#pragma once

static const float kPi = 3.14159265f;
static const float kTwoPi = kPi + kPi;
static const float kHalfPi = kPi / 2.0f;
static const float kDegToRad = kPi / 180.0f;
static const float kRadToDeg = 180.0f / kPi;

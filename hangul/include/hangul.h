// The Hangul library's public header: types, globals, hooks and calls of
// the device layer, text output and keyboard input.
#pragma once

#include <cstdint>

#include "johab.h"
#include "pc.h"

// (device layer and windows: filled in by the device-layer work)

#include "hanout.h"
#include "hanin.h"

// The Hangul library's public header: the device layer, text output and
// keyboard input, and the Johab literals the library's texts are written in.
#pragma once

#include "handev.h"
#include "hanin.h"
#include "hanout.h"
#include "johab.h"

// The tiny demo: eight seconds made of the toolkit's basics, a picture fitted to the screen, a
// centred title and fades in and out, tuned live (tinydemo.sync beside this file). Its whole
// registration is one tirv_add_demo call in examples/CMakeLists.txt.
#pragma once

#include "DemoDescription.h"

DemoDescription tinyDemo();

// The next demo: three parts on a timeline, tuned live through its sync tracks
// (nextdemo.sync beside this file) and its pictures (data/nextdemo/). This is its whole
// definition, stated once; tirv_add_demo (examples/CMakeLists.txt) makes the programs
// tirv-nextdemo and tirv-nextdemo-capture from it.
#pragma once

#include "DemoDescription.h"

DemoDescription nextDemo();

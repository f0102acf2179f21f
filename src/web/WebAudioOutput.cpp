/*
 * Hands the lead query to the script function, sounded as 0 or 1.
 */
#include "WebAudioOutput.h"

extern "C" double tirv_web_audio_schedule(double startMs, int sounded); // web/library_tirv.js

double WebAudioOutput::leadMs(double startMs, bool sounded) {
    return tirv_web_audio_schedule(startMs, sounded ? 1 : 0);
}

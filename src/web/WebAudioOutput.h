// WebAudioOutput: where the browser's sound output differs from a device's. Emscripten's SDL
// audio calls the sound layer's callback 50-200 ms before Web Audio plays what it returns, so
// the position "heard now" is the start of that buffer minus this lead. Web build only; the
// SDL audio output's callback is its one caller (a fenced block in
// sound/SdlAudioOutput.cpp).
#pragma once

namespace WebAudioOutput {
// For the buffer just filled, whose first frame is the stream position startMs: how many
// milliseconds from now it will be heard (Web Audio schedule plus output latency). 0 when
// there is no audio context.
double leadMs(double startMs, bool sounded);
} // namespace WebAudioOutput

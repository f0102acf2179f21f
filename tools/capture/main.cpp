// tirv-capture: the TIRV demo rendered frame by frame with its soundtrack (see CaptureRun.h).
#include "CaptureRun.h"
#include "DemoSetup.h"

int main(int argc, char** argv) {
    return runCapture(tirvDemo(), argc, argv);
}

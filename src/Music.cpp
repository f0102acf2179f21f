#include "Music.h"

#include "Debug.h"
#include "SoundSystem.h"

namespace {
const int mixingRate = 44100;
}

Music::Music(const char* fileName, MusicMode mode) {
    channel = -1;
    sound = new SoundSystem();
    if (mode == MusicMode::Offline)
        sound->initOffline(mixingRate);
    else
        sound->init(mixingRate);
    rzDebug() << "Loading " << fileName << endl;
    stream = sound->openStream(fileName);
    if (stream == nullptr) {
        rzError() << "Failed to load " << fileName << endl;
        return;
    }
    rzDebug() << "\"" << fileName << "\" was successfully loaded." << endl;
    rzDebug() << "\tLength (ms): " << sound->getLengthMs(stream) << endl;
    rzDebug() << "\tLength (bytes): " << sound->getLengthBytes(stream) << endl;
    rzDebug() << "\tDriver name: " << sound->getDriverName(0) << endl;
    rzDebug() << "\tOutput rate: " << sound->getOutputRate() << endl;
}

Music::~Music() {
    sound->closeStream(stream);
    sound->close();
    delete sound;
}

void Music::start() {
    rzDebug() << "Music::start()" << endl;
    if (stream != nullptr)
        channel = sound->play(stream);
}

void Music::pause() {
    rzDebug() << "Music::pause()" << endl;
    sound->setPaused(channel, !sound->getPaused(channel));
}

unsigned Music::getTime() {
    return stream ? sound->getTimeMs(stream) : 0;
}

void Music::seek(unsigned ms) {
    if (stream != nullptr)
        sound->setTimeMs(stream, ms);
}

#include "ReceivedFiles.h"

#include "AudioIntake.h"
#include "Clock.h"
#include "PrivateFolder.h"
#include "WendlowStore.h"

namespace ReceivedFiles {

QString folder()
{
    return AudioIntake::receivedFolder(WendlowStore::folder());
}

QString shareFolder()
{
    return AudioIntake::receivedFolder(WendlowStore::realFolder());
}

bool prepare()
{
    return PrivateFolder::own(folder());
}

QString newFolder()
{
    return AudioIntake::newFolder(folder());
}

void sweep(const QSet<QUrl> &keeping)
{
    prepare();
    AudioIntake::sweep(folder(), AudioIntake::sweepAge, keeping, Clock::now());
}

} // namespace ReceivedFiles

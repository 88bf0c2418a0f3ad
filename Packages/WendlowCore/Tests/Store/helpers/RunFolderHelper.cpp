// StoreRunFolderHelper: holds a folder for its recordings as a run whose history lives in memory
// only does, saves one recording there, says the folder's path and then waits: until its input
// closes (it then ends as a run that quits does) or it is killed.
#include "Store/AudioFiles.h"
#include "Store/TemporaryRecordings.h"

#include <QCoreApplication>
#include <QFile>

#include <cstdio>
#include <unistd.h>

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const TemporaryRecordings recordings;
    if (!recordings.isValid() || !AudioFiles::save({0.1f, 0.2f}, 16000))
        return 1;
    std::printf("%s\n", QFile::encodeName(recordings.path()).constData());
    std::fflush(stdout);
    char byte = 0;
    while (::read(STDIN_FILENO, &byte, 1) > 0) {
    }
    return 0;
}

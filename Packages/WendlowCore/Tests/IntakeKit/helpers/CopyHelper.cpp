// IntakeKitCopyHelper SOURCE FOLDER: takes SOURCE into FOLDER as the share program does, says
// "copying" once the first block is written and then waits there until it is killed.
#include "IntakeKit/AudioIntake.h"

#include <QCoreApplication>
#include <QUrl>

#include <cstdio>
#include <unistd.h>

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const QStringList arguments = QCoreApplication::arguments();
    if (arguments.size() != 3)
        return 2;
    AudioIntake::setCopyWatchForTesting([] {
        std::fputs("copying\n", stdout);
        std::fflush(stdout);
        for (;;)
            ::pause();
    });
    AudioIntake::files({AudioIntake::itemFor(QUrl::fromLocalFile(arguments.at(1)))}, arguments.at(2), true);
    return 1;
}

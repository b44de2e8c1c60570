// Takes the single-instance lock of the name given on the command line and
// keeps it until killed. Prints "held" or "refused <code>".
#include "CSingleInstanceGuard.h"

#include <QString>
#include <cstdio>
#include <unistd.h>

int main(int argc, char* argv[])
{
    if (argc != 2)
        return 2;
    CSingleInstanceGuard guard(QString::fromLocal8Bit(argv[1]));
    if (guard.IsAnotherInstanceRunning()) {
        std::printf("refused %u\n", guard.m_dwLastError);
        return 0;
    }
    std::printf("held %u\n", guard.m_dwLastError);
    std::fflush(stdout);
    for (;;)
        pause();
}

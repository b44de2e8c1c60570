#include "ProtectFilesWorker.h"

#include "CPDFMultipleFileDesPathDlg.h"
#include "CPelbrookProjApp.h"

unsigned ProtectFilesThreadProc(CPDFMultipleFileDesPathDlg*)
{
    theApp.SetRunning(0);
    return 1;
}

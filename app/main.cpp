/*
 * Sets the heap pad before Qt starts, runs the application with a factory for the main page, then
 * stops its workers.
 */
#include "CPelbrookProjApp.h"
#include "CPelbrookProjDlg.h"
#include "ProcessHeap.h"

#include <QApplication>

int main(int argc, char* argv[])
{
    KeepHeapTopPad();
    QApplication application(argc, argv);
    theApp.InitInstance([] {
        auto page = std::make_unique<CPelbrookProjDlg>();
        page->Create();
        return page;
    });
    theApp.StopWorkers();
    return 0;
}

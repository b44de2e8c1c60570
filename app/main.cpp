#include "CPelbrookProjApp.h"
#include "CPelbrookProjDlg.h"

#include <QApplication>

int main(int argc, char* argv[])
{
    QApplication application(argc, argv);
    theApp.InitInstance([] {
        auto page = std::make_unique<CPelbrookProjDlg>();
        page->Create();
        return page;
    });
    theApp.StopWorkers();
    return 0;
}

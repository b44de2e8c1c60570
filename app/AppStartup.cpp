// Start-up and the log of the run.
#include "CPelbrookProjApp.h"

#include <QDialog>

CPelbrookProjApp theApp;

CPelbrookProjApp::~CPelbrookProjApp() = default;

bool CPelbrookProjApp::InitInstance(const std::function<std::unique_ptr<QDialog>()>& makeMainPage)
{
    std::unique_ptr<QDialog> mainPage = makeMainPage();
    mainPage->exec();
    return false;
}

bool CPelbrookProjApp::CreateLog()
{
    return false;
}

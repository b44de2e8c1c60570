// The services every page and worker shares.
#include "CPelbrookProjApp.h"

QString CPelbrookProjApp::GetErrorText(int) const { return {}; }
QString CPelbrookProjApp::GetTempFolder() const { return {}; }
void CPelbrookProjApp::ClearTempFolder() {}
void CPelbrookProjApp::DeleteFolderTree(const QString&) {}
void CPelbrookProjApp::OpenHelpFile() {}

#include "CPelbrookProjDlg.h"

#include "CPelbrookProjApp.h"

CPelbrookProjDlg::CPelbrookProjDlg(CWizardPage* parent)
    : CWizardPage(parent, FrameRules{true, MB_YESNO | MB_ICONQUESTION, false})
{
    AddHelpButton(5, 278);
    AddNextButton();
    AddCloseButton();
}

void CPelbrookProjDlg::OnInitDialog()
{
    CWizardPage::OnInitDialog();
    theApp.m_bRanMainPage = true;
    theApp.ClearTempFolder();
    theApp.CreateLog();
}

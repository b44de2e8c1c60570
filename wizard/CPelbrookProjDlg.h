// The first page of the wizard and the program's main window.
#pragma once

#include "CWizardPage.h"

class CPelbrookProjDlg final : public CWizardPage
{
    Q_OBJECT
public:
    explicit CPelbrookProjDlg(CWizardPage* parent = nullptr);

protected:
    void OnInitDialog() override;
};

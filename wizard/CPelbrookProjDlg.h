// The first page of the wizard and the program's main window: one PDF file or
// several, and the analysis of the one file.
#pragma once

#include "CWizardPage.h"

#include <optional>

class CPDFEngine;
class QLineEdit;
class QPushButton;
class QRadioButton;

class CPelbrookProjDlg final : public CWizardPage
{
    Q_OBJECT
public:
    explicit CPelbrookProjDlg(CWizardPage* parent = nullptr);

    void OnBnClickedNext() override;
    void OnBnClickedSingleFile();
    void OnBnClickedMultipleFiles();
    void OnBnClickedBrowse();

protected:
    void OnInitDialog() override;

private:
    void OpenOneFile();
    // The id of the file's analysis, asking for its open password when it has
    // one; nothing when the road ends here (the reason shown and logged).
    std::optional<int> AnalyseOneFile(CPDFEngine& engine, const QString& path, QString& password);
    void ReportEngineFailure(CPDFEngine& engine, const QString& path, int code);

    QPushButton* m_btnNext = nullptr;
    QPushButton* m_btnClose = nullptr;
    QRadioButton* m_radioSingleFile = nullptr;
    QRadioButton* m_radioMultipleFiles = nullptr;
    QLineEdit* m_editFilePath = nullptr;
    QPushButton* m_btnBrowse = nullptr;
};

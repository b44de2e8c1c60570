// The last page of the several-files road: the output folder, the document
// information the outputs receive, and the run over the whole list with its
// progress, counter and Stop.
#pragma once

#include "CWizardPage.h"

#include <QString>
#include <atomic>

class QCheckBox;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;

class CPDFMultipleFileDesPathDlg final : public CWizardPage
{
    Q_OBJECT
public:
    explicit CPDFMultipleFileDesPathDlg(CWizardPage* parent);

    // The part after the last path separator; empty when there is none.
    static QString GetFileNameFromPath(QString path);
    // Enables or disables the folder edit and every information edit whose
    // "Default" box is unticked; a ticked box's edit stays disabled.
    void EnableInputs(bool enable);

    void OnBnClickedProtect();
    void OnBnClickedBrowse();
    void OnBnClickedStop();
    void OnBnClickedDefaultAuthor();
    void OnBnClickedDefaultTitle();
    void OnBnClickedDefaultSubject();
    void OnBnClickedDefaultKeywords();
    void OnBnClickedDefaultCreator();

    // Set by Stop; the run ends before its next file. The page stays busy
    // until the run's end, so its refusals hold meanwhile.
    bool StopRequested() const { return m_bStopRequested.load(); }

    QPushButton* m_btnBack = nullptr;
    QPushButton* m_btnClose = nullptr;
    QLineEdit* m_editOutputFolder = nullptr;
    QCheckBox* m_chkDefaultAuthor = nullptr;
    QCheckBox* m_chkDefaultTitle = nullptr;
    QCheckBox* m_chkDefaultSubject = nullptr;
    QCheckBox* m_chkDefaultKeywords = nullptr;
    QCheckBox* m_chkDefaultCreator = nullptr;
    QLineEdit* m_editAuthor = nullptr;
    QLineEdit* m_editTitle = nullptr;
    QLineEdit* m_editSubject = nullptr;
    QLineEdit* m_editKeywords = nullptr;
    QLineEdit* m_editCreator = nullptr;
    QLineEdit* m_editProducer = nullptr;
    QString m_strOutputFolder;
    QProgressBar* m_progress = nullptr;
    QLineEdit* m_editCurrentFile = nullptr;
    QLabel* m_staticCounter = nullptr;
    QPushButton* m_btnProtect = nullptr;
    QPushButton* m_btnStop = nullptr;
    QLabel* m_staticStatus = nullptr;
    QPushButton* m_btnBrowse = nullptr;

protected:
    void OnInitDialog() override;

private:
    void BuildInformationFields();
    void BuildRunControls();
    static void ApplyDefault(QCheckBox* box, QLineEdit* edit);

    std::atomic<bool> m_bStopRequested{false};
};

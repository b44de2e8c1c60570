// The last page of the one-file road: the document information of the
// protected copy, the output folder and name, and Protect.
#pragma once

#include "CWizardPage.h"

class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;

class CPDFDestinationPathDlg final : public CWizardPage
{
    Q_OBJECT
public:
    explicit CPDFDestinationPathDlg(CWizardPage* parent);

    // The page's eight edits; the buttons keep their state.
    void EnableEdits(bool enable);

    void OnBnClickedProtect();
    void OnBnClickedBrowse();

    QString m_strOutputPath;
    // The folder (ending in a separator) and the name that m_strOutputPath
    // was settled from; the save takes the next free name from them should
    // that path be taken meanwhile.
    QString m_strOutputFolder;
    QString m_strOutputName;
    QString m_strPDFVersion;
    QString m_strModDate;
    QString m_strCreationDate;
    int m_bEncrypted = 0;
    QString m_strPassword;
    QString m_strSourcePath;
    // The file the user chose, which reports name even when a work copy is loaded.
    QString m_strFileName;

protected:
    void OnInitDialog() override;

private:
    friend unsigned ProtectFileThreadProc(CPDFDestinationPathDlg* page);

    QLineEdit* AddEdit(const QString& name, int x, int y, int width, int height);
    void SettleOutputPath(QString folder, QString name);

    QPushButton* m_btnClose = nullptr;
    QPushButton* m_btnBack = nullptr;
    QLineEdit* m_editAuthor = nullptr;
    QLineEdit* m_editTitle = nullptr;
    QLineEdit* m_editSubject = nullptr;
    QLineEdit* m_editKeywords = nullptr;
    QLineEdit* m_editCreator = nullptr;
    QLineEdit* m_editProducer = nullptr;
    QLineEdit* m_editOutputFolder = nullptr;
    QLineEdit* m_editOutputFileName = nullptr;
    QProgressBar* m_progress = nullptr;
    QLabel* m_staticStatus = nullptr;
    QPushButton* m_btnProtect = nullptr;
};

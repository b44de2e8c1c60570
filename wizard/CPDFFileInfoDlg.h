// The details of the one chosen PDF file, shown and logged once.
#pragma once

#include "CWizardPage.h"

class QLineEdit;
class QPushButton;

class CPDFFileInfoDlg final : public CWizardPage
{
    Q_OBJECT
public:
    explicit CPDFFileInfoDlg(CWizardPage* parent);

    // Logs a blank line, then opens the security settings page.
    void OnBnClickedNext() override;

protected:
    void OnInitDialog() override;

private:
    // Adds a read-only edit at y and its label at labelX, 3 units lower, and returns the edit.
    QLineEdit* AddRow(const QString& name, const QString& label, int labelX, int y);
    // Sets the edit's text, scrolls it back to the start and logs logLabel followed by the text.
    void Show(QLineEdit* edit, const QString& logLabel, const QString& text);

    QPushButton* m_btnNext = nullptr;
    QPushButton* m_btnClose = nullptr;
    QPushButton* m_btnBack = nullptr;
    QLineEdit* m_editFileName = nullptr;
    QLineEdit* m_editTitle = nullptr;
    QLineEdit* m_editSubject = nullptr;
    QLineEdit* m_editAuthor = nullptr;
    QLineEdit* m_editCreator = nullptr;
    QLineEdit* m_editProducer = nullptr;
    QLineEdit* m_editKeywords = nullptr;
    QLineEdit* m_editCreated = nullptr;
    QLineEdit* m_editModified = nullptr;
    QLineEdit* m_editPDFVersion = nullptr;
    QLineEdit* m_editFileSize = nullptr;
    QLineEdit* m_editPageCount = nullptr;
};

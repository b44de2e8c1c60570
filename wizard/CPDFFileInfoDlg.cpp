/*
 * Shows the properties of the one chosen PDF as read-only rows and moves on to the security
 * settings page on Next. The rows are filled from the front record of theApp.m_vecFileInfo. AddRow
 * builds each label and edit pair. Show writes a value and its log line together, so the screen
 * and the log hold the same text.
 */
#include "CPDFFileInfoDlg.h"

#include "CPelbrookProjApp.h"
#include "CSecuritySettingsDlg.h"
#include "PdfDate.h"

#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

// The rows are created after the buttons, so by default the buttons come first in tab order;
// OnInitDialog moves focus to the first field.
CPDFFileInfoDlg::CPDFFileInfoDlg(CWizardPage* parent) : CWizardPage(parent, FrameRules{})
{
    Place(new QGroupBox(QStringLiteral("PDF File Description:"), this), 7, 50, 366, 223);
    AddHelpButton(5, 278);
    m_btnBack = AddBackButton(200, 278);
    m_btnNext = AddNextButton();
    m_btnClose = AddCloseButton();
    m_editFileName = AddRow(QStringLiteral("m_editFileName"), QStringLiteral("PDF File Name:"), 13, 63);
    m_editTitle = AddRow(QStringLiteral("m_editTitle"), QStringLiteral("Title:"), 13, 80);
    m_editSubject = AddRow(QStringLiteral("m_editSubject"), QStringLiteral("Subject:"), 13, 98);
    m_editAuthor = AddRow(QStringLiteral("m_editAuthor"), QStringLiteral("Author:"), 13, 115);
    m_editCreator = AddRow(QStringLiteral("m_editCreator"), QStringLiteral("Creator:"), 13, 132);
    m_editProducer = AddRow(QStringLiteral("m_editProducer"), QStringLiteral("Producer:"), 13, 150);
    m_editKeywords = AddRow(QStringLiteral("m_editKeywords"), QStringLiteral("Keywords:"), 13, 168);
    m_editCreated = AddRow(QStringLiteral("m_editCreated"), QStringLiteral("Created:"), 13, 185);
    m_editModified = AddRow(QStringLiteral("m_editModified"), QStringLiteral("Modified:"), 13, 202);
    m_editPDFVersion = AddRow(QStringLiteral("m_editPDFVersion"), QStringLiteral("PDF version:"), 13, 219);
    m_editFileSize = AddRow(QStringLiteral("m_editFileSize"), QStringLiteral("PDF File Size(Bytes):"), 12, 236);
    m_editPageCount = AddRow(QStringLiteral("m_editPageCount"), QStringLiteral("No. of Pages:"), 13, 254);
}

// The label sits 3 units below the edit's top so its text lines up with the edit's. All edits
// share x 83 and width 285, while labelX lets one row start a unit further left.
QLineEdit* CPDFFileInfoDlg::AddRow(const QString& name, const QString& label, int labelX, int y)
{
    auto* text = new QLabel(label, this);
    Place(text, labelX, y + 3, 68, 8);
    auto* edit = new QLineEdit(this);
    edit->setObjectName(name);
    edit->setReadOnly(true);
    Place(edit, 83, y, 285, 14);
    return edit;
}

// The cursor goes back to 0 so a long value shows its start rather than its end.
void CPDFFileInfoDlg::Show(QLineEdit* edit, const QString& logLabel, const QString& text)
{
    edit->setText(text);
    edit->setCursorPosition(0);
    theApp.Log(logLabel + text);
}

void CPDFFileInfoDlg::OnInitDialog()
{
    CWizardPage::OnInitDialog();
    // The first of the fields is the page's first tab stop: the keyboard starts there, not on the buttons.
    m_editFileName->setFocus();
    // With no record the fields stay empty and nothing is logged.
    if (theApp.m_vecFileInfo.empty())
        return;
    theApp.Log(QStringLiteral("Selected PDF File description:"));
    const FileInfoRecord record = theApp.m_vecFileInfo.front();
    Show(m_editFileName, QStringLiteral("PDF File name: "), record.m_strFileName);
    Show(m_editTitle, QStringLiteral("PDF File Title: "), record.m_strTitle);
    Show(m_editSubject, QStringLiteral("PDF File Subject: "), record.m_strSubject);
    Show(m_editAuthor, QStringLiteral("PDF File Author: "), record.m_strAuthor);
    Show(m_editCreator, QStringLiteral("PDF File Creator: "), record.m_strCreator);
    Show(m_editProducer, QStringLiteral("PDF File Producer: "), record.m_strProducer);
    Show(m_editKeywords, QStringLiteral("PDF File Keywords: "), record.m_strKeywords);
    // An empty date leaves its field blank and writes no log line, because FormatPdfDate is only
    // called on a non-empty value.
    if (!record.m_strCreationDate.isEmpty())
        Show(m_editCreated, QStringLiteral("PDF File Creation Time: "), FormatPdfDate(record.m_strCreationDate));
    if (!record.m_strModDate.isEmpty())
        Show(m_editModified, QStringLiteral("PDF File Modification Time: "), FormatPdfDate(record.m_strModDate));
    Show(m_editPDFVersion, QStringLiteral("PDF File Version: "), record.m_strPDFVersion);
    Show(m_editFileSize, QStringLiteral("PDF File Size: "), record.m_strFileSize);
    Show(m_editPageCount, QStringLiteral("Total number of pages: "), record.m_strPageCount);
}

void CPDFFileInfoDlg::OnBnClickedNext()
{
    // The blank line closes this page's block in the log before the next page adds its own.
    theApp.LogEmptyLine();
    OpenNextPage<CSecuritySettingsDlg>();
}

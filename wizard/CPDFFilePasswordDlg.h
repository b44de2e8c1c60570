// The modal prompt for the open password of an encrypted input. It tests the
// typed password against its own file and hands the password back through
// itself (and theApp), so two prompts never mix their files or passwords.
// Create and run it on the user-interface thread.
#pragma once

#include <QDialog>
#include <QString>

class QCheckBox;
class QLineEdit;
class QPushButton;

class CPDFFilePasswordDlg final : public QDialog
{
    Q_OBJECT
public:
    explicit CPDFFilePasswordDlg(const QString& inputPath, QWidget* parent = nullptr);

    // IDOK once a password was taken, IDCANCEL otherwise. The prompt comes
    // over page, which takes the keyboard back when it closes.
    int DoModal(QWidget* page);
    // The password last handed to the engine by OK (empty before that).
    QString Password() const { return m_password; }

    void OnBnClickedOk();
    void OnBnClickedCancel();
    void OnBnClickedHidePassword();

private:
    void OnInitDialog();

    QString m_inputPath;
    QString m_password;
    QLineEdit* m_editPassword = nullptr;
    QLineEdit* m_editFilePath = nullptr;
    QCheckBox* m_chkHidePassword = nullptr;
    QPushButton* m_btnOK = nullptr;
    QPushButton* m_btnCancel = nullptr;
};

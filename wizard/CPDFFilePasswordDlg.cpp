/*
 * A frameless modal prompt for the open password of one input file. The constructor lays out the
 * controls in dialog units and calls OnInitDialog, which leaves the password visible and shows the
 * path. OK test-opens the file with the typed password through a short-lived CPDFEngine. Only an
 * invalid-password code keeps the prompt open; every other outcome closes it with IDOK.
 */
#include "CPDFFilePasswordDlg.h"

#include "CDialogUnits.h"
#include "CEnterEscapeFilter.h"
#include "CKeyboardReturn.h"
#include "CPDFEngine.h"
#include "CPelbrookProjApp.h"
#include "CWindowDragger.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

CPDFFilePasswordDlg::CPDFFilePasswordDlg(const QString& inputPath, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::FramelessWindowHint), m_inputPath(inputPath)
{
    setObjectName(QStringLiteral("CPDFFilePasswordDlg"));
    setFont(CDialogUnits::DialogFont());
    setWindowIcon(QIcon(QStringLiteral(":/images/app_icon.png")));
    const CDialogUnits units(font());
    // The 316 by 79 dialog-unit size is turned into pixels for the current font, and the user
    // cannot resize it.
    setFixedSize(units.Rect(0, 0, 316, 79).size());
    setWindowTitle(kProductTitle);
    // With no window frame, the border drawn here is the prompt's only edge.
    setStyleSheet(QStringLiteral("CPDFFilePasswordDlg { border: 1px solid palette(mid); }"
                                 "QLineEdit#m_editPassword { lineedit-password-character: 42; }"));

    // Built in tab order: OK, Cancel, password, path, "Hide password".
    m_btnOK = new QPushButton(QStringLiteral("OK"), this);
    m_btnOK->setObjectName(QStringLiteral("m_btnOK"));
    m_btnOK->setDefault(true);
    units.Place(m_btnOK, 97, 53, 50, 14);
    m_btnCancel = new QPushButton(QStringLiteral("Cancel"), this);
    m_btnCancel->setObjectName(QStringLiteral("m_btnCancel"));
    m_btnCancel->setAutoDefault(false);
    units.Place(m_btnCancel, 151, 53, 50, 14);
    m_editPassword = new QLineEdit(this);
    m_editPassword->setObjectName(QStringLiteral("m_editPassword"));
    units.Place(m_editPassword, 71, 35, 100, 14);
    auto* label = new QLabel(QStringLiteral("Enter Password:"), this);
    units.Place(label, 11, 38, 54, 8);
    auto* group = new QGroupBox(QStringLiteral("Enter PDF File Password:"), this);
    units.Place(group, 6, 4, 304, 69);
    // Lowered so the controls drawn over the group take the mouse.
    group->lower();
    m_editFilePath = new QLineEdit(this);
    m_editFilePath->setObjectName(QStringLiteral("m_editFilePath"));
    m_editFilePath->setReadOnly(true);
    units.Place(m_editFilePath, 12, 16, 292, 15);
    m_chkHidePassword = new QCheckBox(QStringLiteral("Hide password"), this);
    m_chkHidePassword->setObjectName(QStringLiteral("m_chkHidePassword"));
    units.Place(m_chkHidePassword, 176, 37, 63, 10);

    connect(m_btnOK, &QPushButton::clicked, this, &CPDFFilePasswordDlg::OnBnClickedOk);
    connect(m_btnCancel, &QPushButton::clicked, this, &CPDFFilePasswordDlg::OnBnClickedCancel);
    connect(m_chkHidePassword, &QCheckBox::clicked, this, &CPDFFilePasswordDlg::OnBnClickedHidePassword);
    CEnterEscapeFilter::Apply(this);
    CWindowDragger::Apply(this);
    // Called here so the prompt is ready before DoModal runs it.
    OnInitDialog();
}

void CPDFFilePasswordDlg::OnInitDialog()
{
    // Unticked, then synced, so the password starts visible.
    m_chkHidePassword->setChecked(false);
    OnBnClickedHidePassword();
    m_editFilePath->setText(m_inputPath);
}

int CPDFFilePasswordDlg::DoModal(QWidget* page)
{
    // The prompt has no owner, so the page is named: the window that has the
    // keyboard as the prompt opens may be none. Without a window manager the
    // X server drops the keyboard when the box before the prompt closes, and
    // the page that box gave it back to may not have it yet.
    const CKeyboardReturn keyboardReturn(page);
    // exec returns the code passed to done. Anything other than IDOK, such as closing the window,
    // becomes IDCANCEL.
    return exec() == IDOK ? IDOK : IDCANCEL;
}

void CPDFFilePasswordDlg::OnBnClickedHidePassword()
{
    m_editPassword->setEchoMode(m_chkHidePassword->isChecked() ? QLineEdit::Password : QLineEdit::Normal);
}

void CPDFFilePasswordDlg::OnBnClickedOk()
{
    const QString password = m_editPassword->text();
    // An empty password gets a warning and the prompt stays open.
    if (password.isEmpty()) {
        theApp.MessageBox(this, QStringLiteral("Please enter password."), kProductTitle, MB_ICONWARNING);
        return;
    }
    int code = 0;
    {
        CPDFEngine engine;
        const int handle = engine.DAOpenFile(m_inputPath, password);
        // Stored whether or not the open works, so Password() and theApp.m_strOpenPassword hold
        // the last try even while the prompt stays open.
        m_password = password;
        theApp.m_strOpenPassword = password;
        // A handle of 0 means the open failed, and only then is the error code read. A good handle
        // is closed at once, because the open is only a test.
        if (handle != 0)
            engine.DACloseFile(handle);
        else
            code = engine.LastErrorCode();
    }
    // Other failure codes still close the prompt with IDOK.
    if (code == ErrorCode::kInvalidPassword) {
        theApp.MessageBox(this, theApp.GetErrorText(code), kProductTitle, MB_ICONINFORMATION);
        return;
    }
    done(IDOK);
}

void CPDFFilePasswordDlg::OnBnClickedCancel()
{
    done(IDCANCEL);
}

/*
 * Maps message-box style bits onto QMessageBox icons and buttons and maps the result back to the
 * ID codes, and wraps each modal dialog in CKeyboardReturn so the owner's window takes the
 * keyboard back once the dialog closes.
 */
#include "CQtDesktop.h"

#include "CKeyboardReturn.h"

#include <QCheckBox>
#include <QDesktopServices>
#include <QFileDialog>
#include <QMessageBox>
#include <QUrl>

namespace {

QMessageBox::Icon IconOf(unsigned style)
{
    // The bits under 0xF0 choose the icon and those under 0x0F the buttons, so MB_ICONWARNING |
    // MB_YESNO gives a warning with Yes and No; any other value falls back to no icon or to Ok
    // alone.
    switch (style & 0xF0) {
    case MB_ICONINFORMATION: return QMessageBox::Information;
    case MB_ICONWARNING: return QMessageBox::Warning;
    case MB_ICONQUESTION: return QMessageBox::Question;
    default: return QMessageBox::NoIcon;
    }
}

QMessageBox::StandardButtons ButtonsOf(unsigned style)
{
    switch (style & 0x0F) {
    case MB_OKCANCEL: return QMessageBox::Ok | QMessageBox::Cancel;
    case MB_YESNO: return QMessageBox::Yes | QMessageBox::No;
    default: return QMessageBox::Ok;
    }
}

int ResultOf(int button)
{
    switch (button) {
    case QMessageBox::Ok: return IDOK;
    case QMessageBox::Yes: return IDYES;
    case QMessageBox::No: return IDNO;
    // Cancel and any other button code give IDCANCEL.
    default: return IDCANCEL;
    }
}

int Show(QMessageBox& box)
{
    // Made before exec, so its destructor runs after the box has closed.
    const CKeyboardReturn keyboardReturn(box.parentWidget());
    return ResultOf(box.exec());
}

} // namespace

int CQtDesktop::MessageBox(QWidget* owner, const QString& text, const QString& caption, unsigned style)
{
    QMessageBox box(IconOf(style), caption, text, ButtonsOf(style), owner);
    return Show(box);
}

int CQtDesktop::CheckMessageBox(QWidget* owner, const QString& text, const QString& caption, unsigned style,
                                const QString& checkLabel, bool& checked)
{
    QMessageBox box(IconOf(style), caption, text, ButtonsOf(style), owner);
    // The box takes ownership of the check box and deletes it with itself, so the check box is
    // read before the box leaves scope.
    auto* check = new QCheckBox(checkLabel);
    box.setCheckBox(check);
    const int result = Show(box);
    checked = check->isChecked();
    return result;
}

QString CQtDesktop::OpenFileName(QWidget* owner, const QString& filter)
{
    const CKeyboardReturn keyboardReturn(owner);
    return QFileDialog::getOpenFileName(owner, QString(), QString(), filter);
}

QStringList CQtDesktop::OpenFileNames(QWidget* owner, const QString& filter, const QString& defaultSuffix)
{
    const CKeyboardReturn keyboardReturn(owner);
    QFileDialog dialog(owner, QString(), QString(), filter);
    dialog.setFileMode(QFileDialog::ExistingFiles);
    dialog.setDefaultSuffix(defaultSuffix);
    return dialog.exec() == QDialog::Accepted ? dialog.selectedFiles() : QStringList();
}

QString CQtDesktop::FolderName(QWidget* owner, const QString& title)
{
    const CKeyboardReturn keyboardReturn(owner);
    return QFileDialog::getExistingDirectory(owner, title);
}

bool CQtDesktop::ShellOpen(const QString& target)
{
    // Text with a scheme separator or a mailto prefix opens as an address; anything else opens as
    // a local path.
    const bool isAddress = target.contains(QLatin1String("://")) || target.startsWith(QLatin1String("mailto:"));
    return QDesktopServices::openUrl(isAddress ? QUrl(target) : QUrl::fromLocalFile(target));
}

// Everything modal or external that the program shows or calls: message boxes,
// the file and folder pickers and the shell's "open". The program uses Qt's
// dialogs; tests put in one that answers from a script.
#pragma once

#include <QString>
#include <QStringList>

class QWidget;

// Message box styles and results keep the familiar numeric values, so the
// pages can name exactly the box they mean.
inline constexpr unsigned MB_OK = 0x0;
inline constexpr unsigned MB_OKCANCEL = 0x1;
inline constexpr unsigned MB_YESNO = 0x4;
inline constexpr unsigned MB_ICONQUESTION = 0x20;
inline constexpr unsigned MB_ICONWARNING = 0x30;
inline constexpr unsigned MB_ICONINFORMATION = 0x40;
inline constexpr int IDOK = 1;
inline constexpr int IDCANCEL = 2;
inline constexpr int IDYES = 6;
inline constexpr int IDNO = 7;

class IDesktop
{
public:
    virtual ~IDesktop() = default;

    // Returns IDOK, IDCANCEL, IDYES or IDNO.
    virtual int MessageBox(QWidget* owner, const QString& text, const QString& caption, unsigned style) = 0;
    // The box with a "Do not show again" style check box; checked receives its state.
    virtual int CheckMessageBox(QWidget* owner, const QString& text, const QString& caption, unsigned style,
                                const QString& checkLabel, bool& checked) = 0;
    // Empty when cancelled.
    virtual QString OpenFileName(QWidget* owner, const QString& filter) = 0;
    // Several files; a name typed without an extension gets defaultSuffix.
    virtual QStringList OpenFileNames(QWidget* owner, const QString& filter, const QString& defaultSuffix) = 0;
    virtual QString FolderName(QWidget* owner, const QString& title) = 0;
    // A local file path or an address (https:, mailto:).
    virtual bool ShellOpen(const QString& target) = 0;
};

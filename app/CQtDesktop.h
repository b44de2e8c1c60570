// The desktop as Qt offers it: message boxes, file dialogs, the folder picker
// and the default handlers of files and addresses.
#pragma once

#include "IDesktop.h"

class CQtDesktop final : public IDesktop
{
public:
    int MessageBox(QWidget* owner, const QString& text, const QString& caption, unsigned style) override;
    int CheckMessageBox(QWidget* owner, const QString& text, const QString& caption, unsigned style,
                        const QString& checkLabel, bool& checked) override;
    QString OpenFileName(QWidget* owner, const QString& filter) override;
    QStringList OpenFileNames(QWidget* owner, const QString& filter, const QString& defaultSuffix) override;
    QString FolderName(QWidget* owner, const QString& title) override;
    bool ShellOpen(const QString& target) override;
};

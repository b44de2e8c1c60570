// A desktop that answers from a script and records what was asked.
#pragma once

#include "IDesktop.h"

#include <QString>
#include <QStringList>
#include <deque>
#include <functional>
#include <vector>

struct DesktopCall
{
    QString kind; // "message", "check", "file", "files", "folder", "open"
    QString text;
    QString caption;
    unsigned style = 0;
    QString checkLabel;
    QString defaultSuffix; // of the several-files dialog
};

class ScriptedDesktop final : public IDesktop
{
public:
    // The answer to the next message box (either kind); checked is the
    // state the "Do not show again" box is left in.
    void Answer(int result, bool checked = false);
    // The next message box is answered by the function, which may act while the box is "open".
    void AnswerWith(std::function<int(const DesktopCall&, bool& checked)> responder);
    void AnswerFile(const QString& path);
    void AnswerFiles(const QStringList& paths);
    void AnswerFolder(const QString& path);

    std::vector<DesktopCall> calls;
    // Texts of the message boxes shown, in order.
    QStringList Messages() const;
    QStringList Opened() const;

    int MessageBox(QWidget* owner, const QString& text, const QString& caption, unsigned style) override;
    int CheckMessageBox(QWidget* owner, const QString& text, const QString& caption, unsigned style,
                        const QString& checkLabel, bool& checked) override;
    QString OpenFileName(QWidget* owner, const QString& filter) override;
    QStringList OpenFileNames(QWidget* owner, const QString& filter, const QString& defaultSuffix) override;
    QString FolderName(QWidget* owner, const QString& title) override;
    bool ShellOpen(const QString& target) override;

private:
    int Respond(const DesktopCall& call, bool& checked);

    std::deque<std::function<int(const DesktopCall&, bool&)>> m_responders;
    std::deque<QStringList> m_fileAnswers;
    std::deque<QString> m_folderAnswers;
};

// The desktop that the test program installed in theApp; Reset puts in a fresh one.
ScriptedDesktop& TestDesktop();
ScriptedDesktop& ResetTestDesktop();

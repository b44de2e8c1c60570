/*
 * Stands in for the desktop's dialogs and shell during tests: every call is appended to calls as a
 * DesktopCall, and its answer comes from queues that a test fills beforehand. Both kinds of
 * message box draw from one queue of responder functions, both file dialogs draw from one queue of
 * path lists, and the folder dialog has its own queue. Each queue is first in, first out, and an
 * empty queue gives an empty or least-changing answer. TestDesktop and ResetTestDesktop reach the
 * instance last handed to theApp, so a test must script its answers before the code under test
 * asks.
 */
#include "ScriptedDesktop.h"

#include "CPelbrookProjApp.h"

namespace {
ScriptedDesktop* g_desktop = nullptr;
}

ScriptedDesktop& TestDesktop()
{
    // The first use creates and installs a desktop when none exists yet.
    return g_desktop ? *g_desktop : ResetTestDesktop();
}

ScriptedDesktop& ResetTestDesktop()
{
    // The pointer is taken before the move because ownership passes to theApp; g_desktop only
    // borrows it.
    auto desktop = std::make_unique<ScriptedDesktop>();
    g_desktop = desktop.get();
    theApp.SetDesktop(std::move(desktop));
    return *g_desktop;
}

void ScriptedDesktop::Answer(int result, bool checked)
{
    m_responders.push_back([result, checked](const DesktopCall&, bool& check) {
        check = checked;
        return result;
    });
}

void ScriptedDesktop::AnswerWith(std::function<int(const DesktopCall&, bool&)> responder)
{
    m_responders.push_back(std::move(responder));
}

void ScriptedDesktop::AnswerFile(const QString& path)
{
    // A single path shares the queue with AnswerFiles, so the one-file and several-files dialogs
    // take their answers in one common order.
    m_fileAnswers.push_back(QStringList{path});
}

void ScriptedDesktop::AnswerFiles(const QStringList& paths)
{
    m_fileAnswers.push_back(paths);
}

void ScriptedDesktop::AnswerFolder(const QString& path)
{
    m_folderAnswers.push_back(path);
}

QStringList ScriptedDesktop::Messages() const
{
    QStringList texts;
    // Plain and check boxes both count, in the order they were shown.
    for (const DesktopCall& call : calls)
        if (call.kind == QLatin1String("message") || call.kind == QLatin1String("check"))
            texts << call.text;
    return texts;
}

QStringList ScriptedDesktop::Opened() const
{
    QStringList targets;
    for (const DesktopCall& call : calls)
        if (call.kind == QLatin1String("open"))
            targets << call.text;
    return targets;
}

int ScriptedDesktop::Respond(const DesktopCall& call, bool& checked)
{
    // Cleared first so that an unscripted box leaves the check box unticked.
    checked = false;
    if (!m_responders.empty()) {
        // Moved out and popped before the call, so a responder that opens another box gives that
        // box the next answer instead of itself.
        auto responder = std::move(m_responders.front());
        m_responders.pop_front();
        return responder(call, checked);
    }
    // Unscripted boxes take the answer that changes least.
    switch (call.style & 0x0F) {
    // The low four bits of style hold the button set: Yes/No gives IDNO, OK/Cancel gives IDCANCEL,
    // and any other set gives IDOK.
    case MB_YESNO: return IDNO;
    case MB_OKCANCEL: return IDCANCEL;
    default: return IDOK;
    }
}

int ScriptedDesktop::MessageBox(QWidget*, const QString& text, const QString& caption, unsigned style)
{
    calls.push_back({QStringLiteral("message"), text, caption, style, {}});
    // A copy, because a responder may show a box of its own, and the push_back that records it can
    // move the vector's elements out from under a reference.
    const DesktopCall call = calls.back();
    bool unused = false;
    return Respond(call, unused);
}

int ScriptedDesktop::CheckMessageBox(QWidget*, const QString& text, const QString& caption, unsigned style,
                                     const QString& checkLabel, bool& checked)
{
    calls.push_back({QStringLiteral("check"), text, caption, style, checkLabel});
    const DesktopCall call = calls.back();
    return Respond(call, checked);
}

QString ScriptedDesktop::OpenFileName(QWidget*, const QString& filter)
{
    calls.push_back({QStringLiteral("file"), filter, {}, 0, {}});
    if (m_fileAnswers.empty())
        return {};
    const QStringList answer = m_fileAnswers.front();
    m_fileAnswers.pop_front();
    // value(0) gives an empty string when the scripted list was empty.
    return answer.value(0);
}

QStringList ScriptedDesktop::OpenFileNames(QWidget*, const QString& filter, const QString& defaultSuffix)
{
    // The sixth field carries the default suffix; the other kinds of call leave it empty.
    calls.push_back({QStringLiteral("files"), filter, {}, 0, {}, defaultSuffix});
    if (m_fileAnswers.empty())
        return {};
    const QStringList answer = m_fileAnswers.front();
    m_fileAnswers.pop_front();
    return answer;
}

QString ScriptedDesktop::FolderName(QWidget*, const QString& title)
{
    calls.push_back({QStringLiteral("folder"), title, {}, 0, {}});
    if (m_folderAnswers.empty())
        return {};
    const QString answer = m_folderAnswers.front();
    m_folderAnswers.pop_front();
    return answer;
}

bool ScriptedDesktop::ShellOpen(const QString& target)
{
    calls.push_back({QStringLiteral("open"), target, {}, 0, {}});
    // The target is only recorded: nothing is opened, and success is always reported.
    return true;
}

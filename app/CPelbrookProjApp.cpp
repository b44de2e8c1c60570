/*
 * Holds the desktop behind IDesktop, made on first use as CQtDesktop unless SetDesktop supplied
 * one, and runs each modal or external call through RunOnUiThread, so that a worker's call waits
 * on the user-interface thread.
 */
#include "CPelbrookProjApp.h"

#include "CQtDesktop.h"
#include "UiThread.h"

CPelbrookProjApp::CPelbrookProjApp() = default;

void CPelbrookProjApp::SetDesktop(std::unique_ptr<IDesktop> desktop)
{
    m_desktop = std::move(desktop);
}

IDesktop& CPelbrookProjApp::Desktop()
{
    if (!m_desktop)
        m_desktop = std::make_unique<CQtDesktop>();
    return *m_desktop;
}

int CPelbrookProjApp::MessageBox(QWidget* owner, const QString& text, const QString& caption, unsigned style)
{
    // Capturing by reference holds because the value returned is the lambda's own, so it has run
    // before this frame ends.
    return RunOnUiThread([&] { return Desktop().MessageBox(owner, text, caption, style); });
}

int CPelbrookProjApp::CheckMessageBox(QWidget* owner, const QString& text, const QString& caption,
                                      unsigned style, const QString& checkLabel, bool& checked)
{
    return RunOnUiThread(
        [&] { return Desktop().CheckMessageBox(owner, text, caption, style, checkLabel, checked); });
}

QString CPelbrookProjApp::OpenFileName(QWidget* owner, const QString& filter)
{
    return RunOnUiThread([&] { return Desktop().OpenFileName(owner, filter); });
}

QStringList CPelbrookProjApp::OpenFileNames(QWidget* owner, const QString& filter, const QString& defaultSuffix)
{
    return RunOnUiThread([&] { return Desktop().OpenFileNames(owner, filter, defaultSuffix); });
}

QString CPelbrookProjApp::FolderName(QWidget* owner, const QString& title)
{
    return RunOnUiThread([&] { return Desktop().FolderName(owner, title); });
}

bool CPelbrookProjApp::ShellOpen(const QString& target)
{
    return RunOnUiThread([&] { return Desktop().ShellOpen(target); });
}

void CPelbrookProjApp::StopWorkers()
{
    // With no active worker there is nothing to wait for, and the running flag stays as it is.
    if (!m_worker.IsActive())
        return;
    SetRunning(0);
    m_worker.WaitResponsive();
}

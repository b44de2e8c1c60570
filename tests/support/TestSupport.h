// Helpers shared by the test programs.
#pragma once

#include <QApplication>
#include <QString>
#include <QStringList>
#include <QWidget>
#include <cstdio>
#include <cstring>
#include <functional>
#include <map>
#include <optional>
#include <ostream>
#include <sys/types.h>
#include <type_traits>

// Readable failures: QString as text.
void PrintTo(const QString& text, std::ostream* out);

// The private folder of this test program (its TMPDIR and XDG_DATA_HOME live inside).
QString SandboxPath(const QString& relative = QString());

// Runs a tool we did not write; gives its exit code and puts stdout+stderr in output.
int RunTool(const QString& program, const QStringList& arguments, QString* output = nullptr);

// Runs body in a child process that ends with this test program; gives what
// body wrote to its stream, or nothing when the child did not end with 0.
std::optional<QByteArray> OutputOfChild(const std::function<void(FILE*)>& body);

// Runs body in such a child; gives the plain value it returned, or nothing.
template <typename T>
std::optional<T> ResultOfChild(const std::function<T()>& body)
{
    static_assert(std::is_trivially_copyable_v<T>);
    const std::optional<QByteArray> output = OutputOfChild([&body](FILE* out) {
        const T result = body();
        std::fwrite(&result, sizeof result, 1, out);
    });
    if (!output || output->size() != qsizetype(sizeof(T)))
        return std::nullopt;
    T result;
    std::memcpy(&result, output->constData(), sizeof result);
    return result;
}

// A small valid PDF made with libqpdf: the given number of pages, each with a
// line of text, and the given document information (keys like "/Title").
void MakePdf(const QString& path, int pages = 1, const std::map<QString, QString>& info = {});
// Encrypts with the qpdf command: bits 40, 128 or 256; aes for 128.
void EncryptPdf(const QString& in, const QString& out, const QString& user, const QString& owner, int bits,
                bool aes = true);
// A file that starts like a PDF but is damaged beyond repair.
void MakeDamagedPdf(const QString& path);

// The log of the run as text (UTF-16LE after the byte-order mark), and its entries split at "\r\n".
QString LogText();
QStringList LogLines();

// Calls handler for the next modal dialog of type T that appears while the
// event loop runs (for example the password prompt).
void OnNextModal(const std::function<bool(QWidget*)>& handler);
template <typename T>
void OnNextModalOf(const std::function<void(T*)>& handler)
{
    OnNextModal([handler](QWidget* w) {
        if (auto* dialog = qobject_cast<T*>(w)) {
            handler(dialog);
            return true;
        }
        return false;
    });
}

// Runs the event loop until condition holds or timeoutMs passes; gives condition().
bool WaitFor(const std::function<bool()>& condition, int timeoutMs = 20000);

template <typename T = QWidget>
T* Find(QWidget* root, const QString& objectName)
{
    return root->findChild<T*>(objectName);
}

// A click on the push button of that name on page; a test failure when there is none.
void Click(QWidget* page, const char* button);
// The text of the line edit of that name on page.
void Type(QWidget* page, const char* edit, const QString& text);

// A file's bytes; empty when it cannot be read.
QByteArray ReadAll(const QString& path);
// The permission bits of path itself (a link is not followed); 0 when it is missing.
mode_t ModeOf(const QString& path);
// Every entry of folder, hidden ones included, sorted.
QStringList FolderEntries(const QString& folder);
// A folder at path that belongs to another user and is open to all, as a
// hostile user would plant it; needs root.
bool MakeForeignFolder(const QString& path);

// The wizard page of type T that is on screen, or null.
template <typename T>
T* VisiblePage()
{
    for (QWidget* widget : QApplication::topLevelWidgets())
        if (auto* page = qobject_cast<T*>(widget); page && page->isVisible())
            return page;
    return nullptr;
}

// The open-password prompt, tested against real encrypted files through the engine.
#include "CPDFFilePasswordDlg.h"
#include "CPelbrookProjApp.h"
#include "ScriptedDesktop.h"
#include "TestSupport.h"
#include "UiThread.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>
#include <thread>

namespace {

// A PDF that opens only with the user password "open me".
QString LockedPdf()
{
    const QString plain = SandboxPath(QStringLiteral("plain.pdf"));
    const QString locked = SandboxPath(QStringLiteral("locked.pdf"));
    MakePdf(plain);
    EncryptPdf(plain, locked, QStringLiteral("open me"), QStringLiteral("owner"), 128);
    return locked;
}

void Type(CPDFFilePasswordDlg* dialog, const QString& text)
{
    Find<QLineEdit>(dialog, QStringLiteral("m_editPassword"))->setText(text);
}

void PressOk(CPDFFilePasswordDlg* dialog)
{
    Find<QPushButton>(dialog, QStringLiteral("m_btnOK"))->click();
}

} // namespace

// The prompt is only constructed and never shown, so these checks cover the state it starts in.
TEST(PasswordPrompt, ShowsItsFileAndStartsInClearText)
{
    CPDFFilePasswordDlg dialog(QStringLiteral("/some/where/file.pdf"));
    auto* path = Find<QLineEdit>(&dialog, QStringLiteral("m_editFilePath"));
    EXPECT_EQ(path->text(), QStringLiteral("/some/where/file.pdf"));
    EXPECT_TRUE(path->isReadOnly());
    EXPECT_FALSE(Find<QCheckBox>(&dialog, QStringLiteral("m_chkHidePassword"))->isChecked());
    EXPECT_EQ(Find<QLineEdit>(&dialog, QStringLiteral("m_editPassword"))->echoMode(), QLineEdit::Normal);
    // The mask keeps only the frameless bit, so other window flags may differ without failing the
    // check.
    EXPECT_EQ(dialog.windowFlags() & Qt::FramelessWindowHint, Qt::FramelessWindowHint);
}

TEST(PasswordPrompt, HidePasswordOnlySwitchesTheEcho)
{
    CPDFFilePasswordDlg dialog(QStringLiteral("x.pdf"));
    auto* edit = Find<QLineEdit>(&dialog, QStringLiteral("m_editPassword"));
    auto* hide = Find<QCheckBox>(&dialog, QStringLiteral("m_chkHidePassword"));
    // The blanks at both ends show that toggling the echo never trims or clears the typed text.
    edit->setText(QStringLiteral(" secret "));
    hide->click();
    EXPECT_EQ(edit->echoMode(), QLineEdit::Password);
    EXPECT_EQ(edit->text(), QStringLiteral(" secret "));
    hide->click();
    EXPECT_EQ(edit->echoMode(), QLineEdit::Normal);
    EXPECT_EQ(edit->text(), QStringLiteral(" secret "));
}

TEST(PasswordPrompt, EmptyPasswordWarnsEveryTimeAndNeverEnds)
{
    // A value set beforehand shows that a press with an empty field leaves the stored open
    // password untouched.
    theApp.m_strOpenPassword = QStringLiteral("earlier");
    CPDFFilePasswordDlg dialog(LockedPdf());
    // show() keeps the prompt non-modal, so the presses run on this thread; result() stays 0
    // because neither accept nor reject is reached.
    dialog.show();
    PressOk(&dialog);
    PressOk(&dialog);
    // Two presses give two warnings: the refusal is repeated on each press, not remembered.
    ASSERT_EQ(TestDesktop().calls.size(), 2u);
    for (const DesktopCall& call : TestDesktop().calls) {
        EXPECT_EQ(call.text, QStringLiteral("Please enter password."));
        EXPECT_EQ(call.caption, kProductTitle);
        EXPECT_EQ(call.style, MB_ICONWARNING);
    }
    EXPECT_TRUE(dialog.isVisible());
    EXPECT_EQ(dialog.result(), 0);
    EXPECT_EQ(theApp.m_strOpenPassword, QStringLiteral("earlier"));
    EXPECT_TRUE(dialog.Password().isEmpty());
}

TEST(PasswordPrompt, WrongThenRightPasswordEndsWithOk)
{
    CPDFFilePasswordDlg dialog(LockedPdf());
    // DoModal blocks until the prompt ends, so the scripted steps are registered first and run
    // against the prompt once it is up.
    OnNextModalOf<CPDFFilePasswordDlg>([](CPDFFilePasswordDlg* prompt) {
        Type(prompt, QStringLiteral("wrong"));
        PressOk(prompt);
        // The refused password stays in the field and the prompt stays open.
        EXPECT_EQ(Find<QLineEdit>(prompt, QStringLiteral("m_editPassword"))->text(), QStringLiteral("wrong"));
        EXPECT_TRUE(prompt->isVisible());
        // The typed password is stored before it is tried, so even a refused one is already in
        // m_strOpenPassword.
        EXPECT_EQ(theApp.m_strOpenPassword, QStringLiteral("wrong"));
        Type(prompt, QStringLiteral("open me"));
        PressOk(prompt);
    });
    EXPECT_EQ(dialog.DoModal(nullptr), IDOK);
    EXPECT_EQ(dialog.Password(), QStringLiteral("open me"));
    EXPECT_EQ(theApp.m_strOpenPassword, QStringLiteral("open me"));
    // Only the wrong password produced a message; the right one ends the prompt with no message.
    ASSERT_EQ(TestDesktop().calls.size(), 1u);
    EXPECT_EQ(TestDesktop().calls[0].text, QStringLiteral("Invalid password."));
    EXPECT_EQ(TestDesktop().calls[0].style, MB_ICONINFORMATION);
}

TEST(PasswordPrompt, CancelAfterARefusalKeepsTheRefusedPassword)
{
    CPDFFilePasswordDlg dialog(LockedPdf());
    OnNextModalOf<CPDFFilePasswordDlg>([](CPDFFilePasswordDlg* prompt) {
        Type(prompt, QStringLiteral("wrong"));
        PressOk(prompt);
        // Cancel after a refusal ends with IDCANCEL and does not clear the refused password stored
        // by the earlier press.
        Find<QPushButton>(prompt, QStringLiteral("m_btnCancel"))->click();
    });
    EXPECT_EQ(dialog.DoModal(nullptr), IDCANCEL);
    EXPECT_EQ(theApp.m_strOpenPassword, QStringLiteral("wrong"));
}

TEST(PasswordPrompt, BlanksAroundThePasswordAreKept)
{
    const QString plain = SandboxPath(QStringLiteral("plain.pdf"));
    const QString locked = SandboxPath(QStringLiteral("blanks.pdf"));
    MakePdf(plain);
    // The user password here is " pw " at 256 bits, so "pw" without blanks must be refused;
    // accepting it would mean the blanks were trimmed.
    EncryptPdf(plain, locked, QStringLiteral(" pw "), QStringLiteral("owner"), 256);
    CPDFFilePasswordDlg dialog(locked);
    OnNextModalOf<CPDFFilePasswordDlg>([](CPDFFilePasswordDlg* prompt) {
        Type(prompt, QStringLiteral("pw"));
        PressOk(prompt);
        Type(prompt, QStringLiteral(" pw "));
        PressOk(prompt);
    });
    EXPECT_EQ(dialog.DoModal(nullptr), IDOK);
    EXPECT_EQ(dialog.Password(), QStringLiteral(" pw "));
    EXPECT_EQ(TestDesktop().Messages(), QStringList{QStringLiteral("Invalid password.")});
}

TEST(PasswordPrompt, AnOpenFailureOtherThanAWrongPasswordHandsThePasswordOn)
{
    // The file does not exist, so opening fails for a reason other than a wrong password; the
    // prompt then accepts with no message.
    CPDFFilePasswordDlg dialog(SandboxPath(QStringLiteral("gone.pdf")));
    OnNextModalOf<CPDFFilePasswordDlg>([](CPDFFilePasswordDlg* prompt) {
        Type(prompt, QStringLiteral("anything"));
        PressOk(prompt);
    });
    EXPECT_EQ(dialog.DoModal(nullptr), IDOK);
    EXPECT_EQ(theApp.m_strOpenPassword, QStringLiteral("anything"));
    EXPECT_TRUE(TestDesktop().calls.empty());
}

TEST(PasswordPrompt, EnterAndEscapeDoNothing)
{
    CPDFFilePasswordDlg dialog(LockedPdf());
    dialog.show();
    auto* edit = Find<QLineEdit>(&dialog, QStringLiteral("m_editPassword"));
    edit->setFocus();
    // The right password is typed with real key events, so a Return or Enter press that reached OK
    // would end the prompt, and Escape would reject it.
    QTest::keyClicks(edit, QStringLiteral("open me"));
    QTest::keyClick(edit, Qt::Key_Return);
    QTest::keyClick(edit, Qt::Key_Enter);
    QTest::keyClick(edit, Qt::Key_Escape);
    EXPECT_TRUE(dialog.isVisible());
    // result() 0 shows that neither accept nor reject ran after the three keys.
    EXPECT_EQ(dialog.result(), 0);
    EXPECT_EQ(edit->text(), QStringLiteral("open me"));
    EXPECT_TRUE(TestDesktop().calls.empty());
}

// The list worker asks from its own thread: the prompt runs on the user-interface
// thread and each prompt hands back the password of its own file.
TEST(PasswordPrompt, RunsForAWorkerOnTheUserInterfaceThread)
{
    const QString locked = LockedPdf();
    const QString other = SandboxPath(QStringLiteral("other.pdf"));
    // This reuses plain.pdf, which LockedPdf wrote just above, so the order of these two lines
    // matters.
    EncryptPdf(SandboxPath(QStringLiteral("plain.pdf")), other, QStringLiteral("second"), QStringLiteral("o2"), 128);
    QStringList answers;
    // Each call registers one scripted answer for the next prompt that runs modally.
    auto answer = [](const QString& text) {
        OnNextModalOf<CPDFFilePasswordDlg>([text](CPDFFilePasswordDlg* prompt) {
            Type(prompt, text);
            PressOk(prompt);
        });
    };
    // Only the first answer is registered now; the second is registered on the user-interface
    // thread after the first prompt has returned, so each answer reaches the prompt for its own
    // file.
    answer(QStringLiteral("open me"));
    bool done = false;
    std::thread worker([&] {
        for (const QString& path : {locked, other}) {
            answers << RunOnUiThread([&path] {
                CPDFFilePasswordDlg prompt(path);
                // An empty string stands for any ending other than OK.
                return prompt.DoModal(nullptr) == IDOK ? prompt.Password() : QString();
            });
            if (path == locked)
                RunOnUiThread([&] { answer(QStringLiteral("second")); });
        }
        done = true;
    });
    // The test thread waits here instead of joining at once, since a blocking join would hold the
    // user-interface thread that the worker's RunOnUiThread calls need.
    EXPECT_TRUE(WaitFor([&] { return done; }));
    worker.join();
    // The order of the answers follows the order of the files in the worker's loop.
    EXPECT_EQ(answers, (QStringList{QStringLiteral("open me"), QStringLiteral("second")}));
}

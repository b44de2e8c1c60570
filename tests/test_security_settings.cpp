// The security settings page: its start state, the level rules, the checks of
// Next and what Next stores and logs.
#include "CPDFDestinationPathDlg.h"
#include "CPDFEngine.h"
#include "CPDFMultipleFileDesPathDlg.h"
#include "CPelbrookProjApp.h"
#include "CSecuritySettingsDlg.h"
#include "EngineChecks.h"
#include "ScriptedDesktop.h"
#include "TestSupport.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

namespace {

// Names of the eight permission boxes; each index matches the flag at the same index in kFlags,
// and indices 0 to 3 are the boxes every level enables.
const char* const kBoxes[8] = {
    "m_chkAllowPrinting", "m_chkAllowCopying",     "m_chkAllowChanging", "m_chkAllowComments",
    "m_chkAllowFormFill", "m_chkAllowAccessibility", "m_chkAllowAssembly", "m_chkAllowHighResPrinting",
};

// Pointers to the app's permission flags in the same order as kBoxes, so theApp.*kFlags[i] is the
// flag Next stores from Box(i).
int CPelbrookProjApp::* const kFlags[8] = {
    &CPelbrookProjApp::m_bAllowPrinting,   &CPelbrookProjApp::m_bAllowCopying,
    &CPelbrookProjApp::m_bAllowChanging,   &CPelbrookProjApp::m_bAllowComments,
    &CPelbrookProjApp::m_bAllowFormFill,   &CPelbrookProjApp::m_bAllowAccessibility,
    &CPelbrookProjApp::m_bAllowAssembly,   &CPelbrookProjApp::m_bAllowHighResPrinting,
};

// The pages are top-level windows of their own.
template <typename T>
QList<T*> Pages()
{
    QList<T*> pages;
    // qobject_cast gives null for other widgets, so only pages of type T are collected, whether
    // visible or hidden.
    for (QWidget* widget : QApplication::topLevelWidgets())
        if (auto* page = qobject_cast<T*>(widget))
            pages << page;
    return pages;
}

// Every press of Next starts its log part with this head, even a press that is then refused.
const QString kLogHead = QStringLiteral("\r\nPDF security settings for output PDF file: \r\n");
const QString kSamePasswords =
    QStringLiteral("Owner Password and User Password cannot be same,\nplease enter another password.");

class SecuritySettings : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The log must exist before each test, since PressNext and the expected texts read what
        // Next appends to it.
        ASSERT_TRUE(theApp.CreateLog());
        // Mode 1 leads Next to the single-file output page; the several-files test sets 2 to reach
        // the batch output page.
        theApp.m_nMode = 1;
        // Create builds the controls that Find looks up, so it must come before any helper below
        // is used.
        page.Create();
        page.show();
    }

    QCheckBox* Box(int i) { return Find<QCheckBox>(&page, QLatin1String(kBoxes[i])); }
    QCheckBox* RequireUser() { return Find<QCheckBox>(&page, QStringLiteral("m_chkRequireUserPassword")); }
    QLineEdit* Owner() { return Find<QLineEdit>(&page, QStringLiteral("m_editOwnerPassword")); }
    QLineEdit* User() { return Find<QLineEdit>(&page, QStringLiteral("m_editUserPassword")); }
    QComboBox* Level() { return Find<QComboBox>(&page, QStringLiteral("m_comboEncryptionLevel")); }
    QString Compatibility() { return Find<QLabel>(&page, QStringLiteral("m_staticCompatibility"))->text(); }

    void ChooseLevel(int level)
    {
        Level()->setCurrentIndex(level);
        // The handler is called directly after the index is set, so these tests do not depend on
        // the change reaching the page by itself; KeyToLevel and ClickLevel cover that route.
        page.OnCbnSelchangeEncryptionLevel();
    }
    // As a user does with the keys: the first entry, then down the list.
    void KeyToLevel(int level)
    {
        // Home selects entry 0, then each Down moves one entry; for level 3 that is Home and three
        // Downs, ending on index 3.
        QTest::keyClick(Level(), Qt::Key_Home);
        for (int i = 0; i < level; ++i)
            QTest::keyClick(Level(), Qt::Key_Down);
    }
    // As a user does with the mouse: the list opened, then a click on the entry.
    void ClickLevel(int level)
    {
        Level()->showPopup();
        QAbstractItemView* list = Level()->view();
        // The popup opens asynchronously, so the click waits until the list is shown.
        ASSERT_TRUE(WaitFor([list] { return list->isVisible(); }));
        // The point is the centre of the entry's rectangle in viewport coordinates, which is where
        // mouseClick delivers the event.
        const QPoint at = list->visualRect(list->model()->index(level, 0)).center();
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, at);
        // Waiting for the popup to close makes sure the selection is settled before the checks
        // run.
        ASSERT_TRUE(WaitFor([list] { return !list->isVisible(); }));
    }
    void SetPasswords(const QString& owner, bool requireUser, const QString& user)
    {
        Owner()->setText(owner);
        RequireUser()->setChecked(requireUser);
        // setChecked from code is followed by an explicit call of the handler that enables or
        // disables the user field; the user text is set only after that.
        page.OnBnClickedRequireUserPassword();
        User()->setText(user);
    }
    // What one press of Next adds to the log.
    QString PressNext()
    {
        // Measuring the log before the press and cutting after it works because Next only appends
        // to the log.
        const QString before = LogText();
        page.OnBnClickedNext();
        return LogText().mid(before.size());
    }
    CPDFDestinationPathDlg* OutputPage()
    {
        // Hidden output pages from earlier passes are skipped; the first visible one is returned,
        // or null when Next stayed on this page.
        for (auto* output : Pages<CPDFDestinationPathDlg>())
            if (output->isVisible())
                return output;
        return nullptr;
    }

    // A null parent makes the page a top-level window, which Pages and the visibility checks rely
    // on.
    CSecuritySettingsDlg page{nullptr};
};

} // namespace

TEST_F(SecuritySettings, StartsAtLevelZeroWithEverythingEmpty)
{
    // Five entries, indices 0 to 4, which are the level numbers used in every test below.
    ASSERT_EQ(Level()->count(), 5);
    const QStringList texts{"40-Bit encryption", "128-Bit RC4 encryption", "128-Bit AES encryption",
                            "256-Bit AES encryption (Acrobat 9)", "256-Bit AES encryption"};
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(Level()->itemText(i), texts[i]);
    EXPECT_EQ(Level()->currentIndex(), 0);
    EXPECT_EQ(Compatibility(), QStringLiteral("Acrobat 3.0 and later"));
    for (int i = 0; i < 8; ++i) {
        EXPECT_FALSE(Box(i)->isChecked()) << kBoxes[i];
        // At level 0 only the first four boxes are enabled.
        EXPECT_EQ(Box(i)->isEnabled(), i < 4) << kBoxes[i];
    }
    EXPECT_FALSE(RequireUser()->isChecked());
    EXPECT_FALSE(User()->isEnabled());
    EXPECT_TRUE(Owner()->text().isEmpty());
    EXPECT_EQ(Owner()->echoMode(), QLineEdit::Normal);
    EXPECT_EQ(User()->echoMode(), QLineEdit::Normal);
    EXPECT_FALSE(Find<QCheckBox>(&page, QStringLiteral("m_chkMaskPassword"))->isVisible());
}

TEST_F(SecuritySettings, LevelSetsCompatibilityAndExtendedBoxesButKeepsTicks)
{
    // Ticking all boxes first shows that a level change only enables or disables boxes and never
    // clears a tick.
    for (int i = 0; i < 8; ++i)
        Box(i)->setChecked(true);
    struct Case { int level; const char* line; bool formFillToAssembly; bool highRes; };
    // The cases run in mixed order so no result can depend on the level before it; levels 3 and 4
    // disable form fill to assembly but keep high-resolution printing.
    const Case cases[] = {
        {1, "Acrobat 5 and later", true, true},  {3, "Acrobat 9 and later", false, true},
        {2, "Acrobat 7 and later", true, true},  {4, "Acrobat X and later", false, true},
        {0, "Acrobat 3 and later", false, false},
    };
    for (const Case& c : cases) {
        ChooseLevel(c.level);
        EXPECT_EQ(Compatibility(), QLatin1String(c.line)) << c.level;
        for (int i = 0; i < 4; ++i)
            EXPECT_TRUE(Box(i)->isEnabled()) << c.level << kBoxes[i];
        for (int i = 4; i < 7; ++i)
            EXPECT_EQ(Box(i)->isEnabled(), c.formFillToAssembly) << c.level << kBoxes[i];
        EXPECT_EQ(Box(7)->isEnabled(), c.highRes) << c.level;
        for (int i = 0; i < 8; ++i)
            EXPECT_TRUE(Box(i)->isChecked()) << c.level << kBoxes[i];
    }
}

TEST_F(SecuritySettings, RefusalsAreCaptionedWithTheProductNameAndLogOnlyTheEqualPasswords)
{
    struct Case
    {
        const char* owner;
        bool requireUser;
        const char* user;
        const char* message;
        QString logged;
    };
    // Each case fails a different check of Next: an empty owner password logs only the head, an
    // empty required user password logs the owner line first, and equal passwords log both lines
    // and then the message. "Secret1" and "sECRET1" count as equal because ASCII letters are
    // compared without case.
    const Case cases[] = {
        {"", true, "user", "Owner password cannot be empty,Please enter Owner password.", kLogHead},
        {"owner", true, "", "User password cannot be empty,Please enter User password.",
         kLogHead + "Owner Password Applied\r\n"},
        {"Secret1", true, "sECRET1", "Owner Password and User Password cannot be same,\nplease enter another password.",
         kLogHead + "Owner Password Applied\r\nUser Password Applied\r\n"
             + "Owner Password and User Password cannot be same,\nplease enter another password.\r\n"},
    };
    for (const Case& c : cases) {
        // Level 4 is set before each press so the check below shows that a refused press stores no
        // level.
        theApp.m_nEncryptionLevel = 4;
        // Clearing the recorded messages keeps each case's count at one.
        TestDesktop().calls.clear();
        SetPasswords(QString::fromUtf8(c.owner), c.requireUser, QString::fromUtf8(c.user));
        EXPECT_EQ(PressNext(), c.logged) << c.message;
        ASSERT_EQ(TestDesktop().calls.size(), 1u) << c.message;
        EXPECT_EQ(TestDesktop().calls[0].text, QString::fromUtf8(c.message));
        EXPECT_EQ(TestDesktop().calls[0].caption, QStringLiteral("Varnelo Pelbrook"));
        EXPECT_EQ(TestDesktop().calls[0].style, MB_ICONINFORMATION);
        EXPECT_EQ(theApp.m_nEncryptionLevel, 4) << "a refused press stores no level";
        EXPECT_TRUE(page.isVisible());
        EXPECT_EQ(OutputPage(), nullptr);
    }
    // The last case was refused, yet its passwords are stored: Next stores them before the
    // equality check refuses.
    EXPECT_EQ(theApp.m_strOwnerPassword, QStringLiteral("Secret1"));
    EXPECT_EQ(theApp.m_strUserPassword, QStringLiteral("sECRET1"));
}

TEST_F(SecuritySettings, OnlyAsciiLettersFoldWhenPasswordsAreCompared)
{
    // The two passwords differ only in the case of a non-ASCII letter, which is not folded, so
    // they count as different and Next goes on.
    SetPasswords(QStringLiteral("Äpfel"), true, QStringLiteral("äpfel"));
    PressNext();
    EXPECT_TRUE(TestDesktop().calls.empty());
    EXPECT_NE(OutputPage(), nullptr);
}

TEST_F(SecuritySettings, FullPressAtLevelThreeStoresAndLogsTheSettings)
{
    for (int i = 0; i < 8; ++i)
        theApp.*kFlags[i] = 1;
    SetPasswords(QStringLiteral("owner"), true, QStringLiteral("user"));
    ChooseLevel(3);
    Box(0)->setChecked(true);
    Box(4)->setChecked(true); // disabled at this level: it grants nothing
    Box(7)->setChecked(true);

    // The log lists the passwords, the level text and one line per granted permission, with a
    // blank line between blocks; only boxes both ticked and enabled appear.
    EXPECT_EQ(PressNext(), kLogHead + "Owner Password Applied\r\nUser Password Applied\r\n\r\n"
                               "Encryption Level: 256-Bit AES encryption (Acrobat 9)\r\n\r\n"
                               "PDF User permissions for output PDF file: \r\n"
                               "Allow Low Resolution Printing\r\nAllow High Resolution Printing\r\n\r\n");
    EXPECT_TRUE(TestDesktop().calls.empty());
    EXPECT_EQ(theApp.m_strOwnerPassword, QStringLiteral("owner"));
    EXPECT_EQ(theApp.m_strUserPassword, QStringLiteral("user"));
    EXPECT_EQ(theApp.m_nEncryptionLevel, 3);
    // Boxes 0 and 7 are ticked and enabled at level 3; box 4 is ticked but disabled, so its flag
    // becomes 0 like the unticked ones.
    const int expected[8] = {1, 0, 0, 0, 0, 0, 0, 1};
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(theApp.*kFlags[i], expected[i]) << kBoxes[i];

    CPDFDestinationPathDlg* output = OutputPage();
    ASSERT_NE(output, nullptr);
    EXPECT_TRUE(output->isVisible());
    // Next hides this page when it shows the output page.
    EXPECT_FALSE(page.isVisible());
}

TEST_F(SecuritySettings, EveryPermissionIsLoggedInArgumentOrderAtTheRc4AndAes128Levels)
{
    for (int level : {1, 2}) {
        // A single blank is a non-empty owner password, so Next accepts it, and no user password
        // is required.
        SetPasswords(QStringLiteral(" "), false, QString());
        ChooseLevel(level);
        for (int i = 0; i < 8; ++i)
            Box(i)->setChecked(true);
        const QString added = PressNext();
        // At levels 1 and 2 all eight boxes are enabled, so every permission line appears, in the
        // order of kBoxes.
        EXPECT_TRUE(added.endsWith(QStringLiteral(
            "PDF User permissions for output PDF file: \r\n"
            "Allow Low Resolution Printing\r\nAllow Content Copying or Extraction\r\nAllow Changing the Document\r\n"
            "Allow Authoring Comments and Form Fields\r\nAllow Form Field Fill-in or Signing\r\n"
            "Allow Content Accessibility Enabled\r\nAllow Document Assembly\r\nAllow High Resolution Printing\r\n\r\n")))
            << added.toStdString();
        for (int i = 0; i < 8; ++i)
            EXPECT_EQ(theApp.*kFlags[i], 1) << level << kBoxes[i];
        EXPECT_EQ(theApp.m_strOwnerPassword, QStringLiteral(" ")) << "passwords are taken as typed";
        // Next hid the page, so it is shown again before the second level is tried.
        page.show();
    }
}

TEST_F(SecuritySettings, SecondPassAfterBackStoresAfreshFromTheControls)
{
    SetPasswords(QStringLiteral("owner"), true, QStringLiteral("user"));
    ChooseLevel(1);
    Box(1)->setChecked(true);
    Box(4)->setChecked(true);
    PressNext();
    CPDFDestinationPathDlg* first = OutputPage();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(theApp.m_bAllowFormFill, 1);

    // Back from the output page shows this page again with its controls as they were left.
    first->OnBnClickedBack();
    ASSERT_TRUE(page.isVisible());
    // Unticking the requirement disables the user field but leaves "user" in it; Next must then
    // store an empty user password.
    RequireUser()->setChecked(false);
    page.OnBnClickedRequireUserPassword();
    Box(4)->setChecked(false);
    const QString added = PressNext();

    EXPECT_EQ(theApp.m_strUserPassword, QString()) << "the text left in the disabled edit is ignored";
    EXPECT_EQ(theApp.m_bAllowFormFill, 0);
    EXPECT_EQ(theApp.m_bAllowCopying, 1);
    EXPECT_EQ(added, kLogHead + "Owner Password Applied\r\n\r\nEncryption Level: 128-Bit RC4 encryption\r\n\r\n"
                                "PDF User permissions for output PDF file: \r\n"
                                "Allow Content Copying or Extraction\r\n\r\n");
    // Each accepted press of Next creates a new output page, so two exist now, and the visible one
    // is the new one.
    EXPECT_EQ(Pages<CPDFDestinationPathDlg>().size(), 2);
    EXPECT_NE(OutputPage(), first);
}

TEST_F(SecuritySettings, SeveralFilesRoadOpensTheBatchOutputPage)
{
    // Mode 2 is the several-files road, which opens the batch output page in place of the
    // single-file one.
    theApp.m_nMode = 2;
    SetPasswords(QStringLiteral("owner"), false, QString());
    PressNext();
    ASSERT_EQ(Pages<CPDFMultipleFileDesPathDlg>().size(), 1);
    EXPECT_TRUE(Pages<CPDFMultipleFileDesPathDlg>().front()->isVisible());
    EXPECT_TRUE(Pages<CPDFDestinationPathDlg>().isEmpty());
}

TEST_F(SecuritySettings, AnEmptyOwnerPasswordPressedTwiceLogsTheHeadTwice)
{
    // With an empty owner password each press logs the head and is refused, so two presses give
    // the head twice and two messages.
    EXPECT_EQ(PressNext() + PressNext(), kLogHead + kLogHead);
    EXPECT_EQ(TestDesktop().Messages().size(), 2);
}

// The level list driven as a user drives it; the handler is never called here.
TEST_F(SecuritySettings, TheLevelListAnswersTheMouseAndTheKeys)
{
    const struct
    {
        int level;
        const char* line;
        bool formFillToAssembly;
        bool highRes;
    } cases[] = {
        {2, "Acrobat 7 and later", true, true},   {4, "Acrobat X and later", false, true},
        {1, "Acrobat 5 and later", true, true},   {3, "Acrobat 9 and later", false, true},
        {0, "Acrobat 3 and later", false, false},
    };
    // Mouse first, then keys, over the same cases; each case starts from the level the one before
    // left, so changes in both directions are covered.
    for (bool byMouse : {true, false}) {
        for (const auto& c : cases) {
            // The trace puts the input route and the level into any failure.
            SCOPED_TRACE(testing::Message() << (byMouse ? "mouse" : "keys") << " level " << c.level);
            if (byMouse)
                ClickLevel(c.level);
            else
                KeyToLevel(c.level);
            ASSERT_EQ(Level()->currentIndex(), c.level);
            EXPECT_EQ(Compatibility(), QLatin1String(c.line));
            for (int i = 4; i < 7; ++i)
                EXPECT_EQ(Box(i)->isEnabled(), c.formFillToAssembly) << kBoxes[i];
            EXPECT_EQ(Box(7)->isEnabled(), c.highRes);
        }
    }
}

namespace {

// Whether the engine encrypts a loaded document with these passwords at this level.
bool EngineEncrypts(const QString& document, const QString& owner, const QString& user, int level)
{
    CPDFEngine engine;
    // The document is loaded with an empty password and encrypted with no permission granted;
    // false comes back when either step fails.
    return engine.LoadFromFile(document, QString())
        && engine.Encrypt(owner, user, level, engine.EncodePermissions(0, 0, 0, 0, 0, 0, 0, 0));
}

} // namespace

// The 40- and 128-bit levels store only Western European characters; the
// 256-bit levels take almost any text, but not emoji, control characters or
// right-to-left text mixed with other text. The page lets through exactly
// what the engine encrypts with.
TEST_F(SecuritySettings, APasswordTheLevelCannotStoreIsRefusedAtOnce)
{
    const QString document = SandboxPath(QStringLiteral("plain.pdf"));
    MakePdf(document);
    const QString western = QStringLiteral(
        "this level stores only Western European letters, digits and symbols.\n"
        "Please use other characters or choose a 256-Bit AES encryption level.");
    const QString modern = QStringLiteral(
        "passwords at this level may not contain control characters, emoji or other newer symbols, or "
        "right-to-left text mixed with other text.\nPlease use other characters.");
    const QString japanese = QStringLiteral("日本€x");
    const QString emoji = QStringLiteral("pw😀");
    struct Case
    {
        QString owner;
        QString user; // empty: no user password required
        int level;
        const char* refused; // which password the message names; null when Next goes on
    };
    // The CJK text with a euro sign fails levels 0 to 2 but passes 3 and 4; emoji fail at every
    // level; right-to-left letters pass level 3 alone but not followed by a digit.
    const Case cases[] = {
        {japanese, {}, 0, "Owner password"},
        {japanese, {}, 1, "Owner password"},
        {japanese, {}, 2, "Owner password"},
        {japanese, {}, 3, nullptr},
        {japanese, {}, 4, nullptr},
        {QStringLiteral("owner"), japanese, 1, "User password"},
        {QStringLiteral("日本"), QStringLiteral("€x日本"), 2, "Owner and User passwords"},
        {emoji, {}, 0, "Owner password"},
        {emoji, {}, 4, "Owner password"},
        {QStringLiteral("owner"), QStringLiteral("שלום1"), 3, "User password"},
        {QStringLiteral("owner"), QStringLiteral("שלום"), 3, nullptr},
        // Cut to the 32 bytes the level keeps they would be one password, but
        // the level cannot store them in the first place: that is what it says.
        {QString(32, u'c') + QStringLiteral("日本"), QString(32, u'c') + QStringLiteral("日本x"), 0,
         "Owner and User passwords"},
        // SASLprep maps a soft hyphen to nothing, which leaves no password.
        {QStringLiteral("\u00AD"), {}, 4, "Owner password"},
        {QStringLiteral("owner"), QStringLiteral("\u00AD"), 3, "User password"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.owner.toStdString() << " / " << c.user.toStdString() << " at "
                                        << c.level);
        // -1 is no level, so it stays only when Next stores nothing.
        theApp.m_nEncryptionLevel = -1;
        TestDesktop().calls.clear();
        // An empty user text means no user password is required.
        SetPasswords(c.owner, !c.user.isEmpty(), c.user);
        // The level is chosen by key after the passwords are set, so the check runs against the
        // level the list shows.
        KeyToLevel(c.level);
        const QString before = LogText();
        // The real button is clicked, so the press goes through the button's signal rather than a
        // direct handler call.
        Find<QPushButton>(&page, QStringLiteral("m_btnNext"))->click();
        const QString added = LogText().mid(before.size());
        // The page and the engine must agree: a case the page accepts must encrypt, and one it
        // refuses must fail in the engine.
        EXPECT_EQ(EngineEncrypts(document, c.owner, c.user, c.level), !c.refused);
        const QString applied = kLogHead + QStringLiteral("Owner Password Applied\r\n")
            + (c.user.isEmpty() ? QString() : QStringLiteral("User Password Applied\r\n"));
        if (!c.refused) {
            EXPECT_TRUE(TestDesktop().calls.empty());
            EXPECT_TRUE(added.startsWith(applied + QStringLiteral("\r\nEncryption Level: "))) << added.toStdString();
            EXPECT_EQ(theApp.m_nEncryptionLevel, c.level);
            ASSERT_NE(OutputPage(), nullptr);
            // Back returns to this page so the next case starts from it.
            OutputPage()->OnBnClickedBack();
            continue;
        }
        // Example: the CJK owner password at level 1 gives "Owner password cannot be used with
        // 128-Bit RC4 encryption: " followed by the Western European text; levels 3 and 4 take the
        // other text.
        const QString text = QLatin1String(c.refused) + QStringLiteral(" cannot be used with ")
            + CSecuritySettingsDlg::kLevelTexts[c.level] + QStringLiteral(": ")
            + (c.level >= 3 ? modern : western);
        ASSERT_EQ(TestDesktop().calls.size(), 1u);
        EXPECT_EQ(TestDesktop().calls[0].text, text);
        EXPECT_EQ(TestDesktop().calls[0].caption, QStringLiteral("Varnelo Pelbrook"));
        EXPECT_EQ(TestDesktop().calls[0].style, MB_ICONINFORMATION);
        // The refusal is logged after the password lines, on a line of its own.
        EXPECT_EQ(added, applied + text + QStringLiteral("\r\n"));
        EXPECT_EQ(theApp.m_nEncryptionLevel, -1) << "a refused press stores no level";
        EXPECT_EQ(OutputPage(), nullptr);
        EXPECT_TRUE(page.isVisible());
    }
}

// A letter typed as a base and a combining accent is stored as the one
// character it shows, which every level can hold; the equality test sees the
// composed forms too.
TEST_F(SecuritySettings, PasswordsAreStoredComposed)
{
    // Both passwords are given decomposed, as a base letter followed by a combining mark.
    const QString decomposedOwner = QStringLiteral("Cafe\u0301");
    const QString decomposedUser = QStringLiteral("nai\u0308ve");
    SetPasswords(decomposedOwner, true, decomposedUser);
    // Level 0 holds only Western European characters, so accepting the pair shows the composed
    // forms were the ones checked.
    KeyToLevel(0);
    Find<QPushButton>(&page, QStringLiteral("m_btnNext"))->click();
    EXPECT_TRUE(TestDesktop().calls.empty());
    EXPECT_EQ(theApp.m_strOwnerPassword, QStringLiteral("Caf\u00e9"));
    EXPECT_EQ(theApp.m_strUserPassword, QStringLiteral("na\u00efve"));
    ASSERT_NE(OutputPage(), nullptr);
    OutputPage()->OnBnClickedBack();

    // Composed, the decomposed owner text becomes "Café", which differs from "CAFé" only in ASCII
    // case, so the pair is refused as equal; the level is still 0 after Back.
    SetPasswords(QStringLiteral("CAF\u00e9"), true, decomposedOwner);
    Find<QPushButton>(&page, QStringLiteral("m_btnNext"))->click();
    EXPECT_EQ(TestDesktop().Messages(),
              QStringList{QStringLiteral("Owner Password and User Password cannot be same,\nplease enter another password.")});
}

// Two passwords that differ as typed can be one password once the chosen
// level has prepared them, which would give the open password the owner's
// rights: the page refuses them as it refuses equal ones, and lets pairs
// that differ within what the level keeps go on.
TEST_F(SecuritySettings, PasswordsThatTheLevelMakesOneAreRefusedAsTheSame)
{
    const QString applied = kLogHead + QStringLiteral("Owner Password Applied\r\nUser Password Applied\r\n");
    // Each pair gives two passwords, a level as its strength, and whether that level makes them
    // one password.
    for (const PasswordPair& pair : PreparedPasswordPairs()) {
        // Only the last eight characters are traced, so long passwords do not fill the failure
        // text.
        SCOPED_TRACE(testing::Message() << pair.owner.right(8).toStdString() << " / "
                                        << pair.user.right(8).toStdString() << " at " << pair.strength);
        theApp.m_nEncryptionLevel = -1;
        TestDesktop().calls.clear();
        SetPasswords(pair.owner, true, pair.user);
        KeyToLevel(pair.strength);
        const QString before = LogText();
        Find<QPushButton>(&page, QStringLiteral("m_btnNext"))->click();
        const QString added = LogText().mid(before.size());
        if (!pair.onePassword) {
            EXPECT_TRUE(TestDesktop().calls.empty()) << TestDesktop().Messages().join(u'|').toStdString();
            EXPECT_TRUE(added.startsWith(applied + QStringLiteral("\r\nEncryption Level: "))) << added.toStdString();
            EXPECT_EQ(theApp.m_nEncryptionLevel, pair.strength);
            ASSERT_NE(OutputPage(), nullptr);
            OutputPage()->OnBnClickedBack();
            continue;
        }
        ASSERT_EQ(TestDesktop().calls.size(), 1u);
        EXPECT_EQ(TestDesktop().calls[0].text, kSamePasswords);
        EXPECT_EQ(TestDesktop().calls[0].caption, QStringLiteral("Varnelo Pelbrook"));
        EXPECT_EQ(TestDesktop().calls[0].style, MB_ICONINFORMATION);
        EXPECT_EQ(added, applied + kSamePasswords + QStringLiteral("\r\n"));
        // Refused pairs are still stored as typed, as equal passwords are.
        EXPECT_EQ(theApp.m_strOwnerPassword, pair.owner);
        EXPECT_EQ(theApp.m_strUserPassword, pair.user);
        EXPECT_EQ(theApp.m_nEncryptionLevel, -1) << "a refused press stores no level";
        EXPECT_EQ(OutputPage(), nullptr);
        EXPECT_TRUE(page.isVisible());
    }
}

/*
 * The wizard page that takes the output's owner and user passwords, encryption level and
 * permissions, checks them against the chosen level, and stores them in theApp before opening the
 * destination page. Level indexes 0 to 4 tie kLevelTexts, kCompatibilityLines, the combo entries
 * and the bits of each permission mask together. Permissions() is the one table read both when
 * boxes are enabled for a level and when grants are recorded. So a box's mask decides whether it
 * can be clicked and also whether its tick counts. OnInitDialog must run after the constructor,
 * since it fills the level list.
 */
#include "CSecuritySettingsDlg.h"

#include "CPDFDestinationPathDlg.h"
#include "CPDFEngine.h"
#include "CPDFMultipleFileDesPathDlg.h"
#include "CPelbrookProjApp.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace {

// One line per level, in kLevelTexts order; OnCbnSelchangeEncryptionLevel picks one by matching
// the combo's text against kLevelTexts.
const QString kCompatibilityLines[5] = {
    QStringLiteral("Acrobat 3 and later"), QStringLiteral("Acrobat 5 and later"),
    QStringLiteral("Acrobat 7 and later"), QStringLiteral("Acrobat 9 and later"),
    QStringLiteral("Acrobat X and later"),
};

bool IsChecked(const QCheckBox* box)
{
    return box->checkState() == Qt::Checked;
}

// Levels 3 and 4 are the two 256-bit AES entries of kLevelTexts; LevelRefusal picks its
// explanation by comparing against this.
constexpr int kFirst256BitLevel = 3;

const QString kSamePasswords =
    QStringLiteral("Owner Password and User Password cannot be same,\nplease enter another password.");

// Only A to Z fold: the comparison ignores the case of ASCII letters alone.
QString FoldAscii(QString text)
{
    for (QChar& c : text) {
        if (c >= QLatin1Char('A') && c <= QLatin1Char('Z'))
            c = QChar(c.unicode() + ('a' - 'A'));
    }
    return text;
}

// Empty when the level can hold both passwords (an empty user password means
// none). The engine's own encoder answers (the 40- and 128-bit levels store a
// password in PDFDocEncoding, the 256-bit levels as SASLprep'd UTF-8), so the
// page lets through exactly the passwords the engine encrypts with. An engine
// that lacks this check of ours leaves the question to its encryption.
QString LevelRefusal(CPDFEngine& engine, const QString& owner, const QString& user, int level)
{
    const bool ownerFits = engine.PasswordFitsStrength(owner, level);
    // An empty user password means there is none, so it counts as fitting any level.
    const bool userFits = user.isEmpty() || engine.PasswordFitsStrength(user, level);
    if (ownerFits && userFits)
        return {};
    // For example, an owner password that fails while the user password fits names only "Owner
    // password".
    const QString which = !ownerFits && !userFits ? QStringLiteral("Owner and User passwords")
                          : !ownerFits            ? QStringLiteral("Owner password")
                                                  : QStringLiteral("User password");
    const QString why = level >= kFirst256BitLevel
        ? QStringLiteral("passwords at this level may not contain control characters, emoji or other newer "
                         "symbols, or right-to-left text mixed with other text.\nPlease use other characters.")
        : QStringLiteral("this level stores only Western European letters, digits and symbols.\nPlease use other "
                         "characters or choose a 256-Bit AES encryption level.");
    // Worked case: level 1 with an unfit owner password gives "Owner password cannot be used with
    // 128-Bit RC4 encryption: this level stores only Western European...". The level must be 0 to
    // 4, since it indexes kLevelTexts.
    return QStringLiteral("%1 cannot be used with %2: %3").arg(which, CSecuritySettingsDlg::kLevelTexts[level], why);
}

// Empty when the level can protect with these passwords. Two that differ as
// typed are the same once the level has prepared them into one password (cut
// to the bytes it keeps, or SASLprep'd): whoever had the open password would
// have the owner's rights. Only the engine knows that form, and without the
// engine nothing can be checked, so the page says why.
QString PasswordRefusal(const QString& owner, const QString& user, int level)
{
    // A cheap check made before any engine loads: "Secret" and "sECRET" both fold to "secret" and
    // are refused. Letters outside A to Z are compared as typed, so those pairs are left to the
    // engine's check below.
    if (!user.isEmpty() && FoldAscii(owner) == FoldAscii(user))
        return kSamePasswords;
    // A fresh engine is made for each check. If it fails to load, its error text becomes the
    // refusal, so Next stays blocked until the engine can load.
    CPDFEngine engine;
    if (!engine.IsLoaded())
        return theApp.GetErrorText(engine.LastErrorCode());
    // Catches pairs that differ as typed but become one password once the level has prepared them.
    if (!user.isEmpty() && engine.PasswordsCoincide(owner, user, level))
        return kSamePasswords;
    return LevelRefusal(engine, owner, user, level);
}

} // namespace

// The index is the combo position and the value stored as theApp.m_nEncryptionLevel.
const QString CSecuritySettingsDlg::kLevelTexts[5] = {
    QStringLiteral("40-Bit encryption"),
    QStringLiteral("128-Bit RC4 encryption"),
    QStringLiteral("128-Bit AES encryption"),
    QStringLiteral("256-Bit AES encryption (Acrobat 9)"),
    QStringLiteral("256-Bit AES encryption"),
};

struct CSecuritySettingsDlg::Permission
{
    QCheckBox* box;
    // Pointer to the theApp member that LogGrantedPermissions sets to 1 or 0 for this box.
    int CPelbrookProjApp::*flag;
    unsigned levels; // bit n set: the box can grant at level n
};

CSecuritySettingsDlg::CSecuritySettingsDlg(CWizardPage* parent)
    : CWizardPage(parent, FrameRules{})
{
    auto* securityGroup = new QGroupBox(QStringLiteral("Output PDF Security Settings:"), this);
    Place(securityGroup, 10, 56, 360, 92);
    auto* permissionGroup = new QGroupBox(QStringLiteral("Output PDF File Permissions:"), this);
    permissionGroup->setFlat(true);
    Place(permissionGroup, 10, 155, 361, 115);

    m_editOwnerPassword = new QLineEdit(this);
    m_editOwnerPassword->setObjectName(QStringLiteral("m_editOwnerPassword"));
    Place(m_editOwnerPassword, 83, 170, 100, 13);
    m_chkRequireUserPassword = AddCheckBox(QStringLiteral("m_chkRequireUserPassword"),
                                           QStringLiteral("Require a password to open a document(User Password )"),
                                           15, 114, 200);
    m_editUserPassword = new QLineEdit(this);
    m_editUserPassword->setObjectName(QStringLiteral("m_editUserPassword"));
    Place(m_editUserPassword, 85, 127, 100, 14);
    m_chkMaskPassword = AddCheckBox(QStringLiteral("m_chkMaskPassword"),
                                    QStringLiteral("Use ' * ' to mask the password strings"), 319, 65, 39);
    // Hidden, yet OnInitDialog still applies its unticked state, so both password edits show plain
    // text.
    m_chkMaskPassword->hide();
    m_comboEncryptionLevel = new QComboBox(this);
    m_comboEncryptionLevel->setObjectName(QStringLiteral("m_comboEncryptionLevel"));
    // Wide enough for the longest entry, "256-Bit AES encryption (Acrobat 9)".
    Place(m_comboEncryptionLevel, 87, 73, 140, 12);
    m_staticCompatibility = new QLabel(this);
    m_staticCompatibility->setObjectName(QStringLiteral("m_staticCompatibility"));
    Place(m_staticCompatibility, 89, 94, 125, 8);

    auto label = [this](const QString& text, int x, int y, int width, int height) {
        auto* widget = new QLabel(text, this);
        Place(widget, x, y, width, height);
        return widget;
    };
    label(QStringLiteral("Owner Password:"), 20, 172, 58, 8);
    label(QStringLiteral("Compatibility:"), 23, 92, 44, 8);
    label(QStringLiteral("Encryption Level:"), 23, 73, 56, 8);
    label(QStringLiteral("(Allow to change user permissions.)"), 189, 173, 115, 8);

    m_chkAllowCopying = AddCheckBox(QStringLiteral("m_chkAllowCopying"),
                                    QStringLiteral("Allow Content Copying or Extraction"), 25, 210, 132);
    m_chkAllowChanging = AddCheckBox(QStringLiteral("m_chkAllowChanging"),
                                     QStringLiteral("Allow Changing the Document"), 25, 230, 111);
    m_chkAllowPrinting = AddCheckBox(QStringLiteral("m_chkAllowPrinting"),
                                     QStringLiteral("Allow Low Resolution Printing"), 25, 190, 109);
    m_chkAllowComments = AddCheckBox(QStringLiteral("m_chkAllowComments"),
                                     QStringLiteral("Allow Authoring Comments and Form Fields"), 25, 251, 153);
    m_chkAllowFormFill = AddCheckBox(QStringLiteral("m_chkAllowFormFill"),
                                     QStringLiteral("Allow Form Field Fill-in or Signing"), 208, 190, 119);
    m_chkAllowAccessibility = AddCheckBox(QStringLiteral("m_chkAllowAccessibility"),
                                          QStringLiteral("Allow Content Accessibility Enabled"), 208, 208, 128);
    m_chkAllowAssembly = AddCheckBox(QStringLiteral("m_chkAllowAssembly"),
                                     QStringLiteral("Allow Document Assembly"), 208, 228, 99);
    m_chkAllowHighResPrinting = AddCheckBox(QStringLiteral("m_chkAllowHighResPrinting"),
                                            QStringLiteral("Allow High Resolution Printing"), 208, 248, 110);
    auto* enterPassword = label(QStringLiteral("Enter Password:"), 25, 129, 54, 8);
    enterPassword->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);

    AddHelpButton(5, 278);
    m_btnBack = AddBackButton(200, 278);
    m_btnNext = AddNextButton();
    m_btnClose = AddCloseButton();

    // activated fires only on the user's choice, not on setCurrentIndex. That is why OnInitDialog
    // sets the compatibility label and the box states itself.
    connect(m_comboEncryptionLevel, &QComboBox::activated, this,
            &CSecuritySettingsDlg::OnCbnSelchangeEncryptionLevel);
    connect(m_chkMaskPassword, &QCheckBox::clicked, this, &CSecuritySettingsDlg::OnBnClickedMaskPassword);
    connect(m_chkRequireUserPassword, &QCheckBox::clicked, this,
            &CSecuritySettingsDlg::OnBnClickedRequireUserPassword);
}

QCheckBox* CSecuritySettingsDlg::AddCheckBox(const QString& name, const QString& text, int x, int y, int width)
{
    auto* box = new QCheckBox(text, this);
    box->setObjectName(name);
    Place(box, x, y, width, 10);
    return box;
}

void CSecuritySettingsDlg::OnInitDialog()
{
    CWizardPage::OnInitDialog();
    // Entries are inserted at their level index, so currentIndex() is the level.
    for (int level = 0; level < 5; ++level)
        m_comboEncryptionLevel->insertItem(level, kLevelTexts[level]);
    m_comboEncryptionLevel->setCurrentIndex(0);
    m_staticCompatibility->setText(QStringLiteral("Acrobat 3.0 and later"));
    EnableBoxesForLevel(0);
    m_chkRequireUserPassword->setChecked(false);
    // Calls the handler directly so the user-password edit starts disabled, matching the unticked
    // box.
    OnBnClickedRequireUserPassword();
    m_chkMaskPassword->setChecked(false);
    OnBnClickedMaskPassword();
}

void CSecuritySettingsDlg::OnCbnSelchangeEncryptionLevel()
{
    const int level = m_comboEncryptionLevel->currentIndex();
    const QString text = m_comboEncryptionLevel->currentText();
    // The compatibility line is chosen by text match, while the box states follow the index.
    for (int i = 0; i < 5; ++i) {
        if (text == kLevelTexts[i])
            m_staticCompatibility->setText(kCompatibilityLines[i]);
    }
    EnableBoxesForLevel(level);
}

// A box is enabled at the levels at which it can grant; its tick stays either way.
void CSecuritySettingsDlg::EnableBoxesForLevel(int level)
{
    // Example: at level 0, form fill's mask 0b00110 has bit 0 clear, so it is disabled. At level
    // 3, high-resolution printing (0b11110, bit 3 set) is enabled while form fill, accessibility
    // and assembly are not.
    for (const Permission& permission : Permissions())
        permission.box->setEnabled(permission.levels & (1u << level));
}

void CSecuritySettingsDlg::OnBnClickedRequireUserPassword()
{
    m_editUserPassword->setEnabled(IsChecked(m_chkRequireUserPassword));
}

void CSecuritySettingsDlg::OnBnClickedMaskPassword()
{
    // Both edits follow the one mask box; repaint shows the new echo at once.
    const QLineEdit::EchoMode mode = IsChecked(m_chkMaskPassword) ? QLineEdit::Password : QLineEdit::Normal;
    for (QLineEdit* edit : {m_editOwnerPassword, m_editUserPassword}) {
        edit->setEchoMode(mode);
        edit->repaint();
    }
}

void CSecuritySettingsDlg::OnBnClickedNext()
{
    theApp.LogEmptyLine();
    theApp.Log(QStringLiteral("PDF security settings for output PDF file: "));

    // Composed, so that a letter typed as a base and an accent is stored as the
    // one character it shows; the engine encodes the password as it is given.
    const QString owner = m_editOwnerPassword->text().normalized(QString::NormalizationForm_C);
    if (owner.isEmpty()) {
        Message(QStringLiteral("Owner password cannot be empty,Please enter Owner password."), MB_ICONINFORMATION,
                kProductName);
        return;
    }
    // The owner password is stored before the level check below. A refused attempt therefore
    // leaves it, and the user password, in theApp while the level and flags keep their old values.
    theApp.m_strOwnerPassword = owner;
    theApp.Log(QStringLiteral("Owner Password Applied"));

    const bool requireUser = IsChecked(m_chkRequireUserPassword);
    if (requireUser) {
        const QString user = m_editUserPassword->text().normalized(QString::NormalizationForm_C);
        if (user.isEmpty()) {
            Message(QStringLiteral("User password cannot be empty,Please enter User password."), MB_ICONINFORMATION,
                    kProductName);
            return;
        }
        theApp.m_strUserPassword = user;
        theApp.Log(QStringLiteral("User Password Applied"));
    } else {
        // Unticked means no user password: the text still in the disabled edit is ignored and the
        // checks see an empty one.
        theApp.m_strUserPassword.clear();
    }

    const int level = m_comboEncryptionLevel->currentIndex();
    // The refusal is logged and shown, and the page stays open for another attempt.
    if (const QString refusal = PasswordRefusal(owner, theApp.m_strUserPassword, level); !refusal.isEmpty()) {
        theApp.Log(refusal);
        Message(refusal, MB_ICONINFORMATION, kProductName);
        return;
    }
    // Only a fully accepted set of passwords updates the level and, below, the permission flags.
    theApp.m_nEncryptionLevel = level;
    theApp.LogEmptyLine();
    theApp.Log(QStringLiteral("Encryption Level: ") + kLevelTexts[level]);
    theApp.LogEmptyLine();
    theApp.Log(QStringLiteral("PDF User permissions for output PDF file: "));
    LogGrantedPermissions(level);
    theApp.LogEmptyLine();

    // Mode 1 leads to the single-file destination page and mode 2 to the multiple-file one; any
    // other mode opens no page after the logging.
    if (theApp.m_nMode == 1)
        OpenNextPage<CPDFDestinationPathDlg>();
    else if (theApp.m_nMode == 2)
        OpenNextPage<CPDFMultipleFileDesPathDlg>();
}

// The table order is also the order in which granted permissions are logged.
std::array<CSecuritySettingsDlg::Permission, 8> CSecuritySettingsDlg::Permissions() const
{
    // Bit n: the box grants at level n. The 40-bit handler knows only the four
    // basic permissions; the 256-bit levels keep high-resolution printing alone.
    constexpr unsigned kAll = 0b11111;
    // Bits 1 and 2 are the 128-bit RC4 and AES levels. kAbove40Bit has every bit but level 0.
    constexpr unsigned kRc4AndAes128 = 0b00110;
    constexpr unsigned kAbove40Bit = 0b11110;
    return {{
        {m_chkAllowPrinting, &CPelbrookProjApp::m_bAllowPrinting, kAll},
        {m_chkAllowCopying, &CPelbrookProjApp::m_bAllowCopying, kAll},
        {m_chkAllowChanging, &CPelbrookProjApp::m_bAllowChanging, kAll},
        {m_chkAllowComments, &CPelbrookProjApp::m_bAllowComments, kAll},
        {m_chkAllowFormFill, &CPelbrookProjApp::m_bAllowFormFill, kRc4AndAes128},
        {m_chkAllowAccessibility, &CPelbrookProjApp::m_bAllowAccessibility, kRc4AndAes128},
        {m_chkAllowAssembly, &CPelbrookProjApp::m_bAllowAssembly, kRc4AndAes128},
        {m_chkAllowHighResPrinting, &CPelbrookProjApp::m_bAllowHighResPrinting, kAbove40Bit},
    }};
}

void CSecuritySettingsDlg::LogGrantedPermissions(int level)
{
    for (const Permission& permission : Permissions()) {
        // Ticks survive level changes, so a box ticked at level 1 and left ticked after choosing
        // level 4 is recorded as not granted when its mask lacks bit 4.
        const bool granted = (permission.levels & (1u << level)) && IsChecked(permission.box);
        // Every flag is written, granted or not, so values from an earlier pass through this page
        // are overwritten.
        theApp.*permission.flag = granted ? 1 : 0;
        if (granted)
            theApp.Log(permission.box->text());
    }
}

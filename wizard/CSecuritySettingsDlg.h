// The page on which the user sets the passwords, the encryption level and the
// permissions of the protected output.
#pragma once

#include "CWizardPage.h"

#include <array>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

class CSecuritySettingsDlg final : public CWizardPage
{
    Q_OBJECT
public:
    explicit CSecuritySettingsDlg(CWizardPage* parent);

    // The entry text of each level, in list order; the position is the strength.
    static const QString kLevelTexts[5];

    void OnBnClickedNext() override;
    void OnCbnSelchangeEncryptionLevel();
    void OnBnClickedRequireUserPassword();
    void OnBnClickedMaskPassword();

protected:
    void OnInitDialog() override;

private:
    struct Permission;
    QCheckBox* AddCheckBox(const QString& name, const QString& text, int x, int y, int width);
    std::array<Permission, 8> Permissions() const;
    void EnableBoxesForLevel(int level);
    void LogGrantedPermissions(int level);

    QPushButton* m_btnNext = nullptr;
    QPushButton* m_btnClose = nullptr;
    QPushButton* m_btnBack = nullptr;
    QComboBox* m_comboEncryptionLevel = nullptr;
    QLabel* m_staticCompatibility = nullptr;
    QLineEdit* m_editOwnerPassword = nullptr;
    QLineEdit* m_editUserPassword = nullptr;
    QCheckBox* m_chkMaskPassword = nullptr;
    QCheckBox* m_chkRequireUserPassword = nullptr;
    QCheckBox* m_chkAllowPrinting = nullptr;
    QCheckBox* m_chkAllowCopying = nullptr;
    QCheckBox* m_chkAllowChanging = nullptr;
    QCheckBox* m_chkAllowComments = nullptr;
    QCheckBox* m_chkAllowFormFill = nullptr;
    QCheckBox* m_chkAllowAccessibility = nullptr;
    QCheckBox* m_chkAllowAssembly = nullptr;
    QCheckBox* m_chkAllowHighResPrinting = nullptr;
};

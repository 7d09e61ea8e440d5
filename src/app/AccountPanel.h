#pragma once

#include "app/SecondaryDialogs.h"
#include "app/SettingsWriter.h"
#include "config/UserInfo.h"
#include "config/VORNXMLConfig.h"
#include "platform/system/MessageBox.h"
#include "ui/DialogUnits.h"
#include "ui/FontStatic.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QObject>
#include <QRadioButton>
#include <array>
#include <string>

namespace app {

// The account panel of the main window: the user name box with the saved accounts, the
// password box, the two range radios, the three check boxes with their chain and the two
// delete links. Its widgets are children of the window's client area, placed from the
// template. Texts reach the core as GBK.
class CAccountPanel final : public QObject {
    Q_OBJECT

public:
    static constexpr std::size_t kMaxUsers = 10;
    static constexpr int kRangeFree = 0;
    static constexpr int kRangePaid = 1;

    // config, writer (which changes config), messageBox and dialogs must outlive the panel.
    CAccountPanel(QWidget& clientArea, const ui::CDialogUnits& units,
                  config::CVORNXMLConfig& config, CSettingsWriter& writer,
                  platform::CMessageBox& messageBox, CSecondaryDialogs& dialogs);

    // Reads the saved accounts (at most 10) and refills the user name box's sorted list,
    // keeping the last read user name in its edit field. False, the box as it was, when the
    // store cannot list them.
    bool ReloadUserList();

    // Start-up: ticks "save my account" and shows the default account when there is one,
    // with the focus as the start-up gives it.
    void PreselectDefaultAccount();

    // Reads the boxes into UserName, Password and Range. False, with a message shown and
    // the last read values kept, when a box holds text that GBK cannot hold or that is
    // longer than the client takes: an operation never runs with a stale value.
    bool ReadControls();

    [[nodiscard]] const std::string& UserName() const { return m_strUserName; }
    [[nodiscard]] const std::string& Password() const { return m_strPassword; }
    [[nodiscard]] int Range() const { return m_nRange; }

    [[nodiscard]] bool SaveAccountChecked() const { return m_chkSaveAccount->isChecked(); }
    [[nodiscard]] bool RememberPasswordChecked() const {
        return m_chkRememberPassword->isChecked();
    }
    [[nodiscard]] bool AutoLogonChecked() const { return m_chkAutoLogon->isChecked(); }
    void CheckAutoLogon() { m_chkAutoLogon->setChecked(true); }

    void SelectFreeRange();
    void ClearPassword() { m_editPassword->clear(); }

    // Focus on the user name box, all of its text selected.
    void FocusUserName();
    // Focus on the password box, its text selected.
    void FocusPassword();
    // The focus rule of the window's restore: the user name box when no name was read (with
    // the first saved account chosen), else the password box.
    void ApplyFocusRule();

    // Puts the panel into its empty state.
    void ClearAccountPanel();

    void OnDeleteCurrent();
    void OnDeleteAll();

    // The two delete links; their owner runs OnDeleteCurrent and OnDeleteAll as commands.
    ui::CFontStatic& DeleteCurrentLink() { return *m_linkDeleteCurrent; }
    ui::CFontStatic& DeleteAllLink() { return *m_linkDeleteAll; }

    QComboBox& UserBox() { return *m_comboUser; }
    QLineEdit& PasswordBox() { return *m_editPassword; }

private:
    void CreateWidgets(QWidget& clientArea, const ui::CDialogUnits& units);
    [[nodiscard]] const config::UserInfo* FindUser(std::string_view name) const;
    void ShowUser(const config::UserInfo& user);
    void OnSelectUser(int index);
    // The choices of an account not saved: no password, the free range, "save my account"
    // ticked and the two after it not.
    void ResetChoices();
    void OnSaveAccountClicked(bool checked);
    void OnRememberPasswordClicked(bool checked);
    void OnAutoLogonClicked(bool checked);
    // The default account and automatic log-on go with the account just deleted, when it was
    // the default.
    void ClearDefaultWhenDeleted();
    // After a deletion: no account read, the list as saved now, the panel empty and the focus
    // on the user name box.
    void ShowAccountsLeft();

    config::CVORNXMLConfig& m_config;
    CSettingsWriter& m_writer;
    platform::CMessageBox& m_messageBox;
    CSecondaryDialogs& m_dialogs;

    std::array<config::UserInfo, kMaxUsers> m_pUsers{};
    std::size_t m_nUsers = 0;
    std::string m_strUserName;
    std::string m_strPassword;
    int m_nRange = kRangeFree;

    QComboBox* m_comboUser = nullptr;
    QLineEdit* m_editPassword = nullptr;
    QRadioButton* m_radioFree = nullptr;
    QRadioButton* m_radioPaid = nullptr;
    QCheckBox* m_chkSaveAccount = nullptr;
    QCheckBox* m_chkRememberPassword = nullptr;
    QCheckBox* m_chkAutoLogon = nullptr;
    ui::CFontStatic* m_linkDeleteCurrent = nullptr;
    ui::CFontStatic* m_linkDeleteAll = nullptr;
};

} // namespace app

/*
 * Builds and runs the account part of the main window: the user combo, the password box, the range
 * radios, three linked check boxes and two delete links, all placed in dialog units. Saved
 * accounts are read from the config into m_pUsers and shown sorted. Choosing one fills the other
 * controls, and typing a new name resets them. ReadControls checks that both texts convert to GBK
 * within the gateway's limits before copying them into m_strUserName, m_strPassword and m_nRange.
 * Deletions go through the writer's Begin, Step and Commit, then reload the list and clear the
 * panel.
 */
#include "app/AccountPanel.h"

#include "app/ControlIds.h"
#include "app/GbkLengthValidator.h"
#include "app/WindowTexts.h"
#include "gateway/QELVORNClient.h"
#include "platform/text/GbkCodec.h"
#include "resources/StringTable.h"

#include <QCollator>
#include <algorithm>
#include <span>

namespace app {
namespace {

// A label of the template, which names the control beside it for a screen reader.
QLabel* AddLabel(QWidget& parent, const ui::CDialogUnits& units, std::string_view text,
                 QWidget* buddy, QRect rect) {
    auto* label = new QLabel(Text(text), &parent);
    units.Place(*label, 0, rect.x(), rect.y(), rect.width(), rect.height());
    if (buddy != nullptr) {
        label->setBuddy(buddy);
        // The accessible name drops the colon, so a label "Password:" gives the name "Password".
        buddy->setAccessibleName(Text(text).remove(QLatin1Char(':')));
    }
    return label;
}

template <typename Widget>
Widget* AddControl(QWidget& parent, const ui::CDialogUnits& units, std::string_view text, int id,
                   QRect rect) {
    auto* widget = new Widget(Text(text), &parent);
    units.Place(*widget, id, rect.x(), rect.y(), rect.width(), rect.height());
    widget->setAccessibleName(Text(text));
    return widget;
}

} // namespace

CAccountPanel::CAccountPanel(QWidget& clientArea, const ui::CDialogUnits& units,
                             config::CVORNXMLConfig& config, CSettingsWriter& writer,
                             platform::CMessageBox& messageBox, CSecondaryDialogs& dialogs)
    : QObject(&clientArea), m_config(config), m_writer(writer), m_messageBox(messageBox),
      m_dialogs(dialogs) {
    CreateWidgets(clientArea, units);
    // activated is emitted only for a choice the user makes, not for setCurrentIndex. Code that
    // selects an item itself must call OnSelectUser, as ApplyFocusRule does.
    connect(m_comboUser, &QComboBox::activated, this, &CAccountPanel::OnSelectUser);
    // A name typed anew is no saved account's: its choices start afresh.
    connect(m_comboUser->lineEdit(), &QLineEdit::textEdited, this, &CAccountPanel::ResetChoices);
    connect(m_chkSaveAccount, &QCheckBox::clicked, this, &CAccountPanel::OnSaveAccountClicked);
    connect(m_chkRememberPassword, &QCheckBox::clicked, this,
            &CAccountPanel::OnRememberPasswordClicked);
    connect(m_chkAutoLogon, &QCheckBox::clicked, this, &CAccountPanel::OnAutoLogonClicked);
}

void CAccountPanel::CreateWidgets(QWidget& clientArea, const ui::CDialogUnits& units) {
    auto* group = new QGroupBox(Text(texts::kAccountGroup), &clientArea);
    units.Place(*group, 0, 7, 43, 161, 116);
    // The group box is a sibling of the controls drawn over it, so it is lowered to stay behind
    // them.
    group->lower();

    m_comboUser = new QComboBox(&clientArea);
    m_comboUser->setEditable(true);
    // Enter does not add a typed name to the list; the items come only from the config.
    m_comboUser->setInsertPolicy(QComboBox::NoInsert);
    // Inline completion would turn a typed name into a longer saved one unnoticed.
    m_comboUser->setCompleter(nullptr);
    m_comboUser->setMaxVisibleItems(static_cast<int>(kMaxUsers));
    // The validators bound the length in GBK bytes, the same limits ReadControls checks.
    m_comboUser->lineEdit()->setValidator(
        new CGbkLengthValidator(gateway::kMaxUserNameLength, m_comboUser));
    units.Place(*m_comboUser, kIdUserBox, 66, 56, 94, 13);
    AddLabel(clientArea, units, texts::kUserNameLabel, m_comboUser, {16, 58, 40, 8});

    m_editPassword = new QLineEdit(&clientArea);
    m_editPassword->setEchoMode(QLineEdit::Password);
    m_editPassword->setValidator(
        new CGbkLengthValidator(gateway::kMaxPasswordLength, m_editPassword));
    units.Place(*m_editPassword, kIdPasswordBox, 66, 75, 94, 12);
    AddLabel(clientArea, units, texts::kPasswordLabel, m_editPassword, {16, 77, 40, 8});

    QLabel* rangeLabel = AddLabel(clientArea, units, texts::kRangeLabel, nullptr, {16, 95, 50, 8});
    m_radioFree =
        AddControl<QRadioButton>(clientArea, units, texts::kFree, kIdRadioFree, {74, 94, 40, 10});
    m_radioPaid =
        AddControl<QRadioButton>(clientArea, units, texts::kPaid, kIdRadioPaid, {121, 94, 40, 10});
    // The label names the pair: it labels the first radio, and both carry it as description.
    rangeLabel->setBuddy(m_radioFree);
    for (QRadioButton* radio : {m_radioFree, m_radioPaid}) {
        radio->setAccessibleDescription(Text(texts::kRangeLabel).remove(QLatin1Char(':')));
    }
    m_radioFree->setChecked(true);

    m_chkSaveAccount = AddControl<QCheckBox>(clientArea, units, texts::kSaveAccount, kIdSaveAccount,
                                             {24, 111, 67, 14});
    m_chkRememberPassword = AddControl<QCheckBox>(clientArea, units, texts::kRememberPassword,
                                                  kIdRememberPassword, {24, 126, 67, 14});
    m_chkAutoLogon = AddControl<QCheckBox>(clientArea, units, texts::kAutoLogon, kIdAutoLogon,
                                           {24, 141, 67, 14});
    m_linkDeleteCurrent = AddControl<ui::CFontStatic>(clientArea, units, texts::kDeleteCurrent,
                                                      kIdDeleteCurrent, {93, 113, 70, 11});
    m_linkDeleteAll = AddControl<ui::CFontStatic>(clientArea, units, texts::kDeleteAll,
                                                  kIdDeleteAll, {93, 128, 70, 11});
}

bool CAccountPanel::ReloadUserList() {
    std::size_t count = 0;
    // On failure, m_nUsers and the combo keep their previous contents.
    if (!m_config.GetUserList(std::span(m_pUsers), count)) {
        return false;
    }
    m_nUsers = count;
    QStringList names;
    for (std::size_t index = 0; index < m_nUsers; ++index) {
        names << FromGbk(m_pUsers[index].username.View());
    }
    // The combo order differs from m_pUsers, so lookups go by name through FindUser, never by
    // index.
    QCollator collator;
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    std::sort(names.begin(), names.end(), collator);
    m_comboUser->clear();
    m_comboUser->addItems(names);
    // Clearing the combo would leave an item showing. Index -1 followed by setEditText shows the
    // last read name instead.
    m_comboUser->setCurrentIndex(-1);
    m_comboUser->setEditText(FromGbk(m_strUserName));
    return true;
}

const config::UserInfo* CAccountPanel::FindUser(std::string_view name) const {
    const auto users = std::span(m_pUsers).first(m_nUsers);
    const auto found = std::find_if(users.begin(), users.end(), [name](const auto& user) {
        return user.username.View() == name;
    });
    return found == users.end() ? nullptr : &*found;
}

void CAccountPanel::PreselectDefaultAccount() {
    m_chkSaveAccount->setChecked(true);
    config::UserText defaultName;
    // A default that is empty, unreadable or absent from the combo (exact, case-sensitive match)
    // counts as no default.
    const bool haveDefault = m_config.GetDefaultUser(defaultName) && !defaultName.View().empty() &&
                             m_comboUser->findText(FromGbk(defaultName.View()),
                                                   Qt::MatchExactly | Qt::MatchCaseSensitive) >= 0;
    const config::UserInfo* user = haveDefault ? FindUser(defaultName.View()) : nullptr;
    if (user == nullptr) {
        m_comboUser->setFocus();
        // Without a default, the first sorted name is only shown. setCurrentIndex emits no
        // activated, so the other controls are not filled from it.
        if (m_comboUser->count() > 0) {
            m_comboUser->setCurrentIndex(0);
        }
        return;
    }
    m_comboUser->setCurrentIndex(m_comboUser->findText(FromGbk(user->username.View())));
    if (user->savePassword) {
        m_editPassword->setText(FromGbk(user->password.View()));
    }
    // Any other access value leaves the radios as they were.
    if (user->access == config::ACCESS_DOMESTIC) {
        m_radioFree->setChecked(true);
    } else if (user->access == config::ACCESS_OVERALL) {
        m_radioPaid->setChecked(true);
    }
    m_chkRememberPassword->setChecked(user->savePassword);
    // Auto-logon is cleared when the password is not saved, but it is never set here.
    if (!user->savePassword) {
        m_chkAutoLogon->setChecked(false);
    }
    m_editPassword->setFocus();
}

bool CAccountPanel::ReadControls() {
    const platform::ConvertedText userName =
        platform::Utf8ToGbk(m_comboUser->currentText().toStdString());
    const platform::ConvertedText password =
        platform::Utf8ToGbk(m_editPassword->text().toStdString());
    std::string_view refusal;
    // The checks run in order: user name not GBK, user name too long, password not GBK, password
    // too long. Only the first failure is reported.
    bool userNameRefused = true;
    if (!userName.Ok()) {
        refusal = texts::kUserNameNotGbk;
    } else if (userName.text.size() > gateway::kMaxUserNameLength) {
        refusal = texts::kUserNameTooLong;
    } else if (!password.Ok()) {
        refusal = texts::kPasswordNotGbk;
        userNameRefused = false;
    } else if (password.text.size() > gateway::kMaxPasswordLength) {
        refusal = texts::kPasswordTooLong;
        userNameRefused = false;
    }
    if (!refusal.empty()) {
        m_messageBox.Inform(Gbk(refusal));
        // The user corrects the box that was refused.
        if (userNameRefused) {
            FocusUserName();
        } else {
            FocusPassword();
        }
        return false;
    }
    // The members change only when both texts pass; a refusal keeps the previous values.
    m_strUserName = userName.text;
    m_strPassword = password.text;
    m_nRange = m_radioPaid->isChecked() ? kRangePaid : kRangeFree;
    return true;
}

void CAccountPanel::SelectFreeRange() {
    m_radioFree->setChecked(true);
}

void CAccountPanel::FocusUserName() {
    m_comboUser->setFocus();
    m_comboUser->lineEdit()->selectAll();
}

void CAccountPanel::FocusPassword() {
    m_editPassword->setFocus();
    m_editPassword->selectAll();
}

void CAccountPanel::ApplyFocusRule() {
    // The choice rests on the name from the last ReadControls or preselection, not on what the
    // combo shows now.
    if (!m_strUserName.empty()) {
        FocusPassword();
        return;
    }
    m_comboUser->setFocus();
    // The list request with index 0 picks the first saved account of the sorted list.
    if (m_comboUser->currentText().isEmpty() && m_comboUser->count() > 0) {
        m_comboUser->setCurrentIndex(0);
        // The call is explicit because setCurrentIndex emits no activated.
        OnSelectUser(0);
    }
}

void CAccountPanel::ShowUser(const config::UserInfo& user) {
    m_editPassword->setText(user.savePassword ? FromGbk(user.password.View()) : QString());
    (user.access == config::ACCESS_OVERALL ? m_radioPaid : m_radioFree)->setChecked(true);
    m_chkSaveAccount->setChecked(true);
    m_chkRememberPassword->setChecked(user.savePassword);
    bool autoLogon = false;
    if (user.savePassword) {
        config::UserText defaultName;
        // Auto-logon is shown only for the default user whose password is saved, with auto-logon
        // set in the config.
        autoLogon = m_config.GetDefaultUser(defaultName) &&
                    defaultName.View() == user.username.View() && m_config.GetAutoLogon();
    }
    m_chkAutoLogon->setChecked(autoLogon);
}

void CAccountPanel::OnSelectUser(int index) {
    const platform::ConvertedText name =
        platform::Utf8ToGbk(m_comboUser->itemText(index).toStdString());
    // A name that does not convert to GBK, or that names no saved account, leaves the controls
    // untouched.
    if (const config::UserInfo* user = name.Ok() ? FindUser(name.text) : nullptr) {
        ShowUser(*user);
    }
}

void CAccountPanel::ResetChoices() {
    m_editPassword->clear();
    m_radioFree->setChecked(true);
    m_chkSaveAccount->setChecked(true);
    m_chkRememberPassword->setChecked(false);
    m_chkAutoLogon->setChecked(false);
}

// The three boxes form a chain: auto-logon needs a remembered password, which needs a saved
// account. clicked fires only on user clicks, so these setChecked calls do not cascade into
// further handlers.
void CAccountPanel::OnSaveAccountClicked(bool checked) {
    if (!checked) {
        m_chkRememberPassword->setChecked(false);
        m_chkAutoLogon->setChecked(false);
    }
}

void CAccountPanel::OnRememberPasswordClicked(bool checked) {
    if (checked) {
        m_chkSaveAccount->setChecked(true);
    } else {
        m_chkAutoLogon->setChecked(false);
    }
}

void CAccountPanel::OnAutoLogonClicked(bool checked) {
    if (checked) {
        m_chkSaveAccount->setChecked(true);
        m_chkRememberPassword->setChecked(true);
    }
}

void CAccountPanel::ClearAccountPanel() {
    m_comboUser->setCurrentIndex(-1);
    m_comboUser->setEditText(QString());
    ResetChoices();
    if (QWidget* window = m_comboUser->window()) {
        // repaint draws at once instead of waiting for the event loop.
        window->repaint();
    }
}

void CAccountPanel::OnDeleteCurrent() {
    // An empty name passes ReadControls and is caught by the next check.
    if (!ReadControls()) {
        return;
    }
    if (m_strUserName.empty()) {
        m_messageBox.Inform(resources::LoadResString(resources::IDS_CHOOSE_ACCOUNT));
        return;
    }
    if (!m_dialogs.ConfirmDeleteCurrent()) {
        return;
    }
    // Decided on the file as it is now, which another program may have changed.
    m_writer.Begin();
    // A local array is used so that m_pUsers keeps the list as shown until ShowAccountsLeft
    // reloads it.
    std::array<config::UserInfo, kMaxUsers> current{};
    std::size_t count = 0;
    const bool saved =
        m_config.GetUserList(std::span(current), count) &&
        std::any_of(
            current.begin(), current.begin() + static_cast<std::ptrdiff_t>(count),
            [this](const config::UserInfo& user) { return user.username.View() == m_strUserName; });
    // When the name is not in the file, no deletion runs, yet the default is still cleared and
    // committed. When it is, both happen only if Step accepts the deletion's result.
    if (!saved || m_writer.Step(m_config.DeleteUser(m_strUserName))) {
        ClearDefaultWhenDeleted();
        [[maybe_unused]] const bool written = m_writer.Commit();
    }
    // The list is refreshed whether or not the write went through.
    ShowAccountsLeft();
}

void CAccountPanel::ClearDefaultWhenDeleted() {
    config::UserText defaultName;
    if (m_config.GetDefaultUser(defaultName) && defaultName.View() == m_strUserName) {
        // An empty name leaves the default's name in place and answers true; start-up
        // takes a default that names no saved account for none.
        [[maybe_unused]] const bool kept = m_config.SetDefaultUser({});
        m_config.SetAutoLogon(false);
    }
}

void CAccountPanel::ShowAccountsLeft() {
    // The name is cleared first, so ReloadUserList's setEditText shows an empty box.
    m_strUserName.clear();
    ReloadUserList();
    ClearAccountPanel();
    m_comboUser->setFocus();
}

void CAccountPanel::OnDeleteAll() {
    if (!m_dialogs.ConfirmDeleteAll()) {
        return;
    }
    m_writer.Begin();
    // Commit runs only when Step accepts the result of deleting every user.
    if (m_writer.Step(m_config.DeleteAllUsers())) {
        // As above: the default's name stays, and answers true.
        [[maybe_unused]] const bool kept = m_config.SetDefaultUser({});
        m_config.SetAutoLogon(false);
        [[maybe_unused]] const bool written = m_writer.Commit();
    }
    ShowAccountsLeft();
}

} // namespace app

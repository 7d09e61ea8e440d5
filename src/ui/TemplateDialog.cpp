/*
 * Builds a fixed-size modal dialog from template rectangles in dialog units. The constructor picks
 * a dialog font fitted to the template's client size and sizes the window from it. Each Add method
 * creates one child control, hands it to Place, then wires or names it. Place converts the
 * rectangle through the shared CDialogUnits and, for any control but a group box, widens the group
 * boxes already present around it. A group added later is not widened, so a group must be added
 * before the controls it frames.
 */
#include "ui/TemplateDialog.h"

#include "ui/Icons.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <algorithm>

namespace ui {
namespace {

// How far, in dialog units, a framed control keeps from its group box's frame: below it and
// at its sides (above it is the group's title).
constexpr int kFrameClearanceY = 3;
constexpr int kFrameClearanceX = 2;

} // namespace

// The font is chosen from the template size first, because m_units converts this window's size and
// every later control rectangle with it.
CTemplateDialog::CTemplateDialog(QWidget* parent, const QString& caption, int width, int height)
    : QDialog(parent, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                          Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint),
      m_units(DialogFont(QSize(width, height))) {
    // Set before any control exists, so every child inherits the dialog font and matches the unit
    // conversion.
    setFont(m_units.Font());
    setWindowTitle(caption);
    setAccessibleName(caption);
    setFixedSize(m_units.Size(width, height));
    setModal(true);
}

void CTemplateDialog::Place(QWidget& control, int id, QRect dialogUnits) const {
    m_units.Place(control, id, dialogUnits.x(), dialogUnits.y(), dialogUnits.width(),
                  dialogUnits.height());
    // A group box would find itself among the children, contain its own centre and grow by the
    // clearance on every side.
    if (qobject_cast<QGroupBox*>(&control) == nullptr) {
        ClearGroupFrames(control);
    }
}

// Some templates put buttons a unit from their group box's lower edge, where the frame line
// runs through them at larger fonts: the group grows around the control instead, as far as
// the window allows.
void CTemplateDialog::ClearGroupFrames(const QWidget& control) const {
    const QRect placed = control.geometry();
    const QRect window = rect();
    for (QGroupBox* group : findChildren<QGroupBox*>(Qt::FindDirectChildrenOnly)) {
        QRect frame = group->geometry();
        // Only groups that contain the control's centre grow; a group the control merely touches
        // is left alone.
        if (!frame.contains(placed.center())) {
            continue;
        }
        const int clearX = m_units.X(kFrameClearanceX);
        const int clearY = m_units.Y(kFrameClearanceY);
        // Each edge only ever moves outward and never past the window. Example: group left 10 px,
        // control left 11 px, clearance 4 px gives min(10, 7) = 7, then max(7, 0) = 7. The top is
        // left as it is, since the title runs there.
        frame.setLeft(std::max(std::min(frame.left(), placed.left() - clearX), window.left()));
        frame.setRight(std::min(std::max(frame.right(), placed.right() + clearX), window.right()));
        frame.setBottom(
            std::min(std::max(frame.bottom(), placed.bottom() + clearY), window.bottom()));
        group->setGeometry(frame);
    }
}

QLabel* CTemplateDialog::AddText(const QString& text, int id, QRect dialogUnits, bool wrap) {
    auto* label = new QLabel(text, this);
    label->setWordWrap(wrap);
    label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    label->setTextFormat(Qt::PlainText);
    Place(*label, id, dialogUnits);
    // A screen reader announces the dialog with what it says, not only its caption.
    const QString description = accessibleDescription();
    // Descriptions accumulate, one line per text in the order the texts are added.
    setAccessibleDescription(description.isEmpty() ? text : description + QLatin1Char('\n') + text);
    return label;
}

QLabel* CTemplateDialog::AddIcon(int resourceId, const QString& name, QRect dialogUnits) {
    auto* label = new QLabel(this);
    Place(*label, 0, dialogUnits);
    // The icon is square: a 20 x 16 px rectangle gives a 16 px side.
    const int side = std::min(label->width(), label->height());
    // Rendered at the screen's pixel ratio, so the picture stays sharp on scaled screens.
    label->setPixmap(ResourceIcon(resourceId).pixmap(QSize(side, side), devicePixelRatioF()));
    label->setAlignment(Qt::AlignCenter);
    label->setAccessibleName(name);
    return label;
}

QGroupBox* CTemplateDialog::AddGroup(const QString& title, QRect dialogUnits) {
    auto* group = new QGroupBox(title, this);
    Place(*group, 0, dialogUnits);
    return group;
}

QPushButton* CTemplateDialog::AddButton(const QString& text, int id, QRect dialogUnits) {
    auto* button = new QPushButton(text, this);
    Place(*button, id, dialogUnits);
    // Buttons other than OK are kept from becoming the default when focused, so Enter keeps
    // meaning OK.
    if (id == kIdOk) {
        button->setDefault(true);
        connect(button, &QPushButton::clicked, this, &QDialog::accept);
    } else if (id == kIdCancel) {
        connect(button, &QPushButton::clicked, this, &QDialog::reject);
    } else {
        button->setAutoDefault(false);
    }
    return button;
}

QCheckBox* CTemplateDialog::AddCheck(const QString& text, int id, QRect dialogUnits) {
    auto* check = new QCheckBox(text, this);
    Place(*check, id, dialogUnits);
    return check;
}

QLineEdit* CTemplateDialog::AddEdit(int id, QLabel& label, QRect dialogUnits) {
    auto* edit = new QLineEdit(this);
    Place(*edit, id, dialogUnits);
    QString name = label.text();
    // Trailing ASCII and full-width colons are dropped, however many there are: "目标：" becomes
    // "目标".
    while (name.endsWith(QLatin1Char(':')) || name.endsWith(QChar(0xFF1A))) {
        name.chop(1);
    }
    edit->setAccessibleName(name);
    // The buddy lets the label's mnemonic move focus into the edit box.
    label.setBuddy(edit);
    return edit;
}

} // namespace ui

#pragma once

#include <QAbstractButton>

namespace ui {

// The popup's close mark: its icon on the popup's own face, a faint shade behind it while
// the mouse is over it and a deeper one while it is pressed, so it never turns into a
// framed box that hides the band it sits on.
class CPopupCloseButton final : public QAbstractButton {
    Q_OBJECT

public:
    explicit CPopupCloseButton(QWidget* parent = nullptr);

    [[nodiscard]] bool IsHovered() const { return m_hovered; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    void SetHovered(bool hovered);

    bool m_hovered = false;
};

} // namespace ui

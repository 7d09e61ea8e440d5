/*
 * Implements the announcement popup. The feed's thread calls AddMessage and Popup; each reserves
 * state under m_lock, then queues the widget work (ShowLine, SlideIn) to the UI thread. Once
 * shown, a single-shot timer drives CheckAutoHide, which re-arms itself until the popup should go,
 * then starts the fade. The fade's end and the close button both reach ClearLines, which empties
 * the lines, marks the popup hidden and frees all four slots, so AddMessage accepts again. Enter
 * and leave events keep the cursor flag and the activity time that the check reads.
 */
#include "ui/VORNNotificationBox.h"

#include "announce/VORNNotificationMessage.h"
#include "ui/Icons.h"
#include "ui/LinkStatic.h"
#include "ui/PopupCloseButton.h"
#include "ui/QtGbk.h"
#include "ui/WindowPlatform.h"

#include <QEnterEvent>
#include <QGuiApplication>
#include <QPainter>
#include <QPropertyAnimation>
#include <QScreen>
#include <QVariantAnimation>
#include <algorithm>
#include <ctime>

namespace ui {
namespace {

constexpr int kWidth = 160; // template 168, dialog units
constexpr int kHeight = 86;
constexpr int kCloseId = 1047;
constexpr int kMoreId = 1046;
constexpr int kEdgeGap = 2;            // pixels between the popup and the work area's edges
// Checks are armed to land 7 seconds after the last activity, one past the hide threshold. A check
// that arrives on time therefore finds the threshold passed.
constexpr std::int64_t kHideAfter = 6; // seconds
constexpr std::int64_t kRecheckAfter = 7;
// While the cursor stays on the popup, it is polled at this interval instead of fading.
constexpr std::chrono::milliseconds kCursorRecheck{6000};
// The face's band that carries the heading and the close mark: its top 30 of 140 rows.
constexpr int kBandRows = 30;
constexpr int kFaceRows = 140;

} // namespace

// The popup's font is fitted to its own template size, like the dialogs'.
CVORNNotificationBox::CVORNNotificationBox(const std::string& gatewayHost,
                                           platform::CMessageBox& messages, Clock clock,
                                           QWidget* parent)
    : QWidget(parent, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint |
                          Qt::WindowDoesNotAcceptFocus),
      m_clock(std::move(clock)), m_units(DialogFont(QSize(kWidth, kHeight))) {
    // Announcements must not take the keyboard from what the user is typing.
    setAttribute(Qt::WA_ShowWithoutActivating);
    setFont(m_units.Font());
    setFixedSize(m_units.Size(kWidth, kHeight));
    setAccessibleName(QStringLiteral("校园网公告"));
    CreateControls(gatewayHost, messages);

    // Single shot: each check decides whether and when to run again.
    m_autoHideTimer.setSingleShot(true);
    connect(&m_autoHideTimer, &QTimer::timeout, this, &CVORNNotificationBox::CheckAutoHide);
    // The slide animates the window's position, from below the work area up to its corner.
    m_slide = new QPropertyAnimation(this, "pos", this);
    m_slide->setDuration(static_cast<int>(kSlideTime.count()));
    m_slide->setEasingCurve(QEasingCurve::OutCubic);
    // Where the platform cannot make the window translucent, the fade keeps its time but
    // leaves the window as it is.
    m_fade = new QVariantAnimation(this);
    m_fade->setDuration(static_cast<int>(kFadeTime.count()));
    m_fade->setStartValue(1.0);
    m_fade->setEndValue(0.0);
    // Without this connection the fade runs only as a timer, and its end still hides the window.
    if (PlatformFadesWindows()) {
        connect(m_fade, &QVariantAnimation::valueChanged, this,
                [this](const QVariant& opacity) { setWindowOpacity(opacity.toDouble()); });
    }
    // The fade's end goes through the same path as a close, so the lines are freed either way.
    connect(m_fade, &QVariantAnimation::finished, this, &CVORNNotificationBox::ClearLines);
}

CVORNNotificationBox::~CVORNNotificationBox() = default;

// Whole seconds since 1970, so elapsed times are whole seconds.
std::int64_t CVORNNotificationBox::SystemClock() {
    return static_cast<std::int64_t>(std::time(nullptr));
}

void CVORNNotificationBox::CreateControls(const std::string& gatewayHost,
                                          platform::CMessageBox& messages) {
    m_closeButton = new CPopupCloseButton(this);
    m_closeButton->setIcon(ResourceIcon(resources::IDI_CLOSE));
    m_closeButton->setAccessibleName(QStringLiteral("关闭"));
    m_closeButton->setToolTip(QStringLiteral("关闭"));
    m_closeButton->setObjectName(QStringLiteral("id%1").arg(kCloseId));
    m_closeButton->setGeometry(CloseMarkRect());
    // The icon takes two thirds of the button's height.
    const int iconSide = m_closeButton->height() * 2 / 3;
    m_closeButton->setIconSize(QSize(iconSide, iconSide));
    connect(m_closeButton, &QAbstractButton::clicked, this, &CVORNNotificationBox::OnClose);

    for (int line = 0; line < kLineCount; ++line) {
        auto* link = new CLinkStatic(messages, this);
        link->setTextFormat(Qt::PlainText);
        // Line n sits at y = 20 + 13n dialog units (20, 33, 46, 59), 144 wide and 11 high.
        m_units.Place(*link, kLineIds.at(line), 5, 20 + 13 * line, 144, 11);
        // A line stays disabled and hidden until ShowLine fills it.
        link->setEnabled(false);
        link->hide();
        m_lines.at(line) = link;
    }
    m_moreLink = new CLinkStatic(messages, this);
    m_moreLink->setText(QStringLiteral("更多"));
    // "更多" is filled at construction and is never cleared by ClearLines.
    m_moreLink->SetCommand(QStringLiteral("https://") + QString::fromStdString(gatewayHost));
    m_units.Place(*m_moreLink, kMoreId, 138, 73, 17, 8);
}

QRect CVORNNotificationBox::CloseMarkRect() const {
    // A square at the right end of the band, centred on it; the template's icon (148, 2,
    // 21 x 20) would reach past the window's edge and sit low on the band's lower edge.
    const int band = height() * kBandRows / kFaceRows;
    const int side = band * 4 / 5;
    const int margin = (band - side) / 2;
    return {width() - side - margin, margin, side, side};
}

bool CVORNNotificationBox::AddMessage(const announce::CVORNNotificationMessage& message) {
    int line = 0;
    {
        // The line is reserved under the lock, so two feed calls never get the same slot; the
        // widget is filled later on the UI thread.
        const std::lock_guard lock(m_lock);
        // While showing or fading, m_hidden is false until ClearLines runs, so new messages wait
        // for the next round.
        if (!m_hidden) {
            return false;
        }
        // The lowest free slot is taken, so numbering restarts at 1 after each clear.
        const auto free = std::find(m_lineFree.begin(), m_lineFree.end(), true);
        if (free == m_lineFree.end()) {
            return false;
        }
        line = static_cast<int>(free - m_lineFree.begin());
        *free = false;
    }
    // The number comes from the slot: slot 2 gives "3. ".
    const QString text = QStringLiteral("%1. ").arg(line + 1) + FromGbk(message.Title());
    const QString url = FromGbk(message.Url());
    // Queued to the popup's thread; the feed returns without waiting for the widget.
    QMetaObject::invokeMethod(
        this, [this, line, text, url] { ShowLine(line, text, url); }, Qt::QueuedConnection);
    return true;
}

bool CVORNNotificationBox::Popup() {
    {
        const std::lock_guard lock(m_lock);
        // A popup with every line free has nothing to show.
        if (!m_hidden ||
            std::all_of(m_lineFree.begin(), m_lineFree.end(), [](bool f) { return f; })) {
            return false;
        }
        m_hidden = false;
        // The 6-second count starts at the slide-in.
        m_lastActive = m_clock();
    }
    QMetaObject::invokeMethod(
        this, [this] { SlideIn(); }, Qt::QueuedConnection);
    return true;
}

bool CVORNNotificationBox::IsShowing() const {
    const std::lock_guard lock(m_lock);
    return !m_hidden;
}

void CVORNNotificationBox::ShowLine(int line, const QString& text, const QString& url) {
    CLinkStatic* link = m_lines.at(line);
    // The visible text is elided to the line's pixel width; the full title stays in the accessible
    // name and tooltip.
    link->setText(link->fontMetrics().elidedText(text, Qt::ElideRight, link->width()));
    link->setAccessibleName(text);
    link->setToolTip(text);
    link->SetCommand(url);
    link->setEnabled(true);
    link->show();
}

void CVORNNotificationBox::SlideIn() {
    const QScreen* screen = QGuiApplication::primaryScreen();
    // Without a primary screen, an 800 x 600 area is assumed.
    const QRect area = screen != nullptr ? screen->availableGeometry() : QRect(0, 0, 800, 600);
    // The bottom-right corner of the work area, kEdgeGap px inside both edges.
    const QPoint target(area.x() + area.width() - width() - kEdgeGap,
                        area.y() + area.height() - height() - kEdgeGap);
    // The popup starts opaque, whatever an earlier fade left.
    m_fade->stop();
    ResetOpacity();
    // The start point is just below the work area, so the window rises into view.
    m_slide->setStartValue(QPoint(target.x(), area.y() + area.height()));
    m_slide->setEndValue(target);
    move(m_slide->startValue().toPoint());
    // Input was switched off by the previous fade.
    TakeInput(true);
    show();
    raise();
    m_slide->start();
    // The first check falls at 7 seconds.
    ArmCheck(std::chrono::seconds(kRecheckAfter));
}

void CVORNNotificationBox::CheckAutoHide() {
    // Stopped first, so a direct call (as tests make) never leaves an older check armed.
    m_autoHideTimer.stop();
    std::int64_t elapsed = 0;
    {
        const std::lock_guard lock(m_lock);
        // No check while hidden or already fading.
        if (m_hidden || m_fade->state() == QAbstractAnimation::Running) {
            return;
        }
        elapsed = m_clock() - m_lastActive;
    }
    if (m_cursorInside) {
        ArmCheck(kCursorRecheck);
    } else if (elapsed >= kHideAfter) {
        FadeOut();
    } else {
        // Example: elapsed 2 arms 5 s, and that check sees 7 ≥ 6 and fades. A negative elapsed
        // counts as 0, so the delay never exceeds 7 s.
        ArmCheck(std::chrono::seconds(kRecheckAfter - std::max<std::int64_t>(elapsed, 0)));
    }
}

std::chrono::milliseconds CVORNNotificationBox::PendingCheck() const {
    // -1 ms marks that no check is armed.
    return std::chrono::milliseconds(m_autoHideTimer.isActive() ? m_autoHideTimer.interval() : -1);
}

void CVORNNotificationBox::SetAnimationTimes(std::chrono::milliseconds slide,
                                             std::chrono::milliseconds fade) {
    m_slide->setDuration(static_cast<int>(slide.count()));
    m_fade->setDuration(static_cast<int>(fade.count()));
}

void CVORNNotificationBox::ArmCheck(std::chrono::milliseconds delay) {
    m_autoHideTimer.start(delay);
}

void CVORNNotificationBox::FadeOut() {
    // Disabling would grey the texts for the whole fade; the popup only stops taking clicks.
    TakeInput(false);
    m_fade->start();
}

void CVORNNotificationBox::TakeInput(bool take) {
    // Every descendant is included: the four lines, "更多" and the close button. With the attribute
    // set, clicks pass through them to the popup.
    for (QWidget* control : findChildren<QWidget*>()) {
        control->setAttribute(Qt::WA_TransparentForMouseEvents, !take);
    }
}

// Opacity is only touched where it is ever changed, to avoid Qt's warnings elsewhere.
void CVORNNotificationBox::ResetOpacity() {
    if (PlatformFadesWindows()) {
        setWindowOpacity(1.0);
    }
}

// All three are stopped, so no slide, fade end or check fires after the close.
void CVORNNotificationBox::OnClose() {
    m_autoHideTimer.stop();
    m_slide->stop();
    m_fade->stop();
    ClearLines();
}

void CVORNNotificationBox::ClearLines() {
    // The window goes first, then the lines are emptied out of sight.
    hide();
    ResetOpacity();
    for (CLinkStatic* line : m_lines) {
        line->clear();
        line->setAccessibleName(QString());
        line->setToolTip(QString());
        line->setEnabled(false);
        line->hide();
    }
    m_cursorInside = false;
    {
        const std::lock_guard lock(m_lock);
        m_hidden = true;
        // State is released last. A line the feed reserves from here on is filled by a ShowLine
        // queued behind this call, so it is not wiped.
        m_lineFree.fill(true);
    }
    emit hidden();
}

void CVORNNotificationBox::paintEvent(QPaintEvent* /*event*/) {
    const qreal scale = devicePixelRatioF();
    // The background is re-rendered only when the size in device pixels changes, for instance on a
    // screen of another scale.
    if (m_background.size() != size() * scale) {
        m_background = ResourcePixmap(resources::IDB_POPUP_BACKGROUND, size(), scale);
    }
    QPainter painter(this);
    painter.drawPixmap(0, 0, m_background);
}

void CVORNNotificationBox::enterEvent(QEnterEvent* event) {
    // While this flag is set, CheckAutoHide only re-polls.
    m_cursorInside = true;
    QWidget::enterEvent(event);
}

void CVORNNotificationBox::leaveEvent(QEvent* event) {
    // Leaving restarts the 6-second count, but only while the popup is showing.
    m_cursorInside = false;
    {
        const std::lock_guard lock(m_lock);
        if (!m_hidden) {
            m_lastActive = m_clock();
        }
    }
    QWidget::leaveEvent(event);
}

} // namespace ui

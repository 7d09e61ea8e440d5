/*
 * Gives assistive tools a Link role for CLinkStatic and CFontStatic widgets. The interface's name
 * is the accessible name, or the label's text when that is empty. It also offers one press action
 * that calls the widget's Activate(). A factory recognises those two classes, and
 * InstallLinkAccessibility registers it with QAccessible once per process.
 */
#include "ui/LinkAccessible.h"

#include "ui/FontStatic.h"
#include "ui/LinkStatic.h"

#include <QAccessibleWidget>

namespace ui {
namespace {

class CLinkAccessible final : public QAccessibleWidget {
public:
    explicit CLinkAccessible(QWidget* widget) : QAccessibleWidget(widget, QAccessible::Link) {}

    [[nodiscard]] QString text(QAccessible::Text kind) const override {
        if (kind != QAccessible::Name) {
            return QAccessibleWidget::text(kind);
        }
        const QString name = widget()->accessibleName();
        // The cast holds because LinkFactory creates this interface only for the two classes, and
        // both derive from QLabel.
        return name.isEmpty() ? static_cast<const QLabel*>(widget())->text() : name;
    }

    [[nodiscard]] QStringList actionNames() const override { return {pressAction()}; }

    void doAction(const QString& action) override {
        // A disabled widget ignores the press, as a mouse click on it would.
        if (action != pressAction() || !widget()->isEnabled()) {
            return;
        }
        if (auto* link = qobject_cast<CLinkStatic*>(widget())) {
            link->Activate();
        } else if (auto* label = qobject_cast<CFontStatic*>(widget())) {
            label->Activate();
        }
    }
};

QAccessibleInterface* LinkFactory(const QString& className, QObject* object) {
    if (object == nullptr || !object->isWidgetType()) {
        return nullptr;
    }
    // The class names are compared as strings, so only these two exact class names match.
    if (className == QLatin1String(CLinkStatic::staticMetaObject.className()) ||
        className == QLatin1String(CFontStatic::staticMetaObject.className())) {
        return new CLinkAccessible(static_cast<QWidget*>(object));
    }
    return nullptr;
}

} // namespace

void InstallLinkAccessibility() {
    // Every link constructor calls this; the function-local static runs the installation once, on
    // first use, and C++ makes that initialisation thread-safe.
    static const bool installed = [] {
        QAccessible::installFactory(LinkFactory);
        return true;
    }();
    // The cast only marks the flag as used.
    static_cast<void>(installed);
}

} // namespace ui

#include "app/accessible_names.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAccessible>
#include <QApplication>
#include <QComboBox>
#include <QEvent>
#include <QLineEdit>
#include <QMetaObject>
#include <QTabBar>
#include <QTabWidget>
#include <QWebEngineView>
#include <QWidget>

namespace {

/// The controls a screen reader stops at: those the keyboard reaches, and the views.
bool IsControl(const QWidget* widget) {
    return (widget->focusPolicy() & Qt::TabFocus) != 0 ||
           qobject_cast<const QAbstractItemView*>(widget) != nullptr ||
           qobject_cast<const QWebEngineView*>(widget) != nullptr;
}

QString SpokenName(QWidget* widget) {
    QAccessibleInterface* face = QAccessible::queryAccessibleInterface(widget);
    return face != nullptr ? face->text(QAccessible::Name) : QString();
}

/// The text a control without a name of its own is known by: its hint, else what it shows.
QString NameFor(QWidget* widget) {
    if (!widget->toolTip().isEmpty())
        return widget->toolTip();
    if (const auto* edit = qobject_cast<const QLineEdit*>(widget);
        edit != nullptr && !edit->placeholderText().isEmpty())
        return edit->placeholderText();
    // A page control and its tab bar are known by the pages they switch between.
    QTabBar* tabs = qobject_cast<QTabBar*>(widget);
    if (auto* pages = qobject_cast<QTabWidget*>(widget))
        tabs = pages->tabBar();
    if (tabs != nullptr && tabs->count() > 0) {
        QStringList names;
        for (int i = 0; i < tabs->count(); ++i)
            names << tabs->tabText(i).remove(QLatin1Char('&'));
        return names.join(QStringLiteral(", "));
    }
    // A page of a page control is known by its tab.
    if (auto* stack = widget->parentWidget(); stack != nullptr) {
        if (auto* pages = qobject_cast<QTabWidget*>(stack->parentWidget())) {
            if (const int at = pages->indexOf(widget); at >= 0) {
                const QString hint = pages->tabToolTip(at);
                return hint.isEmpty() ? pages->tabText(at).remove(QLatin1Char('&')) : hint;
            }
        }
    }
    // A view inside a frame takes the hint of the nearest that has one.
    for (QWidget* up = widget->parentWidget(); up != nullptr && !up->isWindow();
         up = up->parentWidget()) {
        if (!up->toolTip().isEmpty())
            return up->toolTip();
    }
    return {};
}

class ControlNamer : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Show && watched->isWidgetType()) {
            auto* widget = static_cast<QWidget*>(watched);
            // After the window's own show handling, which is where dialogs bind their texts.
            if (widget->isWindow())
                QMetaObject::invokeMethod(
                    widget, [widget] { NameControls(widget); }, Qt::QueuedConnection);
        }
        return QObject::eventFilter(watched, event);
    }
};

} // namespace

void NameControls(QWidget* window) {
    for (QWidget* widget : window->findChildren<QWidget*>()) {
        if (widget->isWindow() || !IsControl(widget) || !widget->accessibleName().isEmpty())
            continue;
        if (!SpokenName(widget).isEmpty())
            continue;
        if (const QString name = NameFor(widget); !name.isEmpty())
            widget->setAccessibleName(name);
    }
}

void NameControlsForScreenReaders() {
    const QString name = QStringLiteral("ControlNamer");
    if (qApp->findChild<QObject*>(name, Qt::FindDirectChildrenOnly) != nullptr)
        return;
    auto* namer = new ControlNamer(qApp);
    namer->setObjectName(name);
    qApp->installEventFilter(namer);
}

void ChainTabOrder(std::initializer_list<QWidget*> controls) {
    QWidget* previous = nullptr;
    for (QWidget* control : controls) {
        if (control == nullptr)
            continue;
        if (previous != nullptr)
            QWidget::setTabOrder(previous, control);
        previous = control;
    }
}

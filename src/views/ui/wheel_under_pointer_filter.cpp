#include "views/ui/wheel_under_pointer_filter.h"

#include <QApplication>
#include <QWheelEvent>
#include <QWidget>

WheelUnderPointerFilter* WheelUnderPointerFilter::Install(QApplication* app) {
    if (auto* existing =
            app->findChild<WheelUnderPointerFilter*>(QString(), Qt::FindDirectChildrenOnly))
        return existing;
    auto* filter = new WheelUnderPointerFilter(app);
    app->installEventFilter(filter);
    return filter;
}

bool WheelUnderPointerFilter::eventFilter(QObject* watched, QEvent* event) {
    // Only turns coming from the window system are steered. Widgets pass wheel events on
    // among themselves (a scroll area hands them to its scroll bar) with sendEvent; those are
    // not spontaneous and must go where they are sent.
    if (event->type() != QEvent::Wheel || !event->spontaneous() || !watched->isWidgetType())
        return false;
    auto* receiver = static_cast<QWidget*>(watched);
    auto* wheel = static_cast<QWheelEvent*>(event);
    if (QApplication::activePopupWidget() != nullptr)
        return false;
    QWidget* target = QApplication::widgetAt(wheel->globalPosition().toPoint());
    while (target != nullptr && !target->isEnabled())
        target = target->parentWidget();
    // A turn already on its way to the widget under the pointer, or being passed up to one of
    // its parents because that widget ignored it, goes on as it is.
    if (target == nullptr || target == receiver || receiver->isAncestorOf(target))
        return false;

    // Qt passes an ignored spontaneous turn up to the parents but a sent one it does not, so
    // the walk up is done here, with the rules Qt applies to the original.
    QPointF position = target->mapFromGlobal(wheel->globalPosition());
    for (QWidget* widget = target; widget != nullptr; widget = widget->parentWidget()) {
        QWheelEvent redirected(position, wheel->globalPosition(), wheel->pixelDelta(),
                               wheel->angleDelta(), wheel->buttons(), wheel->modifiers(),
                               wheel->phase(), wheel->inverted(), wheel->source(),
                               wheel->pointingDevice());
        QApplication::sendEvent(widget, &redirected);
        if (redirected.isAccepted() || widget->isWindow() ||
            widget->testAttribute(Qt::WA_NoMousePropagation))
            break;
        position = widget->mapToParent(position);
    }
    // Accepted, so that Qt does not offer the original to the receiver's parents as well.
    wheel->accept();
    return true;
}

#pragma once

#include <QObject>

class QApplication;

/// Delivers every mouse-wheel turn to the widget under the pointer, never to the one with the
/// keyboard focus: turning the wheel over the item list scrolls it while the feed list keeps
/// the focus. Qt mostly routes wheel events that way already; this filter also covers the
/// cases where it does not, such as a scroll gesture that began over another widget or a
/// widget that grabbed the mouse. With no widget under the pointer, or while a popup is open,
/// the event goes where Qt sends it.
class WheelUnderPointerFilter : public QObject {
    Q_OBJECT
public:
    /// Installs one filter on `app` (later calls return the same one); `app` owns it.
    static WheelUnderPointerFilter* Install(QApplication* app);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    explicit WheelUnderPointerFilter(QObject* parent) : QObject(parent) {}
};

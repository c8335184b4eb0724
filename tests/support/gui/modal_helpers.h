#pragma once

#include <QApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QFileInfo>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

#include <functional>
#include <memory>

/// Runs `act` on the modal dialog named `name` as soon as it is open. Polls, since the dialog
/// only exists once the code under test has entered its own event loop.
inline void WhenOpen(const char* name, std::function<void(QDialog*)> act) {
    auto* timer = new QTimer();
    auto waited = std::make_shared<int>(0);
    QObject::connect(timer, &QTimer::timeout, [=] {
        auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        if (dialog != nullptr && dialog->objectName() == QLatin1String(name) &&
            dialog->isVisible()) {
            timer->deleteLater();
            act(dialog);
        } else if (++*waited > 500) {
            timer->deleteLater();
            ADD_FAILURE() << name << " did not open";
        }
    });
    timer->start(10);
}

/// Clicks the button named `button` of the dialog named `name` once it is open.
inline void ClickWhenOpen(const char* name, const char* button) {
    WhenOpen(name, [button](QDialog* dialog) {
        auto* target = dialog->findChild<QPushButton*>(QString::fromLatin1(button));
        ASSERT_NE(target, nullptr) << button;
        target->click();
    });
}

/// Runs `answer` on the next modal dialog that shows up, from inside its event loop; with
/// `kind`, on the next one of that class: a dialog answered by a click may still be the
/// active one for a moment after it.
inline void AnswerNextDialog(std::function<void(QWidget*)> answer, const char* kind = nullptr) {
    auto* poll = new QTimer(qApp);
    poll->setInterval(20);
    QObject::connect(poll, &QTimer::timeout, [poll, answer, kind] {
        if (QWidget* dialog = QApplication::activeModalWidget();
            dialog != nullptr && (kind == nullptr || dialog->inherits(kind))) {
            poll->stop();
            poll->deleteLater();
            answer(dialog);
        }
    });
    poll->start();
}

/// Runs `answer` (which should close the dialog) now, and again every 100 ms until the dialog
/// is gone: an answer that lands while the dialog is being shown, before its own event loop
/// runs, closes nothing and leaves exec() waiting for ever.
inline void AnswerUntilGone(QDialog* dialog, std::function<void(QDialog*)> answer) {
    const QPointer<QDialog> alive(dialog);
    auto* retry = new QTimer(qApp);
    retry->setInterval(100);
    QObject::connect(retry, &QTimer::timeout, [alive, retry, answer] {
        if (!alive || !alive->isVisible()) {
            retry->stop();
            retry->deleteLater();
            return;
        }
        answer(alive.data());
    });
    retry->start();
    answer(dialog);
}

/// Chooses `file` in the next file chooser, answering it until it is gone; `seen` runs first,
/// once, when the chooser is open.
inline void AnswerNextFileChooser(const QString& file, std::function<void()> seen = {}) {
    AnswerNextDialog(
        [file, seen](QWidget* chooser) {
            if (seen)
                seen();
            auto* files = qobject_cast<QFileDialog*>(chooser);
            ASSERT_NE(files, nullptr);
            AnswerUntilGone(files, [file](QDialog* dialog) {
                // selectFile leaves the name field alone while that field has the focus, as it
                // has once the chooser's event loop runs and its window is active.
                if (QWidget* focused = dialog->focusWidget())
                    focused->clearFocus();
                static_cast<QFileDialog*>(dialog)->selectFile(file);
                dialog->accept();
            });
        },
        "QFileDialog");
}

/// Waits for `done` while the event loop runs, browser engine included.
template <typename Predicate> bool WaitUntil(Predicate done, int timeoutMs) {
    QElapsedTimer clock;
    clock.start();
    while (!done()) {
        if (clock.elapsed() > timeoutMs)
            return false;
        QTest::qWait(20);
    }
    return true;
}

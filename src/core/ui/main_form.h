/*
 * Declares the main window; Q_OBJECT lets Qt's meta-object system handle it.
 */
#pragma once

#include <QMainWindow>

/// The main window.
class TMainForm : public QMainWindow {
    Q_OBJECT
public:
    explicit TMainForm(QWidget* parent = nullptr);
};

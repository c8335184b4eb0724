#include "app/splash_screen_form.h"

#include "app/program_icons.h"
#include "core/language.h"
#include "core/program_info.h"

#include <QGuiApplication>
#include <QLabel>
#include <QProgressBar>
#include <QScreen>
#include <QVBoxLayout>

TSplashScreenForm::TSplashScreenForm(QWidget* parent)
    : QWidget(parent, Qt::SplashScreen | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint),
      m_progress(new QProgressBar(this)), m_copyright(new QLabel(this)),
      m_starting(new QLabel(this)) {
    setObjectName(QStringLiteral("TSplashScreenForm"));
    // The splash appears without taking the focus or activation from other windows.
    setAttribute(Qt::WA_ShowWithoutActivating);
    setStyleSheet(
        QStringLiteral("TSplashScreenForm { background: white; border: 1px solid #888; }"));

    auto* logo = new QLabel(this);
    logo->setPixmap(ProgramIcon().pixmap(64, 64));
    auto* title = new QLabel(QString::fromUtf8(program_info::kProgramName), this);
    QFont big = title->font();
    // Doubles the label's default size, so a 9-point font becomes 18-point bold.
    big.setPointSize(big.pointSize() * 2);
    big.setBold(true);
    title->setFont(big);
    auto* version = new QLabel(QString::fromUtf8(program_info::kVersionText), this);

    // With the range 0..kSteps, the bar is full after kSteps calls to Advance.
    m_progress->setRange(0, kSteps);
    m_progress->setValue(0);
    m_progress->setTextVisible(false);

    auto* layout = new QVBoxLayout(this);
    auto* heading = new QHBoxLayout;
    heading->addWidget(logo);
    auto* names = new QVBoxLayout;
    names->addWidget(title);
    names->addWidget(version);
    heading->addLayout(names, 1);
    layout->addLayout(heading);
    layout->addWidget(m_copyright);
    layout->addWidget(m_starting);
    layout->addWidget(m_progress);
    setFixedSize(420, 200);
    // Centres the window on the primary screen's free area; without a primary screen it stays
    // where Qt puts it.
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
}

void TSplashScreenForm::BindTexts() {
    m_copyright->setText(translate("LNG_Copyright"));
    m_starting->setText(translate("LNG_SplashScreenForm_StartingNimbrel"));
}

void TSplashScreenForm::Advance() {
    m_progress->setValue(m_progress->value() + 1);
    // Only a visible window is repainted at once.
    if (isVisible())
        repaint();
}

int TSplashScreenForm::Position() const {
    return m_progress->value();
}

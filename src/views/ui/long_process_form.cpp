/*
 * Builds a small top-level progress window with a status label above a progress bar. Begin sets
 * the caption, text and range, centres the window on its owner and shows it. SetPosition moves the
 * bar, End hides the window, and Status and Position read the shown values back.
 */
#include "views/ui/long_process_form.h"

#include "core/program_info.h"

#include <QLabel>
#include <QProgressBar>

// With no parent the window is top-level and is not deleted with the owner; whoever creates it
// must delete it.
TLongProcessForm::TLongProcessForm(QWidget* owner)
    : QWidget(nullptr,
              Qt::Tool | Qt::WindowStaysOnTopHint | Qt::CustomizeWindowHint | Qt::WindowTitleHint),
      m_owner(owner) {
    setObjectName(QStringLiteral("TLongProcessForm"));
    setFixedSize(277, 91);
    m_status = new QLabel(this);
    m_status->setGeometry(8, 8, 257, 49);
    m_status->setWordWrap(true);
    m_status->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    // Plain text, so a status that contains markup is shown literally.
    m_status->setTextFormat(Qt::PlainText);
    m_progress = new QProgressBar(this);
    m_progress->setGeometry(8, 64, 257, 17);
    m_progress->setTextVisible(false);
}

void TLongProcessForm::Begin(const QString& status, int maximum) {
    setWindowTitle(QString::fromUtf8(program_info::kProgramName));
    m_status->setText(status);
    m_progress->setRange(0, maximum);
    m_progress->setValue(0);
    if (m_owner != nullptr) {
        // With an owner frame of 800 x 600 at (100, 100), the centre is (499, 399) and the form's
        // rect centre is (138, 45), so the form moves to (361, 354).
        const QRect owner = m_owner->window()->frameGeometry();
        move(owner.center() - rect().center());
    }
    show();
}

void TLongProcessForm::SetPosition(int position) {
    m_progress->setValue(position);
}

void TLongProcessForm::End() {
    hide();
}

QString TLongProcessForm::Status() const {
    return m_status->text();
}

int TLongProcessForm::Position() const {
    return m_progress->value();
}

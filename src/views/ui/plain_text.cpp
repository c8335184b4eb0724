/*
 * Keeps Qt from reading untrusted text as markup in tool tips and failure boxes.
 */
#include "views/ui/plain_text.h"

#include "core/program_info.h"

#include <QMessageBox>
#include <QTextDocument>

QString PlainToolTip(const QString& text) {
    return Qt::mightBeRichText(text) ? Qt::convertFromPlainText(text, Qt::WhiteSpaceNormal) : text;
}

void ShowFailure(QWidget* parent, const QString& text) {
    QMessageBox box(QMessageBox::Critical, QString::fromUtf8(program_info::kProgramName), text,
                    QMessageBox::Ok, parent);
    // Set before `exec`, so the text is never parsed as rich text.
    box.setTextFormat(Qt::PlainText);
    box.exec();
}

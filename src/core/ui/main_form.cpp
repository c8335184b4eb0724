/*
 * Builds the main window and titles it with the program's name.
 */
#include "core/ui/main_form.h"

#include "core/program_info.h"

TMainForm::TMainForm(QWidget* parent) : QMainWindow(parent) {
    setWindowTitle(QString::fromUtf8(program_info::kProgramName));
}

#include "TDialogs.h"

#include <QColorDialog>
#include <QFileDialog>

bool TSystemDialogs::RunFile(QFileDialog& dialog)
{
    return dialog.exec() == QDialog::Accepted && !dialog.selectedFiles().isEmpty();
}

bool TSystemDialogs::RunColor(QColorDialog& dialog)
{
    return dialog.exec() == QDialog::Accepted;
}

QMessageBox::StandardButton TSystemDialogs::RunMessage(QMessageBox& box)
{
    return static_cast<QMessageBox::StandardButton>(box.exec());
}

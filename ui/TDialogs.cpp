// SPDX-License-Identifier: GPL-3.0-or-later
#include "TDialogs.h"

#include <QColorDialog>
#include <QFileDialog>

// Blocks in each dialog's exec() and reduces the outcome to a path, a yes or no, or a button.
std::optional<QString> TSystemDialogs::RunFile(QFileDialog& dialog)
{
    // Accepting with nothing selected counts as cancelling, so first() below never meets an empty
    // list.
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return std::nullopt;
    return dialog.selectedFiles().first();
}

bool TSystemDialogs::RunColor(QColorDialog& dialog)
{
    return dialog.exec() == QDialog::Accepted;
}

QMessageBox::StandardButton TSystemDialogs::RunMessage(QMessageBox& box)
{
    // For a standard button exec() returns its enum value as an int.
    return static_cast<QMessageBox::StandardButton>(box.exec());
}

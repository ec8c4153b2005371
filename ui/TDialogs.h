// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QMessageBox>

#include <optional>

class QColorDialog;
class QFileDialog;

// The one place where the window waits for the user in a modal dialog.
// The window sets each dialog up; a TDialogs runs it. Tests give the window
// a scripted TDialogs instead of the one that shows the dialogs.
class TDialogs {
public:
    virtual ~TDialogs() = default;

    // The path chosen in the file dialog, or nothing when the user cancelled.
    virtual std::optional<QString> RunFile(QFileDialog& dialog) = 0;
    // True when the user confirmed the colour dialog (its currentColor() holds the colour).
    virtual bool RunColor(QColorDialog& dialog) = 0;
    virtual QMessageBox::StandardButton RunMessage(QMessageBox& box) = 0;
};

// Shows the dialogs to the user.
class TSystemDialogs : public TDialogs {
public:
    std::optional<QString> RunFile(QFileDialog& dialog) override;
    bool RunColor(QColorDialog& dialog) override;
    QMessageBox::StandardButton RunMessage(QMessageBox& box) override;
};

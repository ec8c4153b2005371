#pragma once

#include <QMessageBox>

class QColorDialog;
class QFileDialog;

// The one place where the window waits for the user in a modal dialog.
// The window sets each dialog up; a TDialogs runs it. Tests give the window
// a scripted TDialogs instead of the one that shows the dialogs.
class TDialogs {
public:
    virtual ~TDialogs() = default;

    // True when the user confirmed the file dialog (its selectedFiles() hold the path).
    virtual bool RunFile(QFileDialog& dialog) = 0;
    // True when the user confirmed the colour dialog (its currentColor() holds the colour).
    virtual bool RunColor(QColorDialog& dialog) = 0;
    virtual QMessageBox::StandardButton RunMessage(QMessageBox& box) = 0;
};

// Shows the dialogs to the user.
class TSystemDialogs : public TDialogs {
public:
    bool RunFile(QFileDialog& dialog) override;
    bool RunColor(QColorDialog& dialog) override;
    QMessageBox::StandardButton RunMessage(QMessageBox& box) override;
};

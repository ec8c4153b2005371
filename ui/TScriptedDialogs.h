// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "TDialogs.h"

#include <QColorDialog>
#include <QFileDialog>
#include <QStringList>

#include <deque>
#include <optional>

// Answers the window's dialogs from a script instead of showing them, and
// remembers what each dialog looked like when it was run. For tests and for
// driving the window without a user.
class TScriptedDialogs : public TDialogs {
public:
    struct TSeen {
        QString kind;  // "file", "color" or "message"
        QString title;
        QString text;
        QStringList offered;  // file dialogs: selectedFiles() when opened
        QColor color;         // colour dialog: the colour it opened with
        QMessageBox::Icon icon = QMessageBox::NoIcon;
        QMessageBox::StandardButtons buttons;
    };

    std::deque<std::optional<QString>> files;         // a path, or nullopt for Cancel
    std::deque<std::optional<QColor>> colors;         // a colour, or nullopt for Cancel
    std::deque<QMessageBox::StandardButton> answers;  // message boxes; Ok when empty
    std::vector<TSeen> seen;

    std::optional<QString> RunFile(QFileDialog& dialog) override
    {
        seen.push_back({QStringLiteral("file"), dialog.windowTitle(), {}, dialog.selectedFiles(), {}, {}, {}});
        if (files.empty())
            return std::nullopt;
        const std::optional<QString> answer = files.front();
        files.pop_front();
        return answer;
    }

    bool RunColor(QColorDialog& dialog) override
    {
        seen.push_back({QStringLiteral("color"), dialog.windowTitle(), {}, {}, dialog.currentColor(), {}, {}});
        if (colors.empty())
            return false;
        const std::optional<QColor> answer = colors.front();
        colors.pop_front();
        if (!answer)
            return false;
        dialog.setCurrentColor(*answer);
        return true;
    }

    QMessageBox::StandardButton RunMessage(QMessageBox& box) override
    {
        seen.push_back(
            {QStringLiteral("message"), box.windowTitle(), box.text(), {}, {}, box.icon(), box.standardButtons()});
        if (answers.empty())
            return QMessageBox::Ok;
        const QMessageBox::StandardButton answer = answers.front();
        answers.pop_front();
        return answer;
    }
};

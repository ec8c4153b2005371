// SPDX-License-Identifier: GPL-3.0-or-later
// srtpair-window-bench: the window's own figures, offscreen.
//   srtpair-window-bench EN RU OUT [--shots DIR]
// Opens EN and RU into the panes, merges (plain, then colour), saves to OUT,
// and prints each time with the view refresh shown apart. With --shots it
// also saves a picture of each tab.

#include "TRichEdit.h"
#include "TScriptedDialogs.h"
#include "TShape.h"
#include "Unit1.h"

#include <QApplication>
#include <QCheckBox>
#include <QElapsedTimer>
#include <QFile>
#include <QKeyEvent>
#include <QPushButton>
#include <QTabWidget>
#include <QTextStream>

#include <sys/resource.h>

namespace {

double Ms(QElapsedTimer& timer)
{
    return double(timer.nsecsElapsed()) / 1e6;
}

}  // namespace

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    QApplication::setApplicationDisplayName(kApplicationTitle);
    const QStringList args = app.arguments();
    if (args.size() < 4) {
        QTextStream(stderr) << "usage: srtpair-window-bench EN RU OUT [--shots DIR]\n";
        return 2;
    }
    const QString shots = args.indexOf(QStringLiteral("--shots")) > 0
        ? args.value(args.indexOf(QStringLiteral("--shots")) + 1)
        : QString();
    TScriptedDialogs dialogs;
    TForm1 form(&dialogs);
    form.show();
    QCoreApplication::processEvents();
    QTextStream out(stdout);
    QElapsedTimer timer;

    const auto step = [&](const char* name, QPushButton* button, TRichEdit* pane) {
        const size_t seen = dialogs.seen.size();
        timer.start();
        button->click();
        const double total = Ms(timer);
        for (size_t i = seen; i < dialogs.seen.size(); ++i)
            if (dialogs.seen[i].kind == QLatin1String("message"))
                out << name << " ended with: " << dialogs.seen[i].text << "\n";
        // The same lines set into the view again: the window's own part.
        timer.start();
        pane->ShowLines();
        const double refresh = Ms(timer);
        out << QStringLiteral("%1: %2 ms, of which view refresh about %3 ms\n")
                   .arg(QString::fromUtf8(name))
                   .arg(total, 0, 'f', 1)
                   .arg(refresh, 0, 'f', 1);
        out.flush();
    };

    dialogs.files.push_back(args.at(1));
    step("open SRT 1", form.Button11, form.RichEdit1);
    {
        // Typing where the most text lies before the caret: a character at
        // the end of SRT 1, then taken back.
        const auto key = [&](int code, const QString& text) {
            QKeyEvent press(QEvent::KeyPress, code, Qt::NoModifier, text);
            QApplication::sendEvent(form.RichEdit1, &press);
            QKeyEvent release(QEvent::KeyRelease, code, Qt::NoModifier, text);
            QApplication::sendEvent(form.RichEdit1, &release);
        };
        form.RichEdit1->SendScintilla(QsciScintillaBase::SCI_DOCUMENTEND);
        timer.start();
        key(Qt::Key_Y, QStringLiteral("y"));
        const double typed = Ms(timer);
        timer.start();
        key(Qt::Key_Backspace, QString());
        out << QStringLiteral("a character typed at the end of SRT 1: %1 ms, taken back: %2 ms\n")
                   .arg(typed, 0, 'f', 2)
                   .arg(Ms(timer), 0, 'f', 2);
    }
    // A user's edit: one character typed at the start, taken in by the next command.
    form.RichEdit1->insertAt(QStringLiteral("x"), 0, 0);
    form.RichEdit1->removeSelectedText();
    step("join SRT 1 after a typed character", form.Button12, form.RichEdit1);
    dialogs.files.push_back(args.at(2));
    step("open SRT 2", form.Button21, form.RichEdit2);
    step("merge plain (renumbering first)", form.Button31, form.RichEdit3);
    form.CheckBoxColor1->setChecked(true);
    form.CheckBoxColor2->setChecked(true);
    step("merge colour", form.Button31, form.RichEdit3);
    QFile::remove(args.at(3));
    dialogs.files.push_back(args.at(3));
    timer.start();
    form.Button33->click();
    out << QStringLiteral("save: %1 ms\n").arg(Ms(timer), 0, 'f', 1);
    out << "status line: " << form.StatusText() << "\n";

    if (!shots.isEmpty()) {
        for (int page = 0; page < 3; ++page) {
            form.PageControl1->setCurrentIndex(page);
            QCoreApplication::processEvents();
            form.grab().save(QStringLiteral("%1/tab%2.png").arg(shots).arg(page + 1));
        }
    }
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    out << QStringLiteral("peak memory: %1 MB\n").arg(usage.ru_maxrss / 1024);
    return 0;
}

// SPDX-License-Identifier: GPL-3.0-or-later
#include "../core/PaneHelpers.h"
#include "TRichEdit.h"
#include "TScriptedDialogs.h"
#include "TShape.h"
#include "Unit1.h"

#include <QApplication>
#include <QClipboard>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QStatusBar>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QMimeData>
#include <QUrl>
#include <QDragEnterEvent>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include <sys/stat.h>

#include <memory>

namespace {

// Sends a real mouse press and release to the middle of the widget and returns once they are
// handled, so a command behind a button has run to its end before the next line. The event goes
// straight to the widget, which lets tests click buttons on tab pages that are not the current
// one.
void Click(QWidget* button)
{
    QTest::mouseClick(button, Qt::LeftButton);
}

// Types text of any script, a character at a time, as a keyboard would.
void Type(QWidget* widget, const QString& text)
{
    for (qsizetype i = 0; i < text.size(); ++i) {
        // A character outside the BMP is two UTF-16 units and has to travel in one key event; sent
        // apart, its halves would be two broken characters. For U+1F600 size is 2, mid() takes
        // both units, and i moves on by 1 here and 1 in the loop header.
        const qsizetype size = text.at(i).isHighSurrogate() ? 2 : 1;
        // The key code is the same for every character, because the text in the event carries what
        // is typed.
        QTest::sendKeyEvent(QTest::Click, widget, Qt::Key_A, text.mid(i, size), Qt::NoModifier);
        i += size - 1;
    }
}

}  // namespace

// Drives the real main window through its widgets while scripted dialogs stand in for the modal
// ones. A test queues the answers (files, colors, answers) first, then clicks, then compares
// panes, labels, status line and the record of dialogs in seen. Each test function and each data
// row gets a new window and new dialogs from init(), but m_dir is one folder for the whole run, so
// files made by one test are still there for the next.
class TestWindow : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;
    // Declared before m_form on purpose: the form is built with a raw pointer to this object, and
    // members are destroyed in reverse order, so the form goes first.
    std::unique_ptr<TScriptedDialogs> m_dialogs;
    std::unique_ptr<TForm1> m_form;

    // Both accessors dereference pointers that are set only between init() and cleanup(). A _data
    // function runs before init(), so it must not call them.
    TForm1& Form() { return *m_form; }
    TScriptedDialogs& Dialogs() { return *m_dialogs; }

    // Opens both example files as a user would.
    void OpenBoth()
    {
        // The answer has to be queued before the click, since the open command asks for its file
        // while the click is being handled.
        Dialogs().files.push_back(DataFile("merge-example.srt1.srt"));
        Click(Form().Button11);
        Dialogs().files.push_back(DataFile("merge-example.srt2.srt"));
        Click(Form().Button21);
    }

    // Checks that a command has undone its temporary state, whether it succeeded, failed or was
    // cancelled: no busy cursor, no lock left on a pane, painting switched on again. A failed
    // check returns from this helper only; the test is marked as failed, but the caller runs on.
    void VerifyIdle()
    {
        QVERIFY(!Form().BusyCursorOn());
        QVERIFY(QApplication::overrideCursor() == nullptr);
        for (TRichEdit* pane : {Form().RichEdit1, Form().RichEdit2, Form().RichEdit3}) {
            // A count rather than a flag, so a lock taken twice and released once would show up
            // here as 1.
            QCOMPARE(pane->LockCount(), 0);
            QVERIFY(pane->updatesEnabled());
        }
    }

    // Counts the message boxes since init(). The list also records file and colour dialogs, so its
    // plain size would not do; comparing the count with 0 or 1 proves that a command stayed silent
    // or spoke once.
    int Messages() const
    {
        return int(std::count_if(m_dialogs->seen.begin(), m_dialogs->seen.end(),
                                 [](const auto& seen) { return seen.kind == QLatin1String("message"); }));
    }

private slots:
    // Runs before each test function and each data row. If the window is not exposed in time, the
    // check fails and Qt Test skips the function that was to follow.
    void init()
    {
        m_dialogs = std::make_unique<TScriptedDialogs>();
        m_form = std::make_unique<TForm1>(m_dialogs.get());
        m_form->show();
        // Focus, key and geometry checks need a window that is really on screen; show() alone only
        // asks for one.
        QVERIFY(QTest::qWaitForWindowExposed(m_form.get()));
    }
    void cleanup()
    {
        // The form goes before the dialogs because it still holds a pointer to them.
        m_form.reset();
        m_dialogs.reset();
    }

    void startState()
    {
        TForm1& f = Form();
        QCOMPARE(f.windowTitle(), kApplicationTitle);
        // No display name that a window manager would be shown after each
        // dialog's caption: it falls back to the program's name.
        SetUpApplication();
        QCOMPARE(QGuiApplication::applicationDisplayName(), QStringLiteral("srtpair"));
        QCOMPARE(f.size(), QSize(1034, 698));
        QCOMPARE(f.centralWidget(), f.PageControl1);
        QCOMPARE(f.PageControl1->currentWidget(), f.TabSheet1);
        QCOMPARE(f.PageControl1->count(), 3);
        QCOMPARE(f.PageControl1->tabText(0), QStringLiteral("File SRT 1 ENG - Файл SRT 1 ENG"));
        QCOMPARE(f.PageControl1->tabText(1), QStringLiteral("File SRT 2 - Файл SRT 2"));
        QCOMPARE(f.PageControl1->tabText(2), QStringLiteral("New SRT - Новый SRT"));

        // One row per control. A width or height of 0 means that this dimension is not compared:
        // {11, 2, 0, 21} fixes the position and the height of 21 but leaves the width to the text.
        struct TControl {
            QWidget* widget;
            QWidget* page;
            QRect geometry;  // an empty size: sized to its text
            QString text;
        };
        const TControl controls[] = {
            {f.Button11, f.TabSheet1, {11, 11, 342, 25}, "Open file SRT 1 ENG - Открыть SRT 1 ENG"},
            {f.Button12, f.TabSheet1, {411, 11, 398, 25}, "Don't split the offer - Не разбивать предложение"},
            {f.Label1, f.TabSheet1, {11, 42, 0, 0}, "File 1 - UTF8 encoding"},
            {f.Button21, f.TabSheet2, {11, 11, 250, 25}, "Open file SRT 2 - Открыть SRT 2"},
            {f.Button22, f.TabSheet2, {307, 11, 406, 25}, "Don't split the offer - Не разбивать предложение"},
            {f.Label2, f.TabSheet2, {11, 42, 0, 0}, "File 2 - UTF8 encoding"},
            {f.CheckBoxColor1, f.TabSheet3, {11, 2, 0, 21}, "Color STR 1 -Цвет STR 1"},
            {f.Shape1, f.TabSheet3, {172, 2, 56, 20}, QString()},
            {f.CheckBoxColor2, f.TabSheet3, {11, 31, 0, 21}, "Color STR 2 -Цвет STR 2"},
            {f.Shape2, f.TabSheet3, {172, 30, 56, 20}, QString()},
            {f.SpeedButton1, f.TabSheet3, {229, 11, 29, 28}, QStringLiteral("\u2195")},
            {f.CheckBox1, f.TabSheet3, {312, 17, 105, 17}, "By No. - По №"},
            {f.Button31, f.TabSheet3, {435, 13, 118, 25}, "SRT 1 / SRT 2"},
            {f.Button32, f.TabSheet3, {571, 13, 118, 25}, "SRT 2 / SRT 1"},
            {f.Button33, f.TabSheet3, {723, 13, 225, 25}, "Save in file SRT - Сохранить в SRT"},
            {f.Label3, f.TabSheet3, {11, 59, 0, 0}, "New file - Новый файл"},
        };
        for (const TControl& c : controls) {
            QCOMPARE(c.widget->parentWidget(), c.page);
            QCOMPARE(c.widget->pos(), c.geometry.topLeft());
            if (c.geometry.height() > 0)
                QCOMPARE(c.widget->height(), c.geometry.height());
            if (c.geometry.width() > 0)
                QCOMPARE(c.widget->width(), c.geometry.width());
            // Covers push buttons, check boxes and the tool button through their common base. The
            // two shapes are neither buttons nor labels, so the empty text in their rows is not
            // compared with anything.
            if (auto* button = qobject_cast<QAbstractButton*>(c.widget))
                QCOMPARE(button->text(), c.text);
            if (auto* label = qobject_cast<QLabel*>(c.widget)) {
                QCOMPARE(label->text(), c.text);
                // Labels have no fixed size in the table, so they are held to the size their text
                // asks for.
                QCOMPARE(label->size(), label->sizeHint());
            }
            const bool hinted = c.widget == f.Shape1 || c.widget == f.Shape2 || c.widget == f.SpeedButton1;
            // Works in both directions: the three hinted controls must have a tooltip, and the
            // other controls in the table must have none.
            QCOMPARE(!c.widget->toolTip().isEmpty(), hinted);
        }
        QCOMPARE(f.Shape1->toolTip(), QStringLiteral("Double click to change- 2 клик для изменения"));
        QCOMPARE(f.Shape2->toolTip(), f.Shape1->toolTip());
        QCOMPARE(f.SpeedButton1->toolTip(), QStringLiteral("Exchange - Обмен"));
        QCOMPARE(f.SpeedButton1->focusPolicy(), Qt::NoFocus);

        QVERIFY(f.CheckBox1->isChecked());
        QVERIFY(!f.CheckBoxColor1->isChecked());
        QVERIFY(!f.CheckBoxColor2->isChecked());
        // TColorValue keeps blue in the high byte and red in the low one. 8454143 is 0x80FFFF,
        // that is blue 80, green FF, red FF, which ColorStr1 below writes in HTML order as
        // #FFFF80.
        QCOMPARE(f.Shape1->Color(), TColorValue(8454143));
        QCOMPARE(f.Shape2->Color(), TColorValue(0xFFFFFF));
        QCOMPARE(f.ColorStr1, QStringLiteral("#FFFF80"));
        QCOMPARE(f.ColorStr2, QStringLiteral("#FFFFFF"));
        QCOMPARE(f.StatusText(), QString());
        QVERIFY(f.StatusBar1->isSizeGripEnabled());

        for (TRichEdit* pane : {f.RichEdit1, f.RichEdit2, f.RichEdit3}) {
            QCOMPARE(pane->Lines().Count(), 0);
            // The limit, in UTF-16 units, that mergePastCapacity() and typingStopsAtCapacity() run
            // into; their sample sizes are worked out from this number.
            QCOMPARE(pane->Lines().Capacity(), 10'000'000);
            QCOMPARE(pane->wrapMode(), QsciScintilla::WrapNone);
            QCOMPARE(pane->eolMode(), QsciScintilla::EolUnix);
            for (int margin = 0; margin < 5; ++margin)
                QCOMPARE(pane->marginWidth(margin), 0);
        }

        // Panes keep 12 pixels to the right and 1 to the bottom edge of their page.
        f.resize(1200, 800);
        // A shown window takes on its new size through the event loop, so the geometry is read
        // only after the waiting events have run.
        QCoreApplication::processEvents();
        for (TRichEdit* pane : {f.RichEdit1, f.RichEdit2, f.RichEdit3}) {
            QWidget* page = pane->parentWidget();
            // QRect::right() is left + width - 1, the last column inside the pane. The extra 1
            // taken off turns the difference into the number of free columns beside it; bottom()
            // works the same way.
            QCOMPARE(page->width() - pane->geometry().right() - 1, 12);
            QCOMPARE(page->height() - pane->geometry().bottom() - 1, 1);
            QCOMPARE(pane->x(), 11);
        }
        // Unlike the panes, the button keeps its place and size when the window grows.
        QCOMPARE(f.Button33->geometry(), QRect(723, 13, 225, 25));

        // Focus order of the merge page.
        QWidget* expected[] = {f.Button31,  f.Button32,       f.Button33,      f.RichEdit3,
                               f.CheckBox1, f.CheckBoxColor1, f.CheckBoxColor2};
        // Compares neighbours pairwise and stops before the last entry, so where the focus goes
        // after CheckBoxColor2 is not fixed here.
        for (size_t i = 0; i + 1 < std::size(expected); ++i) {
            QWidget* next = expected[i]->nextInFocusChain();
            // The focus chain is a ring through the whole window and also holds widgets that take
            // no focus, such as labels and SpeedButton1, and those of other pages. Both kinds are
            // skipped to reach the next stop on the merge page.
            while (next->focusPolicy() == Qt::NoFocus || !f.TabSheet3->isAncestorOf(next))
                next = next->nextInFocusChain();
            QCOMPARE(next, expected[i + 1]);
        }
    }

    void dialogsAreSetUp()
    {
        TForm1& f = Form();
        // std::nullopt stands for a dialog closed without a choice, so the click shows the dialog
        // but opens nothing.
        Dialogs().files.push_back(std::nullopt);
        Click(f.Button11);
        QCOMPARE(Dialogs().seen.back().title, QStringLiteral("Открыть файл SRT"));
        QCOMPARE(f.FileOpenDialog1->nameFilters(),
                 (QStringList{QStringLiteral("SRT (*.srt)"), QStringLiteral("All - Все (*.*)")}));
        QCOMPARE(f.FileOpenDialog1->selectedNameFilter(), QStringLiteral("SRT (*.srt)"));
        QCOMPARE(f.FileOpenDialog1->defaultSuffix(), QStringLiteral("srt"));
        // AnyFile lets the user enter a name that does not exist; openWhereNoFileIs() covers what
        // the open command does with one.
        QCOMPARE(f.FileOpenDialog1->fileMode(), QFileDialog::AnyFile);
        QCOMPARE(f.FileSaveDialog1->nameFilters(), QStringList{QStringLiteral("SRT (*.srt)")});
        QCOMPARE(f.FileSaveDialog1->defaultSuffix(), QStringLiteral("srt"));
        // The form asks about overwriting in a message box of its own, which save() checks.
        // Without this option the file dialog would ask the same question first.
        QVERIFY(f.FileSaveDialog1->testOption(QFileDialog::DontConfirmOverwrite));
        QCOMPARE(f.FileSaveDialog1->acceptMode(), QFileDialog::AcceptSave);
    }

    void openAndMergeBothOrders()
    {
        TForm1& f = Form();
        // Unticked first so that the check below proves that opening a file ticks it.
        f.CheckBox1->setChecked(false);
        OpenBoth();
        QCOMPARE(f.Label1->text(), DataFile("merge-example.srt1.srt"));
        QCOMPARE(f.Label2->text(), DataFile("merge-example.srt2.srt"));
        QVERIFY(f.CheckBox1->isChecked());  // opening ticks it
        QCOMPARE(Lines(f.RichEdit1->Lines()), FixtureLines("merge-example.srt1.srt"));
        // The line list alone would not show a wrong ending, so the text of the view is also
        // compared with the decoded bytes of the file.
        QCOMPARE(f.RichEdit1->text(), QString::fromUtf8(ReadBytes(DataFile("merge-example.srt1.srt"))));
        QCOMPARE(f.StatusText(), QString());
        VerifyIdle();

        // The open dialog offers the path chosen last, also for the other pane.
        QCOMPARE(Dialogs().seen.back().offered, QStringList{DataFile("merge-example.srt1.srt")});

        Click(f.Button31);
        // The merge takes By No. as ticked by the opening, renumbers, and unticks it; the second
        // merge below therefore works on numbers that are already in order.
        QCOMPARE(Lines(f.RichEdit3->Lines()), FixtureLines("merge-example.plain-1-2.srt"));
        QCOMPARE(f.RichEdit3->text(), QString::fromUtf8(ReadBytes(DataFile("merge-example.plain-1-2.srt"))));
        QCOMPARE(f.StatusText(), QStringLiteral("Step 3: 2"));
        QVERIFY(!f.CheckBox1->isChecked());
        VerifyIdle();

        Click(f.Button32);
        QCOMPARE(Lines(f.RichEdit3->Lines()), FixtureLines("merge-example.plain-2-1.srt"));
        VerifyIdle();
        QCOMPARE(Messages(), 0);
    }

    void aClickDuringAMergeRunsNoMergeInside()
    {
        // A click handed on while a merge handles its messages: no second
        // merge runs inside the first, and RichEdit3 holds one merge.
        TForm1& f = Form();
        OpenBoth();
        // Once both files are renumbered (By No. is unticked then), clicks
        // arrive: the merge handles its messages next, before it merges.
        const QMetaObject::Connection clicks = connect(f.CheckBox1, &QCheckBox::toggled, this, [&f](bool ticked) {
            // Opening files ticks the box, so only the change to unticked marks the right moment.
            if (!ticked)
                for (QPushButton* button : {f.Button31, f.Button32, f.Button12})
                    QMetaObject::invokeMethod(button, "click", Qt::QueuedConnection);
        });
        Click(f.Button31);
        // The lambda holds a reference to the form and would queue more clicks at a later untick.
        disconnect(clicks);
        QCOMPARE(Lines(f.RichEdit3->Lines()), FixtureLines("merge-example.plain-1-2.srt"));
        // Button12 was among the queued clicks; a join that got through would have changed the
        // lines of SRT 1.
        QCOMPARE(Lines(f.RichEdit1->Lines()), FixtureLines("merge-example.srt1.srt"));
        QCoreApplication::processEvents();  // nothing was left to run after it
        QCOMPARE(Lines(f.RichEdit3->Lines()), FixtureLines("merge-example.plain-1-2.srt"));
        VerifyIdle();
    }

    // Each row names the merge order, the two colour boxes and the fixture to expect. A string
    // literal streamed into a QString column is stored as a QString, so no conversion is needed in
    // the rows.
    void mergeColorForms_data()
    {
        QTest::addColumn<bool>("order12");
        QTest::addColumn<bool>("color1");
        QTest::addColumn<bool>("color2");
        QTest::addColumn<QString>("expected");
        QTest::newRow("1/2, both") << true << true << true << "merge-example.colour-1-2-both.srt";
        QTest::newRow("2/1, SRT 1") << false << true << false << "merge-example.colour-2-1-color1.srt";
    }
    void mergeColorForms()
    {
        QFETCH(bool, order12);
        QFETCH(bool, color1);
        QFETCH(bool, color2);
        QFETCH(QString, expected);
        OpenBoth();
        QTest::mouseClick(Form().CheckBoxColor1, Qt::LeftButton);  // a real click ticks it
        QCOMPARE(Form().CheckBoxColor1->isChecked(), true);
        // Sets the state the row asks for after the click above has shown that the box reacts to
        // the mouse. CheckBoxColor2 is set from code alone.
        Form().CheckBoxColor1->setChecked(color1);
        Form().CheckBoxColor2->setChecked(color2);
        Click(order12 ? Form().Button31 : Form().Button32);
        QCOMPARE(Lines(Form().RichEdit3->Lines()), FixtureLines(expected.toUtf8().constData()));
        // Both rows end at 3, although the second colours only SRT 1; a merge without colours ends
        // at 2, as openAndMergeBothOrders() shows.
        QCOMPARE(Form().StatusText(), QStringLiteral("Step 3: 3"));
    }

    void renumberOnceAcrossTwoMerges()
    {
        TForm1& f = Form();
        const QString a = m_dir.filePath(QStringLiteral("five.srt"));
        // Numbers that start at 5, a blank first line and two blank lines between the blocks:
        // renumbering has to yield 1 and 2, drop the leading blank and leave a single separator,
        // as the first comparison below shows.
        WriteBytes(a, "\n5\n00:00:01,000 --> 00:00:02,000\nHi\n\n\n6\n00:00:03,000 --> 00:00:04,000\nYo\n");
        Dialogs().files.push_back(a);
        Click(f.Button11);
        // The same file goes into both panes, so every block finds a partner and each text appears
        // twice in the merge.
        Dialogs().files.push_back(a);
        Click(f.Button21);
        Click(f.Button31);
        // Bars() puts the lines on one row with | between them, so || is an empty line and a | at
        // the end is an empty last line.
        QCOMPARE(Bars(f.RichEdit1->Lines()),
                 QStringLiteral("1|00:00:01,000 --> 00:00:02,000|Hi||2|00:00:03,000 --> 00:00:04,000|Yo"));
        QCOMPARE(Bars(f.RichEdit3->Lines()),
                 QStringLiteral("1|00:00:01,000 --> 00:00:02,000|Hi|Hi||2|00:00:03,000 --> 00:00:04,000|Yo|Yo|"));
        QVERIFY(!f.CheckBox1->isChecked());
        // The user types into SRT 1; the next merge takes the edit and does not renumber.
        f.RichEdit1->setText(QStringLiteral("7\n00:00:05,000 --> 00:00:06,000\nNew\n"));
        Click(f.Button31);
        QCOMPARE(Bars(f.RichEdit1->Lines()), QStringLiteral("7|00:00:05,000 --> 00:00:06,000|New"));
        // SRT 1 has no block 1 now: SRT 2's blocks stand alone, under their own timings.
        QCOMPARE(Bars(f.RichEdit3->Lines()),
                 QStringLiteral("1|00:00:01,000 --> 00:00:02,000|Hi||2|00:00:03,000 --> 00:00:04,000|Yo|"));
        QCOMPARE(f.StatusText(), QStringLiteral("Step 3: 2"));
    }

    void joinCommands()
    {
        TForm1& f = Form();
        Dialogs().files.push_back(DataFile("join-example.before.srt"));
        Click(f.Button21);
        // Opening the file has ticked the box. It is cleared here so that the check after the join
        // proves that joining, unlike opening, leaves it alone.
        f.CheckBox1->setChecked(false);
        const QString label = f.Label2->text();
        Click(f.Button22);
        QCOMPARE(Lines(f.RichEdit2->Lines()), FixtureLines("join-example.after.srt"));
        // Compares the view as well as the lines, since the join has to show its result at once.
        QCOMPARE(f.RichEdit2->text(), QString::fromUtf8(ReadBytes(DataFile("join-example.after.srt"))));
        QCOMPARE(f.Label2->text(), label);
        QVERIFY(!f.CheckBox1->isChecked());
        QCOMPARE(f.StatusText(), QString());
        QCOMPARE(f.RichEdit1->Lines().Count(), 0);
        Click(f.Button12);  // an empty pane stays empty
        QCOMPARE(f.RichEdit1->Lines().Count(), 0);
        VerifyIdle();
    }

    void save()
    {
        TForm1& f = Form();
        OpenBoth();
        Click(f.Button31);
        const QString path = m_dir.filePath(QStringLiteral("merged.srt"));
        // The first save must find no file, or it would put the overwrite question for which no
        // answer is queued.
        QFile::remove(path);

        Dialogs().files.push_back(path);
        Click(f.Button33);
        QCOMPARE(Messages(), 0);  // a new file is written without a question
        QCOMPARE(f.Label3->text(), path);
        // The file starts with a UTF-8 byte order mark and has CR LF line ends, although the panes
        // use LF. The literal is in two parts because a hex escape takes in all hex digits after
        // it: written together, the 1 would become part of \xBF.
        QVERIFY(ReadBytes(path).startsWith("\xEF\xBB\xBF"
                                           "1\r\n"));
        QCOMPARE(f.StatusText(), QStringLiteral("Step 3: 2"));

        // Over an existing file: Cancel keeps file and label.
        f.Label3->setText(QStringLiteral("New file - Новый файл"));
        WriteBytes(path, "precious");
        Dialogs().files.push_back(path);
        Dialogs().answers.push_back(QMessageBox::Cancel);
        Click(f.Button33);
        // A copy, not a reference: later dialogs append to seen and could move its elements.
        const TScriptedDialogs::TSeen question = Dialogs().seen.back();
        QCOMPARE(question.title, QStringLiteral("Attention!  Внимание!"));
        QCOMPARE(question.text, QStringLiteral("Overwrite the file? Перезаписать файл?"));
        QCOMPARE(question.icon, QMessageBox::Question);
        QCOMPARE(question.buttons, QMessageBox::Ok | QMessageBox::Cancel);
        QCOMPARE(ReadBytes(path), QByteArray("precious"));
        QCOMPARE(f.Label3->text(), QStringLiteral("New file - Новый файл"));
        VerifyIdle();

        // OK writes.
        Dialogs().files.push_back(path);
        Dialogs().answers.push_back(QMessageBox::Ok);
        Click(f.Button33);
        // Reads the saved file back with the loader, so the comparison is between lines and does
        // not depend on the byte order mark or the line ends.
        QCOMPARE(Lines([&] {
                     TPaneLines p;
                     LoadSubtitleFile(path, p);
                     return p;
                 }()),
                 FixtureLines("merge-example.plain-1-2.srt"));
        QCOMPARE(f.Label3->text(), path);
        VerifyIdle();

        // Open and join leave the status line as the merge left it.
        Dialogs().files.push_back(DataFile("join-example.before.srt"));
        Click(f.Button11);
        Click(f.Button12);
        QCOMPARE(f.StatusText(), QStringLiteral("Step 3: 2"));
    }

    void cancelledDialogsChangeNothing()
    {
        TForm1& f = Form();
        OpenBoth();
        Click(f.Button31);
        // The merge has unticked the box; it is ticked again so that a cancelled command that
        // cleared it would be noticed.
        f.CheckBox1->setChecked(true);
        // One string for the three panes, taken before the cancelled dialogs and compared after
        // them.
        const QString before = Bars(f.RichEdit1->Lines()) + Bars(f.RichEdit2->Lines()) + Bars(f.RichEdit3->Lines());
        for (QWidget* button : {f.Button11, f.Button21, f.Button33}) {
            Dialogs().files.push_back(std::nullopt);
            Click(button);
        }
        Dialogs().colors.push_back(std::nullopt);
        // A press is enough, because the shape opens the colour dialog on the press and does not
        // wait for the release.
        QTest::mousePress(f.Shape1, Qt::LeftButton);
        QCOMPARE(Bars(f.RichEdit1->Lines()) + Bars(f.RichEdit2->Lines()) + Bars(f.RichEdit3->Lines()), before);
        QCOMPARE(f.Label1->text(), DataFile("merge-example.srt1.srt"));
        QCOMPARE(f.Label3->text(), QStringLiteral("New file - Новый файл"));
        QVERIFY(f.CheckBox1->isChecked());
        QCOMPARE(f.StatusText(), QStringLiteral("Step 3: 2"));
        QCOMPARE(f.ColorStr1, QStringLiteral("#FFFF80"));
        QCOMPARE(Messages(), 0);
        VerifyIdle();
    }

    // Runs once before init() has made a window for the first row, so it may use m_dir but not
    // Form().
    void openWhereNoFileIs_data()
    {
        QTest::addColumn<QString>("path");
        QTest::newRow("no such file") << m_dir.filePath(QStringLiteral("absent.srt"));
        // A path that exists but is no file; it has to be treated like an absent one.
        QTest::newRow("a folder") << m_dir.path();
        QTest::newRow("missing folder") << m_dir.filePath(QStringLiteral("gone/absent.srt"));
    }
    void openWhereNoFileIs()
    {
        QFETCH(QString, path);
        TForm1& f = Form();
        OpenBoth();
        f.CheckBox1->setChecked(false);
        Dialogs().files.push_back(path);
        Click(f.Button11);
        QCOMPARE(Lines(f.RichEdit1->Lines()), FixtureLines("merge-example.srt1.srt"));
        QCOMPARE(f.Label1->text(), DataFile("merge-example.srt1.srt"));
        QVERIFY(!f.CheckBox1->isChecked());
        // Choosing a path where no file is ends quietly. A file that exists but cannot be decoded
        // gets a box instead, see openUnreadableFile().
        QCOMPARE(Messages(), 0);
        VerifyIdle();
    }

    void openUnreadableFile()
    {
        TForm1& f = Form();
        OpenBoth();
        f.CheckBox1->setChecked(false);
        // Runs through both open buttons, since each has its own pane and label to leave untouched
        // after a failure.
        for (QWidget* button : {f.Button11, f.Button21}) {
            Dialogs().files.push_back(DataFile("latin1-cafe.srt"));
            Click(button);
            const TScriptedDialogs::TSeen box = Dialogs().seen.back();
            QCOMPARE(box.kind, QStringLiteral("message"));
            QCOMPARE(box.title, kApplicationTitle);
            QCOMPARE(box.text,
                     QStringLiteral("No mapping for the Unicode character exists in the target multi-byte code page"));
            QCOMPARE(box.icon, QMessageBox::Critical);
            QCOMPARE(box.buttons, QMessageBox::StandardButtons(QMessageBox::Ok));
            VerifyIdle();
        }
        QCOMPARE(Lines(f.RichEdit1->Lines()), FixtureLines("merge-example.srt1.srt"));
        QCOMPARE(Lines(f.RichEdit2->Lines()), FixtureLines("merge-example.srt2.srt"));
        QCOMPARE(f.Label1->text(), DataFile("merge-example.srt1.srt"));
        QCOMPARE(f.Label2->text(), DataFile("merge-example.srt2.srt"));
        QVERIFY(!f.CheckBox1->isChecked());
    }

    void openFilesGivenOnTheCommandLine()
    {
        // As the open buttons open them: labels, "By No." ticked, a failure box
        // for a bad file (the other one still opens), nothing for a missing one.
        TForm1& f = Form();
        f.CheckBox1->setChecked(false);
        // The first path goes to SRT 1 and the second to SRT 2.
        f.OpenFiles({DataFile("merge-example.srt1.srt"), DataFile("merge-example.srt2.srt")});
        QCOMPARE(f.Label1->text(), DataFile("merge-example.srt1.srt"));
        QCOMPARE(f.Label2->text(), DataFile("merge-example.srt2.srt"));
        QCOMPARE(Lines(f.RichEdit1->Lines()), FixtureLines("merge-example.srt1.srt"));
        QCOMPARE(Lines(f.RichEdit2->Lines()), FixtureLines("merge-example.srt2.srt"));
        QVERIFY(f.CheckBox1->isChecked());
        QCOMPARE(Messages(), 0);
        VerifyIdle();

        f.CheckBox1->setChecked(false);
        // The bad file accounts for the one message and the absent file adds none. Neither counts
        // as opened, so the labels, the panes and the unticked box stay as they are.
        f.OpenFiles({DataFile("latin1-cafe.srt"), m_dir.filePath(QStringLiteral("no-such.srt"))});
        QCOMPARE(Messages(), 1);
        QCOMPARE(Dialogs().seen.back().text,
                 QStringLiteral("No mapping for the Unicode character exists in the target multi-byte code page"));
        QCOMPARE(f.Label1->text(), DataFile("merge-example.srt1.srt"));
        QCOMPARE(Lines(f.RichEdit2->Lines()), FixtureLines("merge-example.srt2.srt"));
        QVERIFY(!f.CheckBox1->isChecked());
        // With no paths nothing happens, and the count of messages stays at 1.
        f.OpenFiles({});
        QCOMPARE(Messages(), 1);
        VerifyIdle();
    }

    void openWebVttAndAss()
    {
        // Told by their content, read as the command line reads them; the
        // merge then pairs their blocks as those of SRT files.
        TForm1& f = Form();
        const QString vtt = m_dir.filePath(QStringLiteral("in.en.vtt")),
                      ass = m_dir.filePath(QStringLiteral("in.zh.txt"));
        // The first cue has a position setting and a voice tag, the second a time without hours
        // and an escaped ampersand, so each conversion shows in the expected lines.
        QVERIFY(WriteBytes(vtt,
                           "WEBVTT\n\n00:00:01.000 --> 00:00:02.000 line:0\n<v Ann>Hello</v>\n\n"
                           "00:03.000 --> 00:04.000\nBye &amp; go\n"));
        QVERIFY(WriteBytes(ass,
                           "[Script Info]\n\n[Events]\nFormat: Layer, Start, End, Style, Name, MarginL, MarginR, "
                           "MarginV, Effect, Text\nDialogue: 0,0:00:01.00,0:00:02.00,Default,,0,0,0,,{\\i1}Ni hao{\\i0}\n"
                           "Dialogue: 0,0:00:03.00,0:00:04.00,Default,,0,0,0,,Zai\\Njian\n"));
        f.OpenFiles({vtt, ass});
        QCOMPARE(Messages(), 0);
        // line:0 becomes {\an8}, the voice tag goes, &amp; becomes &, and the short time 00:03.000
        // is filled up to 00:00:03,000.
        QCOMPARE(Lines(f.RichEdit1->Lines()),
                 (QStringList{"1", "00:00:01,000 --> 00:00:02,000", "{\\an8}Hello", "", "2",
                              "00:00:03,000 --> 00:00:04,000", "Bye & go", ""}));
        // The italic overrides become <i> tags, \N starts a new line, and hundredths become
        // thousandths: 0:00:01.00 turns into 00:00:01,000.
        QCOMPARE(Lines(f.RichEdit2->Lines()),
                 (QStringList{"1", "00:00:01,000 --> 00:00:02,000", "<i>Ni hao</i>", "", "2",
                              "00:00:03,000 --> 00:00:04,000", "Zai", "jian", ""}));
        QCOMPARE(f.Label1->text(), vtt);
        Click(f.Button31);
        QCOMPARE(Lines(f.RichEdit3->Lines()).mid(0, 5),
                 (QStringList{"1", "00:00:01,000 --> 00:00:02,000", "{\\an8}Hello", "<i>Ni hao</i>", ""}));

        // One that gives no subtitle leaves the pane as it was, and says so.
        const QString empty = m_dir.filePath(QStringLiteral("empty.vtt"));
        QVERIFY(WriteBytes(empty, "WEBVTT\n\nNOTE nothing here\n"));
        f.OpenFiles({empty});
        QCOMPARE(Messages(), 1);
        QCOMPARE(Dialogs().seen.back().text,
                 QStringLiteral("No subtitle could be read from the file \"%1\"").arg(empty));
        QCOMPARE(f.Label1->text(), vtt);
        // The eight lines compared above are still there, so the failed open did not clear the
        // pane.
        QCOMPARE(Lines(f.RichEdit1->Lines()).size(), 8);
        VerifyIdle();
    }

    void openBadFiles_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("message");
        const QString decode =
            QStringLiteral("No mapping for the Unicode character exists in the target multi-byte code page");
        for (const char* name : {"latin1-cafe.srt", "cp1251-privet.srt", "utf16le-bom.srt", "overlong-slash.srt",
                                 "encoded-surrogate.srt", "truncated-at-end.srt"})
            QTest::newRow(name) << DataFile(name) << decode;
        const QString fifo = m_dir.filePath(QStringLiteral("pipe.srt"));
        // mkfifo() fails if the name is already taken.
        QFile::remove(fifo);
        QCOMPARE(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
        // Nothing writes to this pipe, so an ordinary blocking open for reading would wait without
        // end. The row passes only if the type of the file is checked without such a wait.
        QTest::newRow("fifo, refused without waiting")
            << fifo << QStringLiteral("Cannot open file \"%1\". Not a regular file").arg(fifo);
    }
    void openBadFiles()
    {
        QFETCH(QString, path);
        QFETCH(QString, message);
        TForm1& f = Form();
        OpenBoth();
        // Cleared because OpenBoth() ticked it; a failed open must not tick it again.
        f.CheckBox1->setChecked(false);
        Dialogs().files.push_back(path);
        Click(f.Button21);
        QCOMPARE(Dialogs().seen.back().text, message);
        QCOMPARE(Dialogs().seen.back().title, kApplicationTitle);
        QCOMPARE(Lines(f.RichEdit2->Lines()), FixtureLines("merge-example.srt2.srt"));
        QCOMPARE(f.RichEdit2->text(), QString::fromUtf8(ReadBytes(DataFile("merge-example.srt2.srt"))));
        QCOMPARE(f.Label2->text(), DataFile("merge-example.srt2.srt"));
        QVERIFY(!f.CheckBox1->isChecked());
        VerifyIdle();
    }

    void openFileThatVanishes()
    {
        // The file goes while the open command handles waiting messages,
        // after its existence test and before it is read.
        TForm1& f = Form();
        const QString path = m_dir.filePath(QStringLiteral("vanishing.srt"));
        WriteBytes(path, "1\n00:01\nhi\n");
        // A zero timer fires as soon as events are handled, which first happens inside the open
        // command started by the click below. The lambda refers to path, which outlives it here.
        QTimer::singleShot(0, [&] { QFile::remove(path); });
        Dialogs().files.push_back(path);
        Click(f.Button11);
        // The file passed the existence test, so its loss is reported; a path that is absent from
        // the start is passed over without a box.
        QCOMPARE(Dialogs().seen.back().text, QStringLiteral("The specified file was not found"));
        QCOMPARE(f.RichEdit1->Lines().Count(), 0);
        QCOMPARE(f.Label1->text(), QStringLiteral("File 1 - UTF8 encoding"));
        VerifyIdle();
    }

    // A block has 93 characters plus its number, so 7,000,000 characters make over 71,000 blocks.
    // A merged block holds one number, one timing, two texts and a blank line, 159 characters with
    // a five-digit number, which adds up to more than 11 million against a limit of 10 million.
    void mergePastCapacity()
    {
        // Two panes of 7M characters merge into more than the new SRT can hold.
        TForm1& f = Form();
        QString block =
            QStringLiteral("%1\n00:00:01,000 --> 00:00:02,000\n") + QString(60, u'x') + QStringLiteral("\n\n");
        QString text;
        for (int n = 1; text.size() < 7'000'000; ++n)
            text += block.arg(n);
        f.RichEdit1->Lines().SetText(text);
        f.RichEdit2->Lines().SetText(text);
        // The blocks are numbered in order already, so the merge can go without renumbering them.
        f.CheckBox1->setChecked(false);
        Click(f.Button31);
        QCOMPARE(Messages(), 1);
        const TScriptedDialogs::TSeen box = Dialogs().seen.back();
        QCOMPARE(box.text, QStringLiteral("RichEdit line insertion error"));
        QCOMPARE(box.title, kApplicationTitle);
        QCOMPARE(box.icon, QMessageBox::Critical);
        VerifyIdle();
        // What was appended before the failure stays, and is shown.
        QVERIFY(f.RichEdit3->Lines().TextLength() > 9'999'900);
        // The view must show the partial result too, not the state from before the merge.
        QCOMPARE(f.RichEdit3->ViewLength(), f.RichEdit3->Lines().TextLength());
        QVERIFY(f.StatusText().startsWith(QStringLiteral("Step 3: ")));
        // The window goes on working.
        f.RichEdit2->Lines().Clear();
        Click(f.Button31);
        // Every block of SRT 1 stands alone.
        QCOMPARE(f.RichEdit3->Lines().Count(), f.RichEdit1->Lines().Count());
        QCOMPARE(Messages(), 1);
    }

    void saveFailure()
    {
        TForm1& f = Form();
        const QString path = m_dir.filePath(QStringLiteral("no/such/folder.srt"));
        Dialogs().files.push_back(path);
        Click(f.Button33);
        // Only the start of the message is compared; the reason that follows it is left open.
        QVERIFY(Dialogs().seen.back().text.startsWith(QStringLiteral("Cannot create file \"%1\". ").arg(path)));
        QCOMPARE(f.Label3->text(), QStringLiteral("New file - Новый файл"));
        VerifyIdle();
    }

    void saveOntoAFifo()
    {
        // OK to the overwrite question does not turn a FIFO into a file.
        TForm1& f = Form();
        const QString path = m_dir.filePath(QStringLiteral("fifo.srt"));
        QCOMPARE(::mkfifo(QFile::encodeName(path).constData(), 0644), 0);
        Dialogs().files.push_back(path);
        Click(f.Button33);
        QCOMPARE(Dialogs().seen.back().text, QStringLiteral("Cannot create file \"%1\". Not a regular file").arg(path));
        // Asks the system again after the attempt: the name must still be the FIFO and not a
        // regular file put in its place.
        struct stat info {};
        QCOMPARE(::stat(QFile::encodeName(path).constData(), &info), 0);
        QVERIFY(S_ISFIFO(info.st_mode));
        QCOMPARE(f.Label3->text(), QStringLiteral("New file - Новый файл"));
        VerifyIdle();
    }

    void fileDropsAreRefused()
    {
        // A file dragged onto a pane shows "no drop"; dragged text is taken.
        TForm1& f = Form();
        // Drag and drop events reach a scroll area through its viewport, so they are sent there
        // and not to the pane.
        QWidget* viewport = f.RichEdit1->viewport();
        QMimeData file;
        file.setUrls({QUrl::fromLocalFile(DataFile("demo.en.srt"))});
        QDragEnterEvent fileEnter(QPoint(5, 5), Qt::CopyAction, &file, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(viewport, &fileEnter);
        QVERIFY(!fileEnter.isAccepted());
        // The drop is tested apart from the enter event, so a pane that refused the one but took
        // the other would fail.
        QDropEvent fileDrop(QPointF(5, 5), Qt::CopyAction, &file, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(viewport, &fileDrop);
        QVERIFY(!fileDrop.isAccepted());
        QMimeData text;
        text.setText(QStringLiteral("typed"));
        QDragEnterEvent textEnter(QPoint(5, 5), Qt::CopyAction, &text, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(viewport, &textEnter);
        // A drop event starts out as not accepted, so this shows that the pane took the text. It
        // also proves that the refusals above do not come from a pane that takes no drags at all.
        QVERIFY(textEnter.isAccepted());
    }

    void pickColors()
    {
        TForm1& f = Form();
        // Any mouse button opens the picker, with the swatch's colour.
        Dialogs().colors.push_back(QColor(0x40, 0x80, 0xFF));
        QTest::mousePress(f.Shape2, Qt::RightButton);
        QCOMPARE(Dialogs().seen.back().color, QColor(255, 255, 255));
        // Red 40, green 80, blue FF: the swatch stores them as 0x00FF8040 with blue first, the
        // string as #4080FF with red first.
        QCOMPARE(f.Shape2->Color(), TColorValue(0x00FF8040));
        QCOMPARE(f.ColorStr2, QStringLiteral("#4080FF"));
        QCOMPARE(f.ColorStr1, QStringLiteral("#FFFF80"));

        Dialogs().colors.push_back(QColor(255, 255, 128));  // the colour it already has
        QTest::mousePress(f.Shape1, Qt::MiddleButton);
        QCOMPARE(Dialogs().seen.back().color, QColor(255, 255, 128));
        QCOMPARE(f.ColorStr1, QStringLiteral("#FFFF80"));
        QCOMPARE(f.ColorStr2, QStringLiteral("#4080FF"));
        QCOMPARE(Messages(), 0);
    }

    // The button swaps the two colours in both their forms, shape and string, and leaves the check
    // boxes where they are. A second click brings back the first state.
    void swapColors()
    {
        TForm1& f = Form();
        f.CheckBoxColor1->setChecked(true);
        Click(f.SpeedButton1);
        QCOMPARE(f.ColorStr1, QStringLiteral("#FFFFFF"));
        QCOMPARE(f.ColorStr2, QStringLiteral("#FFFF80"));
        QCOMPARE(f.Shape1->Color(), TColorValue(0xFFFFFF));
        Click(f.SpeedButton1);
        QCOMPARE(f.ColorStr1, QStringLiteral("#FFFF80"));
        QCOMPARE(f.ColorStr2, QStringLiteral("#FFFFFF"));
        QVERIFY(f.CheckBoxColor1->isChecked());
        QVERIFY(!f.CheckBoxColor2->isChecked());
    }

    void viewLengthFollowsEdits_data()
    {
        // The number picks the case in the switch of the test below, so a new row needs a new case
        // there.
        QTest::addColumn<int>("edit");
        QTest::newRow("typing over a selection") << 0;
        QTest::newRow("pasting lines with CR LF") << 1;
        QTest::newRow("undo and redo") << 2;
        QTest::newRow("cutting a range") << 3;
        QTest::newRow("typing at two places at once") << 4;
    }
    void viewLengthFollowsEdits()
    {
        // Whatever the user does to the view, the pane's count of its
        // characters stays that of the text the next command takes in.
        QFETCH(int, edit);
        TRichEdit* pane = Form().RichEdit1;
        pane->Lines().SetText(
            QStringLiteral("1\n00:00:01,000 --> 00:00:02,000\n\u041F\u0440\u0438\u0432\u0435\u0442 \U0001F600\n\n"));
        // Brings the text set through Lines() into the view, where the edits take place.
        pane->Refresh();
        pane->setFocus();
        const qsizetype before = pane->ViewLength();
        // Scintilla positions are UTF-8 bytes. The number and timing lines take 2 + 30 bytes, so
        // the Cyrillic word starts at 32; 34 skips its first letter and 44 is its end, two bytes a
        // letter. A count taken in bytes would be off by five here.
        pane->SendScintilla(QsciScintillaBase::SCI_SETSEL, 34UL, 44L);  // five Cyrillic letters
        switch (edit) {
        case 0: Type(pane, QStringLiteral("\u00E9t\u00E9 \U0001F600")); break;
        case 1:
            // The clipboard has CR LF while the pane uses LF, so the count has to follow the text
            // as it was put in, not as it was copied.
            QGuiApplication::clipboard()->setText(QStringLiteral("\u00E9\r\nzz\r\n\U0001F600"));
            pane->paste();
            break;
        case 2:
            QTest::keyClicks(pane, QStringLiteral("abc"));
            QTest::keyClick(pane, Qt::Key_Z, Qt::ControlModifier);
            QCOMPARE(pane->ViewLength(), pane->Lines().TextLength());
            // The redo puts the typed letters back. After the undo alone the text would be the
            // first one again, and the last check of the test would find no change.
            QTest::keyClick(pane, Qt::Key_Y, Qt::ControlModifier);
            break;
        case 3: QTest::keyClick(pane, Qt::Key_X, Qt::ControlModifier); break;
        case 4:
            pane->SendScintilla(QsciScintillaBase::SCI_SETMULTIPLESELECTION, 1UL);
            pane->SendScintilla(QsciScintillaBase::SCI_SETADDITIONALSELECTIONTYPING, 1UL);
            // Replaces the selection made above by two carets, one at byte 2 where the timing line
            // starts and one at byte 40 after the fourth Cyrillic letter. Typing two characters
            // then adds four.
            pane->SendScintilla(QsciScintillaBase::SCI_SETSELECTION, 2UL, 2L);
            pane->SendScintilla(QsciScintillaBase::SCI_ADDSELECTION, 40UL, 40L);
            Type(pane, QStringLiteral("\u044F!"));
            break;
        }
        // Read before Lines() is called, so that the value compared is the count the pane kept
        // during the edit.
        const qsizetype counted = pane->ViewLength();
        QCOMPARE(counted, pane->Lines().TextLength());
        QVERIFY(counted != before);  // the edit did change the text
    }

    void typingStopsAtCapacity()
    {
        TForm1& f = Form();
        // 99,999 lines of 100 characters with their breaks, plus 97 without one, make 9,999,997:
        // room for exactly three more.
        f.RichEdit1->setText(QStringLiteral("%1\n").arg(QString(99, u'x')).repeated(99'999) + QString(97, u'y'));
        f.RichEdit1->SendScintilla(QsciScintillaBase::SCI_DOCUMENTEND);
        f.RichEdit1->setFocus();
        QTest::keyClicks(f.RichEdit1, QStringLiteral("abcdef"));
        QCOMPARE(f.RichEdit1->ViewLength(), 10'000'000);
        QCOMPARE(f.RichEdit1->Lines().TextLength(), 10'000'000);
        // Lines are counted from 0, so this is the last of 100,000. Of the six letters typed, a, b
        // and c fit and the others are refused.
        QVERIFY(f.RichEdit1->Lines().Get(99'999).endsWith(QStringLiteral("yabc")));
        QVERIFY(!f.RichEdit1->Lines().EndsWithLineBreak());

        // Pasting is cut at the capacity too, on a character boundary.
        f.RichEdit1->SendScintilla(QsciScintillaBase::SCI_DELETEBACK);
        f.RichEdit1->SendScintilla(QsciScintillaBase::SCI_DELETEBACK);
        QGuiApplication::clipboard()->setText(QStringLiteral("\u00E9") + QString::fromUcs4(U"\U0001F600") +
                                              QStringLiteral("zz"));
        f.RichEdit1->paste();
        // The accented letter takes one unit. U+1F600 needs two and only one is left, so the paste
        // ends before it; half a pair is not put in, nor are the letters after it, although one
        // would fit.
        QCOMPARE(f.RichEdit1->ViewLength(), 9'999'999);  // the pair would pass the limit
        QVERIFY(f.RichEdit1->Lines().Get(99'999).endsWith(QStringLiteral("ya\u00E9")));
    }
};

// Supplies main() with a QApplication, which the widgets need. As the class with Q_OBJECT is
// declared in this .cpp, its moc output has to be included after it, or the program does not link.
QTEST_MAIN(TestWindow)
#include "tst_window.moc"

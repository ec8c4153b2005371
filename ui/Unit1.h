// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "ColorText.h"
#include "Passes.h"

#include <QElapsedTimer>
#include <QMainWindow>

#include <functional>
#include <memory>

class QCheckBox;
class QColorDialog;
class QFileDialog;
class QLabel;
class QPushButton;
class QStatusBar;
class QTabWidget;
class QToolButton;
class TDialogs;
class TRichEdit;
class TShape;

// The program's name, desktop entry and icon. No display name: X11 window
// managers would be shown it after every dialog's caption; the main window
// carries the application title itself.
void SetUpApplication();

inline const QString kApplicationTitle = QStringLiteral("SRT subtitles in 2 languages \u2014 SRT субтитры на 2 языках");

// A tab page whose one pane keeps its distances to the page's right and
// bottom edges when the page changes size.
class TTabSheet : public QWidget {
    Q_OBJECT

public:
    explicit TTabSheet(QWidget* parent = nullptr) : QWidget(parent) {}
    void Anchor(QWidget* pane, int right, int bottom);

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    QWidget* m_pane = nullptr;
    int m_right = 0;
    int m_bottom = 0;
};

// The status line: one text, set at every step of a pass but painted at most
// about every 30 ms, so that a pass over millions of lines is not slowed by
// painting; Flush() paints the last text set.
class TStatusText {
public:
    explicit TStatusText(QLabel* label) : m_label(label) {}
    void Set(QStringView prefix, qint64 number);
    void Flush();

private:
    void Show();

    QLabel* m_label;
    QElapsedTimer m_sinceShown;
    QString m_prefix;
    qint64 m_number = 0;
    quint32 m_reports = 0;
    bool m_pending = false;
};

class TForm1 : public QMainWindow {
    Q_OBJECT

public:
    // Dialogs run through `dialogs`, or through the system's when none is given.
    explicit TForm1(TDialogs* dialogs = nullptr, QWidget* parent = nullptr);
    ~TForm1() override;

    QTabWidget* PageControl1;
    TTabSheet* TabSheet1;
    TTabSheet* TabSheet2;
    TTabSheet* TabSheet3;
    QPushButton* Button11;
    QPushButton* Button21;
    QPushButton* Button12;
    QPushButton* Button22;
    QPushButton* Button31;
    QPushButton* Button32;
    QPushButton* Button33;
    TRichEdit* RichEdit1;
    QLabel* Label1;
    QLabel* Label2;
    TRichEdit* RichEdit2;
    QLabel* Label3;
    TRichEdit* RichEdit3;
    QFileDialog* FileOpenDialog1;
    QFileDialog* FileSaveDialog1;
    QStatusBar* StatusBar1;
    QCheckBox* CheckBox1;
    QCheckBox* CheckBoxColor1;
    QCheckBox* CheckBoxColor2;
    TShape* Shape1;
    TShape* Shape2;
    QColorDialog* ColorDialog1;
    QToolButton* SpeedButton1;

    QString ColorStr1;
    QString ColorStr2;

    QString StatusText() const;
    bool BusyCursorOn() const { return m_busy; }

    void FormCreate();
    void Button11Click();
    void Button12Click();
    void Button21Click();
    void Button22Click();
    void Button31Click();
    void Button32Click();
    void Button33Click();
    void Shape1MouseDown(Qt::MouseButton button, Qt::KeyboardModifiers shift, QPoint position);
    void Shape2MouseDown(Qt::MouseButton button, Qt::KeyboardModifiers shift, QPoint position);
    void SpeedButton1Click();

    // The files named on the program's command line: the first opened as
    // SRT 1, the second as SRT 2, each as its open button opens a file.
    void OpenFiles(const QStringList& paths);

protected:
    void showEvent(QShowEvent* event) override;

private:
    friend class TWindowHost;

    void BuildControls();
    void OpenInto(TRichEdit* pane, QLabel* label, bool handleMessages);
    void OpenPath(TRichEdit* pane, QLabel* label, const QString& path, bool handleMessages);
    void Join(TPaneId pane);
    void Merge(TMergeOrder order);
    void PickColor(TShape* shape, QString& colorStr);
    void SetBusyCursor(bool busy);
    void ProcessMessages();
    // Runs a command; a failure ends it and is reported in the failure box.
    void RunCommand(const std::function<void()>& command);
    void ShowFailure(const QString& description);

    std::unique_ptr<TDialogs> m_ownDialogs;
    TDialogs* m_dialogs;
    QLabel* m_statusLabel = nullptr;
    std::unique_ptr<TStatusText> m_status;
    bool m_busy = false;
    bool m_commandRunning = false;  // a command's RunCommand has not returned
    bool m_shown = false;
};

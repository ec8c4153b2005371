// SPDX-License-Identifier: GPL-3.0-or-later
#include "Unit1.h"

#include "Errors.h"
#include "AsSrt.h"
#include "SubtitleSave.h"
#include "TDialogs.h"
#include "TRichEdit.h"
#include "TShape.h"

#include <QApplication>
#include <QCheckBox>
#include <QColorDialog>
#include <QDirIterator>
#include <QFileDialog>
#include <QFileInfo>
#include <QIcon>
#include <QLabel>
#include <QPushButton>
#include <QScopeGuard>
#include <QScreen>
#include <QStatusBar>
#include <QTabWidget>
#include <QToolButton>

#include <new>
#include <vector>

namespace {

const QString kSwatchHint = QStringLiteral("Double click to change- 2 клик для изменения");

// Segoe UI where the desktop has it, else a face of about its width, so the
// captions fit their controls' fixed sizes.
QFont WindowFont()
{
    // The families are tried in order. The pixel size keeps the text the same height at any screen
    // DPI, as the fixed pixel geometry of the controls needs; a point size would grow with the DPI
    // and could cut captions.
    QFont font;
    font.setFamilies({QStringLiteral("Segoe UI"), QStringLiteral("Liberation Sans"), QStringLiteral("DejaVu Sans")});
    font.setPixelSize(12);
    return font;
}

// The face of the swatch swap button, which must have the arrow.
QFont ArrowFont()
{
    QFont font;
    font.setFamilies({QStringLiteral("Arial Unicode MS"), QStringLiteral("DejaVu Sans")});
    font.setPixelSize(17);
    return font;
}

// The page is the button's Qt parent and deletes it, so callers keep a plain pointer. The geometry
// is relative to the page, not the window.
QPushButton* MakeButton(QWidget* page, const QString& text, QRect geometry)
{
    auto* button = new QPushButton(text, page);
    button->setGeometry(geometry);
    button->setAutoDefault(false);
    button->setDefault(false);
    return button;
}

QCheckBox* MakeCheckBox(QWidget* page, const QString& text, QRect geometry, bool ticked)
{
    auto* box = new QCheckBox(text, page);
    box->setGeometry(geometry);
    box->setChecked(ticked);
    return box;
}

// Places the pane and records its gaps to the page's right and bottom edges, so the page must
// already have its design size. The extra 1 is there because QRect::right() is left + width - 1.
// For a 961x611 page and {11, 64, 938, 546}, right() is 948 and bottom() is 609, so the gaps are
// 12 and 1.
TRichEdit* MakePane(TTabSheet* page, QRect geometry)
{
    auto* pane = new TRichEdit(page);
    pane->setGeometry(geometry);
    page->Anchor(pane, page->width() - geometry.right() - 1, page->height() - geometry.bottom() - 1);
    return pane;
}

// No layout manages the label, so its size is fitted to the text here, and whoever changes the
// text later must call adjustSize() again or a longer text is cut.
QLabel* MakeLabel(QWidget* page, const QString& text, QPoint place)
{
    auto* label = new QLabel(text, page);
    label->move(place);
    label->adjustSize();
    return label;
}

// A file exists at the path: a folder does not count, a link counts as its target.
bool FileExists(const QString& path)
{
    // QFileInfo follows links, so a link whose target is gone counts as no file.
    const QFileInfo info(path);
    return info.exists() && !info.isDir();
}

}  // namespace

void SetUpApplication()
{
    QApplication::setApplicationName(QStringLiteral("srtpair"));
    QApplication::setQuitOnLastWindowClosed(true);
    QApplication::setDesktopFileName(QStringLiteral("io.github.srtpair.SrtPair"));
    QIcon icon;
    // Walks all size folders in the resources and adds each PNG to the one icon, from which Qt
    // picks the size that suits each use.
    for (QDirIterator it(QStringLiteral(":/icons/hicolor"), QDirIterator::Subdirectories); it.hasNext();) {
        const QString file = it.next();
        if (file.endsWith(QLatin1String(".png")))
            icon.addFile(file);
    }
    QApplication::setWindowIcon(icon);
}

// ---------------------------------------------------------------------------

void TTabSheet::Anchor(QWidget* pane, int right, int bottom)
{
    // Only stores the values; the pane is not moved until the next resizeEvent. The gaps are
    // measured from the page's right and bottom edges.
    m_pane = pane;
    m_right = right;
    m_bottom = bottom;
}

void TTabSheet::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    if (m_pane) {
        // The top left corner stays and the size follows the page. With gaps 12 and 1 and the pane
        // at 11, 64, a page of 1061x711 gives a pane of 1038x646. The clamp to 0 covers a page
        // smaller than the corner plus the gap, which would otherwise give a negative size.
        const QPoint place = m_pane->pos();
        m_pane->setGeometry(place.x(), place.y(), std::max(0, width() - place.x() - m_right),
                            std::max(0, height() - place.y() - m_bottom));
    }
}

// ---------------------------------------------------------------------------

void TStatusText::Set(QStringView prefix, qint64 number)
{
    // The view is copied into a string only when the text differs, so a long run of reports with
    // one prefix does not allocate on each report.
    if (m_prefix != prefix)
        m_prefix = prefix.toString();
    m_number = number;
    // Set before the throttle below, because Show() clears it. The first report is shown at once,
    // as the timer has not started. After that only each 1024th report looks at the clock: if just
    // 20 ms have passed then, the text waits for a later multiple of 1024 or for Flush().
    m_pending = true;
    // A pass reports every line; the clock is read only every so many
    // reports, which still comes far more often than the label is shown.
    if (!m_sinceShown.isValid() || (++m_reports % 1024 == 0 && m_sinceShown.elapsed() >= 30))
        Show();
}

// Paints a number the throttle held back, so the label ends on the last value reported. Does
// nothing when that value is already shown.
void TStatusText::Flush()
{
    if (m_pending)
        Show();
}

void TStatusText::Show()
{
    m_pending = false;
    m_label->setText(m_prefix + QString::number(m_number));
    // No messages are handled inside a pass, so the new text is painted here.
    m_label->repaint();
    // Restarted after the painting, so the 30 ms count from the moment the text was on screen and
    // slow painting does not use them up.
    m_sinceShown.start();
}

// ---------------------------------------------------------------------------

// What the core sees of the window: the frame of every command and the
// check boxes and colour texts a merge reads.
class TWindowHost final : public TMergeHost {
public:
    // Holds only a reference. Each command makes its own host on the stack, so it ends before the
    // form does.
    explicit TWindowHost(TForm1& form) : m_form(form) {}

    void Progress(QStringView prefix, qint64 number) override { m_form.m_status->Set(prefix, number); }
    void SetBusyCursor(bool busy) override
    {
        // Going off marks the end of a pass, the last chance to show a number still held back. A
        // command that reported nothing has nothing pending, so the call costs it nothing.
        if (!busy)
            m_form.m_status->Flush();
        m_form.SetBusyCursor(busy);
    }
    void ProcessMessages() override { m_form.ProcessMessages(); }
    // Locks are counted in the pane, so each needs its own ReleasePane. The view is filled with
    // the changed lines only when the count is back at zero.
    void LockPane(TPaneId pane) override { Pane(pane)->Lock(); }
    void ReleasePane(TPaneId pane) override { Pane(pane)->Release(); }
    bool ByNumberTicked() override { return m_form.CheckBox1->isChecked(); }
    void UntickByNumber() override { m_form.CheckBox1->setChecked(false); }
    TColorSettings ColorSettings() override
    {
        // First entry is for SRT 1, second for SRT 2. The colour text is handed over even when its
        // box is unticked, so the receiver must look at the tick.
        return {{m_form.CheckBoxColor1->isChecked(), m_form.ColorStr1},
                {m_form.CheckBoxColor2->isChecked(), m_form.ColorStr2}};
    }

    TRichEdit* Pane(TPaneId pane) const
    {
        switch (pane) {
        case TPaneId::RichEdit1: return m_form.RichEdit1;
        case TPaneId::RichEdit2: return m_form.RichEdit2;
        case TPaneId::RichEdit3: break;
        }
        // Returning the third pane after the switch gives every path a result without a default
        // label, so a compiler can still warn when a new pane id is not handled.
        return m_form.RichEdit3;
    }

private:
    TForm1& m_form;
};

// ---------------------------------------------------------------------------

TForm1::TForm1(TDialogs* dialogs, QWidget* parent) : QMainWindow(parent)
{
    // A null pointer means the real dialogs, which the form then owns. Dialogs passed in stay the
    // caller's and must outlive the form, which keeps only the pointer.
    if (!dialogs) {
        m_ownDialogs = std::make_unique<TSystemDialogs>();
        dialogs = m_ownDialogs.get();
    }
    m_dialogs = dialogs;
    // Must come before FormCreate(), which reads the pages and swatches made here.
    BuildControls();
    FormCreate();
}

TForm1::~TForm1() = default;

void TForm1::BuildControls()
{
    setObjectName(QStringLiteral("Form1"));
    setWindowTitle(kApplicationTitle);
    setFont(WindowFont());
    resize(1034, 698);

    PageControl1 = new QTabWidget(this);
    PageControl1->setObjectName(QStringLiteral("PageControl1"));
    PageControl1->setGeometry(24, 8, 969, 641);
    TabSheet1 = new TTabSheet;
    TabSheet2 = new TTabSheet;
    TabSheet3 = new TTabSheet;
    PageControl1->addTab(TabSheet1, QStringLiteral("File SRT 1 ENG - Файл SRT 1 ENG"));
    PageControl1->addTab(TabSheet2, QStringLiteral("File SRT 2 - Файл SRT 2"));
    PageControl1->addTab(TabSheet3, QStringLiteral("New SRT - Новый SRT"));
    PageControl1->setCurrentWidget(TabSheet3);
    // Sized by hand before any pane is made, because MakePane works out the gaps from the page's
    // size. A page not yet laid out would give wrong, even negative, gaps that every later resize
    // would repeat.
    for (TTabSheet* page : {TabSheet1, TabSheet2, TabSheet3})
        page->resize(961, 611);

    // SRT 1
    Button11 = MakeButton(TabSheet1, QStringLiteral("Open file SRT 1 ENG - Открыть SRT 1 ENG"), {11, 11, 342, 25});
    Button12 =
        MakeButton(TabSheet1, QStringLiteral("Don't split the offer - Не разбивать предложение"), {411, 11, 398, 25});
    Label1 = MakeLabel(TabSheet1, QStringLiteral("File 1 - UTF8 encoding"), {11, 42});
    RichEdit1 = MakePane(TabSheet1, {11, 64, 938, 546});

    // SRT 2
    Button21 = MakeButton(TabSheet2, QStringLiteral("Open file SRT 2 - Открыть SRT 2"), {11, 11, 250, 25});
    Button22 =
        MakeButton(TabSheet2, QStringLiteral("Don't split the offer - Не разбивать предложение"), {307, 11, 406, 25});
    Label2 = MakeLabel(TabSheet2, QStringLiteral("File 2 - UTF8 encoding"), {11, 42});
    RichEdit2 = MakePane(TabSheet2, {11, 64, 938, 546});

    // New SRT
    CheckBoxColor1 = MakeCheckBox(TabSheet3, QStringLiteral("Color STR 1 -Цвет STR 1"), {11, 2, 153, 21}, false);
    Shape1 = new TShape(TabSheet3);
    Shape1->setGeometry(172, 2, 56, 20);
    Shape1->SetColor(kShape1StartColor);
    Shape1->setToolTip(kSwatchHint);
    // Starts 153 wide and may be widened below to 161 at most: 11 + 161 = 172, the left edge of
    // the swatch beside it.
    CheckBoxColor2 = MakeCheckBox(TabSheet3, QStringLiteral("Color STR 2 -Цвет STR 2"), {11, 31, 153, 21}, false);
    // Gets no SetColor call, unlike Shape1, because a TShape already starts with the second
    // swatch's colour.
    Shape2 = new TShape(TabSheet3);
    Shape2->setGeometry(172, 30, 56, 20);
    Shape2->setToolTip(kSwatchHint);
    SpeedButton1 = new QToolButton(TabSheet3);
    SpeedButton1->setText(QStringLiteral("\u2195"));
    SpeedButton1->setToolTip(QStringLiteral("Exchange - Обмен"));
    SpeedButton1->setGeometry(229, 11, 29, 28);
    // A click on the swap button leaves the keyboard focus where it was, and Tab passes the button
    // by.
    SpeedButton1->setFocusPolicy(Qt::NoFocus);
    SpeedButton1->setAutoRaise(true);
    SpeedButton1->setFont(ArrowFont());
    // This toolkit's check mark takes a few pixels more than the layout was
    // drawn for; the colour boxes may widen up to their swatches so that
    // their captions are not cut.
    for (QCheckBox* box : {CheckBoxColor1, CheckBoxColor2})
        box->resize(std::clamp(box->sizeHint().width(), 153, 161), box->height());
    CheckBox1 = MakeCheckBox(TabSheet3, QStringLiteral("By No. - По №"), {312, 17, 105, 17}, true);
    Button31 = MakeButton(TabSheet3, QStringLiteral("SRT 1 / SRT 2"), {435, 13, 118, 25});
    Button32 = MakeButton(TabSheet3, QStringLiteral("SRT 2 / SRT 1"), {571, 13, 118, 25});
    Button33 = MakeButton(TabSheet3, QStringLiteral("Save in file SRT - Сохранить в SRT"), {723, 13, 225, 25});
    Label3 = MakeLabel(TabSheet3, QStringLiteral("New file - Новый файл"), {11, 59});
    RichEdit3 = MakePane(TabSheet3, {11, 80, 938, 530});

    // Focus order within each page.
    setTabOrder(Button11, Button12);
    setTabOrder(Button12, RichEdit1);
    setTabOrder(Button21, Button22);
    setTabOrder(Button22, RichEdit2);
    setTabOrder(Button31, Button32);
    setTabOrder(Button32, Button33);
    setTabOrder(Button33, RichEdit3);
    setTabOrder(RichEdit3, CheckBox1);
    setTabOrder(CheckBox1, CheckBoxColor1);
    setTabOrder(CheckBoxColor1, CheckBoxColor2);

    StatusBar1 = new QStatusBar(this);
    StatusBar1->setSizeGripEnabled(true);
    StatusBar1->setFixedHeight(19);
    StatusBar1->setFont(QFont());
    m_statusLabel = new QLabel(StatusBar1);
    m_statusLabel->setFont(QFont());
    StatusBar1->addWidget(m_statusLabel, 1);
    setStatusBar(StatusBar1);
    // Made after the label it writes to, and before any command can report progress through
    // TWindowHost.
    m_status = std::make_unique<TStatusText>(m_statusLabel);

    FileOpenDialog1 = new QFileDialog(this, QStringLiteral("Открыть файл SRT"));
    FileOpenDialog1->setAcceptMode(QFileDialog::AcceptOpen);
    // AnyFile lets the user type a name that does not exist; OpenPath checks the path itself.
    FileOpenDialog1->setFileMode(QFileDialog::AnyFile);
    FileOpenDialog1->setNameFilters({QStringLiteral("SRT (*.srt)"), QStringLiteral("All - Все (*.*)")});
    FileOpenDialog1->selectNameFilter(QStringLiteral("SRT (*.srt)"));
    FileOpenDialog1->setDefaultSuffix(QStringLiteral("srt"));

    FileSaveDialog1 = new QFileDialog(this);
    FileSaveDialog1->setAcceptMode(QFileDialog::AcceptSave);
    FileSaveDialog1->setFileMode(QFileDialog::AnyFile);
    FileSaveDialog1->setNameFilters({QStringLiteral("SRT (*.srt)")});
    // A name typed without a suffix gets this one: "film" becomes "film.srt".
    FileSaveDialog1->setDefaultSuffix(QStringLiteral("srt"));
    // Button33Click asks about overwriting through m_dialogs. With the dialog's own question left
    // on, the user would be asked twice.
    FileSaveDialog1->setOption(QFileDialog::DontConfirmOverwrite);

    ColorDialog1 = new QColorDialog(this);

    connect(Button11, &QPushButton::clicked, this, &TForm1::Button11Click);
    connect(Button12, &QPushButton::clicked, this, &TForm1::Button12Click);
    connect(Button21, &QPushButton::clicked, this, &TForm1::Button21Click);
    connect(Button22, &QPushButton::clicked, this, &TForm1::Button22Click);
    connect(Button31, &QPushButton::clicked, this, &TForm1::Button31Click);
    connect(Button32, &QPushButton::clicked, this, &TForm1::Button32Click);
    connect(Button33, &QPushButton::clicked, this, &TForm1::Button33Click);
    connect(Shape1, &TShape::MouseDown, this, &TForm1::Shape1MouseDown);
    connect(Shape2, &TShape::MouseDown, this, &TForm1::Shape2MouseDown);
    connect(SpeedButton1, &QToolButton::clicked, this, &TForm1::SpeedButton1Click);
}

void TForm1::FormCreate()
{
    // From here the main window's layout sizes the tab control, replacing the geometry set in
    // BuildControls. The pages then get resize events, and their panes follow by the stored gaps.
    setCentralWidget(PageControl1);
    PageControl1->setCurrentWidget(TabSheet1);
    // A merge reads these texts, not the swatches, so each change of a swatch's colour must renew
    // its text, as PickColor and SpeedButton1Click do.
    ColorStr1 = ColorTagText(Shape1->Color());
    ColorStr2 = ColorTagText(Shape2->Color());
}

void TForm1::showEvent(QShowEvent* event)
{
    QMainWindow::showEvent(event);
    if (m_shown)
        return;
    // Centring is done for the first show only; a window hidden and shown again stays where the
    // user moved it.
    m_shown = true;
    if (const QScreen* screen = this->screen()) {
        // The frame includes the title bar, and move() places the frame's corner, so the two fit
        // without correction. A 1034x730 frame on a free area of 1920x1040 at the origin goes to
        // 443, 155.
        QRect frame = frameGeometry();
        frame.moveCenter(screen->availableGeometry().center());
        move(frame.topLeft());
    }
}

QString TForm1::StatusText() const
{
    // This is the text on the label, which may be behind the last number reported until the status
    // is flushed.
    return m_statusLabel->text();
}

void TForm1::SetBusyCursor(bool busy)
{
    // Not counted: one "off" makes the cursor normal however often it was turned on.
    if (busy && !m_busy)
        QApplication::setOverrideCursor(Qt::WaitCursor);
    // Empties the whole stack of override cursors, including any set elsewhere. It does not look
    // at m_busy, so a second "off", as after a failed command, does no harm.
    if (!busy)
        while (QApplication::overrideCursor())
            QApplication::restoreOverrideCursor();
    m_busy = busy;
}

void TForm1::ProcessMessages()
{
    // Repaints and the status texts show; a click or a key waits until the
    // command has ended, so that none runs inside it.
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

void TForm1::ShowFailure(const QString& description)
{
    // Goes through m_dialogs so that a script can answer it. The answer is ignored, as Ok is the
    // only button.
    QMessageBox box(QMessageBox::Critical, kApplicationTitle, description, QMessageBox::Ok, this);
    m_dialogs->RunMessage(box);
}

void TForm1::RunCommand(const std::function<void()>& command)
{
    // A command that arrives while one runs (a click handed on by the
    // messages handled inside it) is dropped: it would work on panes the
    // running one holds.
    if (m_commandRunning)
        return;
    m_commandRunning = true;
    // The guard lives until RunCommand returns, so it also covers the failure message: commands
    // arriving while that box is open are dropped too.
    const auto ended = qScopeGuard([this] { m_commandRunning = false; });
    // Every failure ends here: no exception may leave a Qt slot.
    QString failure;
    // Success returns from inside the block, so everything after the handlers runs only on
    // failure. By then the command's local objects, such as its frame and host, have been
    // destroyed by the unwinding.
    try {
        command();
        return;
    } catch (const TError& error) {
        failure = error.Description();
    } catch (const std::bad_alloc&) {
        // This handler must stand before the one for std::exception, its base class, which would
        // otherwise take the error and show the library's own text.
        failure = QStringLiteral("Out of memory");
    } catch (const std::exception& error) {
        failure = QString::fromLocal8Bit(error.what());
    }
    SetBusyCursor(false);
    // Shows changes made to the lines before the failure, so view and lines agree when the message
    // appears. Refresh() skips a pane that is unchanged or still locked.
    for (TRichEdit* pane : {RichEdit1, RichEdit2, RichEdit3})
        pane->Refresh();
    ShowFailure(failure);
}

void TForm1::OpenInto(TRichEdit* pane, QLabel* label, bool handleMessages)
{
    // The dialog runs outside RunCommand, which starts only once a path is chosen. Cancel leaves
    // the pane, its label and the remembered file as they were.
    const std::optional<QString> chosen = m_dialogs->RunFile(*FileOpenDialog1);
    if (!chosen)
        return;
    FileOpenDialog1->selectFile(*chosen);  // offered the next time, for either pane
    OpenPath(pane, label, *chosen, handleMessages);
}

// Takes the first path for pane 1 and the second for pane 2, and ignores further ones. Each is a
// command of its own, so a failure with the first is shown and the second is still opened.
void TForm1::OpenFiles(const QStringList& paths)
{
    if (!paths.isEmpty())
        OpenPath(RichEdit1, Label1, paths.at(0), true);
    if (paths.size() > 1)
        OpenPath(RichEdit2, Label2, paths.at(1), false);
}

void TForm1::OpenPath(TRichEdit* pane, QLabel* label, const QString& path, bool handleMessages)
{
    // A missing file or a folder is passed over without a message, and pane and label keep what
    // they had.
    if (!FileExists(path))
        return;
    RunCommand([&] {
        TWindowHost host(*this);
        TCommandFrame frame(host);
        frame.BusyOn();
        if (handleMessages)
            ProcessMessages();
        LoadSubtitleFileAsSrt(path, pane->Lines());
        // No lock is held here, so no release will show the new lines; this call does. It comes
        // before the label, which changes only after a load that did not throw.
        pane->Refresh();
        label->setText(path);
        // The label is in no layout and would cut a path longer than its old text.
        label->adjustSize();
        frame.BusyOff();
        // Every successful open ticks the box again, since a merge can untick it through
        // UntickByNumber.
        CheckBox1->setChecked(true);
    });
}

void TForm1::Button11Click()
{
    OpenInto(RichEdit1, Label1, true);
}

void TForm1::Button21Click()
{
    OpenInto(RichEdit2, Label2, false);
}

void TForm1::Join(TPaneId paneId)
{
    RunCommand([&] {
        TWindowHost host(*this);
        TCommandFrame frame(host);
        frame.BusyOn();
        frame.Lock(paneId);
        // Lines() still takes in the user's edits while the pane is locked; the lock holds back
        // only the painting. The joined lines reach the view in one step, at the release.
        JoinSplitSentences(host.Pane(paneId)->Lines());
        frame.Release(paneId);
        frame.BusyOff();
    });
}

void TForm1::Button12Click()
{
    Join(TPaneId::RichEdit1);
}

void TForm1::Button22Click()
{
    Join(TPaneId::RichEdit2);
}

void TForm1::Merge(TMergeOrder order)
{
    // Has no TCommandFrame of its own, unlike Join and OpenPath: BuildNewSrt gets the host and
    // does the locking and progress through it.
    RunCommand([&] {
        TWindowHost host(*this);
        // The lines are taken from the views before the frame starts, so a
        // user's edits count; this reads nothing the merge would not read.
        // The last progress text is painted when the busy cursor goes off,
        // which the frame does on every way out.
        BuildNewSrt(order, TPanes{RichEdit1->Lines(), RichEdit2->Lines(), RichEdit3->Lines()}, host);
    });
}

void TForm1::Button31Click()
{
    Merge(TMergeOrder::Srt1Srt2);
}

void TForm1::Button32Click()
{
    Merge(TMergeOrder::Srt2Srt1);
}

void TForm1::Button33Click()
{
    const std::optional<QString> chosen = m_dialogs->RunFile(*FileSaveDialog1);
    if (!chosen)
        return;
    const QString path = *chosen;
    // Remembered before the overwrite question, so the name is offered again even when the user
    // then declines.
    FileSaveDialog1->selectFile(path);
    RunCommand([&] {
        TWindowHost host(*this);
        TCommandFrame frame(host);
        frame.BusyOn();
        ProcessMessages();
        // Stays true for a new file, which needs no question.
        bool write = true;
        if (FileExists(path)) {
            QMessageBox question(QMessageBox::Question, QStringLiteral("Attention!  Внимание!"),
                                 QStringLiteral("Overwrite the file? Перезаписать файл?"),
                                 QMessageBox::Ok | QMessageBox::Cancel, this);
            // Only Ok writes. Closing the box or pressing Esc counts as Cancel and leaves the file
            // untouched.
            write = m_dialogs->RunMessage(question) == QMessageBox::Ok;
        }
        if (write) {
            // Lines() brings in what the user typed in the result pane, so hand corrections are
            // saved too. If saving throws, the label keeps its old text.
            SaveSubtitleFile(path, RichEdit3->Lines());
            Label3->setText(path);
            Label3->adjustSize();
        }
        frame.BusyOff();
    });
}

void TForm1::PickColor(TShape* shape, QString& colorStr)
{
    // Both swatches share one dialog, so it must be set each time or it would open with the colour
    // last picked for the other.
    ColorDialog1->setCurrentColor(ToQColor(shape->Color()));
    if (!m_dialogs->RunColor(*ColorDialog1))
        return;
    shape->SetColor(ToColorValue(ColorDialog1->currentColor()));
    // Made from the swatch's stored colour, so text and swatch cannot differ. On Cancel neither is
    // touched.
    colorStr = ColorTagText(shape->Color());
}

void TForm1::Shape1MouseDown(Qt::MouseButton, Qt::KeyboardModifiers, QPoint)
{
    PickColor(Shape1, ColorStr1);
}

void TForm1::Shape2MouseDown(Qt::MouseButton, Qt::KeyboardModifiers, QPoint)
{
    PickColor(Shape2, ColorStr2);
}

void TForm1::SpeedButton1Click()
{
    // Both colours are read before either is set; otherwise both swatches would end up with the
    // same one. Only colours and their texts change places: the ticks of the two colour boxes stay
    // with their files.
    const TColorValue color1 = Shape1->Color();
    const TColorValue color2 = Shape2->Color();
    Shape1->SetColor(color2);
    Shape2->SetColor(color1);
    ColorStr1 = ColorTagText(Shape1->Color());
    ColorStr2 = ColorTagText(Shape2->Color());
}

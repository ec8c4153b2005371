// SPDX-License-Identifier: GPL-3.0-or-later
#include "TRichEdit.h"

#include "SubtitleFile.h"
#include "SubtitleSave.h"
#include "Utf8.h"

#include <QDropEvent>
#include <QFont>
#include <QFontInfo>
#include <QMimeData>
#include <QScreen>

#include <limits>

namespace {

// The change notices the pane listens to: those before a change. The ones
// after a change are left off, since the editor's own listeners of those
// convert all the text before the change's position on every keystroke;
// what an insertion brought is read once it is in the text.
constexpr unsigned long kNoticedChanges =
    QsciScintillaBase::SC_MOD_BEFOREINSERT | QsciScintillaBase::SC_MOD_BEFOREDELETE;

}  // namespace

TRichEdit::TRichEdit(QWidget* parent) : QsciScintilla(parent)
{
    // Plain text has no styles: a document that keeps none saves a byte per
    // character, and setting a long text does not clear that many bytes.
    // It is put in place first, since the settings below belong to it.
    const long document = SendScintilla(SCI_CREATEDOCUMENT, 0UL, long(SC_DOCUMENTOPTION_STYLES_NONE));
    SendScintilla(SCI_SETDOCPOINTER, 0UL, document);
    SendScintilla(SCI_RELEASEDOCUMENT, 0UL, document);  // the view holds it now
    setUtf8(true);
    setWrapMode(WrapNone);
    setEolMode(EolUnix);
    setEolVisibility(false);
    for (int margin = 0; margin < 5; ++margin)
        setMarginWidth(margin, 0);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    // The horizontal bar reaches the end of the longest line.
    SendScintilla(SCI_SETSCROLLWIDTH, 1);
    SendScintilla(SCI_SETSCROLLWIDTHTRACKING, 1);
    SendScintilla(SCI_SETPASTECONVERTENDINGS, 1);
    SendScintilla(SCI_SETMODEVENTMASK, kNoticedChanges);

    QFont font;
    font.setFamilies({QStringLiteral("Arial Unicode MS"), QStringLiteral("DejaVu Sans")});
    font.setPixelSize(17);
    // Scintilla takes sizes in points.
    const qreal dpi = logicalDpiY() > 0 ? logicalDpiY() : 96;
    font.setPointSizeF(17.0 * 72.0 / dpi);
    setFont(font);

    connect(this, &QsciScintillaBase::SCN_MODIFIED, this,
            [this](int position, int type, const char*, int length, int, int, int, int, int, int) {
                OnModified(position, type, length);
            });
}

void TRichEdit::OnModified(int position, int type, int length)
{
    TakeInsertion();  // an insertion noticed before is in the text by now
    if (type & SC_MOD_BEFOREINSERT) {
        m_insertedAt = position;
        m_insertedLength = length;
    } else if (type & SC_MOD_BEFOREDELETE) {
        const long docLength = SendScintilla(SCI_GETLENGTH);
        if (position == 0 && length == docLength) {
            m_viewUnits = 0;
        } else {
            QByteArray gone(length + 1, Qt::Uninitialized);
            SendScintilla(SCI_GETTEXTRANGE, long(position), long(position + length), gone.data());
            m_viewUnits -= Utf16Units(gone.constData(), length);
        }
    }
    if (type & kNoticedChanges)
        m_viewAhead = true;
}

void TRichEdit::TakeInsertion()
{
    if (m_insertedLength <= 0)
        return;
    const long from = m_insertedAt;
    const long length = std::min<long>(m_insertedLength, SendScintilla(SCI_GETLENGTH) - from);
    m_insertedLength = 0;
    if (length <= 0)
        return;
    QByteArray text(length + 1, Qt::Uninitialized);
    SendScintilla(SCI_GETTEXTRANGE, from, from + length, text.data());
    const qsizetype units = Utf16Units(text.constData(), length);
    const qsizetype room = m_lines.Capacity() - m_viewUnits;
    if (units > room) {
        // Cut later what goes past the capacity, on a character boundary.
        const qsizetype keep = PrefixWithinUnits(text.constData(), length, std::max<qsizetype>(room, 0));
        m_cutFrom = from + long(keep);
        m_cutTo = from + length;
    }
    m_viewUnits += units;
}

qsizetype TRichEdit::ViewLength()
{
    TakeInsertion();
    return m_viewUnits;
}

void TRichEdit::EnforceCapacity()
{
    // The document must not change inside a change notification, so what
    // the user typed, pasted or dropped past the capacity is cut right after.
    TakeInsertion();
    if (m_cutTo <= m_cutFrom)
        return;
    const long from = m_cutFrom, to = m_cutTo;
    m_cutFrom = m_cutTo = 0;
    SendScintilla(SCI_DELETERANGE, static_cast<unsigned long>(from), long(to - from));
}

bool TRichEdit::event(QEvent* event)
{
    const bool handled = QsciScintilla::event(event);
    EnforceCapacity();
    return handled;
}

bool TRichEdit::viewportEvent(QEvent* event)
{
    // A file dragged onto a pane is refused, so the drag shows that nothing
    // happens, rather than taken and dropped; dragged text stays an edit.
    const QEvent::Type type = event->type();
    if (type == QEvent::DragEnter || type == QEvent::DragMove || type == QEvent::Drop) {
        auto* drop = static_cast<QDropEvent*>(event);
        if (drop->mimeData() && drop->mimeData()->hasUrls()) {
            drop->ignore();
            return true;
        }
    }
    const bool handled = QsciScintilla::viewportEvent(event);
    EnforceCapacity();
    return handled;
}

void TRichEdit::paste()
{
    QsciScintilla::paste();
    EnforceCapacity();
}

void TRichEdit::TakeUserEdit()
{
    EnforceCapacity();
    if (!m_viewAhead)
        return;
    m_viewAhead = false;
    const long length = SendScintilla(SCI_GETLENGTH);
    const char* bytes = reinterpret_cast<const char*>(SendScintilla(SCI_GETCHARACTERPOINTER));
    SetUserTextUtf8(m_lines, bytes, length);
    m_shownRevision = m_lines.Revision();
}

TPaneLines& TRichEdit::Lines()
{
    TakeUserEdit();
    return m_lines;
}

void TRichEdit::Lock()
{
    if (m_locks++ == 0)
        setUpdatesEnabled(false);
}

void TRichEdit::Release()
{
    if (m_locks == 0)
        return;
    if (--m_locks > 0)
        return;
    Refresh();
    setUpdatesEnabled(true);
    update();
    viewport()->update();
}

void TRichEdit::Refresh()
{
    if (m_locks > 0 || m_lines.Revision() == m_shownRevision)
        return;
    ShowLines();
}

void TRichEdit::ShowLines()
{
    // The lines go into the view as one UTF-8 text, in one call.
    QByteArray utf8;
    utf8.reserve(m_lines.TextLength() * 2 + 1);
    int next = 0;
    AppendPaneUtf8(utf8, m_lines, next, std::numeric_limits<qsizetype>::max(), "\n");
    // No change notices for the whole text replaced: its length is known.
    SendScintilla(SCI_SETMODEVENTMASK, 0UL);
    SendScintilla(SCI_SETUNDOCOLLECTION, 0);
    SendScintilla(SCI_SETTEXT, 0UL, utf8.constData());
    SendScintilla(SCI_EMPTYUNDOBUFFER);
    SendScintilla(SCI_SETUNDOCOLLECTION, 1);
    SendScintilla(SCI_SETMODEVENTMASK, kNoticedChanges);
    m_viewUnits = m_lines.TextLength();
    SendScintilla(SCI_SETSCROLLWIDTH, 1);  // tracking grows it again to the longest line shown
    m_viewAhead = false;
    m_shownRevision = m_lines.Revision();
}

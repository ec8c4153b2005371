// SPDX-License-Identifier: GPL-3.0-or-later
// cards: the pairs of a merge as flash cards that Anki imports, with each
// card's sound and still where a video is given.
#include "Commands.h"

#include "AnkiDeck.h"
#include "AtomicFile.h"
#include "Clips.h"
#include "Episodes.h"
#include "Errors.h"
#include "FileAccess.h"
#include "FileName.h"
#include "Failures.h"
#include "Messages.h"
#include "Outputs.h"

#include <QFileInfo>
#include <QTextStream>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <dirent.h>
#include <set>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// The film's name: the video's, else SRT1's, without extension or language.
QString FilmName(const TCardsRequest& request)
{
    const QString path = request.video.isEmpty() ? request.merge.inputs[0].path : request.video;
    if (path == kStandardStream)
        return QStringLiteral("cards");
    QString name = QFileInfo(path).fileName();
    if (request.video.isEmpty())
        name = WithoutLanguageTag(name);
    const qsizetype dot = name.lastIndexOf(u'.');
    return dot > 0 ? name.left(dot) : name;
}

// A name safe on any file system: letters, digits, "-" and "_" of ASCII.
QString SafeName(const QString& name)
{
    QString safe;
    for (const QChar c : name)
        safe += (c.unicode() < 128 && (c.isLetterOrNumber() || c == u'-' || c == u'_')) ? c : QChar(u'_');
    return safe.left(40).isEmpty() ? QStringLiteral("film") : safe.left(40);
}

// The media of a deck, cut into a folder of its own beside the deck, and
// put in DECK.media once complete; removed unless put there.
class TMedia {
public:
    TMedia(const QString& deck, bool force) : m_force(force)
    {
        const QFileInfo info(deck);
        m_folder = info.absolutePath() + u'/' + (info.suffix().isEmpty() ? info.fileName() : info.completeBaseName()) +
            QStringLiteral(".media");
        QByteArray pattern = EncodeFileName(info.absolutePath() + QStringLiteral("/.srtpair-media-XXXXXX"));
        if (!::mkdtemp(pattern.data()))
            throw TNamedError(info.absolutePath(), TFileError(SystemText(errno)));
        m_cut = DecodeFileName(pattern);
    }
    ~TMedia() { Remove(m_cut, m_names, true); }
    TMedia(const TMedia&) = delete;
    TMedia& operator=(const TMedia&) = delete;

    const QString& Folder() const { return m_folder; }
    // A new file's path in the folder of the cut, by its name.
    QString Path(const QString& name)
    {
        m_names.push_back(name);
        return m_cut + u'/' + name;
    }
    // Puts the files in DECK.media (made when missing); an existing file of
    // the same name is refused unless forced.
    void Commit()
    {
        const QByteArray folder = EncodeFileName(m_folder);
        if (!PathExists(m_folder)) {
            if (::rename(EncodeFileName(m_cut).constData(), folder.constData()) != 0)
                throw TNamedError(m_folder, TFileError(SystemText(errno)));
            m_made = true;
            m_cut.clear();
            m_moved = m_names;
            return;
        }
        if (!IsFolderPath(m_folder))
            throw TNamedError(m_folder, TFileError(SystemText(ENOTDIR)));
        for (const QString& name : m_names)
            if (!m_force && PathExists(m_folder + u'/' + name))
                throw TExistsError(m_folder + u'/' + name);
        for (const QString& name : m_names) {
            if (::rename(EncodeFileName(m_cut + u'/' + name).constData(),
                         EncodeFileName(m_folder + u'/' + name).constData()) != 0)
                throw TNamedError(m_folder, TFileError(SystemText(errno)));
            m_moved.push_back(name);
        }
    }
    // Takes the files put in DECK.media back out, when the deck could not be written.
    void Undo()
    {
        Remove(m_folder, m_moved, m_made);
        m_moved.clear();
    }

private:
    static void Remove(const QString& folder, const std::vector<QString>& names, bool whole)
    {
        if (folder.isEmpty())
            return;
        for (const QString& name : names)
            ::unlink(EncodeFileName(folder + u'/' + name).constData());
        if (whole)
            ::rmdir(EncodeFileName(folder).constData());
    }

    bool m_force;
    QString m_folder;  // DECK.media
    QString m_cut;     // where the clips are cut; empty once it became DECK.media
    std::vector<QString> m_names;
    std::vector<QString> m_moved;
    bool m_made = false;
};

// The sound and still of every card, cut into media; their names go to deck.
void CutMedia(const TCardsRequest& request, const QString& ffmpeg, const std::vector<const TBilingualBlock*>& cards,
              TMedia& media, TDeck& deck)
{
    const QString film = SafeName(FilmName(request));
    std::set<QString> taken;
    std::vector<TClip> clips;
    for (const TBilingualBlock* card : cards) {
        QString stem = film + u'_' + CardTime(card->timing.start).replace(u':', u'-').replace(u'.', u'-');
        for (int k = 2; taken.count(stem); ++k)
            stem = stem.section(u'~', 0, 0) + QStringLiteral("~%1").arg(k);
        taken.insert(stem);
        deck.sounds << stem + QStringLiteral(".mp3");
        deck.stills << stem + QStringLiteral(".jpg");
        clips.push_back({std::max<qint64>(0, card->timing.start - request.pad), card->timing.end + request.pad,
                         (card->timing.start + card->timing.end) / 2, media.Path(deck.sounds.back()),
                         media.Path(deck.stills.back())});
    }
    const bool shown = !request.merge.quiet && ::isatty(STDERR_FILENO) == 1;
    Named(request.video, [&] {
        CutClips(ffmpeg, request.video, clips, [&](size_t done) {
            if (shown)
                QTextStream(stderr) << QStringLiteral("\rcards: %1 of %2 clips\x1b[K")
                                           .arg(Grouped(qint64(done)), Grouped(qint64(clips.size())))
                                    << Qt::flush;
        });
    });
    if (shown)
        QTextStream(stderr) << "\r\x1b[K" << Qt::flush;
}

}  // namespace

int RunCards(const TCardsRequest& request)
{
    return Reported([&] {
        const TMergeRequest& merge = request.merge;
        QString ffmpeg;
        if (!request.video.isEmpty()) {
            // Told before anything is read or written.
            if (merge.out == kStandardStream)
                throw TUsageError(QStringLiteral("--video puts the media beside DECK.tsv: -o takes a file"));
            ffmpeg = FindFfmpeg();
            if (ffmpeg.isEmpty())
                throw TError(QStringLiteral("--video needs ffmpeg, which is not on the PATH (Debian: apt-get install "
                                            "ffmpeg)"));
            Named(request.video, [&] { CheckVideo(ffmpeg, request.video); });
        }
        QStringList notes;
        TPaneLines inputs[2];
        const std::vector<TBilingualBlock> blocks = MergedPairs(merge, {}, inputs, notes);
        const std::vector<const TBilingualBlock*> cards = CardBlocks(blocks);
        TDeck deck;
        deck.name = request.deck.isEmpty() ? FilmName(request) : request.deck;
        deck.first = merge.order == TMergeOrder::Srt1Srt2 ? 0 : 1;
        std::unique_ptr<TMedia> media;
        if (!ffmpeg.isEmpty() && !cards.empty()) {
            media = std::make_unique<TMedia>(merge.out, merge.force);
            CutMedia(request, ffmpeg, cards, *media, deck);
        }
        TPaneLines lines(TPaneLines::kUnlimited);
        WriteDeck(cards, deck, lines);
        const std::unique_ptr<TLineSink> sink = OpenSink(merge.out, merge.force, kUnmarkedForm, false);
        Written(merge.out, [&] { sink->Hand(lines); });
        if (media)
            media->Commit();
        try {
            Written(merge.out, [&] { sink->Finish(); });
        } catch (...) {
            if (media)
                media->Undo();
            throw;
        }
        if (merge.quiet)
            return;
        const qint64 skipped = qint64(blocks.size() - cards.size());
        notes << QStringLiteral("cards: %1 written; %2 with one language skipped")
                     .arg(Grouped(qint64(cards.size())),
                          skipped == 1 ? QStringLiteral("1 pair") : Grouped(skipped) + QStringLiteral(" pairs"));
        for (const QString& note : notes)
            PrintErr(QStringLiteral("srtpair-cli: ") + note);
    });
}

// SPDX-License-Identifier: GPL-3.0-or-later
#include "Decoding.h"

#include "Errors.h"
#include "SubtitleFile.h"

#include <QByteArrayView>
#include <QStringDecoder>

#include <uchardet/uchardet.h>

#include <algorithm>
#include <array>
#include <memory>
#include <optional>

namespace {

QStringDecoder DecoderFor(const QString& name, QStringConverter::Flags flags = QStringConverter::Flag::Default)
{
    return QStringDecoder(name.toLatin1().constData(), flags);
}

// The name with case, "-", "_" and spaces ignored: "UTF_8" is "utf8".
QString Folded(const QString& name)
{
    QString folded;
    for (QChar c : name)
        if (c != u'-' && c != u'_' && c != u' ')
            folded += c.toLower();
    return folded;
}

bool IsUtf8Name(const QString& name)
{
    return Folded(name) == u"utf8";
}

// Names whose meaning depends on the machine the program runs on.
bool IsMachineDependent(const QString& name)
{
    const QString folded = Folded(name);
    return folded == u"locale" || folded == u"system";
}

// A code page of one byte per character: every byte alone decodes to one
// character. Then a byte the code page leaves undefined reads as the code
// point of its own value, as most of ICU's tables already have it.
std::optional<std::array<char16_t, 256>> SingleByteTable(const QString& name)
{
    std::array<char16_t, 256> table{};
    for (int b = 0; b < 256; ++b) {
        QStringDecoder decoder = DecoderFor(name, QStringConverter::Flag::Stateless);
        const char byte = char(b);
        const QString decoded = decoder.decode(QByteArrayView(&byte, 1));
        if (decoded.size() != 1)
            return std::nullopt;
        table[size_t(b)] = decoder.hasError() ? char16_t(b) : decoded.front().unicode();
    }
    return table;
}

// The text of bytes in the code page name.
QString Decode(const QByteArray& bytes, const QString& name)
{
    if (const auto table = SingleByteTable(name)) {
        QString text(bytes.size(), Qt::Uninitialized);
        char16_t* out = reinterpret_cast<char16_t*>(text.data());
        for (const char byte : bytes)
            *out++ = (*table)[uchar(byte)];
        return text;
    }
    // The decoder takes one mark off (UTF-16 and UTF-32 read their byte
    // order from it); a second U+FEFF stays text.
    QStringDecoder decoder = DecoderFor(name, QStringConverter::Flag::Stateless);
    QString text = decoder.decode(bytes);
    // Qt's own UTF-16 and UTF-32 decoders pass a cut-off last unit and
    // unpaired surrogates without an error.
    if (const auto encoding = QStringConverter::encodingForName(name.toLatin1().constData())) {
        const int unit = *encoding == QStringConverter::Utf16 || *encoding == QStringConverter::Utf16LE ||
                *encoding == QStringConverter::Utf16BE
            ? 2
            : *encoding == QStringConverter::Utf32 || *encoding == QStringConverter::Utf32LE ||
                *encoding == QStringConverter::Utf32BE
            ? 4
            : 1;
        if (bytes.size() % unit != 0)
            throw TDecodeError();
    }
    // Some of ICU's decoders (CESU-8, UTF-7) yield unpaired surrogates for
    // faulty input rather than an error.
    if (decoder.hasError() || !text.isValidUtf16())
        throw TDecodeError();
    return text;
}

// The code page a byte-order mark names, if any; UTF-32 before UTF-16.
QString MarkedEncoding(QByteArrayView bytes)
{
    if (bytes.startsWith(QByteArrayView("\xFF\xFE\x00\x00", 4)))
        return QStringLiteral("utf-32le");
    if (bytes.startsWith(QByteArrayView("\x00\x00\xFE\xFF", 4)))
        return QStringLiteral("utf-32be");
    if (bytes.startsWith("\xFF\xFE"))
        return QStringLiteral("utf-16le");
    if (bytes.startsWith("\xFE\xFF"))
        return QStringLiteral("utf-16be");
    if (bytes.startsWith("\xEF\xBB\xBF"))
        return kUtf8;
    return {};
}

// UTF-32 or UTF-16 without a byte-order mark, told by where the zero bytes
// are (ASCII in them has many); empty when the bytes do not look so. This
// comes before the UTF-8 test: UTF-16 of Cyrillic or ASCII is well-formed
// UTF-8 with NUL characters, which the UTF-8 reading drops.
QString UnmarkedUnicode(QByteArrayView bytes)
{
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
    const qsizetype size = bytes.size();
    if (size == 0)
        return {};
    if (size % 4 == 0) {
        for (const bool little : {true, false}) {
            qsizetype low = 0;
            bool valid = true;
            for (qsizetype at = 0; at < size && valid; at += 4) {
                const char32_t c = little ? p[at] | p[at + 1] << 8 | p[at + 2] << 16 | char32_t(p[at + 3]) << 24
                                          : p[at + 3] | p[at + 2] << 8 | p[at + 1] << 16 | char32_t(p[at]) << 24;
                valid = c <= 0x10FFFF;
                low += c < 0x100 ? 1 : 0;
            }
            if (valid && 4 * low >= size / 4)
                return little ? QStringLiteral("utf-32le") : QStringLiteral("utf-32be");
        }
    }
    if (size % 2 == 0) {
        qsizetype zeros[2] = {0, 0};  // at even and at odd offsets
        for (qsizetype at = 0; at < size; ++at)
            zeros[at % 2] += p[at] == 0 ? 1 : 0;
        const qsizetype half = size / 2;
        if (4 * zeros[1] >= half && zeros[1] > 4 * zeros[0])
            return QStringLiteral("utf-16le");
        if (4 * zeros[0] >= half && zeros[0] > 4 * zeros[1])
            return QStringLiteral("utf-16be");
    }
    return {};
}

// What uchardet makes of the whole file; empty when it cannot tell.
QString DetectedEncoding(const QByteArray& bytes)
{
    const std::unique_ptr<std::remove_pointer_t<uchardet_t>, void (*)(uchardet_t)> detector(uchardet_new(),
                                                                                            uchardet_delete);
    if (!detector || uchardet_handle_data(detector.get(), bytes.constData(), size_t(bytes.size())) != 0)
        return {};
    uchardet_data_end(detector.get());
    QString name = QString::fromLatin1(uchardet_get_charset(detector.get()));
    // Files called Latin-1 are nearly always Windows' superset of it.
    if (name.compare(QLatin1String("ISO-8859-1"), Qt::CaseInsensitive) == 0)
        name = QStringLiteral("windows-1252");
    if (name.isEmpty() || !DecoderFor(name).isValid())
        return {};
    return name;
}

}  // namespace

bool IsKnownEncoding(const QString& name)
{
    if (IsMachineDependent(name))
        return false;
    return IsUtf8Name(name) || name == kAutoEncoding || DecoderFor(name).isValid();
}

QString EncodingName(const QString& name)
{
    return IsUtf8Name(name) ? kUtf8 : name;
}

void LoadEncodedBytes(QByteArray bytes, const QString& path, const QString& encoding, const QString& option,
                      TPaneLines& pane)
{
    QString name = encoding;
    if (encoding == kAutoEncoding) {
        name = MarkedEncoding(bytes);
        if (name.isEmpty())
            name = UnmarkedUnicode(bytes);
        if (name.isEmpty()) {
            // Well-formed UTF-8 is UTF-8: loaded as such at once, decoded
            // once; the bytes (shared, not copied) stay for what follows.
            try {
                LoadSubtitleBytes(bytes, pane);
                return;
            } catch (const TDecodeError&) {
            }
            name = DetectedEncoding(bytes);
        }
        if (name.isEmpty())
            throw TFileError(QStringLiteral("Cannot detect the encoding of \"%1\"; give %2 NAME").arg(path, option));
    }
    if (IsUtf8Name(name)) {
        LoadSubtitleBytes(std::move(bytes), pane);
        return;
    }
    // Through UTF-8, so that NUL, the line rule and the capacity are the
    // loader's own. The decoding has taken the file's mark off; the loader
    // skips one more, put there for it.
    QByteArray utf8 = "\xEF\xBB\xBF" + Decode(bytes, name).toUtf8();
    bytes = QByteArray();
    LoadSubtitleBytes(std::move(utf8), pane);
}

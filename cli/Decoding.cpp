// SPDX-License-Identifier: GPL-3.0-or-later
#include "Decoding.h"

#include "Errors.h"
#include "LoadInParts.h"
#include "Threads.h"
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

bool IsUtf8Name(const QString& name)
{
    return name.compare(QLatin1String("utf-8"), Qt::CaseInsensitive) == 0 ||
        name.compare(QLatin1String("utf8"), Qt::CaseInsensitive) == 0;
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
    // unpaired surrogates without an error; ICU's tell every fault.
    bool unicode = false;
    if (const auto encoding = QStringConverter::encodingForName(name.toLatin1().constData())) {
        const int unit = *encoding == QStringConverter::Utf16 || *encoding == QStringConverter::Utf16LE ||
                *encoding == QStringConverter::Utf16BE
            ? 2
            : *encoding == QStringConverter::Utf32 || *encoding == QStringConverter::Utf32LE ||
                *encoding == QStringConverter::Utf32BE
            ? 4
            : 1;
        unicode = unit > 1;
        if (bytes.size() % unit != 0)
            throw TFileError(kDecodeFailure);
    }
    if (decoder.hasError() || (unicode && !text.isValidUtf16()))
        throw TFileError(kDecodeFailure);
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
    return IsUtf8Name(name) || name == kAutoEncoding || DecoderFor(name).isValid();
}

void LoadEncodedFile(const QString& path, const QString& encoding, const QString& option, TPaneLines& pane)
{
    if (IsUtf8Name(encoding)) {
        // Two inputs are often read at once: each takes half the processor.
        TPartsLoad load;
        load.parts = std::clamp(HardwareThreads() / 2, 1, load.parts);
        LoadSubtitleFileInParts(path, pane, load);
    } else
        LoadEncodedBytes(ReadSubtitleFileBytes(path), path, encoding, option, pane);
}

void LoadEncodedBytes(QByteArray bytes, const QString& path, const QString& encoding, const QString& option,
                      TPaneLines& pane)
{
    QString name = encoding;
    if (encoding == kAutoEncoding) {
        name = MarkedEncoding(bytes);
        if (name.isEmpty()) {
            // Well-formed UTF-8 is UTF-8: loaded as such at once, decoded
            // once; the bytes (shared, not copied) stay for what follows.
            try {
                LoadSubtitleBytes(bytes, pane);
                return;
            } catch (const TFileError& error) {
                if (error.Description() != kDecodeFailure)
                    throw;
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

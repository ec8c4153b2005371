// SPDX-License-Identifier: GPL-3.0-or-later
#include "Episodes.h"
#include "FileName.h"

#include <QTest>

// Checks how subtitle file names become episode keys and language tags, and how two lists of names
// are then paired. The first two tests are table-driven: Qt Test fills the rows from the slot
// ending in _data, then runs the slot of the same name once per row. The pairing test passes its
// name lists straight to PairEpisodes, so none of the named files has to exist.
class TestEpisodes : public QObject {
    Q_OBJECT

private slots:
    // Keys are compared as text, so different spellings of one episode must give the identical
    // string: leading zeros go, and S01E02, s1e2 and 1x02 all become "episode 1 2".
    void episodeKey_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("key");
        QTest::newRow("S01E02") << "Show.S01E02.en.srt"
                                << "episode 1 2";
        QTest::newRow("s1e2, lower case") << "show.s1e2.srt"
                                          << "episode 1 2";
        QTest::newRow("1x02") << "Show 1x02.srt"
                              << "episode 1 2";
        QTest::newRow("separated") << "Show.S01.E02.srt"
                                   << "episode 1 2";
        QTest::newRow("no tag: the name up to the first dot") << "Film.en.srt"
                                                              << "name Film";
        QTest::newRow("a year is no tag") << "Film.1999.srt"
                                          << "name Film";
        QTest::newRow("a byte that is not UTF-8") << DecodeFileName("Caf\xE9.S01E01.srt") << "episode 1 1";
        // The lone byte E9 is kept as the code unit 0xDC00 + 0xE9 = 0xDCE9. A shared replacement
        // character would give names that differ in such a byte the same key.
        QTest::newRow("such a byte keeps names apart")
            << DecodeFileName("Caf\xE9.srt") << QStringLiteral("name Caf") + QChar(0xDCE9);
    }
    void episodeKey()
    {
        QFETCH(QString, name);
        QFETCH(QString, key);
        QCOMPARE(EpisodeKey(name), key);
    }

    void languageTag_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("tag");
        QTest::addColumn<QString>("without");
        QTest::newRow("two letters") << "Show.S01E01.en.srt"
                                     << "en"
                                     << "Show.S01E01.srt";
        QTest::newRow("region") << "Show.S01E01.pt-BR.srt"
                                << "pt-BR"
                                << "Show.S01E01.srt";
        QTest::newRow("script, upper-case extension") << "Show.zh-Hans.SRT"
                                                      << "zh-Hans"
                                                      << "Show.SRT";
        // An empty tag goes with a name returned unchanged: S01E01 stands right before the
        // extension, where a tag would, and must stay.
        QTest::newRow("no tag") << "Show.S01E01.srt"
                                << ""
                                << "Show.S01E01.srt";
        QTest::newRow("a word is no tag") << "Show.final.srt"
                                          << ""
                                          << "Show.final.srt";
    }
    void languageTag()
    {
        QFETCH(QString, name);
        QFETCH(QString, tag);
        QFETCH(QString, without);
        QCOMPARE(LanguageTag(name), tag);
        QCOMPARE(WithoutLanguageTag(name), without);
    }

    void pairing()
    {
        const QString folders[2] = {QStringLiteral("A"), QStringLiteral("B")};
        const QString none[2];
        // Two folders: by episode; a second file of one episode fails it.
        TEpisodePairing pairing = PairEpisodes({QStringList{"S.S01E01.en.srt", "S.S01E02.en.srt", "S.S01E03.en.srt"},
                                                QStringList{"S.1x01.ru.srt", "S.1x02.a.srt", "S.1x02.b.srt"}},
                                               none, false, folders);
        // Episode 1 matches across the two spellings; episode 2 has two candidates in B and still
        // counts as a pair, one that carries a failure; episode 3 has no partner and goes to
        // alone[0].
        QCOMPARE(pairing.pairs.size(), size_t(2));
        QCOMPARE(pairing.pairs[0].second, QStringLiteral("S.1x01.ru.srt"));
        QCOMPARE(pairing.pairs[0].output, QStringLiteral("S.S01E01.en-ru.srt"));  // both names tell their language
        QCOMPARE(pairing.pairs[0].failure, QString());
        QCOMPARE(pairing.pairs[1].failure, QStringLiteral("two files for S01E02 in B: S.1x02.a.srt, S.1x02.b.srt"));
        QCOMPARE(pairing.alone[0], QStringList{"S.S01E03.en.srt"});
        QCOMPARE(pairing.alone[1], QStringList());
        pairing = PairEpisodes({QStringList{"S.S01E01.en.srt"}, QStringList{"S.1x01.srt"}}, none, false, folders);
        QCOMPARE(pairing.pairs[0].output, QStringLiteral("S.S01E01.en.srt"));  // one tag alone names no pair

        // One folder by language: never a file with itself, named with both tags.
        const QStringList mixed{"S.S01E01.en.srt", "S.S01E01.zh.srt", "S.S01E02.en.srt", "notes.srt"};
        // EN in capitals must still pick the .en. files, while the output keeps the file name's
        // own spelling, en-zh.
        const QString langs[2] = {QStringLiteral("EN"), QStringLiteral("zh")};
        // Both sides get the same list and the languages split it: S01E01 has en and zh and pairs,
        // S01E02 has en alone, and notes.srt, without a tag, is in neither the pair nor alone[0].
        pairing = PairEpisodes({mixed, mixed}, langs, true, folders);
        QCOMPARE(pairing.pairs.size(), size_t(1));
        QCOMPARE(pairing.pairs[0].first, QStringLiteral("S.S01E01.en.srt"));
        QCOMPARE(pairing.pairs[0].output, QStringLiteral("S.S01E01.en-zh.srt"));
        QCOMPARE(pairing.alone[0], QStringList{"S.S01E02.en.srt"});
        // With one language on both sides, a file's match would be itself, so nothing may pair.
        const QString same[2] = {QStringLiteral("en"), QStringLiteral("en")};
        pairing = PairEpisodes({mixed, mixed}, same, true, folders);
        QVERIFY(pairing.pairs.empty());
    }
};

QTEST_APPLESS_MAIN(TestEpisodes)
#include "tst_episodes.moc"

#include "ui_text/mnemonics.h"

#include <gtest/gtest.h>

TEST(Mnemonics, DerivedLettersAreUniqueAndPreferWordStarts) {
    const struct {
        QStringList in;
        QStringList out;
    } cases[] = {
        // Word starts first; a taken one moves on to the next word, then to any letter.
        {{"File", "Feed", "Folder", "Find feed"}, {"&File", "F&eed", "F&older", "F&ind feed"}},
        {{"New feed...", "New group...", "Edit feed..."},
         {"&New feed...", "New &group...", "&Edit feed..."}},
        // A language text that brings its own letter keeps it, and it is reserved first.
        {{"Check all", "&Close"}, {"Check &all", "&Close"}},
        // A literal ampersand is doubled, so it is shown and not taken as the mnemonic.
        {{"R&&D news"}, {"&R&&D news"}},
        {{"Q & A"}, {"&Q && A"}},
        // No free letter: the text stays as it is; empty texts stay empty.
        {{"A", "a", ""}, {"&A", "a", ""}},
        // Letters outside ASCII serve too.
        {{"Über", "über"}, {"&Über", "ü&ber"}},
        {{"Файл", "Фильтр"}, {"&Файл", "Ф&ильтр"}},
        // Ideographs are typed through an input method: a bracketed Latin letter stands in,
        // before a trailing ellipsis, skipping letters taken; Latin words inside still serve.
        {{"文件(&F)", "编辑", "新建分组...", "导出 OPML"},
         {"文件(&F)", "编辑(&A)", "新建分组(&B)...", "导出 &OPML"}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(WithMnemonics(c.in), c.out) << c.in.join('|').toStdString();
}

TEST(Mnemonics, MnemonicOfSkipsLiteralAmpersands) {
    EXPECT_EQ(MnemonicOf("&File"), u'f');
    EXPECT_EQ(MnemonicOf("R&&D &News"), u'n');
    EXPECT_TRUE(MnemonicOf("R&&D").isNull());
    EXPECT_TRUE(MnemonicOf("Trailing&").isNull());
}

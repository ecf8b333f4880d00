/*
 * Writes small language files into a temporary folder and checks which texts ToolkitLocalizer then
 * returns. Loading, selecting a language and activating are separate steps, and loadDefault does
 * all three; until a language is active, or when a key is unknown, text() returns the fallback its
 * caller passed in.
 */
#include "i18n/ToolkitLocalizer.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace erp::i18n;

namespace {

class ToolkitLocalizerTest : public ::testing::Test
{
protected:
    // Replaces the file at the default name and returns its path. The QFile is closed as the
    // function returns, so the bytes are on disk before the caller loads them.
    QString write(const QByteArray &bytes)
    {
        const QString path = dir.filePath(ToolkitLocalizer::fileName());
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
        return path;
    }

    QTemporaryDir dir;
    ToolkitLocalizer localizer;
};

// The no-data key differs in each section, so the text returned tells which language is in use.
// Portuguese is placed second on purpose, as start-up picks by position.
const QByteArray kThreeLanguages = "; toolkit texts\r\n"
                                   "[English]\r\n"
                                   "scxGridNoDataInfoText=<No data to display>\r\n"
                                   "[Portuguese (Brazil)]\r\n"
                                   "scxGridNoDataInfoText=<Nenhum dado para exibir>\r\n"
                                   "scxGridGroupByBoxCaption=Arraste uma coluna aqui\r\n"
                                   "[Spanish]\r\n"
                                   "scxGridNoDataInfoText=<Sin datos>\r\n";

TEST_F(ToolkitLocalizerTest, StartUpSelectsTheSecondLanguageOfTheFile)
{
    ASSERT_TRUE(localizer.load(write(kThreeLanguages)));
    EXPECT_EQ(localizer.languages(), (QStringList{"English", "Portuguese (Brazil)", "Spanish"}));
    EXPECT_EQ(localizer.text(kGridNoDataInfoText, "<No data to display>"),
              "<No data to display>"); // loaded but not active yet

    localizer.loadDefault(dir.filePath(ToolkitLocalizer::fileName()));
    EXPECT_TRUE(localizer.isActive());
    // Positions count from zero, so 1 is the second section.
    EXPECT_EQ(localizer.selectedLanguage(), 1);
    EXPECT_EQ(localizer.text(kGridNoDataInfoText, "x"), "<Nenhum dado para exibir>");
    EXPECT_EQ(localizer.text("scxUnknown", "fallback"), "fallback");
}

TEST_F(ToolkitLocalizerTest, FewerLanguagesSelectTheLast)
{
    // With a single section there is no position 1, so the choice falls back to the last one,
    // position 0. The file also has bare line feeds and an accented section name.
    localizer.loadDefault(write("[Português]\nscxGridNoDataInfoText=<Sem dados>\n"));
    EXPECT_EQ(localizer.selectedLanguage(), 0);
    EXPECT_EQ(localizer.text(kGridNoDataInfoText, "x"), "<Sem dados>");
}

TEST_F(ToolkitLocalizerTest, Latin1FileIsRead)
{
    // The byte E3 followed by "o" is not valid UTF-8, so the text comes out right only if the file
    // is read as Latin-1. The empty section [A] still counts, which makes [B] position 1.
    ASSERT_TRUE(localizer.load(write(QByteArray("[A]\n[B]\nk=Padr\xe3o\n"))));
    localizer.selectLanguage(1);
    localizer.setActive(true);
    EXPECT_EQ(localizer.text("k", "x"), QStringLiteral("Padrão"));
}

TEST_F(ToolkitLocalizerTest, MissingFileIsSilent)
{
    EXPECT_FALSE(localizer.load(dir.filePath("none.ini")));
    EXPECT_TRUE(localizer.languages().isEmpty());
    EXPECT_EQ(localizer.text(kGridNoDataInfoText, "<No data to display>"), "<No data to display>");
    // Nothing was written in this test, so the default file is missing too, and the localizer must
    // stay inactive.
    localizer.loadDefault(dir.filePath(ToolkitLocalizer::fileName()));
    EXPECT_FALSE(localizer.isActive());
}

} // namespace

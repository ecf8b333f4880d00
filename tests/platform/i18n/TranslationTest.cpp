/*
 * Builds plain QObject trees in place of windows, attaches translation tables to them and switches
 * the language through a LanguageDispatcher. A switch rewrites the listed properties in the tables
 * already attached, and a table created later starts in the current language. Tables are children
 * of their window and go away with it. Some tests use the shared dispatcher, whose language
 * outlives a test, and others a local one.
 */
#include "i18n/Translation.h"

#include <QObject>
#include <QVariant>

#include <gtest/gtest.h>

#include <memory>

using namespace erp::i18n;

namespace {

// Windows and their controls stand in as plain objects: translation only sets properties.
struct Window
{
    explicit Window(const QString &name)
    {
        // Tables look controls up by object name, so the names set here must match those passed to
        // addProperty.
        root->setObjectName(name);
        root->setProperty("windowTitle", name);
        button->setObjectName(QStringLiteral("B_Sair"));
        button->setProperty("text", QStringLiteral("&Sair"));
    }
    // Must stay declared before button: members are initialised in declaration order, and button
    // takes root as its parent. Root then owns and deletes it.
    std::unique_ptr<QObject> root = std::make_unique<QObject>();
    QObject *button = new QObject(root.get());
};

// The base window's table, as every window derived from it carries.
TranslationTable *addBaseTable(QObject *window)
{
    auto *table = new TranslationTable(window, QStringLiteral("siLang_F_DetailGrid5"));
    // Texts are given in the order Portuguese, Spanish, English, the same as the dispatcher's
    // languages.
    table->addProperty(QStringLiteral("B_Sair"), "text", {"&Sair", "&Salir", "&Exit"});
    table->addString(0,
                     {QStringLiteral("Deseja excluir registro?"),
                      QStringLiteral("Desea borrar el registro?"),
                      QStringLiteral("Do you delete record?")});
    return table;
}

class TranslationTest : public ::testing::Test
{
protected:
    // The shared dispatcher lives as long as the process. Without this reset, a test that expects
    // to begin in Portuguese would depend on which one ran before it.
    void TearDown() override { LanguageDispatcher::instance().setLanguage(Portuguese); }
};

TEST_F(TranslationTest, DispatcherSwitchesOpenAndLaterWindows)
{
    LanguageDispatcher &dispatcher = LanguageDispatcher::instance();
    EXPECT_EQ(dispatcher.language(), Portuguese);
    EXPECT_EQ(dispatcher.languageNames(), (QStringList{"Portuguese", "Spanish", "English"}));

    Window open(QStringLiteral("F_Pedido"));
    TranslationTable *base = addBaseTable(open.root.get());
    // The derived window adds a table of its own for its caption.
    auto *own = new TranslationTable(open.root.get(), QStringLiteral("siLang_F_Pedido"));
    // An empty object name refers to the window itself rather than to one of its controls.
    own->addProperty(QString(), "windowTitle", {"Pedido", "Pedido de venta", "Sales order"});
    EXPECT_EQ(open.button->property("text").toString(), "&Sair");
    EXPECT_EQ(base->string(0), "Deseja excluir registro?");

    dispatcher.setLanguage(Spanish);
    EXPECT_EQ(open.button->property("text").toString(), "&Salir");
    EXPECT_EQ(open.root->property("windowTitle").toString(), "Pedido de venta");
    // "IDS_0" is the textual form of string number 0, so both lookups reach the same entry.
    EXPECT_EQ(base->string(QStringLiteral("IDS_0")), "Desea borrar el registro?");

    // Opened after the switch, with its button still reading "&Sair". Adding the property must
    // apply the Spanish text at once, as no further switch announces it.
    Window later(QStringLiteral("F_Item"));
    TranslationTable *laterTable = addBaseTable(later.root.get());
    EXPECT_EQ(laterTable->language(), Spanish);
    EXPECT_EQ(later.button->property("text").toString(), "&Salir");

    dispatcher.setLanguage(English);
    EXPECT_EQ(open.button->property("text").toString(), "&Exit");
    EXPECT_EQ(later.button->property("text").toString(), "&Exit");
    EXPECT_EQ(laterTable->string(0), "Do you delete record?");
}

TEST_F(TranslationTest, OutOfRangeLanguageIsIgnored)
{
    // A local dispatcher keeps this test away from the shared one. It is declared before the
    // window, so it is destroyed after the table that refers to it.
    LanguageDispatcher dispatcher;
    Window w(QStringLiteral("F_X"));
    auto *table = new TranslationTable(w.root.get(), {}, &dispatcher);
    table->addProperty(QStringLiteral("B_Sair"), "text", {"&Sair", "&Salir", "&Exit"});
    // Languages are numbered from 1, so 3 is English. Starting from there rather than from
    // Portuguese would expose a bad number that reset the language.
    dispatcher.setLanguage(3);
    for (int bad : {0, 4, -1}) {
        dispatcher.setLanguage(bad);
        EXPECT_EQ(dispatcher.language(), English);
    }
    EXPECT_EQ(w.button->property("text").toString(), "&Exit");
}

TEST_F(TranslationTest, ClosedWindowsLeaveTheDispatcher)
{
    LanguageDispatcher dispatcher;
    {
        // The inner scope destroys the window, and the table with it, while the dispatcher lives
        // on.
        Window w(QStringLiteral("F_Gone"));
        auto *table = new TranslationTable(w.root.get(), {}, &dispatcher);
        table->addProperty(QStringLiteral("Missing"), "text", {"a", "b", "c"}); // no such control
    }
    dispatcher.setLanguage(Spanish); // must not touch the freed table
    EXPECT_EQ(dispatcher.language(), Spanish);
}

TEST_F(TranslationTest, UnknownStringIsEmpty)
{
    Window w(QStringLiteral("F_Y"));
    TranslationTable *table = addBaseTable(w.root.get());
    // Number 7 was not added, "IDS_x" has no number after its prefix, and "0" lacks the prefix
    // although string 0 exists. Each gives an empty text rather than an error.
    EXPECT_EQ(table->string(7), "");
    EXPECT_EQ(table->string(QStringLiteral("IDS_x")), "");
    EXPECT_EQ(table->string(QStringLiteral("0")), "");
}

} // namespace

/*
 * Checks the browse windows through a toy window on a three-row product table: which commands the
 * rights and records allow, how title clicks rewrite the query's ORDER BY, what printing is given,
 * and where Enter and closing lead. Rights are set before a window is shown, because they are read
 * at that moment. Many tests call FormShow directly to get the prepared state without opening a
 * window; those about visibility use showForm. Sorting and Enter handling are also called as free
 * functions with a variant, because the kinds of window differ in their rules.
 */
#include "FormsTest.h"
#include "ToyWindows.h"

#include "core/Error.h"
#include "db/Query.h"
#include "forms/BaseForms.h"
#include "forms/C_EntryGrid5.h"
#include "forms/C_Form5.h"
#include "ui/Grid.h"

#include <QApplication>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QRadioButton>

using erp::Value;
using erp::ui::Grid;
using erp::ui::GridColumn;

using erp::test::TF_Toy;

namespace {

class EntryGridTest : public erp::test::FormsTest
{
protected:
    void SetUp() override
    {
        FormsTest::SetUp();
        exec(QStringLiteral("CREATE TABLE produto (id integer PRIMARY KEY, nome varchar(40), "
                            "valor numeric(12,2))"));
        // The ids follow neither the names nor the values: sorting by either gives 2, 3, 1, which
        // tells a sorted result from the order of insertion.
        exec(QStringLiteral("INSERT INTO produto VALUES (1, 'Picanha', 30), (2, 'Alcatra', 10), "
                            "(3, 'Maminha', 20)"));
    }

    // Reads the rows by number in the query's present order, without stepping its current record.
    QStringList ids(erp::db::Query &q)
    {
        QStringList out;
        for (int row = 0; row < q.recordCount(); ++row)
            out.append(q.valueAt(row, q.fieldByName(QStringLiteral("id")).index()).toString());
        return out;
    }
};

// One row of the table below: the three texts handed to setRights, whether the query finds no
// records, and the state expected of each button and of its menu item alike.
struct RightsCase
{
    const char *name;
    const char *noInsert, *noUpdate, *noDelete;
    bool empty;
    bool novo, altera, exclui, imprime;
};

// Inserting depends on its right alone, deleting on its right and on there being a record,
// changing and printing on the record alone. Only the exact text "1" forbids, so "2" and "0" leave
// a command enabled.
TEST_F(EntryGridTest, CommandsFollowRightsAndRecords)
{
    const RightsCase cases[] = {
        {"no rights set", "", "", "", false, true, true, true, true},
        {"insert forbidden", "1", "", "", false, false, true, true, true},
        {"delete forbidden", "", "", "1", false, true, true, false, true},
        {"update forbidden keeps change", "", "1", "", false, true, true, true, true},
        {"only 1 forbids", "2", "0", "2", false, true, true, true, true},
        {"empty table", "", "", "", true, true, false, false, false},
        {"empty table, insert forbidden", "1", "", "", true, false, false, false, false},
    };
    for (const RightsCase &c : cases) {
        SCOPED_TRACE(c.name);
        setRights(QString::fromLatin1(c.noInsert),
                  QString::fromLatin1(c.noUpdate),
                  QString::fromLatin1(c.noDelete));
        TF_Toy form;
        if (c.empty)
            form.MainTable->setSql(
                {QStringLiteral("SELECT id, nome, valor FROM produto WHERE id < 0")});
        form.FormShow();
        // A missing update right does not disable the change command; it is only noted in this
        // flag.
        EXPECT_EQ(form.NO_Update, QLatin1String(c.noUpdate) == QLatin1String("1"));
        EXPECT_EQ(form.B_Novo->isEnabled(), c.novo);
        EXPECT_EQ(form.B_Altera->isEnabled(), c.altera);
        EXPECT_EQ(form.B_Exclui->isEnabled(), c.exclui);
        EXPECT_EQ(form.B_Print->isEnabled(), c.imprime);
        EXPECT_EQ(form.Novo1->isEnabled(), c.novo);
        EXPECT_EQ(form.Altera1->isEnabled(), c.altera);
        EXPECT_EQ(form.Exclui1->isEnabled(), c.exclui);
        EXPECT_EQ(form.Imprime1->isEnabled(), c.imprime);
    }
}

// With an empty table B_Exclui would be disabled, as B_Altera is, but it is hidden and so keeps
// its state.
TEST_F(EntryGridTest, HiddenButtonsKeepTheirStateAndShowReadsRightsEachTime)
{
    TF_Toy form;
    form.MainTable->setSql({QStringLiteral("SELECT id, nome, valor FROM produto WHERE id < 0")});
    form.B_Exclui->hide();
    form.showForm();
    EXPECT_TRUE(form.B_Exclui->isEnabled()); // hidden: left as it was
    EXPECT_FALSE(form.B_Altera->isEnabled());
    EXPECT_TRUE(form.Q_Criterio_Filtro2->isActive());
    form.close();
    // The filter query lives from show to close.
    EXPECT_FALSE(form.Q_Criterio_Filtro2->isActive());

    // The window exists already and has been shown once, so a disabled B_Novo proves that the
    // rights are read at the show and not at construction.
    setRights(QStringLiteral("1"), QString(), QString());
    form.MainTable->close();
    form.showForm();
    EXPECT_FALSE(form.B_Novo->isEnabled());
    form.close();
}

// The query names a table that does not exist, so opening it during the show fails. The error must
// reach the caller, and no half-prepared window may stay on screen.
TEST_F(EntryGridTest, AFailingShowRaisesToTheCaller)
{
    TF_Toy form;
    form.MainTable->setSql({QStringLiteral("SELECT id FROM tabela_que_nao_existe")});
    EXPECT_THROW(form.showForm(), erp::Error);
    EXPECT_FALSE(form.isVisible());
}

TEST_F(EntryGridTest, TitleClicksLeaveOneOrderByForTheLastColumn)
{
    TF_Toy form;
    form.FormShow();
    form.CliqueTitulo(form.Grade->column(1));
    // The clause stands directly below its own marker at the end of the text. The name is quoted,
    // and PostgreSQL takes quoted names literally, so it has to be in the lower case of the real
    // column.
    EXPECT_EQ(form.MainTable->sql(),
              (QStringList{QStringLiteral("SELECT id, nome, valor FROM produto"),
                           QStringLiteral("/* Clausula WHERE */"),
                           QStringLiteral("/* Clausula ORDER BY */"),
                           QStringLiteral("ORDER BY \"nome\"")}));
    EXPECT_EQ(ids(*form.MainTable), (QStringList{"2", "3", "1"}));

    form.CliqueTitulo(form.Grade->column(2));
    const QStringList sql = form.MainTable->sql();
    // The second click must replace the earlier clause, not add to it; two ORDER BY clauses would
    // be invalid SQL.
    EXPECT_EQ(sql.filter(QStringLiteral("ORDER BY \"")).size(), 1);
    EXPECT_EQ(sql.filter(QStringLiteral("/* Clausula WHERE */")).size(), 1);
    EXPECT_EQ(sql.last(), QStringLiteral("ORDER BY \"valor\""));
    // Names and values happen to give the same order, so the check on the text above is what shows
    // that the column changed.
    EXPECT_EQ(ids(*form.MainTable), (QStringList{"2", "3", "1"}));
    EXPECT_TRUE(form.MainTable->isActive());
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
}

TEST_F(EntryGridTest, SortVariantsAddTheWhereMarkerByTheirOwnRule)
{
    // A text with its WHERE marker but no ORDER BY marker yet.
    const QStringList text{QStringLiteral("SELECT id, nome, valor FROM produto"),
                           QStringLiteral("/* Clausula WHERE */")};
    struct Case
    {
        const char *name;
        erp::forms::VarianteOrdenacao variante;
        // Expected after the first sort and again after the second. The Consulta variant adds a
        // WHERE marker because the ORDER BY marker is missing, giving 2; EntryGrid sees the one
        // already there and stays at 1.
        int whereMarkers;
    } cases[] = {{"consult and detail forms", erp::forms::VarianteOrdenacao::Consulta, 2},
                 {"entry grid", erp::forms::VarianteOrdenacao::EntryGrid, 1}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        erp::db::Query q(&base());
        q.setSql(text);
        q.open();
        erp::forms::OrdenaPorCampo(q, QStringLiteral("NOME"), c.variante);
        EXPECT_EQ(q.sql().filter(QStringLiteral("/* Clausula WHERE */")).size(), c.whereMarkers);
        EXPECT_TRUE(q.isActive());
        // Later clicks never add another one.
        erp::forms::OrdenaPorCampo(q, QStringLiteral("ID"), c.variante);
        EXPECT_EQ(q.sql().filter(QStringLiteral("/* Clausula WHERE */")).size(), c.whereMarkers);
    }
}

TEST_F(EntryGridTest, AFailingSortRaisesAndRestoresTheCursor)
{
    erp::db::Query q(&base());
    q.setSql({QStringLiteral("SELECT id, nome FROM produto")});
    q.open();
    // The error has to pass through to the caller, and the cursor must be restored on that path
    // too, or the application would be left with a busy pointer.
    EXPECT_THROW(erp::forms::OrdenaPorCampo(q,
                                            QStringLiteral("NAO_EXISTE"),
                                            erp::forms::VarianteOrdenacao::EntryGrid),
                 erp::Error);
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);

    // A column whose name needs quoting is quoted, not spliced.
    erp::db::Query odd(&base());
    // In SQL a doubled quote inside a quoted name stands for one, so this column is called
    // Cod"igo. The sort must double the quote again when it builds the clause.
    odd.setSql({QStringLiteral("SELECT id AS \"Cod\"\"igo\", nome FROM produto")});
    odd.open();
    erp::forms::OrdenaPorCampo(odd,
                               QStringLiteral("Cod\"igo"),
                               erp::forms::VarianteOrdenacao::EntryGrid);
    EXPECT_EQ(odd.sql().last(), QStringLiteral("ORDER BY \"Cod\"\"igo\""));
    EXPECT_TRUE(odd.isActive());
}

TEST_F(EntryGridTest, CxGridSortTurnsTheFocusedColumnRound)
{
    TF_Toy form;
    auto *view = new erp::ui::Grid(&form, erp::ui::Grid::Kind::TableView);
    view->setObjectName(QStringLiteral("cxGridTV1"));
    view->setDataSet(form.MainTable);
    view->addColumn(QStringLiteral("ID"), QStringLiteral("Código"));
    view->addColumn(QStringLiteral("VALOR"), QStringLiteral("Valor"));
    form.FormShow();
    // Selects VALOR, while the calls below pass column 0, ID. The sort follows the focused column
    // and not the one handed over.
    view->setSelectedIndex(1);

    form.CliqueTituloCxGrid(view, view->column(0));
    // The first call sorts upwards, values 10, 20, 30 giving ids 2, 3, 1; the same call again
    // turns the direction round and gives 1, 3, 2.
    EXPECT_EQ(form.MainTable->sql().last(), QStringLiteral("ORDER BY \"valor\" ASC"));
    EXPECT_EQ(ids(*form.MainTable), (QStringList{"2", "3", "1"}));
    form.CliqueTituloCxGrid(view, view->column(0));
    EXPECT_EQ(form.MainTable->sql().last(), QStringLiteral("ORDER BY \"valor\" DESC"));
    EXPECT_EQ(ids(*form.MainTable), (QStringList{"1", "3", "2"}));
    EXPECT_EQ(form.MainTable->sql().filter(QStringLiteral("ORDER BY \"")).size(), 1);
}

TEST_F(EntryGridTest, PrintTitlesTheListingOfTheNamedGrid)
{
    TF_Toy form;
    form.FormShow();
    // The listing handler is global to the program. It is kept here and put back at the end,
    // because the replacement refers to local variables that are gone once the test returns.
    const erp::forms::ListagemGrid installed = erp::forms::listagemGrid();
    QString title;
    erp::ui::Grid *printed = nullptr;
    int calls = 0;
    erp::forms::listagemGrid() = [&](erp::ui::Grid &grid, const QString &t) {
        printed = &grid;
        title = t;
        ++calls;
    };
    form.Imprime1->trigger();
    EXPECT_EQ(printed, form.Grade);
    EXPECT_EQ(title, QStringLiteral("Listagem Produtos"));

    // Without a named grid nothing happens.
    form.Grid = nullptr;
    // The handler must not be called without a grid, so the count stays at the 1 from the menu
    // item.
    form.B_PrintClick();
    erp::forms::listagemGrid() = installed;
    EXPECT_EQ(calls, 1);
}

// FormKeyPress may change the key it is given: a null key afterwards means that Enter was used up
// for moving on, an unchanged one that the control still receives it.
TEST_F(EntryGridTest, EnterMovesOnFromMemosInBrowseWindowsOnly)
{
    TF_Toy browse;
    browse.FormShow();
    browse.setActiveControl(browse.Memo);
    QChar key = QLatin1Char('\r');
    browse.FormKeyPress(key);
    EXPECT_TRUE(key.isNull());
    EXPECT_EQ(browse.activeControl(), browse.Edit);

    // A DB grid takes Enter as a move to the next column, wrapping, and keeps the key.
    browse.setActiveControl(browse.Grade);
    // Column 2 is the last, so the move wraps to column 0 and the focus stays in the grid.
    browse.Grade->setSelectedIndex(2);
    key = QLatin1Char('\r');
    browse.FormKeyPress(key);
    EXPECT_EQ(key, QLatin1Char('\r'));
    EXPECT_EQ(browse.Grade->selectedIndex(), 0);
    EXPECT_EQ(browse.activeControl(), browse.Grade);

    TF_Single_Form5 single;
    auto *memo = new QPlainTextEdit(&single);
    single.Cliente->addWidget(memo);
    single.Cliente->addWidget(new QLineEdit(&single));
    single.setActiveControl(memo);
    key = QLatin1Char('\r');
    single.FormKeyPress(key);
    EXPECT_EQ(key, QLatin1Char('\r')); // the memo gets its line break
    EXPECT_EQ(single.activeControl(), memo);
}

// The order item window's Enter: a DB grid is walked cell by cell through its records and left
// at its end; a radio group counts as one control and is passed over when Enter lands in it.
TEST_F(EntryGridTest, EnterOfTheItemWindowWalksTheGridByRecordAndPassesOverRadioGroups)
{
    TF_Toy w;
    w.FormShow();
    // Builds a group with two options, so that a step from one option to its neighbour would show
    // up as a wrong target. Groups and edit are added in the order in which Enter is expected to
    // reach them.
    auto grupo = [&](const QString &nome) {
        auto *g = new QGroupBox(&w);
        g->setObjectName(nome);
        auto *linha = new QHBoxLayout(g);
        for (int i = 0; i < 2; ++i)
            linha->addWidget(new QRadioButton(g));
        w.Cliente->addWidget(g);
        return g;
    };
    QGroupBox *unidade = grupo(QStringLiteral("unidade"));
    QGroupBox *expedicao = grupo(QStringLiteral("expedicao"));
    auto *quantidade = new QLineEdit(&w);
    w.Cliente->addWidget(quantidade);
    const auto opcao = [](QGroupBox *g, int i) { return g->findChildren<QRadioButton *>().at(i); };
    // Puts the focus on a control, sends Enter and returns what is left of the key, null if it was
    // used up.
    auto enter = [&](QWidget *de, erp::forms::EnterVariant variante) {
        w.setActiveControl(de);
        QChar key = QLatin1Char('\r');
        erp::forms::TeclaEnter(w, key, variante);
        return key;
    };
    using erp::forms::EnterVariant;

    // Last column: the first column of the next record, the key going on to the grid.
    w.Grade->setSelectedIndex(2);
    // From column 2 of record 0 the walk goes to column 0 of record 1.
    EXPECT_EQ(enter(w.Grade, EnterVariant::C), QLatin1Char('\r'));
    EXPECT_EQ(w.Grade->selectedIndex(), 0);
    EXPECT_EQ(w.MainTable->recNo(), 1);
    EXPECT_EQ(w.activeControl(), w.Grade);
    // The last cell of the last record leaves the grid.
    w.MainTable->last();
    w.Grade->setSelectedIndex(2);
    enter(w.Grade, EnterVariant::C);
    EXPECT_EQ(w.activeControl(), w.Memo);
    // In this variant a memo keeps Enter for its line break, unlike in the browse windows above.
    EXPECT_EQ(enter(w.Memo, EnterVariant::C), QLatin1Char('\r'));
    EXPECT_EQ(w.activeControl(), w.Memo);

    struct Caso
    {
        const char *nome;
        QWidget *de;
        EnterVariant variante;
        QWidget *para;
    };
    // From the edit, Enter lands in unidade, is passed on once and stops in expedicao although
    // that is a group too. From unidade, expedicao is the one passed over, so quantidade is
    // reached. Variant A does not pass over and stops in expedicao.
    const Caso casos[] = {
        {"into a radio group and once more", w.Edit, EnterVariant::C, opcao(expedicao, 0)},
        {"from a radio group past the next one", opcao(unidade, 1), EnterVariant::C, quantidade},
        {"a group is one control in the base windows",
         opcao(unidade, 0),
         EnterVariant::A,
         opcao(expedicao, 0)},
    };
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.nome);
        EXPECT_TRUE(enter(c.de, c.variante).isNull());
        EXPECT_EQ(w.activeControl(), c.para);
    }
}

// The menu action must close the window by itself, without depending on whether the button it
// stands for is enabled.
TEST_F(EntryGridTest, EscClicksTheCloseButtonEvenWhenDisabled)
{
    TF_Single_Form5 single;
    single.showForm();
    single.B_Sair->setEnabled(false);
    single.Sair1->trigger();
    EXPECT_FALSE(single.isVisible());
}

} // namespace

/*
 * Drives a window's filter command against a real PostgreSQL table and checks the SQL it leaves in
 * the main query, the rows that come back and the criteria the window saves. The tests script the
 * modal dialog through filtra, which fills in the criteria rows and picks the result the dialog
 * closes with; ids then reads the filtered rows. The fixture's window outlives a filtra call, so
 * filters applied one after another in a test act on the state left by the previous one. The last
 * test skips the command and works on the dialog directly.
 */
#include "FormsTest.h"
#include "ToyWindows.h"

#include "core/Error.h"
#include "db/Query.h"
#include "forms/U_FiltroGlobal2.h"

#include <QComboBox>
#include <QLineEdit>

#include <functional>

using erp::Value;
using erp::db::Query;
using erp::test::TF_Toy;
using erp::ui::Icon;
using erp::ui::Result;

namespace {

// One row of the dialog. A null pointer is stored as a null value, not as empty text; NULO goes
// without both values this way and the one-value operators without the second.
struct Criterio
{
    const char *conector;
    const char *campo;
    const char *operador;
    const char *valor1;
    const char *valor2;
};

class FiltroGlobal2Test : public erp::test::FormsTest
{
protected:
    // The group condition sits in an inner SELECT so that the outer level has no WHERE of its own
    // and the filter can add one there. Tests compare this list line by line, so splitting or
    // joining entries changes what they must expect.
    const QStringList texto{
        QStringLiteral(
            "SELECT id, nome, valor, data FROM (SELECT * FROM produto WHERE grupo = :grupo) p"),
        QStringLiteral("/* Clausula WHERE */"),
        QStringLiteral("/* Clausula ORDER BY */"),
        QStringLiteral("ORDER BY id")};

    void SetUp() override
    {
        FormsTest::SetUp();
        exec(QStringLiteral("CREATE TABLE produto (id integer PRIMARY KEY, nome varchar(40), "
                            "valor numeric(12,2), data date, grupo integer)"));
        // The rows tell the cases apart: only 3 has no date, 4 has a quote in its name, and 5
        // belongs to group 2. A filter that lost the group condition would show row 5, for
        // instance under MAIOR 15, since its value is 40.
        exec(QStringLiteral(
            "INSERT INTO produto VALUES (1, 'Picanha', 30, '2024-01-02', 1), "
            "(2, 'Alcatra', 10, '2024-01-05', 1), (3, 'Maminha', 20, NULL, 1), "
            "(4, 'O''Brien', 15, '2024-02-01', 1), (5, 'Cupim', 40, '2024-01-02', 2)"));
        form = std::make_unique<TF_Toy>();
        form->MainTable->setSql(texto);
        form->MainTable->setParam(QStringLiteral("grupo"), Value(1));
        form->FormShow();
    }

    void TearDown() override
    {
        // The window goes first, while the data module and the connection behind its query still
        // exist; the base TearDown disposes of both.
        form.reset();
        FormsTest::TearDown();
    }

    static void adiciona(Query &q, const Criterio &c)
    {
        q.append();
        auto set = [&q](const char *field, const char *value) {
            q.fieldByName(QString::fromLatin1(field))
                .setValue(value ? Value(QString::fromUtf8(value)) : Value());
        };
        set("CONECTOR", c.conector);
        set("CAMPO", c.campo);
        set("OPERADOR", c.operador);
        set("VALOR1", c.valor1);
        set("VALOR2", c.valor2);
        q.post();
    }

    // Runs the window's filter command; the dialog's rows are replaced by `criterios` (or edited
    // by `edita`) and the dialog ends with `fim`.
    void filtra(const std::vector<Criterio> &criterios,
                Result fim = Result::Ok,
                std::function<void(TF_FiltroGlobal2 &)> edita = {})
    {
        // The handler holds references to this call's arguments, so it relies on the dialog
        // running inside B_FiltroClick below, before filtra returns.
        dialogs.onModal(QStringLiteral("F_FiltroGlobal2"), [&](QWidget *w) {
            auto &dialog = *static_cast<TF_FiltroGlobal2 *>(w);
            EXPECT_EQ(form->F_FiltroGlobal2, &dialog);
            if (edita) {
                edita(dialog);
            } else {
                // The dialog opens with the criteria of the last accepted filter, so those are
                // removed first; otherwise the new rows would be added to them.
                while (!dialog.Q_Criterio->isEmpty())
                    dialog.Q_Criterio->deleteRecord();
                for (const Criterio &c : criterios)
                    adiciona(*dialog.Q_Criterio, c);
            }
            return fim;
        });
        form->B_FiltroClick();
        // Reached only when the command returns: an exception from B_FiltroClick leaves filtra
        // before this check.
        EXPECT_EQ(form->F_FiltroGlobal2, nullptr);
    }

    QStringList ids()
    {
        Query &q = *form->MainTable;
        QStringList out;
        // Goes by row number in result order, so comparing the list also checks the ORDER BY.
        for (int row = 0; row < q.recordCount(); ++row)
            out.append(q.valueAt(row, q.fieldByName(QStringLiteral("ID")).index()).toString());
        return out;
    }

    std::unique_ptr<TF_Toy> form;
};

// One window runs the cases in turn, so each filter must also replace the one before. The first
// row's connector has no effect: in case E the leading OU is dropped, and valor > 10 AND valor <
// 30 leaves 20 and 15, rows 3 and 4. Dates are read day first: 05/01/2024 finds row 2, stored as
// 2024-01-05.
TEST_F(FiltroGlobal2Test, EachOperatorNarrowsTheQuery)
{
    struct Case
    {
        const char *name;
        std::vector<Criterio> criterios;
        // Ids in ascending order. Cupim is named in the DENTRO texts case but is not expected,
        // because row 5 is outside group 1.
        QStringList expected;
    } cases[] = {
        {"IGUAL text", {{"E", "NOME", "IGUAL", "Picanha", nullptr}}, {"1"}},
        {"DIFERENTE number", {{"E", "VALOR", "DIFERENTE", "10", nullptr}}, {"1", "3", "4"}},
        {"MAIOR", {{"E", "VALOR", "MAIOR", "15", nullptr}}, {"1", "3"}},
        {"MAIOR IGUAL", {{"E", "VALOR", "MAIOR IGUAL", "15", nullptr}}, {"1", "3", "4"}},
        {"MENOR", {{"E", "VALOR", "MENOR", "20", nullptr}}, {"2", "4"}},
        {"MENOR IGUAL decimal", {{"E", "VALOR", "MENOR IGUAL", "20.00", nullptr}}, {"2", "3", "4"}},
        {"INICIADO", {{"E", "NOME", "INICIADO", "Pi", nullptr}}, {"1"}},
        {"FINALIZADO", {{"E", "NOME", "FINALIZADO", "tra", nullptr}}, {"2"}},
        {"CONTENDO", {{"E", "NOME", "CONTENDO", "am", nullptr}}, {"3"}},
        {"CONTENDO a quote", {{"E", "NOME", "CONTENDO", "O'B", nullptr}}, {"4"}},
        {"ENTRE numbers", {{"E", "VALOR", "ENTRE", "10", "20"}}, {"2", "3", "4"}},
        {"ENTRE dates", {{"E", "DATA", "ENTRE", "01/01/2024", "03/01/2024"}}, {"1"}},
        {"IGUAL date", {{"E", "DATA", "IGUAL", "05/01/2024", nullptr}}, {"2"}},
        {"DENTRO numbers", {{"E", "ID", "DENTRO", "1, 3", nullptr}}, {"1", "3"}},
        {"DENTRO texts", {{"E", "NOME", "DENTRO", "Picanha,Cupim,Alcatra", nullptr}}, {"1", "2"}},
        {"NULO", {{"E", "DATA", "NULO", nullptr, nullptr}}, {"3"}},
        {"a quote cannot end the text", {{"E", "NOME", "IGUAL", "x' OR '1'='1", nullptr}}, {}},
        {"OU",
         {{"E", "NOME", "IGUAL", "Picanha", nullptr}, {"OU", "NOME", "IGUAL", "Alcatra", nullptr}},
         {"1", "2"}},
        {"E",
         {{"OU", "VALOR", "MAIOR", "10", nullptr}, {"E", "VALOR", "MENOR", "30", nullptr}},
         {"3", "4"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        dialogs.clearRecords();
        filtra(c.criterios);
        EXPECT_TRUE(dialogs.messages().isEmpty());
        EXPECT_EQ(ids(), c.expected);
        // An accepted filter leaves its rows in the window, one per criterion, for the next dialog
        // to start from.
        EXPECT_EQ(form->Q_Criterio_Filtro2->recordCount(), int(c.criterios.size()));
        // The group parameter outside the block keeps its value: product 5 never shows.
        EXPECT_EQ(form->MainTable->paramByName(QStringLiteral("grupo")).value(), Value(1));
    }
}

TEST_F(FiltroGlobal2Test, TheBlockIsOneLinePerCriterionWithValuesAsParameters)
{
    // Parameter numbers run on across the criteria: CONTENDO takes fg2_0_1 and ENTRE the next two.
    // The first criterion gets blanks where the second has its connector.
    filtra({{"E", "NOME", "CONTENDO", "ab", nullptr}, {"OU", "VALOR", "ENTRE", "1", "2"}});
    const QStringList sql = form->MainTable->sql();
    const QStringList expected{texto.at(0),
                               QStringLiteral("/* Clausula WHERE */"),
                               QStringLiteral("WHERE "),
                               QStringLiteral("  \"nome\" LIKE :fg2_0_1"),
                               QStringLiteral("OR  \"valor\" BETWEEN CAST(:fg2_0_2 AS numeric) AND "
                                              "CAST(:fg2_0_3 AS numeric)"),
                               QStringLiteral("/* Clausula ORDER BY */"),
                               QStringLiteral("ORDER BY id")};
    EXPECT_EQ(sql, expected);
    // The LIKE wildcards travel in the value, ab becoming %ab%, so the SQL text holds only the
    // placeholder.
    EXPECT_EQ(form->MainTable->paramByName(QStringLiteral("fg2_0_1")).value(), Value("%ab%"));

    // A second filter replaces the block instead of adding to it.
    filtra({{"E", "NOME", "IGUAL", "Alcatra", nullptr}});
    // filter matches any line containing the text, while count below needs the whole line to be
    // equal, including the blank after WHERE.
    EXPECT_EQ(form->MainTable->sql().filter(QStringLiteral("/* Clausula WHERE */")).size(), 1);
    EXPECT_EQ(form->MainTable->sql().count(QStringLiteral("WHERE ")), 1);
    EXPECT_EQ(ids(), QStringList{"2"});

    // No rows at all: back to the whole list, in its order.
    filtra({});
    // Without criteria the WHERE comment line goes away together with the block; the ORDER BY one
    // stays.
    EXPECT_EQ(form->MainTable->sql(),
              (QStringList{texto.at(0),
                           QStringLiteral("/* Clausula ORDER BY */"),
                           QStringLiteral("ORDER BY id")}));
    EXPECT_EQ(ids(), (QStringList{"1", "2", "3", "4"}));
}

// There are two kinds of refusal: a bad date shows its message and then throws erp::Abort out of
// the command, while the other cases show the general message and return normally. 31/02/2024 has
// the right shape but is no calendar day, so it counts as bad.
TEST_F(FiltroGlobal2Test, BadValuesAreRefusedAndChangeNothing)
{
    // Starting from a filter that leaves one row makes a fall back to the unfiltered four rows
    // show up as a failure.
    filtra({{"E", "NOME", "IGUAL", "Picanha", nullptr}});
    const QStringList before = form->MainTable->sql();

    struct Case
    {
        const char *name;
        Criterio criterio;
        QString message;
        bool aborts;
    } cases[] = {
        {"not a date",
         {"E", "DATA", "IGUAL", "31/02/2024", nullptr},
         QStringLiteral("Data Inválida!\n\rFormato válido : DD/MM/AAAA"),
         true},
        {"second date",
         {"E", "DATA", "ENTRE", "01/01/2024", "ontem"},
         QStringLiteral("Data Inválida!\n\rFormato válido : DD/MM/AAAA"),
         true},
        {"not a number",
         {"E", "VALOR", "IGUAL", "dez", nullptr},
         QStringLiteral("Erro no Critério de Seleção!"),
         false},
        {"a list of no numbers",
         {"E", "ID", "DENTRO", "1; DROP TABLE produto", nullptr},
         QStringLiteral("Erro no Critério de Seleção!"),
         false},
        {"LIKE on a number",
         {"E", "VALOR", "CONTENDO", "1", nullptr},
         QStringLiteral("Erro no Critério de Seleção!"),
         false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        dialogs.clearRecords();
        if (c.aborts)
            EXPECT_THROW(filtra({c.criterio}), erp::Abort);
        else
            filtra({c.criterio});
        // Fatal on purpose: the checks below read the last message and need one to exist.
        ASSERT_EQ(dialogs.messages().size(), 1);
        EXPECT_EQ(dialogs.lastMessage().text, c.message);
        EXPECT_EQ(dialogs.lastMessage().icon, Icon::Error);
        EXPECT_EQ(form->MainTable->sql(), before);
        EXPECT_EQ(ids(), QStringList{"1"});
        // The window keeps the criteria it last applied.
        ASSERT_EQ(form->Q_Criterio_Filtro2->recordCount(), 1);
        form->Q_Criterio_Filtro2->first();
        EXPECT_EQ(form->Q_Criterio_Filtro2->fieldByName(QStringLiteral("VALOR1")).asString(),
                  QStringLiteral("Picanha"));
    }
    // Counts the table itself, both groups included: the DROP TABLE text in the list case never
    // ran as a statement.
    EXPECT_EQ(scalar(QStringLiteral("SELECT count(*) FROM produto")).toInt(), 5);
}

TEST_F(FiltroGlobal2Test, CancelKeepsThePreviousCriteria)
{
    filtra({{"E", "NOME", "IGUAL", "Picanha", nullptr}});
    const QStringList before = form->MainTable->sql();
    // The empty list is not used: with edita given, filtra keeps the rows the dialog opened with
    // and lets the callback change them.
    filtra({}, Result::Cancel, [](TF_FiltroGlobal2 &dialog) {
        ASSERT_EQ(dialog.Q_Criterio->recordCount(), 1); // it started from the saved rows
        adiciona(*dialog.Q_Criterio, {"OU", "NOME", "IGUAL", "Alcatra", nullptr});
    });
    EXPECT_EQ(form->Q_Criterio_Filtro2->recordCount(), 1);
    EXPECT_EQ(form->MainTable->sql(), before);
    EXPECT_EQ(ids(), QStringList{"1"});
}

// The counterpart of the fixture's inner SELECT: this query already has a WHERE at its top level,
// so the block brings a second one and the statement fails. The command reports it, the query
// shows the four rows of group 1 again and no criteria are saved.
TEST_F(FiltroGlobal2Test, AWhereOfTheQueryOwnFailsTheTest)
{
    form->MainTable->setSql({QStringLiteral("SELECT id, nome FROM produto WHERE grupo = 1"),
                             QStringLiteral("/* Clausula WHERE */")});
    form->MainTable->open();
    filtra({{"E", "NOME", "IGUAL", "Picanha", nullptr}});
    EXPECT_EQ(dialogs.lastMessage().text, QStringLiteral("Erro no Critério de Seleção!"));
    EXPECT_EQ(form->MainTable->recordCount(), 4);
    EXPECT_EQ(form->Q_Criterio_Filtro2->recordCount(), 0);
}

TEST_F(FiltroGlobal2Test, OnlyFieldsOfTheQueryCanBeNamed)
{
    // The double quote in the name would close the quoted identifier and let the rest act as SQL.
    // The refusal is an exception that passes through filtra, not a message.
    EXPECT_THROW(filtra({{"E", "grupo\" = 1 OR \"id", "IGUAL", "1", nullptr}}), erp::Error);
    EXPECT_EQ(form->MainTable->sql(), texto);
}

TEST_F(FiltroGlobal2Test, RowDefaultsAndValueEdits)
{
    TF_FiltroGlobal2 dialog(form.get());
    dialog.DBComboBox1->addItems(form->MainTable->fieldNames());
    // The new row takes its CAMPO from here, so this must be set before insert.
    dialog.CampoDefault = QStringLiteral("ID");
    dialog.Q_Criterio->open();
    dialog.Q_Criterio->insert();
    Query &q = *dialog.Q_Criterio;
    EXPECT_EQ(q.fieldByName(QStringLiteral("CONECTOR")).asString(), QStringLiteral("E"));
    EXPECT_EQ(q.fieldByName(QStringLiteral("OPERADOR")).asString(), QStringLiteral("IGUAL"));
    EXPECT_EQ(q.fieldByName(QStringLiteral("CAMPO")).asString(), QStringLiteral("ID"));
    EXPECT_EQ(dialog.DBComboBox2->currentText(), QStringLiteral("IGUAL"));

    // Typing goes to the current row.
    dialog.DBEdit1->setText(QStringLiteral("5"));
    // Qt sends textEdited only for edits by the user, not for setText, so the test emits it to
    // reach the dialog's handler.
    emit dialog.DBEdit1->textEdited(QStringLiteral("5"));
    dialog.DBEdit2->setText(QStringLiteral("9"));
    emit dialog.DBEdit2->textEdited(QStringLiteral("9"));
    EXPECT_EQ(q.fieldByName(QStringLiteral("VALOR1")).asString(), QStringLiteral("5"));

    // Picks an operator as a user would: activated, too, is not sent when code changes the combo,
    // so it is emitted by hand.
    auto escolhe = [&](const QString &operador) {
        dialog.DBComboBox2->setCurrentText(operador);
        emit dialog.DBComboBox2->activated(dialog.DBComboBox2->currentIndex());
    };
    // ENTRE needs both values, so VALOR2 survives. MAIOR takes one, so VALOR2 is cleared and its
    // edit turns read-only when clicked. NULO takes none, so VALOR1 goes as well.
    escolhe(QStringLiteral("ENTRE"));
    EXPECT_EQ(q.fieldByName(QStringLiteral("VALOR2")).asString(), QStringLiteral("9"));
    dialog.DBEdit2Click();
    EXPECT_FALSE(dialog.DBEdit2->isReadOnly());
    escolhe(QStringLiteral("MAIOR"));
    EXPECT_TRUE(q.fieldByName(QStringLiteral("VALOR2")).isNull());
    EXPECT_EQ(q.fieldByName(QStringLiteral("VALOR1")).asString(), QStringLiteral("5"));
    dialog.DBEdit2Click();
    EXPECT_TRUE(dialog.DBEdit2->isReadOnly());
    escolhe(QStringLiteral("NULO"));
    EXPECT_TRUE(q.fieldByName(QStringLiteral("VALOR1")).isNull());
    dialog.DBEdit1Click();
    EXPECT_TRUE(dialog.DBEdit1->isReadOnly());
    EXPECT_EQ(dialog.OperadorSQL(QStringLiteral("NULO")), QStringLiteral("IS NULL"));
}

} // namespace

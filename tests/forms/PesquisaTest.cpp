// The lookup dialogs over a fixture table: searches (every operator and case mode), sorting,
// closing, the state kept between calls, and the report dialog's marks and situations.

#include "forms/U_PesquisaGlobal.h"
#include "forms/U_PesquisaGlobal2.h"
#include "forms/U_PesquisaGlobal5.h"
#include "forms/U_PesquisaGlobal5Report.h"

#include "db/DbError.h"
#include "support/DbTest.h"
#include "ui/Dialogs.h"
#include "ui/Handlers.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QFrame>
#include <QLineEdit>
#include <QRadioButton>
#include <QToolButton>
#include <QtTest/QTest>

#include <memory>
#include <set>

namespace {

using erp::Value;
using erp::ui::Result;

// Statement of the global dialog: captions as quoted aliases, ROWID first.
const QString kSql = QStringLiteral(
    "SELECT rid \"ROWID\", codigo \"Código\", nome \"Nome\", valor \"Valor\", data \"Data\", "
    "momento \"Momento\" FROM pesq ORDER BY codigo");

// Codes in the current result as a set, so the checks don't depend on row order. A closed query
// gives an empty set, just like a result without rows; where the difference matters, the test
// checks isActive as well.
std::set<qint64> codigos(erp::db::Query &q, const QString &campo = QStringLiteral("Código"))
{
    std::set<qint64> r;
    if (!q.isActive())
        return r;
    const int col = q.fieldByName(campo).index();
    for (int i = 0; i < q.recordCount(); ++i)
        r.insert(q.valueAt(i, col).toInt());
    return r;
}

// Gives each test a fresh pesq table, scripted dialogs in place of real ones, and a list of the
// errors that reached the application's handler.
class PesquisaTest : public erp::test::DbTest
{
protected:
    void SetUp() override
    {
        DbTest::SetUp();
        schema();
        exec(QStringLiteral(
            "CREATE TABLE pesq (codigo integer, nome varchar(60), valor "
            "numeric(12,2), data date, momento timestamp, rid text, ativo integer)"));
        // The rows cover the edge cases: names in mixed case, an apostrophe with accented letters,
        // timestamps at midnight and at other times, and a row 5 full of nulls. Row 5 is active,
        // but its null name fails any LIKE, which is why it is missing from results that seem to
        // cover every row.
        exec(QStringLiteral(
            "INSERT INTO pesq VALUES "
            "(1, 'Abacate', 10.50, '2024-01-31', '2024-01-31 00:00:00', 'r1', 1), "
            "(2, 'banana', 2.00, '2024-02-15', '2024-02-15 08:30:00', 'r2', 0), "
            "(3, 'CABANA', 100.00, '2024-03-01', '2024-03-01 00:00:00', 'r3', 0), "
            "(4, 'Pão d''Água', 1234.25, '2023-12-25', '2023-12-25 23:59:59', 'r4', 1), "
            "(5, NULL, 0.00, NULL, NULL, 'r5', 1)"));
        dialogos = std::make_unique<erp::ui::ScriptedDialogs>();
        // Puts the scripted dialogs in force for as long as this object lives. It holds their
        // address, so it must go first.
        escopo = std::make_unique<erp::ui::ScopedDialogs>(dialogos.get());
        erros.clear();
        // The handler captures this, so the previous one is put back in TearDown before the
        // fixture is gone.
        anterior = erp::ui::setExceptionHandler(
            [this](std::exception_ptr e) { erros << erp::ui::exceptionText(e); });
    }

    void TearDown() override
    {
        erp::ui::setExceptionHandler(anterior);
        escopo.reset();
        DbTest::TearDown();
    }

    // A dialog with no parent, owned by the caller, its query bound to the test database. It is
    // not shown until Open runs.
    template<typename T>
    std::unique_ptr<T> cria()
    {
        std::unique_ptr<T> f(erp::ui::create<T>(nullptr));
        f->Query->setDatabase(&db());
        return f;
    }

    // Runs a search the way the user does: field, operator, case mode and text, then the button.
    static void pesquisa(TPesquisaGlobalBusca &f,
                         const QString &campo,
                         const QString &operador,
                         QRadioButton *caixa,
                         const QString &texto)
    {
        // A caption that is not in the list gives index -1 and clears the selection, so the field
        // and operator must be spelled as the dialog shows them.
        f.ComboBox1->setCurrentIndex(f.ComboBox1->findText(campo));
        f.ComboBox2->setCurrentIndex(f.ComboBox2->findText(operador));
        caixa->setChecked(true);
        f.Word_Search->setText(texto);
        // The handler is called directly, so an error in the search is thrown to the caller. A
        // click on the button would send it to the application's exception handler instead.
        f.B_LocalizaClick();
    }

    // Declared before the scope object, so that it is destroyed after it even when TearDown has
    // not run.
    std::unique_ptr<erp::ui::ScriptedDialogs> dialogos;
    std::unique_ptr<erp::ui::ScopedDialogs> escopo;
    erp::ui::ExceptionHandler anterior;
    QStringList erros;
};

// --- TF_PesquisaGlobal5 ---------------------------------------------------------------------

TEST_F(PesquisaTest, EveryOperatorAndCaseMode)
{
    auto f = cria<TF_PesquisaGlobal5>();
    // A tag rather than a button, mapped to the dialog's radio buttons inside the loop.
    enum Caixa { Mai, Min, Ide };
    struct Caso
    {
        const char *nome;
        const char *campo;
        const char *operador;
        Caixa caixa;
        const char *valor;
        std::set<qint64> esperado;
    };
    // Upper and lower mode compare text on both sides, so ANA in lower mode ends banana as well as
    // CABANA, while identical mode finds an only in banana. Numbers, dates and timestamps are
    // compared by value only in identical mode with a comparison operator. Otherwise their shown
    // text is searched: 0.5 is found inside 10.50, and a timestamp at midnight matches its bare
    // date. Values accept a decimal comma or a plain point.
    const Caso casos[] = {
        {"starts, upper", "Nome", "Iniciado", Mai, "ab", {1}},
        {"contains, upper (typed in lower case)", "Nome", "Contendo", Mai, "ab", {1, 3}},
        {"ends, lower", "Nome", "Finalizado", Min, "ANA", {2, 3}},
        {"contains, identical case", "Nome", "Contendo", Ide, "an", {2}},
        {"empty text starts: every non-null", "Nome", "Iniciado", Mai, "", {1, 2, 3, 4}},
        {"value trimmed", "Nome", "Iniciado", Mai, "  bana  ", {2}},
        {"equal, upper", "Nome", "=", Mai, "banana", {2}},
        {"not equal, identical", "Nome", "<>", Ide, "banana", {1, 3, 4}},
        {"single quote in value", "Nome", "Contendo", Mai, "d'á", {4}},
        {"quote cannot end the literal", "Nome", "=", Ide, "x' OR '1'='1", {}},
        {"number less, identical", "Código", "<", Ide, "3", {1, 2}},
        {"number less or equal", "Código", "<=", Ide, "2", {1, 2}},
        {"number greater", "Código", ">", Ide, "3", {4, 5}},
        {"number greater or equal", "Código", ">=", Ide, "4", {4, 5}},
        {"number not equal", "Código", "<>", Ide, "1", {2, 3, 4, 5}},
        {"number equal, upper: text form", "Código", "=", Mai, "1", {1}},
        {"number starts: text form", "Código", "Iniciado", Ide, "1", {1}},
        {"decimal contains: text form", "Valor", "Contendo", Mai, "0.5", {1}},
        {"decimal equal, module format", "Valor", "=", Ide, "1.234,25", {4}},
        {"decimal equal, decimal comma", "Valor", "=", Ide, "10,5", {1}},
        {"decimal greater, plain point", "Valor", ">", Ide, "99.5", {3, 4}},
        {"date starts: shown form", "Data", "Iniciado", Mai, "31/01", {1}},
        {"date ends: shown form", "Data", "Finalizado", Min, "/2023", {4}},
        {"date equal, identical", "Data", "=", Ide, "31/01/2024", {1}},
        {"date greater, identical", "Data", ">", Ide, "01/02/2024", {2, 3}},
        {"timestamp shown with time", "Momento", "Contendo", Mai, "08:30", {2}},
        {"timestamp at midnight shown as date", "Momento", "=", Mai, "01/03/2024", {3}},
        {"timestamp less, identical", "Momento", "<", Ide, "31/01/2024 00:00:01", {1, 4}},
    };
    // The script runs while Open has the dialog shown. All the cases share that one run, so each
    // search must fully replace the one before it.
    dialogos->onModal(QStringLiteral("F_PesquisaGlobal5"), [&](QWidget *) -> Result {
        for (const Caso &c : casos) {
            SCOPED_TRACE(c.nome);
            QRadioButton *caixa = c.caixa == Mai   ? f->RadioMaiuscula
                                  : c.caixa == Min ? f->RadioMinuscula
                                                   : f->RadioIdentico;
            // Caught here so that a failing case is reported under its name and the rest still
            // run.
            try {
                pesquisa(*f,
                         QString::fromUtf8(c.campo),
                         QString::fromUtf8(c.operador),
                         caixa,
                         QString::fromUtf8(c.valor));
            } catch (const std::exception &e) {
                ADD_FAILURE() << e.what();
                continue;
            }
            EXPECT_EQ(codigos(*f->Query), c.esperado);
        }
        return Result::Cancel;
    });
    // The first one-row search closed the window with OK; the later ones ran on the hidden
    // window, and the script's Cancel ends the run.
    EXPECT_TRUE(f->Open(kSql, 2, 3, 1, pgWordSearch).isNull());
}

// Follows the statement line by line. The caller's SELECT is wrapped as a subquery, followed by
// two marker comments where the search and the ordering insert their lines.
TEST_F(PesquisaTest, WrappedStatementAndRowidHandling)
{
    auto f = cria<TF_PesquisaGlobal5>();
    dialogos->onModal(QStringLiteral("F_PesquisaGlobal5"), [&](QWidget *) -> Result {
        const QStringList linhas = f->Query->sql();
        EXPECT_EQ(linhas.value(0), QStringLiteral("SELECT * FROM ("));
        EXPECT_EQ(linhas.value(1), kSql);
        EXPECT_EQ(linhas.value(3), QStringLiteral("/* Clausula WHERE */"));
        EXPECT_EQ(linhas.value(4), QStringLiteral("/* Clausula ORDER BY */"));
        EXPECT_EQ(linhas.size(), 5);
        // ROWID: hidden in the grid, missing from the field list, still counted by DefaultField.
        erp::ui::GridColumn *rowid = f->DBGrid1->columnByField(QStringLiteral("ROWID"));
        // The column may either be missing from the grid or be present but hidden; both count as
        // not shown.
        EXPECT_TRUE(rowid == nullptr || !rowid->isVisible());
        EXPECT_EQ(f->ComboBox1->findText(QStringLiteral("ROWID")), -1);
        // The statement has six columns, and ROWID is not offered.
        EXPECT_EQ(f->ComboBox1->count(), 5);
        // DefaultField 3 counts from 1 with ROWID included: ROWID, Código, Nome. The operator is
        // also counted from 1, so 3 is Contendo.
        EXPECT_EQ(f->ComboBox1->currentText(), QStringLiteral("Nome"));
        EXPECT_EQ(f->ComboBox2->currentText(), QStringLiteral("Contendo"));
        EXPECT_TRUE(f->Panel1->isVisible());
        EXPECT_TRUE(f->B_Localiza->isVisible());
        EXPECT_EQ(f->activeControl(), f->Word_Search);

        // The value travels as a parameter; the text only names the column.
        pesquisa(*f,
                 QStringLiteral("Nome"),
                 QStringLiteral("Contendo"),
                 f->RadioMaiuscula,
                 QStringLiteral("a'"));
        // The condition goes right below its marker, at index 4, and pushes the ordering marker
        // down to 5.
        EXPECT_EQ(f->Query->sql().value(4),
                  QStringLiteral("WHERE Upper(\"Nome\") LIKE :VALOR_PESQUISA "));
        // In upper mode the typed a' is raised to A' and wrapped in percent signs. The apostrophe
        // needs no doubling, as it never becomes part of the statement.
        EXPECT_EQ(f->Query->paramByName(PesquisaSql::ParametroValor).value(),
                  Value(QStringLiteral("%A'%")));
        pesquisa(*f,
                 QStringLiteral("Código"),
                 QStringLiteral(">="),
                 f->RadioIdentico,
                 QStringLiteral("2"));
        // The parameter is cast because the comparison is by number here; as text, 10 would sort
        // before 2.
        EXPECT_EQ(f->Query->sql().value(4),
                  QStringLiteral("WHERE \"Código\" >= CAST(:VALOR_PESQUISA AS numeric) "));
        // Five lines plus one condition: the second search replaced the first instead of adding to
        // it.
        EXPECT_EQ(f->Query->sql().size(), 6);
        // Record numbers count from 0. The search left codes 2, 3, 4 and 5, so record 1 is code 3,
        // which Open returns through result field 2.
        f->Query->setRecNo(1);
        return Result::Ok;
    });
    EXPECT_EQ(f->Open(kSql, 2, 3, 3, pgWordSearch), Value(3));
    // Open closes the query on its way out, so the result must be taken from its return value.
    EXPECT_FALSE(f->Query->isActive());
    EXPECT_EQ(f->caption(), QStringLiteral("Pesquisa "));
}

// A search that finds exactly one row chooses it by itself. Two rows leave the dialog open on the
// first of them.
TEST_F(PesquisaTest, OneRowClosesWithOk)
{
    auto f = cria<TF_PesquisaGlobal5>();
    dialogos->onModal(QStringLiteral("F_PesquisaGlobal5"), [&](QWidget *) -> Result {
        pesquisa(*f,
                 QStringLiteral("Nome"),
                 QStringLiteral("Contendo"),
                 f->RadioMaiuscula,
                 QStringLiteral("ab"));
        EXPECT_EQ(f->modalResult(), Result::None) << "two rows keep the dialog open";
        EXPECT_EQ(f->Query->recNo(), 0);
        // Only CABANA starts with CAB, whereas AB in the search before also matched Abacate.
        pesquisa(*f,
                 QStringLiteral("Nome"),
                 QStringLiteral("Iniciado"),
                 f->RadioMaiuscula,
                 QStringLiteral("cab"));
        EXPECT_EQ(f->modalResult(), Result::Ok);
        EXPECT_FALSE(f->isVisible());
        // With None the script adds no result of its own, and the one the dialog has set itself
        // decides what Open returns.
        return Result::None;
    });
    EXPECT_EQ(f->Open(kSql, 3, 3, 1, pgWordSearch), Value(QStringLiteral("CABANA")));
}

// Only OK with a current row may return a value. Each case calls Open again on the same dialog,
// which also shows that a cancelled call leaves nothing behind for the next.
TEST_F(PesquisaTest, ClosingWithoutOkOrOnEmptyResultGivesNull)
{
    auto f = cria<TF_PesquisaGlobal5>();
    struct Caso
    {
        const char *nome;
        std::function<Result()> acao;
    };
    const Caso casos[] = {
        {"cancel button after choosing a row",
         [&] {
             // A row other than the first is current, so a null result cannot come from having
             // nothing selected.
             f->Query->setRecNo(1);
             f->B_CancelaClick();
             return Result::None;
         }},
        {"Esc",
         [&] {
             // FormKeyDown takes the key by reference and may change it, so it needs a variable.
             int tecla = Qt::Key_Escape;
             f->FormKeyDown(tecla, {});
             return Result::None;
         }},
        {"closing the window",
         [&] {
             f->close();
             return Result::None;
         }},
        {"OK on an empty result",
         [&] {
             // No name equals this text, so the result is empty. The automatic close needs exactly
             // one row and does not apply.
             pesquisa(*f,
                      QStringLiteral("Nome"),
                      QStringLiteral("="),
                      f->RadioIdentico,
                      QStringLiteral("nada"));
             EXPECT_TRUE(f->isVisible()) << "no row: the empty grid stays";
             f->B_OKClick();
             return Result::None;
         }},
    };
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.nome);
        // Queues a script for the next dialog only, whichever it is, unlike onModal, which is tied
        // to a dialog's name.
        dialogos->pushModal([&](QWidget *) -> Result { return c.acao(); });
        EXPECT_TRUE(f->Open(kSql, 2, 3, 1, pgWordSearch).isNull());
    }
}

TEST_F(PesquisaTest, KeysAndDoubleClick)
{
    auto f = cria<TF_PesquisaGlobal5>();
    dialogos->pushModal([&](QWidget *) -> Result {
        // Enter in the search edit searches and moves to the grid; Enter in the grid chooses.
        f->Word_Search->setText(QStringLiteral("a"));
        // Index 2 is Contendo. With the operator this call asks for, Iniciado, only Abacate would
        // match and the one-row search would close the dialog before the grid could be tried.
        f->ComboBox2->setCurrentIndex(2);
        f->setActiveControl(f->Word_Search);
        // Return on the main keyboard here and Enter on the keypad below: both must work.
        int tecla = Qt::Key_Return;
        f->FormKeyDown(tecla, {});
        // A handled key is set to 0, so it does not go on to the focused control.
        EXPECT_EQ(tecla, 0);
        EXPECT_EQ(codigos(*f->Query), (std::set<qint64>{1, 2, 3, 4}));
        EXPECT_EQ(f->activeControl(), f->DBGrid1);
        // Record 1 of the codes 1, 2, 3 and 4 is code 2, the value expected from Open.
        f->Query->setRecNo(1);
        tecla = Qt::Key_Enter;
        f->FormKeyDown(tecla, {});
        return Result::None;
    });
    EXPECT_EQ(f->Open(kSql, 2, 3, 1, pgWordSearch), Value(2));

    dialogos->pushModal([&](QWidget *) -> Result {
        f->Word_Search->setText(QStringLiteral("BAN"));
        // F3 searches wherever the focus is. BAN is in banana and CABANA, and record 1 is the
        // latter, code 3.
        int tecla = Qt::Key_F3;
        f->FormKeyDown(tecla, {});
        EXPECT_EQ(codigos(*f->Query), (std::set<qint64>{2, 3}));
        f->Query->setRecNo(1);
        emit f->DBGrid1->dblClick();
        return Result::None;
    });
    EXPECT_EQ(f->Open(kSql, 2, 3, 3, pgWordSearch), Value(3));

    // The same through real key presses on the shown window.
    dialogos->pushModal([&](QWidget *) -> Result {
        // Chosen to match two rows, Abacate and CABANA. With a single match the dialog would close
        // before Escape could be pressed.
        f->Word_Search->setText(QStringLiteral("ABA"));
        f->setActiveControl(f->Word_Search);
        QTest::keyClick(f->Word_Search, Qt::Key_Return);
        EXPECT_EQ(codigos(*f->Query), (std::set<qint64>{1, 3}));
        EXPECT_EQ(f->activeControl(), f->DBGrid1);
        QTest::keyClick(f->DBGrid1, Qt::Key_Escape);
        EXPECT_EQ(f->modalResult(), Result::Cancel);
        return Result::None;
    });
    EXPECT_TRUE(f->Open(kSql, 2, 3, 3, pgWordSearch).isNull());
}

// In this style the dialog only lists and chooses. The search panel, button and menu action are
// all out of use, and the focus starts in the grid.
TEST_F(PesquisaTest, SingleStyleShowsTheGridAlone)
{
    auto f = cria<TF_PesquisaGlobal5>();
    dialogos->pushModal([&](QWidget *) -> Result {
        EXPECT_FALSE(f->Panel1->isVisible());
        EXPECT_FALSE(f->B_Localiza->isVisible());
        EXPECT_FALSE(f->Localizar1->isEnabled());
        EXPECT_EQ(f->activeControl(), f->DBGrid1);
        // Kept for comparison: a search would add a condition line, so an unchanged text proves
        // that F3 did nothing.
        const QString antes = f->Query->sqlText();
        int tecla = Qt::Key_F3;
        f->FormKeyDown(tecla, {});
        EXPECT_EQ(f->Query->sqlText(), antes) << "F3 searches only in a search dialog";
        return Result::Ok;
    });
    // No row was chosen, so the first one, code 1, is current when the script answers OK.
    EXPECT_EQ(f->Open(kSql, 2, 2, 1, pgSingle), Value(1));
}

// The dialog object lives on between calls. The search text and case mode carry over, while the
// statement, field, operator and search condition start afresh.
TEST_F(PesquisaTest, StateKeptBetweenCalls)
{
    auto f = cria<TF_PesquisaGlobal5>();
    // The button follows the search text, which is still empty before the first Open.
    EXPECT_FALSE(f->B_Localiza->isEnabled());
    dialogos->pushModal([&](QWidget *) -> Result {
        f->RadioMinuscula->setChecked(true);
        f->Word_Search->setText(QStringLiteral("ban"));
        EXPECT_TRUE(f->B_Localiza->isEnabled());
        // ban matches banana and CABANA, so two rows keep the dialog open and it ends by the
        // script's Cancel.
        f->B_LocalizaClick();
        return Result::Cancel;
    });
    f->Open(kSql, 2, 3, 3, pgWordSearch);

    dialogos->pushModal([&](QWidget *) -> Result {
        EXPECT_EQ(f->Word_Search->text(), QStringLiteral("ban"));
        // The kept text comes selected, so typing replaces it at once.
        EXPECT_EQ(f->Word_Search->selectedText(), QStringLiteral("ban"));
        EXPECT_EQ(f->activeControl(), f->Word_Search);
        EXPECT_TRUE(f->RadioMinuscula->isChecked());
        EXPECT_TRUE(f->B_Localiza->isEnabled());
        // The statement, the field list and the operator are the new call's.
        EXPECT_EQ(f->ComboBox1->currentText(), QStringLiteral("Código"));
        EXPECT_EQ(f->ComboBox2->currentText(), QStringLiteral("Iniciado"));
        // The old text is shown but not applied: the statement has no search parameter and all
        // five rows are listed.
        EXPECT_FALSE(f->Query->sqlText().contains(PesquisaSql::ParametroValor));
        EXPECT_EQ(f->Query->recordCount(), 5);
        f->Word_Search->clear();
        EXPECT_FALSE(f->B_Localiza->isEnabled());
        return Result::Cancel;
    });
    f->Open(kSql, 2, 2, 1, pgWordSearch);
}

// Checks that there is one ordering at a time, whether it comes from the call or from a click on a
// title, and that it leaves the search condition in place.
TEST_F(PesquisaTest, OrderFieldAndTitleClickReplaceTheOrdering)
{
    auto f = cria<TF_PesquisaGlobal5>();
    // An unquoted alias is "nome" on the server and NOME in the dataset: the order column and the
    // title click name the server's column.
    const QString sql = QStringLiteral(
        "SELECT codigo \"Código\", nome FROM pesq WHERE nome IS NOT NULL");
    dialogos->pushModal([&](QWidget *) -> Result {
        // A quoted name is case-sensitive on the server, so writing NOME in quotes would fail. The
        // name must be put back in lower case.
        EXPECT_EQ(f->Query->sql().last(), QStringLiteral("ORDER BY \"nome\""));
        EXPECT_EQ(f->Query->field(0).value(), Value(1)); // Abacate, CABANA, Pão…, banana
        // Every name that is not null contains an A in upper case, so all four rows stay and the
        // new order can be read in full.
        pesquisa(*f,
                 QStringLiteral("NOME"),
                 QStringLiteral("Contendo"),
                 f->RadioMaiuscula,
                 QStringLiteral("A"));
        f->DBGrid1TitleClick(f->DBGrid1->columnByField(QStringLiteral("Código")));
        const QStringList linhas = f->Query->sql();
        // The opening quote in the filter leaves out the marker comment, which also contains the
        // words ORDER BY. What remains is the one active ordering.
        EXPECT_EQ(linhas.filter(QStringLiteral("ORDER BY \"")).size(), 1);
        EXPECT_EQ(linhas.last(), QStringLiteral("ORDER BY \"Código\""));
        EXPECT_EQ(linhas.filter(QStringLiteral("WHERE Upper(")).size(), 1) << "the search stays";
        std::vector<qint64> ordem;
        for (int i = 0; i < f->Query->recordCount(); ++i)
            ordem.push_back(f->Query->valueAt(i, 0).toInt());
        EXPECT_EQ(ordem, (std::vector<qint64>{1, 2, 3, 4}));
        f->DBGrid1TitleClick(f->DBGrid1->columnByField(QStringLiteral("nome")));
        EXPECT_EQ(f->Query->sql().filter(QStringLiteral("ORDER BY")).size(), 2); // marker + line
        EXPECT_EQ(f->Query->sql().last(), QStringLiteral("ORDER BY \"nome\""));
        return Result::Cancel;
    });
    // The order field is given with spaces around it and in the dataset's upper case; both are
    // evened out before the column is looked up.
    f->Open(sql, 1, 2, 1, pgWordSearch, QStringLiteral(" NOME "));
}

// Ordering, searching and sorting each change the statement and open it again, so the caller's
// parameters have to survive every one of these steps. A lost value would change the rows or make
// the opening fail.
TEST_F(PesquisaTest, NamedParametersStayBoundThroughOrderSearchAndSort)
{
    auto f = cria<TF_PesquisaGlobal5>();
    // A value with an apostrophe is a value, not a piece of the statement.
    const QString sql = QStringLiteral(
        "SELECT codigo \"Código\", nome FROM pesq WHERE nome <> :EXCLUIDO AND ativo = :ATIVO");
    dialogos->pushModal([&](QWidget *) -> Result {
        // Row 4 goes by its name and rows 2 and 3 by being inactive. Row 5 goes because a null
        // compared with <> is not true.
        EXPECT_EQ(codigos(*f->Query), (std::set<qint64>{1}));
        // This finds a single row and so closes the window with OK. The title click below still
        // works on the hidden dialog.
        pesquisa(*f,
                 QStringLiteral("NOME"),
                 QStringLiteral("Contendo"),
                 f->RadioMaiuscula,
                 QStringLiteral("A"));
        EXPECT_EQ(codigos(*f->Query), (std::set<qint64>{1}));
        f->DBGrid1TitleClick(f->DBGrid1->columnByField(QStringLiteral("Código")));
        EXPECT_EQ(codigos(*f->Query), (std::set<qint64>{1}));
        return Result::Ok;
    });
    EXPECT_EQ(f->Open(sql,
                      {{QStringLiteral("EXCLUIDO"), Value(QStringLiteral("Pão d'Água"))},
                       {QStringLiteral("ATIVO"), Value(1)}},
                      1,
                      2,
                      1,
                      pgWordSearch,
                      QStringLiteral("nome")),
              Value(1));
}

// Errors before the dialog is shown are thrown to the caller of Open. Errors in a search started
// from the button go to the application's handler.
TEST_F(PesquisaTest, FailuresRaiseOrReachTheErrorWindow)
{
    auto f = cria<TF_PesquisaGlobal5>();
    EXPECT_THROW(f->Open(QStringLiteral("SELECT nada FROM tabela_que_nao_existe"),
                         1,
                         1,
                         1,
                         pgWordSearch),
                 erp::db::DbError);
    // The statement has six columns, so result field 7 is refused before anything is shown.
    EXPECT_THROW(f->Open(kSql, 7, 2, 1, pgWordSearch), erp::Error);
    EXPECT_TRUE(dialogos->modalRuns().isEmpty()) << "no dialog for a statement that fails";

    dialogos->pushModal([&](QWidget *) -> Result {
        // Text against a number compared by value: the server refuses, the dialog stays open
        // with an empty grid; through the button the error reaches the application's handler.
        f->ComboBox1->setCurrentIndex(f->ComboBox1->findText(QStringLiteral("Código")));
        f->ComboBox2->setCurrentIndex(f->ComboBox2->findText(QStringLiteral("=")));
        f->RadioIdentico->setChecked(true);
        f->Word_Search->setText(QStringLiteral("abc"));
        // A real click instead of the handler, because the path of the error is what is being
        // checked.
        f->B_Localiza->click();
        EXPECT_EQ(erros.size(), 1);
        // A failed search leaves the query closed, not with the rows of the search before.
        EXPECT_FALSE(f->Query->isActive());
        EXPECT_TRUE(f->isVisible());
        // The busy cursor must be gone even when the search throws; otherwise the whole
        // application would keep it.
        EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
        // The next search works again.
        pesquisa(*f,
                 QStringLiteral("Código"),
                 QStringLiteral(">"),
                 f->RadioIdentico,
                 QStringLiteral("3"));
        EXPECT_EQ(codigos(*f->Query), (std::set<qint64>{4, 5}));
        return Result::Cancel;
    });
    f->Open(kSql, 2, 2, 1, pgWordSearch);
}

// Needs no table: Predicado only builds the condition's text and its value. The pattern signs go
// into the value and never into the text, and the spaces around ab are trimmed for every operator.
// The letters keep their case here, so the case mode is applied elsewhere.
TEST(PesquisaPredicado, PatternsAndParameter)
{
    struct Caso
    {
        const char *operador;
        const char *texto;
        const char *valor;
    };
    const Caso casos[] = {
        {"Contendo", "LIKE :VALOR_PESQUISA ", "%ab%"},
        {"Iniciado", "LIKE :VALOR_PESQUISA ", "ab%"},
        {"Finalizado", "LIKE :VALOR_PESQUISA ", "%ab"},
        {"<=", "<= :VALOR_PESQUISA ", "ab"},
    };
    TF_PesquisaGlobal5 f;
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.operador);
        const auto p = f.Predicado(QString::fromUtf8(c.operador), QStringLiteral(" ab "));
        EXPECT_EQ(p.Texto, QString::fromUtf8(c.texto));
        EXPECT_EQ(p.Valor, QString::fromUtf8(c.valor));
    }
}

// --- TF_PesquisaGlobal2 ---------------------------------------------------------------------

TEST_F(PesquisaTest, EarlierVersionKeepsRowidAndNeverClosesBySearch)
{
    auto f = cria<TF_PesquisaGlobal2>();
    EXPECT_TRUE(f->B_Localiza->isEnabled());
    EXPECT_EQ(f->B_Localiza->text(), QStringLiteral("&Pesquisar"));
    dialogos->pushModal([&](QWidget *) -> Result {
        // Operator 1 is Contendo here, while in TF_PesquisaGlobal5 the same number gives Iniciado.
        EXPECT_EQ(f->ComboBox2->currentText(), QStringLiteral("Contendo"));
        EXPECT_EQ(f->ComboBox1->currentText(), QStringLiteral("ROWID"));
        EXPECT_TRUE(f->DBGrid1->columnByField(QStringLiteral("ROWID"))->isVisible());
        f->Word_Search->setText(QStringLiteral("r4"));
        // Just one row has r4, which would close the later dialog by itself. Here the script has
        // to answer OK.
        f->B_LocalizaClick();
        EXPECT_EQ(codigos(*f->Query), (std::set<qint64>{4}));
        EXPECT_EQ(f->modalResult(), Result::None);
        f->Word_Search->clear();
        EXPECT_TRUE(f->B_Localiza->isEnabled());
        return Result::Ok;
    });
    EXPECT_EQ(f->Open(kSql, 3, 1, 1, pgWordSearch), Value(QStringLiteral("Pão d'Água")));
}

// --- TF_PesquisaGlobal ----------------------------------------------------------------------

TEST_F(PesquisaTest, OlderDialogBindsWordSearchAndSorts)
{
    auto f = cria<TF_PesquisaGlobal>();
    f->Query->setSqlText(QStringLiteral("SELECT codigo \"Código\", nome \"Nome\" FROM pesq "
                                        "WHERE Upper(nome) LIKE :WordSearch"));
    // Turns the search controls on. Without it the dialog shows only the grid, as in the next
    // test.
    f->WordSearch = true;
    f->ResultField = 2;
    dialogos->pushModal([&](QWidget *) -> Result {
        EXPECT_TRUE(f->Localizar1->isEnabled());
        EXPECT_TRUE(f->Word_Search->text().isEmpty());
        // An empty text matches any name that is not null, so row 5 is still missing.
        EXPECT_EQ(codigos(*f->Query), (std::set<qint64>{1, 2, 3, 4})) << "empty text: every row";

        struct Caso
        {
            QRadioButton *modo;
            const char *texto;
            std::set<qint64> esperado;
        };
        // The text is trimmed and raised to upper case to suit the Upper(nome) of the statement.
        // So 'á finds the apostrophe and accent in Pão d'Água.
        const Caso casos[] = {{f->RadioConteudo, "ab", {1, 3}},
                              {f->RadioIniciadoPor, " ab ", {1}},
                              {f->RadioFinalizadoPor, "ANA", {2, 3}},
                              {f->RadioConteudo, "'á", {4}}};
        for (const Caso &c : casos) {
            SCOPED_TRACE(c.texto);
            c.modo->setChecked(true);
            f->Word_Search->setText(QString::fromUtf8(c.texto));
            f->B_PesquisarClick();
            EXPECT_EQ(codigos(*f->Query), c.esperado);
        }

        f->RadioConteudo->setChecked(true);
        f->Word_Search->setText(QStringLiteral("a"));
        f->B_PesquisarClick();
        // The grid makes its columns again on every opening: look the column up each time.
        auto nome = [&] { return f->DBGrid1->columnByField(QStringLiteral("Nome")); };
        f->DBGrid1TitleClick(nome());
        // The ordering is added after the caller's condition, followed by a comment with the
        // direction. The where comes back in lower case, so a search in this text must allow for
        // that.
        EXPECT_TRUE(f->Query->sqlText().endsWith(QStringLiteral(
            " where Upper(nome) LIKE :WordSearch order by \"Nome\" ASC /* ORDER ASC */")));
        EXPECT_EQ(f->Query->valueAt(0, 1), Value(QStringLiteral("Abacate")));
        // The same title again turns the order round. The server sorts lower case after upper
        // case, so banana is last going up and first going down.
        f->DBGrid1TitleClick(nome());
        EXPECT_TRUE(f->Query->sqlText().endsWith(QStringLiteral("\"Nome\" DESC /* ORDER DESC */")));
        EXPECT_EQ(f->Query->valueAt(0, 1), Value(QStringLiteral("banana")));
        EXPECT_EQ(codigos(*f->Query), (std::set<qint64>{1, 2, 3, 4})) << "parameters kept";
        // Back to the first row of the descending order, banana, which Open then returns through
        // result field 2, Nome.
        f->Query->setRecNo(0);
        return Result::Ok;
    });
    EXPECT_EQ(f->Open(), Value(QStringLiteral("banana")));
    // GetResults counts fields from 1, so 1 is Código. Results keeps one value for each column of
    // the chosen row.
    EXPECT_EQ(f->GetResults(1), Value(2));
    EXPECT_EQ(f->Results.size(), 2);
}

TEST_F(PesquisaTest, OlderDialogRestoresTheStatementWhenTheSortFails)
{
    auto f = cria<TF_PesquisaGlobal>();
    // LIMIT makes the sort fail: an ordering added after it is not valid SQL.
    const QString sql = QStringLiteral(
        "SELECT codigo \"Código\" FROM pesq WHERE codigo < 3 LIMIT 10");
    f->Query->setSqlText(sql);
    dialogos->pushModal([&](QWidget *) -> Result {
        EXPECT_FALSE(f->Panel1->isVisible());
        EXPECT_FALSE(f->Localizar1->isEnabled());
        // The failure is shown as a message and then ends in Abort, which stops the action without
        // a second error window.
        EXPECT_THROW(f->DBGrid1TitleClick(f->DBGrid1->columnByField(QStringLiteral("Código"))),
                     erp::Abort);
        EXPECT_EQ(dialogos->lastMessage().text, QStringLiteral("Erro no filtro!"));
        EXPECT_EQ(dialogos->lastMessage().icon, erp::ui::Icon::Error);
        // The old statement is back and open again, so the dialog can still be used after the
        // failed sort.
        EXPECT_EQ(f->Query->sqlText(), sql);
        EXPECT_EQ(codigos(*f->Query), (std::set<qint64>{1, 2}));
        return Result::Cancel;
    });
    EXPECT_TRUE(f->Open().isNull());
}

// --- TF_PesquisaGlobal5Report ---------------------------------------------------------------

TEST_F(PesquisaTest, ReportMultipleSelection)
{
    auto f = cria<TF_PesquisaGlobal5Report>();
    const QString sql = QStringLiteral(
        "SELECT 0 SEL, codigo \"Código\", nome \"Nome\", ativo FROM pesq ORDER BY codigo");
    struct Caso
    {
        const char *nome;
        std::function<void()> marcas;
        QStringList esperado;
    };
    // Only rows 1 and 4 are listed, as row 5 has no name and the search on Nome drops it. Marking
    // all therefore gives 1 and 4, and inverting with row 1 marked leaves 4. An empty list is
    // still a result, unlike a cancelled dialog.
    const Caso casos[] = {
        {"nothing marked", [] {}, {}},
        {"all", [&] { f->btnSelecionarTodos->click(); }, {"1", "4"}},
        {"all then none",
         [&] {
             f->btnSelecionarTodosClick();
             f->btnDesmarcarTodosClick();
         },
         {}},
        {"one marked, inverted",
         [&] {
             // Marks the first row by hand, then moves to the second, so the handler has a
             // position to come back to after it has gone through the rows.
             f->Query->setRecNo(0);
             f->Query->edit();
             f->Query->fieldByName(QStringLiteral("SEL")).setValue(Value(1));
             f->Query->post();
             f->Query->setRecNo(1);
             f->btnInverterSelecaoClick();
             EXPECT_EQ(f->Query->recNo(), 1) << "back on the row that was current";
         },
         {"4"}},
    };
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.nome);
        // Set before every call, because Open resets the parameters on its way out.
        f->parametrosPesquisa.Sql = sql;
        f->parametrosPesquisa.utilizaMultiplasSelecao = true;
        // With multiple selection 1 leads to the second field, Código, since SEL comes first.
        // Without it the same number means the first field.
        f->parametrosPesquisa.ResultField = Value(1);
        dialogos->pushModal([&](QWidget *) -> Result {
            EXPECT_TRUE(f->pnlMultiplasSelecao->isVisible());
            EXPECT_TRUE(f->pnlAtivo->isVisible()) << "the statement names ATIVO";
            EXPECT_TRUE(f->grdColunSelecionado->isVisible());
            EXPECT_EQ(f->grdColunSelecionado->caption(), QString());
            // Neither the mark nor the situation column is offered as a search field.
            EXPECT_EQ(f->ComboBox1->findText(QStringLiteral("SEL")), -1);
            EXPECT_EQ(f->ComboBox1->findText(QStringLiteral("ATIVO")), -1);
            EXPECT_EQ(f->ComboBox1->currentText(), QStringLiteral("Nome"));
            EXPECT_EQ(f->ComboBox2->currentText(), QStringLiteral("Contendo"));
            EXPECT_EQ(codigos(*f->Query), (std::set<qint64>{1, 4})) << "active rows only";
            c.marcas();
            return Result::Ok;
        });
        const auto r = f->Open();
        // Dereferencing an empty optional is undefined, so a failed Open must stop the test here.
        ASSERT_TRUE(r.has_value()) << erros.join(QLatin1Char('\n')).toStdString();
        EXPECT_EQ(*r, c.esperado);
        EXPECT_TRUE(f->parametrosPesquisa.Sql.isEmpty()) << "reset after Open";
        EXPECT_FALSE(f->parametrosPesquisa.utilizaMultiplasSelecao);
    }
    EXPECT_EQ(scalar(QStringLiteral("SELECT count(*) FROM pesq")), Value(5)) << "marks not written";
}

TEST_F(PesquisaTest, ReportSituationsSingleRowAndDoubleClick)
{
    auto f = cria<TF_PesquisaGlobal5Report>();
    const QString sql = QStringLiteral(
        "SELECT 0 SEL, codigo \"Código\", nome \"Nome\", ativo FROM pesq ORDER BY codigo");
    // Field 2 with SEL in front is Nome, so the results below are names and not codes.
    auto prepara = [&] {
        f->parametrosPesquisa.Sql = sql;
        f->parametrosPesquisa.utilizaMultiplasSelecao = true;
        f->parametrosPesquisa.ResultField = Value(2);
    };

    prepara();
    dialogos->pushModal([&](QWidget *) -> Result {
        EXPECT_EQ(codigos(*f->Query), (std::set<qint64>{1, 4}));
        // setChecked does not emit clicked, so the moment with both boxes off starts no search
        // through that signal. The click on the next line searches with only Inativo on.
        f->chkAtivo->setChecked(false);
        f->chkInativo->click();
        EXPECT_EQ(codigos(*f->Query), (std::set<qint64>{2, 3}));
        f->chkAtivo->click();
        // Both situations together list rows 1 to 4; the null name keeps row 5 out here too.
        EXPECT_EQ(codigos(*f->Query), (std::set<qint64>{1, 2, 3, 4}));
        // Inactive rows in red, the selected row white on dark blue.
        erp::ui::CellStyle ativa, inativa, selecionada;
        selecionada.selected = true;
        // Row 0 holds code 1, active, and row 1 code 2, inactive. The selected style is also drawn
        // on the inactive row, to show that the selection wins over the red.
        f->DBGrid1CustomDrawCell(0, nullptr, ativa);
        f->DBGrid1CustomDrawCell(1, nullptr, inativa);
        f->DBGrid1CustomDrawCell(1, nullptr, selecionada);
        EXPECT_EQ(ativa.text, QColor(Qt::black));
        EXPECT_EQ(inativa.text, QColor(Qt::red));
        EXPECT_EQ(selecionada.text, QColor(Qt::white));
        EXPECT_EQ(selecionada.background, QColor(10, 36, 106));
        f->chkAtivo->setChecked(false);
        f->chkInativo->setChecked(false);
        // Clears earlier messages, so the one read below can only come from this search without a
        // situation.
        dialogos->clearRecords();
        f->B_LocalizaClick();
        EXPECT_EQ(dialogos->lastMessage().text,
                  QStringLiteral("Informe uma das situações, \"Ativo\" ou \"Inativo\" !"));
        EXPECT_EQ(dialogos->lastMessage().icon, erp::ui::Icon::Information);
        // Double-click marks the current row and closes.
        f->chkAtivo->click();
        f->Query->setRecNo(1);
        emit f->DBGrid1->dblClick();
        return Result::None;
    });
    auto r = f->Open();
    ASSERT_TRUE(r.has_value());
    EXPECT_EQ(*r, QStringList{QStringLiteral("Pão d'Água")});

    // A search with one row closes with it, marked or not.
    prepara();
    dialogos->pushModal([&](QWidget *) -> Result {
        // No row has been marked: the single match, Abacate, is returned because the search closes
        // with it.
        pesquisa(*f,
                 QStringLiteral("Nome"),
                 QStringLiteral("Iniciado"),
                 f->RadioMaiuscula,
                 QStringLiteral("ABA"));
        return Result::None;
    });
    r = f->Open();
    ASSERT_TRUE(r.has_value());
    EXPECT_EQ(*r, QStringList{QStringLiteral("Abacate")});

    // Without multiple selection: the current row's field ResultField - 1; cancel gives nothing.
    f->Word_Search->clear();
    f->parametrosPesquisa.Sql = QStringLiteral("SELECT codigo \"Código\", nome \"Nome\" FROM pesq "
                                               "ORDER BY codigo");
    dialogos->pushModal([&](QWidget *) -> Result {
        // The statement has no ATIVO, so the situation boxes disappear, and without multiple
        // selection the mark column goes as well.
        EXPECT_FALSE(f->pnlAtivo->isVisible());
        EXPECT_FALSE(f->pnlMultiplasSelecao->isVisible());
        EXPECT_FALSE(f->grdColunSelecionado->isVisible());
        EXPECT_EQ(f->Query->recordCount(), 4) << "the first search ran on show";
        // Codes 1 to 4 are listed, so record 2 is code 3. Field 1 is Código here, and its value
        // comes back as text in a list of one.
        f->Query->setRecNo(2);
        return Result::Ok;
    });
    r = f->Open();
    ASSERT_TRUE(r.has_value());
    EXPECT_EQ(*r, QStringList{QStringLiteral("3")});

    // The search run on show finds one row: the dialog closes with it at once.
    f->parametrosPesquisa.Sql = sql + QStringLiteral(" LIMIT 1");
    f->parametrosPesquisa.utilizaMultiplasSelecao = true;
    dialogos->pushModal([&](QWidget *) -> Result {
        // The dialog has already closed itself when the script runs, so the script only has to
        // leave the result alone.
        EXPECT_FALSE(f->isVisible());
        return Result::None;
    });
    r = f->Open();
    ASSERT_TRUE(r.has_value());
    EXPECT_EQ(*r, QStringList{QStringLiteral("1")});

    f->parametrosPesquisa.Sql = sql;
    dialogos->pushModal([&](QWidget *) -> Result { return Result::Cancel; });
    // Cancel gives an empty optional, which a caller can tell from an empty list of marks. The
    // parameters are reset all the same.
    EXPECT_FALSE(f->Open().has_value());
    EXPECT_TRUE(f->parametrosPesquisa.Sql.isEmpty());
}

// Unlike TF_PesquisaGlobal5, this dialog throws nothing to the caller: Open returns no value, one
// error reaches the handler, and the parameters are reset even so.
TEST_F(PesquisaTest, ReportFailuresReachTheErrorWindow)
{
    auto f = cria<TF_PesquisaGlobal5Report>();
    struct Caso
    {
        const char *nome;
        const char *sql;
    };
    // The second statement has ATIVO only inside the literal 'INATIVO'. The dialog looks for the
    // name in the text, so it filters by a column that the result does not have, and the query
    // fails.
    const Caso casos[] = {
        {"invalid statement", "SELECT nada FROM tabela_que_nao_existe"},
        {"ATIVO in the text but no such column",
         "SELECT codigo \"Código\", nome \"Nome\" FROM pesq WHERE nome <> 'INATIVO'"},
    };
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.nome);
        // Cleared for each case, so that the count below is of this call's errors alone.
        erros.clear();
        f->parametrosPesquisa.Sql = QString::fromUtf8(c.sql);
        f->parametrosPesquisa.utilizaMultiplasSelecao = true;
        EXPECT_FALSE(f->Open().has_value());
        EXPECT_EQ(erros.size(), 1);
        EXPECT_TRUE(f->parametrosPesquisa.Sql.isEmpty());
        EXPECT_FALSE(f->parametrosPesquisa.utilizaMultiplasSelecao);
        // The default after a reset is 3, Contendo, which is why the tests above get that operator
        // without asking for it.
        EXPECT_EQ(f->parametrosPesquisa.DefaultOperator, Value(3));
    }
}

} // namespace

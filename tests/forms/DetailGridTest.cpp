/*
 * Runs a small concrete record editor against a real PostgreSQL table and checks saving, deleting,
 * viewing and leaving by what the database has committed afterwards. A test usually registers a
 * script with dialogs.onModal and then calls NovoRegistro, AlteraRegistro or ConsultaRegistro; the
 * script plays the user while the editor is open, and the call returns after it. Editor and tests
 * share one query with cached updates, so its state and updatesPending() show what is still
 * unsaved. Answers to questions must be queued with pushAnswer before the action that asks them.
 * OnCommit is the hook through which tests add dependent rows or make a save or delete fail.
 */
#include "FormsTest.h"

#include "core/Error.h"
#include "db/DbError.h"
#include "db/Query.h"
#include "forms/BaseForms.h"
#include "forms/C_DetailGrid5.h"
#include "ui/Grid.h"

#include <QLineEdit>
#include <QPushButton>

using erp::Value;
using erp::db::DataSetState;
using erp::db::Query;
using erp::ui::Icon;
using erp::ui::Result;

namespace {

// A record editor as the module's are: an edit with an exit check, a DB grid, a button of
// another class and a log row written by OnCommit.
class TF_ToyDetail : public TF_DetailGrid5
{
public:
    explicit TF_ToyDetail(QObject *owner = nullptr)
        : TF_DetailGrid5(owner)
    {
        setName(QStringLiteral("F_ToyDetail"));
        Nome = new QLineEdit(this);
        Nome->setObjectName(QStringLiteral("Nome"));
        Cliente->addWidget(Nome);
        Itens = new erp::ui::Grid(this);
        Itens->setObjectName(QStringLiteral("Itens"));
        Itens->setReadOnly(false);
        Cliente->addWidget(Itens);
        Outro = new QPushButton(QStringLiteral("Outro"), this);
        Cliente->addWidget(Outro);
        // Leaving the edit is what moves its text into the record, so a save must run this handler
        // before it writes anything.
        setExitHandler(Nome, [this] { NomeExit(); });
        setActiveControl(Nome);
        FormCreate();
        // FormShow runs first and Carrega then fills the edit, so each show starts from the text
        // of the current record and not from what was typed last time.
        onShow = [this] {
            FormShow();
            Carrega();
        };
    }

    // The edit shows the record's name, and posts what the user typed when it is left.
    void Carrega()
    {
        if (MainTable)
            Nome->setText(MainTable->fieldByName(QStringLiteral("NOME")).asString());
    }

    // The run is counted before the check, so a refused exit counts too. The text "ruim" aborts
    // before the field is touched. Other text goes into NOME only while the record is being edited
    // or inserted, and only if it differs, so passing through an unchanged edit leaves the record
    // unmodified.
    void NomeExit()
    {
        ++exits;
        if (Nome->text() == QLatin1String("ruim"))
            erp::abort();
        erp::db::Field &nome = MainTable->fieldByName(QStringLiteral("NOME"));
        if (editandoRegistro() && Nome->text() != nome.asString())
            nome.setValue(Value(Nome->text()));
    }

    // False without a table and in states other than Edit and Insert, such as the Browse state
    // used for viewing.
    bool editandoRegistro() const
    {
        return MainTable
               && (MainTable->state() == DataSetState::Edit
                   || MainTable->state() == DataSetState::Insert);
    }

    QLineEdit *Nome;
    erp::ui::Grid *Itens;
    QPushButton *Outro;
    int exits = 0;
};

class DetailGridTest : public erp::test::FormsTest
{
protected:
    // The base SetUp must come first, because exec() and base() are used right after it. The
    // tables start with two clients and an empty log; a row found in log_cliente later was
    // therefore written by the test itself.
    void SetUp() override
    {
        FormsTest::SetUp();
        exec(QStringLiteral("CREATE TABLE cliente (id integer PRIMARY KEY, nome varchar(40))"));
        exec(QStringLiteral("CREATE TABLE log_cliente (id integer)"));
        exec(QStringLiteral("INSERT INTO cliente VALUES (1, 'Ana'), (2, 'Bia')"));
        lista = std::make_unique<Query>(&base());
        lista->setSql({QStringLiteral("SELECT id, nome FROM cliente ORDER BY id")});
        // With cached updates a posted change stays in the query until it is applied through the
        // statements in update. This is why a test can see a change as pending while the table
        // still holds the old name.
        lista->setCachedUpdates(true);
        update.insertSql = {QStringLiteral("INSERT INTO cliente (id, nome) VALUES (:id, :nome)")};
        // Update and delete find their row by :OLD_id, a separate parameter from the :id that the
        // insert fills.
        update.modifySql = {QStringLiteral("UPDATE cliente SET nome = :nome WHERE id = :OLD_id")};
        update.deleteSql = {QStringLiteral("DELETE FROM cliente WHERE id = :OLD_id")};
        lista->setUpdateObject(&update);
        lista->open();
        editor = std::make_unique<TF_ToyDetail>();
        editor->Itens->setDataSet(lista.get());
    }

    // Destroyed from the user to the used: the editor's grid is attached to lista, and lista was
    // built on the database that the base class takes down last.
    void TearDown() override
    {
        editor.reset();
        lista.reset();
        FormsTest::TearDown();
    }

    // Reads what is committed, not what an open transaction has written; the tests with a caller's
    // transaction depend on that. Only %1 is filled in here, {schema} is left for committed().
    QString nomeGravado(int id)
    {
        return committed(QStringLiteral("SELECT nome FROM {schema}.cliente WHERE id = %1").arg(id))
            .toString();
    }

    int linhas(const QString &table)
    {
        return int(committed(QStringLiteral("SELECT count(*) FROM {schema}.%1").arg(table)).toInt());
    }

    // lista is given the address of this object, so it is declared first and therefore destroyed
    // after lista.
    erp::db::UpdateSql update;
    std::unique_ptr<Query> lista;
    std::unique_ptr<TF_ToyDetail> editor;
};

TEST_F(DetailGridTest, NewRecordIsSavedAndTheEditorCloses)
{
    dialogs.onModal(QStringLiteral("F_ToyDetail"), [this](QWidget *) {
        // NovoRegistro has already put the query into Insert when the script starts, so the fields
        // can be filled at once.
        EXPECT_EQ(lista->state(), DataSetState::Insert);
        lista->fieldByName(QStringLiteral("ID")).setValue(Value(3));
        editor->Nome->setText(QStringLiteral("Carla"));
        // "Carla" is still only text in the edit at this point. The save has to run the exit check
        // first, or the row would be stored without its name.
        editor->B_Grava->Click();
        EXPECT_FALSE(editor->isVisible());
        return Result::None;
    });
    editor->NovoRegistro(*lista);
    EXPECT_EQ(editor->exits, 1); // the field's exit check ran once, before the save
    EXPECT_EQ(nomeGravado(3), QStringLiteral("Carla"));
    EXPECT_EQ(lista->state(), DataSetState::Browse);
    EXPECT_FALSE(lista->updatesPending());
    // The save was started by a click and not by calling its handler, so the collected errors are
    // checked as well.
    EXPECT_TRUE(errors.isEmpty()) << errors.join(QLatin1Char('\n')).toStdString();
}

// OnCommit runs inside the transaction of the save. Its log row and the update of the client are
// undone together when it throws, so log_cliente counts 0 and client 1 is still "Ana", while the
// typed change stays pending in the query for another try.
TEST_F(DetailGridTest, OnCommitFailureWritesNothingAndKeepsTheRecordInEdit)
{
    editor->OnCommit = [this](short kind) {
        // A save passes 0 here; a delete passes 1.
        EXPECT_EQ(kind, 0);
        exec(QStringLiteral("INSERT INTO log_cliente VALUES (1)"));
        throw erp::Error(QStringLiteral("falhou a gravação dos dependentes"));
    };
    dialogs.onModal(QStringLiteral("F_ToyDetail"), [this](QWidget *) {
        editor->Nome->setText(QStringLiteral("Ana Maria"));
        // The handler is called directly, so the exception reaches the test instead of the list of
        // collected errors.
        EXPECT_THROW(editor->B_GravaClick(), erp::Error);
        EXPECT_TRUE(editor->isVisible());
        EXPECT_EQ(lista->state(), DataSetState::Edit);
        EXPECT_TRUE(lista->updatesPending());
        EXPECT_FALSE(base().inTransaction());
        // Leaving now asks about the pending change; No drops it.
        dialogs.pushAnswer(Result::No);
        editor->Sair1->trigger();
        EXPECT_FALSE(editor->isVisible());
        return Result::None;
    });
    editor->AlteraRegistro(*lista);
    EXPECT_EQ(nomeGravado(1), QStringLiteral("Ana"));
    EXPECT_EQ(linhas(QStringLiteral("log_cliente")), 0);
    EXPECT_FALSE(lista->updatesPending());
    // Answering No also puts the old value back into the query's own row, not just into the table.
    EXPECT_EQ(lista->fieldByName(QStringLiteral("NOME")).asString(), QStringLiteral("Ana"));
}

// A save or delete run inside another action's transaction belongs to it: the caller commits or
// rolls back the whole, and a failing save undoes only its own part.
TEST_F(DetailGridTest, ASaveInsideACallersTransactionLeavesCommitAndRollbackToTheCaller)
{
    int commits = 0;
    // The hook does not throw here, so the save itself succeeds and only the caller's rollback can
    // undo the log row.
    editor->OnCommit = [&](short) {
        ++commits;
        exec(QStringLiteral("INSERT INTO log_cliente VALUES (2)"));
    };
    base().startTransaction();
    dialogs.onModal(QStringLiteral("F_ToyDetail"), [this](QWidget *) {
        editor->setActiveControl(editor->Nome);
        editor->Nome->setText(QStringLiteral("Beatriz"));
        editor->B_GravaClick();
        return Result::None;
    });
    // Record numbers start at 0, so 1 is the second row, client 2 "Bia", the one checked after the
    // rollback.
    lista->setRecNo(1);
    editor->AlteraRegistro(*lista);
    EXPECT_EQ(commits, 1);
    // The save found a transaction already open and must leave it open; committing here would take
    // the rollback away from the caller.
    EXPECT_TRUE(base().inTransaction());
    EXPECT_EQ(linhas(QStringLiteral("log_cliente")), 0); // nothing committed yet
    base().rollback();
    EXPECT_EQ(nomeGravado(2), QStringLiteral("Bia"));
    EXPECT_EQ(linhas(QStringLiteral("log_cliente")), 0);
}

// Row 1 is written by the caller and row 7 by the delete's hook, which then throws. Only the work
// since the start of the delete is undone, so the caller can still commit: one log row and both
// clients remain.
TEST_F(DetailGridTest, AFailedDeleteInsideACallersTransactionUndoesOnlyItself)
{
    editor->OnCommit = [this](short) {
        exec(QStringLiteral("INSERT INTO log_cliente VALUES (7)"));
        throw erp::Error(QStringLiteral("não pode"));
    };
    base().startTransaction();
    exec(QStringLiteral("INSERT INTO log_cliente VALUES (1)"));
    EXPECT_THROW(editor->ExcluiRegistro(*lista, false, 6), erp::Error);
    // An assertion that ends the test, because the commit below needs the transaction to be still
    // open.
    ASSERT_TRUE(base().inTransaction());
    base().commit();
    EXPECT_EQ(linhas(QStringLiteral("cliente")), 2);
    EXPECT_EQ(linhas(QStringLiteral("log_cliente")), 1); // the caller's row, not the delete's
    EXPECT_EQ(lista->recordCount(), 2);
}

// Each case first answers Cancel and then its own answer. With Yes the row ends as "Ana Clara",
// with No it stays "Ana", and in both the query must end in Browse with nothing pending.
TEST_F(DetailGridTest, TheCloseQuestionHasThreeAnswers)
{
    struct Case
    {
        const char *name;
        Result answer;
        const char *stored;
    } cases[] = {{"yes saves", Result::Yes, "Ana Clara"}, {"no drops", Result::No, "Ana"}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // The first case stores "Ana Clara", so the row is set back and the query reopened to read
        // it; otherwise the second case would start from the wrong name.
        exec(QStringLiteral("UPDATE cliente SET nome = 'Ana' WHERE id = 1"));
        lista->close();
        lista->open();
        dialogs.clearRecords();
        dialogs.onModal(QStringLiteral("F_ToyDetail"), [&](QWidget *) {
            editor->setActiveControl(editor->Nome);
            editor->Nome->setText(QStringLiteral("Ana Clara"));
            // Cancel keeps the editor open; the exit check has posted the text meanwhile.
            dialogs.pushAnswer(Result::Cancel);
            editor->Sair1->trigger();
            EXPECT_TRUE(editor->isVisible());
            dialogs.pushAnswer(c.answer);
            // The edit and the field now hold the same text, so this question comes from the
            // change already posted, not from new typing.
            editor->Sair1->trigger();
            EXPECT_FALSE(editor->isVisible());
            return Result::None;
        });
        editor->AlteraRegistro(*lista);
        // One message for Cancel and one for the final answer. The assertion ends the test if they
        // are missing, before the list is indexed.
        ASSERT_EQ(dialogs.messages().size(), 2);
        EXPECT_EQ(dialogs.messages().at(0).text,
                  QStringLiteral("Dados alterados. Deseja gravar o registro?"));
        EXPECT_EQ(dialogs.messages().at(0).buttons,
                  (erp::ui::Buttons{Result::Yes, Result::No, Result::Cancel}));
        EXPECT_EQ(nomeGravado(1), QString::fromUtf8(c.stored));
        EXPECT_EQ(lista->state(), DataSetState::Browse);
        EXPECT_FALSE(lista->updatesPending());
    }
}

// Answering Yes saves, and the save fails in OnCommit. The editor must then stay open with the
// record in Edit, as if the question had been cancelled, so that the user does not lose the text.
TEST_F(DetailGridTest, ASaveThatFailsOnLeavingKeepsTheEditorOpen)
{
    editor->OnCommit = [](short) { throw erp::Error(QStringLiteral("falhou")); };
    dialogs.onModal(QStringLiteral("F_ToyDetail"), [this](QWidget *) {
        editor->Nome->setText(QStringLiteral("Ana Clara"));
        dialogs.pushAnswer(Result::Yes);
        editor->Sair1->trigger();
        // Raised inside a triggered action, the error lands in the collected list and does not
        // come out of trigger().
        EXPECT_EQ(errors, QStringList{QStringLiteral("falhou")});
        EXPECT_TRUE(editor->isVisible());
        EXPECT_EQ(lista->state(), DataSetState::Edit);
        // OnCommit would fail again, so the only way out that works here is to give the change up.
        dialogs.pushAnswer(Result::No);
        editor->Sair1->trigger();
        EXPECT_FALSE(editor->isVisible());
        return Result::None;
    });
    editor->AlteraRegistro(*lista);
    EXPECT_EQ(nomeGravado(1), QStringLiteral("Ana"));
    EXPECT_FALSE(lista->updatesPending());
}

TEST_F(DetailGridTest, WithoutTheUpdateRightTheEditorIsReadOnlyUntilTheNextNewRecord)
{
    // Only the second right, the one that forbids updating, is set to "1".
    setRights(QString(), QStringLiteral("1"), QString());
    editor->Outro->setEnabled(true);
    auto readOnlyRun = [this](QWidget *) {
        EXPECT_FALSE(editor->B_Novo->isEnabled());
        EXPECT_FALSE(editor->B_Grava->isEnabled());
        EXPECT_TRUE(editor->B_Sair->isEnabled());
        EXPECT_FALSE(editor->Novo1->isEnabled());
        EXPECT_FALSE(editor->Grava1->isEnabled());
        EXPECT_TRUE(editor->Sair1->isEnabled());
        EXPECT_FALSE(editor->Adiciona1->isEnabled());
        EXPECT_TRUE(editor->Itens->isReadOnly());
        EXPECT_TRUE(editor->Outro->isEnabled());  // another button class is left alone
        EXPECT_FALSE(editor->Nome->isReadOnly()); // and so are edits
        // Changes the record directly, past the disabled buttons. Leaving must drop the change
        // without a question: the message list stays empty and the table keeps "Ana".
        lista->fieldByName(QStringLiteral("NOME")).setValue(Value("Outra"));
        editor->Sair1->trigger(); // asks nothing
        EXPECT_FALSE(editor->isVisible());
        return Result::None;
    };
    // Twice: the second read-only run must not take the disabled states for the real ones.
    for (int run = 0; run < 2; ++run) {
        SCOPED_TRACE(run);
        dialogs.clearRecords();
        dialogs.onModal(QStringLiteral("F_ToyDetail"), readOnlyRun);
        editor->AlteraRegistro(*lista);
        EXPECT_TRUE(dialogs.messages().isEmpty());
        EXPECT_EQ(lista->state(), DataSetState::Browse);
        EXPECT_EQ(nomeGravado(1), QStringLiteral("Ana"));
    }

    // With the rights cleared, opening a new record must give the controls back the states they
    // had before the read-only runs.
    setRights(QString(), QString(), QString());
    // The expectations in the script count for nothing if it is not called, so the flag proves
    // that it ran.
    bool checked = false;
    dialogs.onModal(QStringLiteral("F_ToyDetail"), [&](QWidget *) {
        checked = true;
        EXPECT_TRUE(editor->B_Novo->isEnabled());
        EXPECT_TRUE(editor->B_Grava->isEnabled());
        EXPECT_TRUE(editor->Novo1->isEnabled());
        EXPECT_TRUE(editor->Grava1->isEnabled());
        EXPECT_TRUE(editor->Adiciona1->isEnabled());
        EXPECT_FALSE(editor->Itens->isReadOnly());
        // The show handler must have survived the read-only runs, or the edit would no longer be
        // filled.
        EXPECT_TRUE(static_cast<bool>(editor->onShow));
        return Result::Cancel;
    });
    editor->NovoRegistro(*lista);
    EXPECT_TRUE(checked);
    EXPECT_EQ(lista->state(), DataSetState::Browse); // the untouched new record is dropped
}

// The cases share one table and run in order: the two that end in No leave 2 rows, and the one
// that deletes comes last and leaves 1.
TEST_F(DetailGridTest, DeletingAsksOrTakesTheGivenAnswer)
{
    struct Case
    {
        const char *name;
        bool pergunta;
        // Used in place of an answer when pergunta is false: 6 deletes the record and 7 keeps it.
        // When the user is asked, the queued answer decides.
        int retorno;
        Result answer;
        int rowsLeft;
    } cases[] = {
        {"given No", false, 7, Result::None, 2},
        {"asked, No", true, 0, Result::No, 2},
        {"given Yes", false, 6, Result::None, 1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        dialogs.clearRecords();
        // Result::None marks a case in which no question is expected, so nothing is queued for it.
        if (c.answer != Result::None)
            dialogs.pushAnswer(c.answer);
        lista->first();
        editor->ExcluiRegistro(*lista, c.pergunta, c.retorno);
        EXPECT_EQ(linhas(QStringLiteral("cliente")), c.rowsLeft);
        EXPECT_EQ(dialogs.messages().size(), c.pergunta ? 1 : 0);
        if (c.pergunta) {
            EXPECT_EQ(dialogs.lastMessage().text, QStringLiteral("Deseja excluir registro?"));
            EXPECT_EQ(dialogs.lastMessage().icon, Icon::Confirmation);
        }
    }
    EXPECT_FALSE(lista->updatesPending());
}

// Without a caller's transaction the delete opens its own and must close it on failure. The row
// has to return in the query as well as in the table, with no deletion left pending that a later
// save would apply.
TEST_F(DetailGridTest, AFailedDeleteLeavesTheRecord)
{
    editor->OnCommit = [](short kind) {
        EXPECT_EQ(kind, 1);
        throw erp::Error(QStringLiteral("não pode"));
    };
    EXPECT_THROW(editor->ExcluiRegistro(*lista, false, 6), erp::Error);
    EXPECT_EQ(linhas(QStringLiteral("cliente")), 2);
    EXPECT_EQ(lista->recordCount(), 2);
    EXPECT_FALSE(lista->updatesPending());
    EXPECT_FALSE(base().inTransaction());
}

// The server ends the session in the middle of a save or a delete: the rollback fails too, but
// the error reported is the one that stopped the work, and the record is recovered as after any
// other failure.
TEST_F(DetailGridTest, ALostConnectionDuringASaveLeavesTheRecordInEdit)
{
    editor->OnCommit = [this](short) {
        exec(QStringLiteral("SELECT pg_terminate_backend(pg_backend_pid())"));
    };
    dialogs.onModal(QStringLiteral("F_ToyDetail"), [this](QWidget *) {
        editor->Nome->setText(QStringLiteral("Ana Maria"));
        try {
            editor->B_GravaClick();
            ADD_FAILURE() << "no error";
        } catch (const erp::db::DbError &e) {
            EXPECT_EQ(e.kind(), erp::db::ErrorKind::ConnectionLost) << e.what();
            // The statement kept in the error shows which failure was reported: the one in the
            // hook, not the rollback that failed after it.
            EXPECT_TRUE(e.sql().contains(QStringLiteral("pg_terminate_backend"))) << e.what();
        }
        EXPECT_TRUE(editor->isVisible());
        EXPECT_EQ(lista->state(), DataSetState::Edit);
        EXPECT_EQ(lista->fieldByName(QStringLiteral("NOME")).asString(),
                  QStringLiteral("Ana Maria"));
        // The rollback could not reach the server, yet the connection object must not go on
        // believing that a transaction is open.
        EXPECT_FALSE(base().inTransaction());
        return Result::None;
    });
    editor->AlteraRegistro(*lista);
    EXPECT_EQ(nomeGravado(1), QStringLiteral("Ana"));
}

// The delete counterpart: the query must show both rows again and hold no pending deletion, and
// the table must still have them once it can be read.
TEST_F(DetailGridTest, ALostConnectionDuringADeleteKeepsTheRecord)
{
    editor->OnCommit = [this](short) {
        exec(QStringLiteral("SELECT pg_terminate_backend(pg_backend_pid())"));
    };
    try {
        editor->ExcluiRegistro(*lista, false, 6);
        ADD_FAILURE() << "no error";
    } catch (const erp::db::DbError &e) {
        EXPECT_EQ(e.kind(), erp::db::ErrorKind::ConnectionLost) << e.what();
        EXPECT_TRUE(e.sql().contains(QStringLiteral("pg_terminate_backend"))) << e.what();
    }
    EXPECT_EQ(lista->recordCount(), 2);
    EXPECT_FALSE(lista->updatesPending());
    EXPECT_FALSE(base().inTransaction());
    EXPECT_EQ(linhas(QStringLiteral("cliente")), 2);
}

// B_Grava is disabled beforehand and the other controls are not. Enabling everything after viewing
// would pass for the others but fail for B_Grava, so this tells restoring from simply enabling.
TEST_F(DetailGridTest, ViewingDisablesSavingAndGivesBackTheFormerStates)
{
    editor->B_Grava->setEnabled(false); // as a derived editor may have it
    dialogs.onModal(QStringLiteral("F_ToyDetail"), [this](QWidget *) {
        EXPECT_FALSE(editor->B_Grava->isEnabled());
        EXPECT_FALSE(editor->B_Novo->isEnabled());
        EXPECT_FALSE(editor->Grava1->isEnabled());
        EXPECT_FALSE(editor->Novo1->isEnabled());
        // Viewing does not put the record into Edit, so the exit handler writes nothing to it.
        EXPECT_EQ(lista->state(), DataSetState::Browse);
        return Result::Cancel;
    });
    editor->ConsultaRegistro(*lista);
    EXPECT_FALSE(editor->B_Grava->isEnabled());
    EXPECT_TRUE(editor->B_Novo->isEnabled());
    EXPECT_TRUE(editor->Grava1->isEnabled());
    EXPECT_TRUE(editor->Novo1->isEnabled());
}

// The abort raised by the exit check passes out of the save before anything is written and leaves
// the focus in the refused edit. The second text is accepted, which shows that the refusal left
// the editor able to save.
TEST_F(DetailGridTest, AnExitCheckThatRefusesStopsTheSave)
{
    dialogs.onModal(QStringLiteral("F_ToyDetail"), [this](QWidget *) {
        editor->setActiveControl(editor->Nome);
        editor->Nome->setText(QStringLiteral("ruim"));
        EXPECT_THROW(editor->B_GravaClick(), erp::Abort);
        EXPECT_TRUE(editor->isVisible());
        EXPECT_EQ(editor->activeControl(), editor->Nome);
        editor->Nome->setText(QStringLiteral("Ana Paula"));
        editor->B_GravaClick();
        return Result::None;
    });
    editor->AlteraRegistro(*lista);
    EXPECT_EQ(nomeGravado(1), QStringLiteral("Ana Paula"));
}

TEST_F(DetailGridTest, SaveAndNewStartsAnotherRecord)
{
    int shows = 0;
    // A copy of the present handler is taken before it is replaced; the new one calls the copy, so
    // the edit is still filled on each show.
    const std::function<void()> show = editor->onShow;
    editor->onShow = [&shows, show] {
        show();
        ++shows;
    };
    dialogs.onModal(QStringLiteral("F_ToyDetail"), [this](QWidget *) {
        lista->fieldByName(QStringLiteral("ID")).setValue(Value(10));
        editor->Nome->setText(QStringLiteral("Dora"));
        editor->B_NovoClick();
        // Dora has been saved, and the query is already inserting the next record in the same
        // modal run.
        EXPECT_EQ(lista->state(), DataSetState::Insert);
        return Result::Cancel;
    });
    editor->NovoRegistro(*lista);
    // One show for opening the editor and one for the new record begun after the save.
    EXPECT_EQ(shows, 2);
    EXPECT_EQ(nomeGravado(10), QStringLiteral("Dora"));
    // Cancel drops the second, untouched record; only Dora reaches the table.
    EXPECT_EQ(lista->state(), DataSetState::Browse);
}

} // namespace

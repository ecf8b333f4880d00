/*
 * Runs Query and StoredProc against a PostgreSQL database and checks field types, parameters,
 * navigation, events, editing and the writing of changes. The tests share a three-row item table,
 * read by q and written through the statements in update. With cached updates, edit, setValue and
 * post change only memory, applyUpdates sends the changes and commitUpdates settles them; without
 * the cache, post writes directly. The tests compare what q shows with rows(), which asks the
 * server, to tell a change held in memory from one that was written.
 */
#include "db/Query.h"
#include "db/DbError.h"
#include "support/DbTest.h"

namespace erp::db {
namespace {

class QueryTest : public test::DbTest
{
protected:
    void SetUp() override
    {
        DbTest::SetUp();
        schema();
        exec(QStringLiteral("create table item (id int primary key, nome text not null, "
                            "preco numeric(12,2), data timestamp(0), foto bytea)"));
        // Rows 2 and 3 have no date, so a search for a null date has two candidates. The primary
        // key gives later tests a duplicate to run into.
        exec(QStringLiteral(
            "insert into item values (1, 'Alcatra', 39.90, '2024-01-10 08:00', null), "
            "(2, 'Picanha', 79.50, null, '\\x0102'), (3, 'Cupim', 29.00, null, null)"));
        q = std::make_unique<Query>(&db());
        q->setSql({QStringLiteral("select id, nome, preco, data, foto"),
                   QStringLiteral("  from item order by id")});
        // :ID carries the new value and :OLD_ID the value as read, so a record whose key was
        // edited from 1 to 10 is still found as 1.
        update.modifySql = {QStringLiteral(
                                "update item set id = :ID, nome = :NOME, preco = :PRECO"),
                            QStringLiteral(" where id = :OLD_ID")};
        update.insertSql = {
            QStringLiteral("insert into item (id, nome, preco) values (:ID, :NOME, :PRECO)")};
        update.deleteSql = {QStringLiteral("delete from item where id = :OLD_ID")};
    }

    /// Opens the items with cached updates written through the update object.
    void openCached()
    {
        q->setCachedUpdates(true);
        // The query gets the address of update, so a test can replace a statement or message there
        // after this call and the next apply uses it.
        q->setUpdateObject(&update);
        q->open();
    }

    QString rows()
    {
        // Gives the table as one line in key order, such as "1:Alcatra 2:Picanha 3:Cupim", read
        // apart from q and its cache.
        return scalar(QStringLiteral(
                          "select string_agg(id || ':' || nome, ' ' order by id) from item"))
            .toString();
    }

    std::unique_ptr<Query> q;
    UpdateSql update;
};

// Runs the action and expects an Error whose message contains the name. A missing error or a wrong
// message is recorded without ending the test, so the checks after the call still run. An
// exception of another type passes through to the caller.
void expectErrorNaming(const std::function<void()> &action, const QString &name)
{
    try {
        action();
        ADD_FAILURE() << "no error for " << name.toStdString();
    } catch (const Error &e) {
        EXPECT_TRUE(e.message().contains(name)) << e.what();
    }
}

TEST_F(QueryTest, FieldsTakeTheirTypesFromTheColumns)
{
    Query types(&db());
    // PostgreSQL folds unquoted aliases to lower case and the fields show them in upper case,
    // while the quoted "Mixed" keeps its spelling. Column m holds a null, yet has to be Integer:
    // the type comes from the column and not from the value.
    types.setSqlText(QStringLiteral(
        "select 1::int2 a, 2::int4 b, 3::int8 c, 1.5::numeric d, 2.5::float4 e, 3.5::float8 f, "
        "date '2024-03-01' g, timestamp '2024-03-01 10:20:30' h, timestamptz '2024-03-01 "
        "10:20:30+00' i, "
        "'\\xff00'::bytea j, true k, 'x'::varchar l, null::int m, \"Mixed\" from (select 1 "
        "\"Mixed\") s"));
    types.open();
    const std::pair<const char *, FieldType> expected[] = {
        {"A", FieldType::Integer},
        {"B", FieldType::Integer},
        {"C", FieldType::Integer},
        {"D", FieldType::Real},
        {"E", FieldType::Real},
        {"F", FieldType::Real},
        {"G", FieldType::Date},
        {"H", FieldType::DateTime},
        {"I", FieldType::DateTime},
        {"J", FieldType::Bytes},
        {"K", FieldType::Boolean},
        {"L", FieldType::Text},
        {"M", FieldType::Integer},
        {"Mixed", FieldType::Integer},
    };
    // The loop indexes expected by field number, so a different count has to stop the test here.
    ASSERT_EQ(types.fieldCount(), static_cast<int>(std::size(expected)));
    for (int i = 0; i < types.fieldCount(); ++i) {
        SCOPED_TRACE(expected[i].first);
        EXPECT_EQ(types.field(i).fieldName(), QString::fromLatin1(expected[i].first));
        EXPECT_EQ(types.field(i).dataType(), expected[i].second);
    }
    EXPECT_EQ(types.fieldByName(QStringLiteral("c")).value(), Value(3));
    EXPECT_EQ(types.fieldByName(QStringLiteral("D")).value().type(), Value::Type::Real);
    EXPECT_EQ(types.fieldByName(QStringLiteral("g")).value(), Value(QDate(2024, 3, 1)));
    EXPECT_EQ(types.fieldByName(QStringLiteral("h")).asDateTime(),
              QDateTime(QDate(2024, 3, 1), QTime(10, 20, 30)));
    // A timestamptz marks an instant, so both sides are compared in UTC and the result does not
    // depend on the local time zone. Column h has no zone and is compared as it stands.
    EXPECT_EQ(types.fieldByName(QStringLiteral("i")).asDateTime().toUTC(),
              QDateTime(QDate(2024, 3, 1), QTime(10, 20, 30), Qt::UTC));
    // The length is given because the second byte is zero; read as a C string, the literal would
    // end after one byte.
    EXPECT_EQ(types.fieldByName(QStringLiteral("j")).value(), Value(QByteArray("\xff\x00", 2)));
    EXPECT_EQ(types.fieldByName(QStringLiteral("k")).value(), Value(1));
    EXPECT_TRUE(types.fieldByName(QStringLiteral("m")).isNull());
    expectErrorNaming([&] { types.fieldByName(QStringLiteral("NO_SUCH")); },
                      QStringLiteral("NO_SUCH"));
}

// A closed dataset's rows are let go of while the next statement runs, never kept past it.
TEST_F(QueryTest, AClosedDatasetsRowsGoWithTheNextStatement)
{
    q->open();
    // Qt strings share their buffer until one is written to. This copy therefore works as a probe:
    // isDetached() turns true only when the dataset has dropped its own reference and the copy is
    // the last holder.
    const QString nome = q->fieldByName(QStringLiteral("NOME")).value().toString();
    q->close();
    EXPECT_FALSE(nome.isDetached()); // still shared with the closed rows
    exec(QStringLiteral("select 1"));
    EXPECT_TRUE(nome.isDetached());
}

TEST_F(QueryTest, ParametersByNameKeepTheirValuesWhileTheirNamesStay)
{
    q->setSql({QStringLiteral(
        "select id from item where id >= :Desde and (id <= :ate or :ATE is null)")});
    // :ate and :ATE are one parameter, listed once in the spelling met first.
    EXPECT_EQ(q->paramNames(), QStringList({"Desde", "ate"}));
    expectErrorNaming([&] { q->open(); }, QStringLiteral("Desde"));
    expectErrorNaming([&] { q->paramByName(QStringLiteral("Other")); }, QStringLiteral("Other"));
    q->paramByName(QStringLiteral("DESDE")).setAsInteger(2);
    // A parameter set to null counts as bound, unlike one never set. With ate null the second
    // condition holds for each row, so id >= 2 alone decides and leaves ids 2 and 3.
    q->setParam(QStringLiteral("ate"), Value());
    q->open();
    EXPECT_EQ(q->recordCount(), 2);

    // The new text spells Desde differently but keeps its value 2, while Fora is new and starts
    // unbound. Once Fora is 3, the conditions id >= 2 and id <> 3 leave only id 2.
    q->setSql({QStringLiteral("select id from item where id >= :desde and id <> :Fora")});
    EXPECT_FALSE(q->isActive()) << "changing the text closes the query";
    EXPECT_EQ(q->paramByName(QStringLiteral("desde")).value(), Value(2));
    EXPECT_FALSE(q->paramByName(QStringLiteral("fora")).isBound());
    expectErrorNaming([&] { q->open(); }, QStringLiteral("Fora"));
    q->setParam(QStringLiteral("fora"), Value(3));
    q->open();
    EXPECT_EQ(q->recordCount(), 1);
    EXPECT_EQ(q->execSql(), 1);
}

TEST_F(QueryTest, WithoutParameterCheckTheTextGoesAsItIsButNeverEmpty)
{
    Query blank(&db());
    EXPECT_THROW(blank.open(), Error);
    EXPECT_THROW(blank.execSql(), Error);

    q->setParamCheck(false);
    // With the check off, :a is plain text and reaches the server unchanged. The server answers
    // with its syntax error state, and the exception carries the statement as sent.
    q->setSqlText(QStringLiteral("select 1 where :a = 1"));
    EXPECT_EQ(q->paramCount(), 0);
    try {
        q->open();
        FAIL() << "the server accepted ':a'";
    } catch (const DbError &e) {
        EXPECT_EQ(e.sqlState(), QStringLiteral("42601"));
        EXPECT_EQ(e.sql(), QStringLiteral("select 1 where :a = 1"));
    }
}

TEST_F(QueryTest, NavigationSetsBofAndEof)
{
    q->open();
    ASSERT_EQ(q->recordCount(), 3);
    EXPECT_TRUE(q->bof());
    EXPECT_FALSE(q->eof());
    QList<qint64> seen;
    // next() on the last record sets eof without moving the cursor, so the loop visits each record
    // once and ends with recNo still at 2. Stepping back with prior() then clears eof.
    while (!q->eof()) {
        seen.append(q->fieldByName(QStringLiteral("ID")).asInteger());
        q->next();
    }
    EXPECT_EQ(seen, QList<qint64>({1, 2, 3}));
    EXPECT_EQ(q->recNo(), 2);
    q->prior();
    EXPECT_EQ(q->recNo(), 1);
    EXPECT_FALSE(q->eof());
    q->first();
    // The mirror case: prior() on record 0 stays there and sets bof.
    q->prior();
    EXPECT_TRUE(q->bof());
    EXPECT_EQ(q->recNo(), 0);
    q->last();
    EXPECT_TRUE(q->eof());
    EXPECT_EQ(q->fieldByName(QStringLiteral("nome")).asString(), QStringLiteral("Cupim"));

    Query empty(&db());
    empty.setSqlText(QStringLiteral("select id from item where false"));
    empty.open();
    // With no rows, both ends are reached at once and the record number is -1. The fields still
    // exist and read as null, so a caller can look them up without testing for emptiness first.
    EXPECT_TRUE(empty.isEmpty());
    EXPECT_TRUE(empty.bof());
    EXPECT_TRUE(empty.eof());
    EXPECT_EQ(empty.recNo(), -1);
    EXPECT_TRUE(empty.fieldByName(QStringLiteral("id")).isNull());
}

TEST_F(QueryTest, LocateFindsByOneOrMoreFields)
{
    q->open();
    // Field names are separated by semicolons and the values follow in the same order. The first
    // option ignores case and the second accepts the beginning of a text.
    struct Case
    {
        const char *name;
        QString fields;
        std::vector<Value> values;
        LocateOptions options;
        int row; // -1: not found, position unchanged
    };
    // Values are compared across types: the text "3" finds the integer 3, and the integer 29 finds
    // 29.00. Null matches null, and of the two records without a date the first, row 1, is taken.
    const Case cases[] = {
        {"number", QStringLiteral("ID"), {Value(2)}, {}, 1},
        {"number given as text", QStringLiteral("id"), {Value("3")}, {}, 2},
        {"real equal to an integer", QStringLiteral("preco"), {Value(29)}, {}, 2},
        {"case matters by default", QStringLiteral("NOME"), {Value("picanha")}, {}, -1},
        {"case-insensitive", QStringLiteral("NOME"), {Value("picanha")}, {true, false}, 1},
        {"partial key", QStringLiteral("NOME"), {Value("Alc")}, {false, true}, 0},
        {"two fields", QStringLiteral("ID;NOME"), {Value(3), Value("Cupim")}, {}, 2},
        {"two fields, one differs", QStringLiteral("ID;NOME"), {Value(3), Value("Alcatra")}, {}, -1},
        {"null", QStringLiteral("DATA"), {Value()}, {}, 1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Starting from record 0 each time gives the failed searches a known position, which they
        // must leave unchanged.
        q->setRecNo(0);
        EXPECT_EQ(q->locate(c.fields, c.values, c.options), c.row >= 0);
        EXPECT_EQ(q->recNo(), c.row >= 0 ? c.row : 0);
    }
    expectErrorNaming([&] { q->locate(QStringLiteral("NADA"), {Value(1)}); },
                      QStringLiteral("NADA"));
}

TEST_F(QueryTest, EventsRunInOrderAndAThrowingOneAbortsTheOperation)
{
    QStringList log;
    // Builds a handler that adds its own name to the log. The log is captured by reference, so all
    // handlers write to the same list.
    const auto record = [&](const char *name) {
        return [&log, name](Query &) { log.append(QString::fromLatin1(name)); };
    };
    q->beforeOpen = record("beforeOpen");
    q->afterOpen = record("afterOpen");
    q->beforeScroll = record("beforeScroll");
    q->afterScroll = record("afterScroll");
    q->beforeInsert = record("beforeInsert");
    // At this point the record is already in insert state, so a handler can fill in defaults. It
    // runs before afterInsert, which thus sees them.
    q->onNewRecord = [&](Query &d) {
        log.append(QStringLiteral("onNewRecord"));
        d.fieldByName(QStringLiteral("NOME")).setValue(Value("novo"));
    };
    q->afterInsert = record("afterInsert");
    q->beforePost = record("beforePost");
    q->afterPost = record("afterPost");
    q->beforeCancel = record("beforeCancel");
    q->afterCancel = record("afterCancel");
    q->beforeDelete = record("beforeDelete");
    q->afterDelete = record("afterDelete");
    openCached();
    q->next();
    q->insert();
    EXPECT_EQ(q->fieldByName(QStringLiteral("nome")).asString(), QStringLiteral("novo"));
    q->cancel();
    q->append();
    q->fieldByName(QStringLiteral("id")).setValue(Value(9));
    q->post();
    q->deleteRecord();
    // The log reads in call order. Opening ends with an afterScroll that has no beforeScroll,
    // since no record was left behind. insert, append, cancel and post log no scroll, while a
    // delete wraps its scroll pair around afterDelete.
    EXPECT_EQ(log,
              QStringList({"beforeOpen",
                           "afterOpen",
                           "afterScroll",
                           "beforeScroll",
                           "afterScroll",
                           "beforeInsert",
                           "onNewRecord",
                           "afterInsert",
                           "beforeCancel",
                           "afterCancel",
                           "beforeInsert",
                           "onNewRecord",
                           "afterInsert",
                           "beforePost",
                           "afterPost",
                           "beforeDelete",
                           "beforeScroll",
                           "afterDelete",
                           "afterScroll"}));

    q->first();
    // A handler that throws before the post leaves the query in edit state with the typed value,
    // and the record still counts as unmodified, so the user can correct it or cancel.
    q->beforePost = [](Query &) { erp::abort(); };
    q->edit();
    q->fieldByName(QStringLiteral("NOME")).setValue(Value("recusado"));
    EXPECT_THROW(q->post(), Abort);
    EXPECT_EQ(q->state(), DataSetState::Edit);
    EXPECT_EQ(q->fieldByName(QStringLiteral("NOME")).asString(), QStringLiteral("recusado"));
    EXPECT_EQ(q->updateStatus(), UpdateStatus::Unmodified);
    q->beforePost = nullptr;
    q->cancel();
    EXPECT_EQ(q->fieldByName(QStringLiteral("NOME")).asString(), QStringLiteral("Alcatra"));

    q->beforeDelete = [](Query &) { erp::abort(); };
    EXPECT_THROW(q->deleteRecord(), Abort);
    EXPECT_EQ(q->recordCount(), 3);
}

TEST_F(QueryTest, EditingKeepsOldAndNewValuesThroughTheStates)
{
    EXPECT_EQ(q->state(), DataSetState::Inactive);
    openCached();
    EXPECT_EQ(q->state(), DataSetState::Browse);
    // The field object follows the current record, so this one reference serves in the edit and
    // after the post.
    Field &nome = q->fieldByName(QStringLiteral("NOME"));
    EXPECT_THROW(nome.setValue(Value("x")), Error) << "browse state";

    q->edit();
    EXPECT_EQ(q->state(), DataSetState::Edit);
    nome.setValue(Value("Alcatra Especial"));
    q->fieldByName(QStringLiteral("PRECO")).setValue(Value("41.5"));
    EXPECT_EQ(nome.value(), Value("Alcatra Especial"));
    EXPECT_EQ(nome.oldValue(), Value("Alcatra"));
    EXPECT_EQ(q->fieldByName(QStringLiteral("PRECO")).value(), Value(41.5))
        << "text typed into a number";
    // A value that cannot be converted is refused when it is set, not at the post. The edit goes
    // on, and the post below succeeds with ID as it was.
    EXPECT_THROW(q->fieldByName(QStringLiteral("ID")).setValue(Value("abc")), Error);
    q->post();
    EXPECT_EQ(q->state(), DataSetState::Browse);
    EXPECT_EQ(q->updateStatus(), UpdateStatus::Modified);
    EXPECT_EQ(nome.value(), Value("Alcatra Especial"));
    // The post does not replace the old value: it stays as read from the server, which is what the
    // :OLD_ parameters need when the change is sent.
    EXPECT_EQ(nome.oldValue(), Value("Alcatra"));

    q->next();
    q->edit();
    q->post();
    EXPECT_EQ(q->updateStatus(), UpdateStatus::Unmodified) << "posting an unchanged record";

    q->append();
    EXPECT_EQ(q->state(), DataSetState::Insert);
    EXPECT_EQ(q->updateStatus(), UpdateStatus::Inserted);
    q->fieldByName(QStringLiteral("ID")).setValue(Value(4));
    q->fieldByName(QStringLiteral("NOME")).setValue(Value("Fraldinha"));
    q->next(); // moving posts
    EXPECT_EQ(q->state(), DataSetState::Browse);
    EXPECT_EQ(q->recordCount(), 4);
    q->last();
    EXPECT_EQ(q->fieldByName(QStringLiteral("NOME")).value(), Value("Fraldinha"));
    // An inserted record was never read from the server, so it has no old value to give.
    EXPECT_TRUE(q->fieldByName(QStringLiteral("NOME")).oldValue().isNull());
    EXPECT_TRUE(q->updatesPending());
    EXPECT_EQ(rows(), QStringLiteral("1:Alcatra 2:Picanha 3:Cupim")) << "the cache wrote nothing";
}

TEST_F(QueryTest, AReadOnlyDatasetRefusesChanges)
{
    q->open();
    // Neither cached updates nor an update object is set, so a change would have nowhere to go and
    // each of the three calls is refused at once.
    EXPECT_THROW(q->edit(), Error);
    EXPECT_THROW(q->insert(), Error);
    EXPECT_THROW(q->deleteRecord(), Error);
    EXPECT_EQ(q->state(), DataSetState::Browse);
}

TEST_F(QueryTest, CachedUpdatesApplyThroughTheUpdateObject)
{
    openCached();
    q->edit(); // Alcatra: the key itself changes, found again by :OLD_ID
    q->fieldByName(QStringLiteral("ID")).setValue(Value(10));
    q->fieldByName(QStringLiteral("NOME")).setValue(Value("Alcatra Especial"));
    q->post();
    q->next();
    q->deleteRecord(); // Picanha
    q->append();
    q->fieldByName(QStringLiteral("ID")).setValue(Value(2)); // the deleted key used again
    q->fieldByName(QStringLiteral("NOME")).setValue(Value("Maminha"));
    q->post();

    // The delete of id 2 has to reach the server before the insert that uses id 2 again, or the
    // primary key would refuse the insert.
    q->applyUpdates();
    EXPECT_EQ(rows(), QStringLiteral("2:Maminha 3:Cupim 10:Alcatra Especial"));
    EXPECT_TRUE(q->updatesPending()) << "applied, not yet committed";
    q->commitUpdates();
    EXPECT_FALSE(q->updatesPending());
    q->first();
    // Committing makes the current values the new old ones: ID was read as 1 and now has 10 as its
    // old value, so a later change would look for row 10.
    EXPECT_EQ(q->fieldByName(QStringLiteral("ID")).oldValue(), Value(10));
    EXPECT_EQ(q->updateStatus(), UpdateStatus::Unmodified);
}

TEST_F(QueryTest, CancelledUpdatesRestoreEveryRecord)
{
    openCached();
    q->edit();
    q->fieldByName(QStringLiteral("NOME")).setValue(Value("mudado"));
    q->post();
    q->next();
    q->deleteRecord();
    q->append();
    q->fieldByName(QStringLiteral("ID")).setValue(Value(8));
    q->fieldByName(QStringLiteral("NOME")).setValue(Value("novo"));
    q->post();
    // Takes back one change of each kind: the edited name returns, the deleted record comes back
    // in its former place and the appended one goes.
    q->cancelUpdates();
    EXPECT_FALSE(q->updatesPending());
    QStringList names;
    for (q->first(); !q->eof(); q->next())
        names.append(q->fieldByName(QStringLiteral("NOME")).asString());
    EXPECT_EQ(names, QStringList({"Alcatra", "Picanha", "Cupim"}));
    q->applyUpdates(); // nothing to send
    EXPECT_EQ(rows(), QStringLiteral("1:Alcatra 2:Picanha 3:Cupim"));
}

TEST_F(QueryTest, AFailedApplyKeepsTheCacheAndChangesNothing)
{
    openCached();
    q->edit();
    q->fieldByName(QStringLiteral("NOME")).setValue(Value("mudado"));
    q->post();
    q->append();
    q->fieldByName(QStringLiteral("ID")).setValue(Value(3)); // taken
    q->fieldByName(QStringLiteral("NOME")).setValue(Value("repetido"));
    q->post();
    try {
        q->applyUpdates();
        FAIL() << "duplicate key applied";
    } catch (const DbError &e) {
        EXPECT_EQ(e.kind(), ErrorKind::UniqueViolation);
    }
    // The modify went through before the insert failed. As the caller had no transaction open, the
    // apply has to undo both and leave none behind.
    EXPECT_FALSE(db().inTransaction());
    EXPECT_EQ(rows(), QStringLiteral("1:Alcatra 2:Picanha 3:Cupim")) << "the first change stayed";
    EXPECT_TRUE(q->updatesPending());
    EXPECT_EQ(q->updateStatus(), UpdateStatus::Inserted);

    // The refused record is still the current one and still counts as inserted, so correcting its
    // key turns the next apply into an insert with id 4, sent together with the modify that was
    // kept.
    q->edit(); // the user corrects and saves again
    q->fieldByName(QStringLiteral("ID")).setValue(Value(4));
    q->post();
    q->applyUpdates();
    q->commitUpdates();
    EXPECT_EQ(rows(), QStringLiteral("1:mudado 2:Picanha 3:Cupim 4:repetido"));
}

// Text travels as C strings: a value holding U+0000 would arrive cut short, so it is refused and
// named, and nothing is written.
TEST_F(QueryTest, TextWithANulCharacterIsRefusedAndNamed)
{
    const QString nul = QStringLiteral("Alc") + QChar(u'\0') + QStringLiteral("atra");
    expectErrorNaming(
        [&] {
            // A direct statement knows its parameters only by position, so the error names $2; the
            // query below can give the parameter's own name.
            db().exec(QStringLiteral("insert into item (id, nome) values ($1, $2)"),
                      {Value(4), Value(nul)});
        },
        QStringLiteral("$2"));
    expectErrorNaming(
        [&] {
            Query busca(&db());
            busca.setSqlText(QStringLiteral("select id from item where nome = :NOME_BUSCA"));
            busca.setParam(QStringLiteral("NOME_BUSCA"), Value(nul));
            busca.open();
        },
        QStringLiteral("NOME_BUSCA"));

    openCached();
    q->edit();
    q->fieldByName(QStringLiteral("NOME")).setValue(Value(nul));
    // The post accepts the text, because the cache can hold it; the refusal comes when the change
    // is sent and names the field.
    q->post();
    try {
        q->applyUpdates();
        FAIL() << "a text with U+0000 was applied";
    } catch (const DbError &e) {
        EXPECT_TRUE(e.message().contains(QStringLiteral("NOME"))) << e.what();
        EXPECT_TRUE(e.message().contains(QStringLiteral("U+0000"))) << e.what();
    }
    EXPECT_TRUE(q->updatesPending());
    EXPECT_EQ(rows(), QStringLiteral("1:Alcatra 2:Picanha 3:Cupim"));
}

TEST_F(QueryTest, AFailedApplyInsideTheCallersTransactionUndoesOnlyItsOwnStatements)
{
    openCached();
    q->append();
    q->fieldByName(QStringLiteral("ID")).setValue(Value(1)); // taken
    q->fieldByName(QStringLiteral("NOME")).setValue(Value("repetido"));
    q->post();
    // Opened by the caller before the apply, so the apply may not end it, whether by commit or by
    // rollback.
    db().startTransaction();
    exec(QStringLiteral("insert into item (id, nome) values (20, 'do chamador')"));
    EXPECT_THROW(q->applyUpdates(), DbError);
    EXPECT_TRUE(db().inTransaction());
    EXPECT_TRUE(q->updatesPending());
    // After an error PostgreSQL refuses further statements in a transaction until it is rolled
    // back, in full or to a savepoint. That this select runs and finds row 20 shows that the apply
    // went back to a savepoint of its own.
    EXPECT_EQ(scalar(QStringLiteral("select count(*) from item where id = 20")).toInt(), 1);
    db().rollback();
    EXPECT_EQ(rows(), QStringLiteral("1:Alcatra 2:Picanha 3:Cupim"));
}

TEST_F(QueryTest, AnUpdateThatFindsNoRowFails)
{
    openCached();
    exec(QStringLiteral("delete from item where id = 1")); // another user, meanwhile
    q->edit();
    q->fieldByName(QStringLiteral("NOME")).setValue(Value("perdido"));
    q->post();
    // To the server an update that matches no row is a success, so the error has to come from
    // checking the number of rows written.
    EXPECT_THROW(q->applyUpdates(), DbError);
    EXPECT_TRUE(q->updatesPending());
    EXPECT_EQ(rows(), QStringLiteral("2:Picanha 3:Cupim"));

    // An :OLD_ parameter must match a field of the query. CODIGO is none, so the error names the
    // parameter.
    update.modifySql = {QStringLiteral("update item set nome = :NOME where id = :OLD_CODIGO")};
    expectErrorNaming([&] { q->applyUpdates(); }, QStringLiteral("OLD_CODIGO"));
}

// A modify written against the row version it read: another change meanwhile makes it touch no
// row, which raises the editor's own text and keeps the cache; its own saves, and a write of the
// session that it takes the new version of, never refuse it.
TEST_F(QueryTest, AVersionedModifyWritesOnlyTheRowAsRead)
{
    const QString alterado = QStringLiteral("O registro foi alterado por outro usuário.");
    // xmin is the id of the transaction that wrote the row version, so it changes with each update
    // of the row and can serve as its version number. It is cast to text to be read and compared
    // as an ordinary field.
    q->setSql({QStringLiteral("select id, nome, cast(xmin as text) as versao_registro"),
               QStringLiteral("  from item order by id")});
    // The where clause finds the row only if its version is the one read. The returning clause
    // hands back the new version, which the dataset stores in the field of that name; without it,
    // a second save would compare with an outdated version and match nothing.
    update.modifySql = {QStringLiteral("update item set nome = :NOME where id = :OLD_ID"),
                        QStringLiteral("   and cast(xmin as text) = :OLD_VERSAO_REGISTRO"),
                        QStringLiteral("returning cast(xmin as text) as versao_registro")};
    update.conflictMessage = alterado;
    openCached();
    const auto versao = [this] {
        return scalar(QStringLiteral("select cast(xmin as text) from item where id = 1"));
    };
    // One complete save of the current record, from edit to commit, so that two in a row test
    // whether the version is carried along.
    const auto salva = [this](const char *nome) {
        q->edit();
        q->fieldByName(QStringLiteral("NOME")).setValue(Value(nome));
        q->post();
        q->applyUpdates();
        q->commitUpdates();
    };
    salva("primeira");
    EXPECT_EQ(q->fieldByName(QStringLiteral("VERSAO_REGISTRO")).value(), versao());
    salva("segunda"); // its own save refreshed the version
    EXPECT_EQ(rows(), QStringLiteral("1:segunda 2:Picanha 3:Cupim"));

    // The price is not among the columns q reads, yet the change counts as a conflict, because the
    // version belongs to the whole row.
    exec(QStringLiteral("update item set preco = 99 where id = 1")); // another user, meanwhile
    q->edit();
    q->fieldByName(QStringLiteral("NOME")).setValue(Value("perdida"));
    q->post();
    try {
        q->applyUpdates();
        ADD_FAILURE() << "the stale row was written";
    } catch (const Error &e) {
        EXPECT_EQ(e.message(), alterado);
    }
    EXPECT_TRUE(q->updatesPending());
    EXPECT_EQ(q->fieldByName(QStringLiteral("NOME")).asString(), QStringLiteral("perdida"));
    EXPECT_EQ(rows(), QStringLiteral("1:segunda 2:Picanha 3:Cupim"));
    // The other change survived: the refused save wrote neither its name nor anything over the
    // price.
    EXPECT_EQ(scalar(QStringLiteral("select preco from item where id = 1")).toDouble(), 99);

    // A write of this session's own, whose new version the dataset takes, lets it save again.
    q->refreshCurrentValue(QStringLiteral("VERSAO_REGISTRO"), versao());
    // The same pending edit is sent again without being typed anew, since only the version it is
    // compared with has changed.
    q->applyUpdates();
    q->commitUpdates();
    EXPECT_EQ(rows(), QStringLiteral("1:perdida 2:Picanha 3:Cupim"));
}

TEST_F(QueryTest, WithoutCacheAPostWritesAtOnceOrStaysInEdit)
{
    q->setUpdateObject(&update);
    q->open();
    q->edit();
    q->fieldByName(QStringLiteral("NOME")).setValue(Value("direto"));
    q->post();
    // The record was written during the post, so nothing is pending and its values count as read.
    EXPECT_EQ(q->updateStatus(), UpdateStatus::Unmodified);
    EXPECT_EQ(rows(), QStringLiteral("1:direto 2:Picanha 3:Cupim"));

    q->edit();
    // Id 2 belongs to Picanha, so the server refuses the write. The post throws and stays in edit
    // state with the typed value, and cancel() brings back id 1, which the next call deletes from
    // the table.
    q->fieldByName(QStringLiteral("ID")).setValue(Value(2));
    EXPECT_THROW(q->post(), DbError);
    EXPECT_EQ(q->state(), DataSetState::Edit);
    EXPECT_EQ(q->fieldByName(QStringLiteral("ID")).value(), Value(2));
    q->cancel();
    q->deleteRecord();
    EXPECT_EQ(rows(), QStringLiteral("2:Picanha 3:Cupim"));
}

TEST_F(QueryTest, FieldsKeepTheirSettingsAcrossReopeningAndRefresh)
{
    q->open();
    Field &preco = q->fieldByName(QStringLiteral("PRECO"));
    preco.setDisplayFormat(QStringLiteral("#,##0.00"));
    preco.setDisplayLabel(QStringLiteral("Preço"));
    q->close();
    q->open();
    // Closing and reopening keeps the field objects themselves, not just their settings, so
    // references held by a caller stay valid.
    EXPECT_EQ(&q->fieldByName(QStringLiteral("PRECO")), &preco);
    EXPECT_EQ(preco.displayLabel(), QStringLiteral("Preço"));
    exec(QStringLiteral("update item set preco = 1234.5 where id = 2"));
    q->setRecNo(1);
    q->refresh();
    EXPECT_EQ(q->recNo(), 1);
    EXPECT_EQ(preco.displayText(), QStringLiteral("1.234,50"));

    // Cached updates alone make the query editable, even with no update object to write through.
    q->setCachedUpdates(true);
    q->edit();
    q->fieldByName(QStringLiteral("NOME")).setValue(Value("não gravado"));
    q->post();
    // A refresh would replace the rows and lose the posted change, so it is refused while updates
    // are pending.
    EXPECT_THROW(q->refresh(), Error);
    EXPECT_EQ(q->fieldByName(QStringLiteral("NOME")).asString(), QStringLiteral("não gravado"));
}

TEST_F(QueryTest, AStoredProcedureReturnsItsOutParameters)
{
    exec(QStringLiteral("create function calcula(p_valor numeric, p_nome text, out dobro numeric, "
                        "out saudacao text) "
                        "language sql as $$ select p_valor * 2, 'Olá ' || p_nome $$"));
    StoredProc proc(&db());
    // The function was created in lower case and is found by an upper-case name; outputs are
    // matched without regard to case as well.
    proc.setStoredProcName(schema() + QStringLiteral(".CALCULA"));
    proc.setInput(QStringLiteral("p_valor"), Value(21.25));
    proc.setInput(QStringLiteral("p_nome"), Value("Ana"));
    proc.addOutput(QStringLiteral("DOBRO"));
    proc.addOutput(QStringLiteral("saudacao"));
    proc.execProc();
    EXPECT_EQ(proc.output(QStringLiteral("dobro")), Value(42.5));
    EXPECT_EQ(proc.output(QStringLiteral("SAUDACAO")), Value("Olá Ana"));
    expectErrorNaming([&] { proc.output(QStringLiteral("outro")); }, QStringLiteral("outro"));

    // Declaring an output the function does not return is accepted here and fails only when the
    // procedure runs and its result is read.
    proc.addOutput(QStringLiteral("ausente"));
    expectErrorNaming([&] { proc.execProc(); }, QStringLiteral("ausente"));

    StoredProc evil(&db());
    // The name becomes part of the statement text, so anything beyond a plain name is refused
    // before it runs. Reading item afterwards shows that the table was not dropped.
    evil.setStoredProcName(QStringLiteral("pg_sleep(1); drop table item; select now"));
    EXPECT_THROW(evil.execProc(), Error);
    EXPECT_EQ(rows(), QStringLiteral("1:Alcatra 2:Picanha 3:Cupim"));
}

} // namespace
} // namespace erp::db

/*
 * Runs a Database against a live PostgreSQL server to check value binding, error reports,
 * transactions, prefetching, logins and adopted connections. Where committed and uncommitted work
 * must be told apart, rows are counted through a second connection, because a session sees its own
 * uncommitted rows. The prefetch tests count statements sent to tell a reused answer from a second
 * run. The login tests build their own Database to control its settings and hooks, while the
 * adopted ones share a raw libpq connection that must stay open when the Database lets go of it.
 */
#include "db/Database.h"
#include "db/DbError.h"
#include "db/PgTypes.h"
#include "support/DbTest.h"

#include <QDeadlineTimer>
#include <QThread>

#include <libpq-fe.h>

#include <functional>

namespace erp::db {
namespace {

using test::AdoptedDbTest;
using test::DbTest;

// Gives each test an empty table t, whose primary key lets a test provoke a failure by inserting
// the same k twice.
class DatabaseTest : public DbTest
{
protected:
    void SetUp() override
    {
        DbTest::SetUp();
        // Must come before the create: t is created unqualified, while countOutside() looks for it
        // under schema().
        schema();
        exec(QStringLiteral("create table t (k int primary key, v text)"));
    }

    // Counts the rows of t that are committed. The condition is pasted into the SQL as it stands,
    // so pass only fixed SQL text.
    qint64 countOutside(const QString &where = QStringLiteral("true"))
    {
        // A new session for each call: it cannot see open work of the tested one, and the table
        // name is qualified so that its search path does not matter.
        test::Connection other(test::connect());
        return test::execOn(other.get(),
                            QStringLiteral("select count(*) from %1.t where %2").arg(schema(), where))
            .toInt();
    }
};

// The first two characters are not enough to decide: 57P01 is a lost connection but 57014 is not,
// and 23505, 23503 and 23502 give three different kinds.
TEST(DbErrorKind, MapsTheStatesCallersTreatApart)
{
    const std::pair<const char *, ErrorKind> cases[] = {
        {"23505", ErrorKind::UniqueViolation},
        {"23503", ErrorKind::ForeignKeyViolation},
        {"40001", ErrorKind::Serialization},
        {"40P01", ErrorKind::Serialization},
        {"08006", ErrorKind::ConnectionLost},
        {"08001", ErrorKind::ConnectionLost},
        {"57P01", ErrorKind::ConnectionLost},
        {"57014", ErrorKind::Other},
        {"23502", ErrorKind::Other},
        {"", ErrorKind::Other},
    };
    for (const auto &[state, kind] : cases) {
        SCOPED_TRACE(state);
        EXPECT_EQ(errorKindFor(QString::fromLatin1(state)), kind);
    }
}

TEST_F(DatabaseTest, ValuesTravelAsParametersAndComeBackTyped)
{
    const QDateTime when(QDate(2024, 2, 29), QTime(13, 45, 10, 123));
    // The length is given because the first byte is zero; without it the array would end up empty.
    QByteArray bytes("\x00\x01\xff'\\x", 6);
    struct Case
    {
        const char *name;
        const char *sql;
        Value in;
        Value out;
    };
    // 9007199254740993 is 2^53 + 1, which a double cannot hold, so a detour through one would give
    // ...992. The date row yields 1 only if the parameter keeps its time: cut down to a date it
    // would equal 2024-02-29, and "<" would give 0.
    const Case cases[] = {
        {"integer",
         "select $1::int8",
         Value(qint64(9007199254740993)),
         Value(qint64(9007199254740993))},
        {"real to numeric keeps the short form",
         "select $1::numeric::text",
         Value(0.1),
         Value("0.1")},
        {"real to float8 keeps every bit", "select $1::float8", Value(1.0 / 3.0), Value(1.0 / 3.0)},
        {"large real", "select $1::numeric", Value(1e20), Value(1e20)},
        {"text with quotes and accents",
         "select $1::text",
         Value("d'Ávila; --"),
         Value("d'Ávila; --")},
        {"bytes with zero and high bytes", "select $1::bytea", Value(bytes), Value(bytes)},
        {"date-time without a zone",
         "select $1::text",
         Value(when),
         Value("2024-02-29 13:45:10.123")},
        {"date-time round trip", "select $1::timestamp", Value(when), Value(when)},
        {"date column compares with the time of day",
         "select ('2024-02-29'::date < $1)::int",
         Value(when),
         Value(1)},
        {"null", "select $1::int is null", Value(), Value(1)},
        {"boolean reads as a number", "select $1::int = 1", Value(1), Value(1)},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(scalar(QString::fromUtf8(c.sql), {c.in}), c.out);
    }
}

// The usual form of an optional filter: with 2 bound only the row x = 2 passes, so the count is 1,
// whereas a null would let both rows through.
TEST_F(DatabaseTest, AParameterTheContextDoesNotTypeStillWorks)
{
    const QString sql = QStringLiteral(
        "select count(*) from (values (1), (2)) v(x) where $1 is null or x = $1");
    EXPECT_EQ(scalar(sql, {Value(2)}).toInt(), 1);
    // Nothing around this parameter tells the server its type, and PostgreSQL refuses a parameter
    // whose type it cannot determine.
    EXPECT_EQ(scalar(QStringLiteral("select $1 is null"), {Value()}), Value(1));
}

TEST_F(DatabaseTest, AFailedStatementCarriesStateSqlAndNames)
{
    const QString sql = QStringLiteral("insert into t (k, v) values ($1, $2)");
    exec(sql, {Value(1), Value("a")});
    try {
        // The names follow the order of $1 and $2 and come back through paramNames(). The call
        // goes to db() directly because where() is checked below to name this file.
        db().exec(sql, {Value(1), Value("b")}, {QStringLiteral("K"), QStringLiteral("V")});
        FAIL() << "duplicate key accepted";
    } catch (const DbError &e) {
        EXPECT_EQ(e.sqlState(), QStringLiteral("23505"));
        EXPECT_EQ(e.kind(), ErrorKind::UniqueViolation);
        EXPECT_EQ(e.sql(), sql);
        EXPECT_EQ(e.paramNames(), QStringList({"K", "V"}));
        // PostgreSQL names the primary key constraint after the table. message() carries the
        // server's text without the state code, while what() adds the code and the statement.
        EXPECT_TRUE(e.message().contains(QStringLiteral("t_pkey"))) << e.what();
        EXPECT_FALSE(e.message().contains(QStringLiteral("SQLSTATE")));
        const std::string details = e.what();
        EXPECT_NE(details.find("23505"), std::string::npos);
        EXPECT_NE(details.find("insert into t"), std::string::npos);
        EXPECT_NE(std::string(e.where().file_name()).find("DatabaseTest.cpp"), std::string::npos);
    }
}

TEST_F(DatabaseTest, OutsideATransactionEachStatementCommitsAtOnce)
{
    exec(QStringLiteral("insert into t values (1, 'a')"));
    EXPECT_FALSE(db().inTransaction());
    EXPECT_EQ(countOutside(), 1);
}

TEST_F(DatabaseTest, AFailingStatementInsideATransactionUndoesOnlyItself)
{
    db().startTransaction();
    exec(QStringLiteral("insert into t values (1, 'a')"));
    EXPECT_THROW(exec(QStringLiteral("insert into t values (1, 'again')")), DbError);
    // PostgreSQL by itself refuses further statements in a transaction after an error, so this
    // insert works only if the failure before it was undone alone.
    exec(QStringLiteral("insert into t values (2, 'b')"));
    EXPECT_EQ(countOutside(), 0) << "visible before commit";
    db().commit();
    EXPECT_FALSE(db().inTransaction());
    EXPECT_EQ(countOutside(), 2);
    EXPECT_EQ(countOutside(QStringLiteral("v = 'again'")), 0);
}

TEST_F(DatabaseTest, RollbackRemovesEveryStatementOfTheTransaction)
{
    db().startTransaction();
    exec(QStringLiteral("insert into t values (1, 'a')"));
    exec(QStringLiteral("insert into t values (2, 'b')"));
    db().rollback();
    EXPECT_EQ(scalar(QStringLiteral("select count(*) from t")).toInt(), 0);
}

TEST_F(DatabaseTest, TransactionControlOutOfOrderIsAnError)
{
    EXPECT_THROW(db().commit(), Error);
    EXPECT_THROW(db().rollback(), Error);
    db().startTransaction();
    // A refused second start leaves the first transaction open, which is why the commit after it
    // succeeds.
    EXPECT_THROW(db().startTransaction(), Error);
    db().commit();
    EXPECT_THROW(db().commit(), Error) << "second commit";
}

TEST_F(DatabaseTest, TransactUndoesOnlyItsOwnWorkInsideATransaction)
{
    db().startTransaction();
    exec(QStringLiteral("insert into t values (1, 'before')"));
    // Key 2 goes in first and key 1 then clashes with the row from before. The whole block is
    // undone, key 2 included, and the error still reaches the caller.
    EXPECT_THROW(db().transact([&] {
        exec(QStringLiteral("insert into t values (2, 'work')"));
        exec(QStringLiteral("insert into t values (1, 'clash')"));
    }),
                 DbError);
    // The outer transaction stays with the caller, who may still commit the earlier row.
    EXPECT_TRUE(db().inTransaction());
    db().commit();
    EXPECT_EQ(countOutside(), 1);
    EXPECT_EQ(countOutside(QStringLiteral("v = 'before'")), 1);

    // With no transaction open, transact() starts one and commits it itself.
    db().transact([&] { exec(QStringLiteral("insert into t values (3, 'own')")); });
    EXPECT_FALSE(db().inTransaction());
    EXPECT_EQ(countOutside(QStringLiteral("k = 3")), 1);
}

TEST_F(DatabaseTest, ClosingRollsBackAnOpenTransaction)
{
    db().startTransaction();
    exec(QStringLiteral("insert into t values (1, 'a')"));
    // The open insert must not be committed on the way out; the count below runs in another
    // session, since this one is gone.
    db().close();
    EXPECT_FALSE(db().connected());
    EXPECT_FALSE(db().inTransaction());
    EXPECT_EQ(countOutside(), 0);
}

// An array bound as one parameter reads back element by element as it was given, whatever the
// text holds.
TEST_F(DatabaseTest, AnArrayLiteralReadsBackElementByElement)
{
    // Each text touches a piece of the array syntax: separator, quote and backslash, braces, and
    // the empty element. The word "NULL" must stay text and so differ from the real null in the
    // third place.
    const std::vector<Value> textos = {Value("a,b"),
                                       Value("aspas \" e barra \\"),
                                       Value(),
                                       Value("{chaves}"),
                                       Value("NULL"),
                                       Value("")};
    // The null test is a column of its own, so a null element is told from an empty or "NULL" text
    // by the server, not by how the result reads.
    const Result t = exec(QStringLiteral("select x, x is null from unnest(cast($1 as text[])) x"),
                          {Value(pg::arrayLiteral(textos))});
    // Ends the test on a mismatch, because the loop uses the row number as an index into textos.
    ASSERT_EQ(t.rowCount(), int(textos.size()));
    for (int r = 0; r < t.rowCount(); ++r) {
        SCOPED_TRACE(r);
        EXPECT_EQ(t.value(r, 1).toInt() == 1, textos[size_t(r)].isNull());
        if (!textos[size_t(r)].isNull()) {
            EXPECT_EQ(t.value(r, 0), textos[size_t(r)]);
        }
    }
    // Mixes integers, reals and a null in one array. The cast back to text compares the digits
    // themselves, so 1e9 has to appear as 1000000000.
    const std::vector<Value> numeros = {Value(qint64(1000000771)), Value(1e9), Value(-2.5), Value()};
    const Result n = exec(QStringLiteral("select x::text from unnest(cast($1 as numeric[])) x"),
                          {Value(pg::arrayLiteral(numeros))});
    ASSERT_EQ(n.rowCount(), 4);
    EXPECT_EQ(n.value(0, 0), Value("1000000771"));
    EXPECT_EQ(n.value(1, 0), Value("1000000000"));
    EXPECT_EQ(n.value(2, 0), Value("-2.5"));
    EXPECT_TRUE(n.isNull(3, 0));
}

// A prefetched statement's answer serves exactly the next statement when that one has the same
// text and values; anything else in between means the statement runs again. The sequence tells
// which happened: each run on the server takes a number.
TEST_F(DatabaseTest, APrefetchedAnswerServesOnlyTheSameStatementRightAfterIt)
{
    exec(QStringLiteral("create sequence s"));
    const QString next = QStringLiteral("select nextval('s') + $1");
    struct Case
    {
        const char *name;
        std::function<void(Database &)> between;
        qint64 added; // the value the exec sends
        qint64 expected;
        quint64 sent; // statements the prefetch and the exec sent together
    };
    // With other values, the prefetch uses up number 1 with 0 added, and the exec then draws 2 and
    // adds 100, giving 102 after two statements. With "select 1" in between, the prefetch, that
    // select and the second run make three.
    const Case cases[] = {
        {"nothing in between: the answer is taken", [](Database &) {}, 0, 1, 1},
        {"another statement first: dropped, run again",
         [](Database &d) { d.exec(QStringLiteral("select 1")); },
         0,
         2,
         3},
        {"other values: run with them", [](Database &) {}, 100, 102, 2},
        {"the connection used by hand: dropped, run again", [](Database &d) { d.handle(); }, 0, 2, 2},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Puts the sequence back to 1 for each case, before the counter is read, so that this
        // statement is not counted.
        exec(QStringLiteral("alter sequence s restart"));
        const quint64 before = db().statementsSent();
        db().prefetch(next, {Value(0)});
        // Acts between prefetch and exec, while the answer is still waiting to be claimed.
        c.between(db());
        EXPECT_EQ(db().exec(next, {Value(c.added)}).value(0, 0).toInt(), c.expected);
        EXPECT_EQ(db().statementsSent() - before, c.sent);
    }
}

// An answer larger than the socket's buffer is read while the caller works on: the server ends
// the statement without waiting for the caller to come back for it (it used to stay writing).
// The session user meanwhile comes without touching the connection.
TEST_F(DatabaseTest, APrefetchedAnswerArrivesWhileTheCallerWorks)
{
    // Asked before the prefetch: a statement on this connection afterwards would drop the
    // prefetched answer.
    const qint64 pid = scalar(QStringLiteral("select pg_backend_pid()")).toInt();
    const QString login = db().sessionUser();
    // With 20000 rows of 1000 characters the answer is about 20 MB.
    const QString grande = QStringLiteral(
        "select g, repeat('x', 1000) from generate_series(1, $1) g");
    db().prefetch(grande, {Value(20000)});
    EXPECT_EQ(db().sessionUser(), login);
    // The server is watched from a second session, so that nothing here touches the connection
    // whose answer is arriving.
    test::Connection other(test::connect());
    const QString estado = QStringLiteral("select state from pg_stat_activity where pid = %1")
                               .arg(pid);
    QDeadlineTimer prazo(60000);
    // The state turns idle only when the server has finished the statement. This loop makes no
    // call on db(), so the answer has to be read without the caller's help.
    while (test::execOn(other.get(), estado).toString() != QLatin1String("idle")
           && !prazo.hasExpired())
        QThread::msleep(20);
    // The loop also ends when the time is up, so the state is asked once more to tell the two
    // endings apart.
    EXPECT_EQ(test::execOn(other.get(), estado).toString(), QStringLiteral("idle"));
    const quint64 before = db().statementsSent();
    const Result answer = db().exec(grande, {Value(20000)});
    // An unchanged counter shows that the exec took the prefetched answer.
    EXPECT_EQ(db().statementsSent(), before);
    ASSERT_EQ(answer.rowCount(), 20000);
    EXPECT_EQ(answer.columnName(1), QStringLiteral("repeat"));
    EXPECT_EQ(answer.value(0, 0), Value(qint64(1)));
    EXPECT_EQ(answer.value(19999, 0), Value(qint64(20000)));
    // A row from the middle checks that a large answer is complete and in order, not only right at
    // its ends.
    EXPECT_EQ(answer.value(12345, 1), Value(QString(1000, QLatin1Char('x'))));
    EXPECT_EQ(answer.affectedRows(), 20000);
}

// Also a statement that fails after some of its rows have arrived.
TEST_F(DatabaseTest, APrefetchedFailureIsReportedByTheStatementRunAgain)
{
    exec(QStringLiteral("insert into t values (1, 'a')"));
    // In the second statement g - 15000 * 1 reaches zero at g = 15000, so thousands of rows come
    // before the division fails.
    const struct
    {
        const char *sql;
        ErrorKind kind;
    } cases[] = {
        {"insert into t values ($1, 'b')", ErrorKind::UniqueViolation},
        {"select 1 / (g - 15000 * $1) from generate_series(1, 20000) g", ErrorKind::Other},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.sql);
        const QString sql = QString::fromLatin1(c.sql);
        const quint64 before = db().statementsSent();
        // Stands outside the try block: prefetch() must not throw for a failing statement, since
        // the error belongs to the exec that follows.
        db().prefetch(sql, {Value(1)});
        try {
            db().exec(sql, {Value(1)});
            ADD_FAILURE() << "the failure was not reported";
        } catch (const DbError &e) {
            EXPECT_EQ(e.kind(), c.kind);
            EXPECT_EQ(e.sql(), sql);
        }
        // One for the prefetch and one for the second run, whose error is the one reported.
        EXPECT_EQ(db().statementsSent() - before, 2);
    }
    EXPECT_EQ(countOutside(), 1);
}

// The session user is read from what the server reports, so it must follow every change as a
// statement would see it, also one a rollback undoes.
TEST_F(DatabaseTest, TheSessionUserFollowsTheSessionAsAStatementSeesIt)
{
    // Roles belong to the whole cluster and not to the schema, so the name needs a unique key.
    const QString papel = QStringLiteral("erp_teste_sessao_%1").arg(uniqueKey());
    exec(QStringLiteral("create role %1").arg(papel));
    const QString login = scalar(QStringLiteral("select session_user")).toString();
    // The steps run in order on one session: the reset undoes the step before it, so the last two
    // start from the login again. Both of those change the user only inside their transaction, one
    // ended by a rollback and the other by the reach of "set local".
    const std::pair<const char *, const char *> passos[] = {
        {"", nullptr},
        {"set session authorization %1", "papel"},
        {"reset session authorization", nullptr},
        {"begin; set session authorization %1; rollback", nullptr},
        {"begin; set local session authorization %1; commit", nullptr},
    };
    for (const auto &[comando, quem] : passos) {
        SCOPED_TRACE(comando);
        // Sent through libpq directly, so the Database cannot learn of the change from a statement
        // passed to its own exec().
        if (*comando)
            PQclear(PQexec(db().handle(), QString::fromLatin1(comando).arg(papel).toUtf8()));
        const QString esperado = quem ? papel : login;
        EXPECT_EQ(scalar(QStringLiteral("select session_user")).toString(), esperado);
        EXPECT_EQ(db().sessionUser(), esperado);
    }
    // The role must no longer be the session's user here, because PostgreSQL refuses to drop the
    // current one.
    PQclear(PQexec(db().handle(), "reset session authorization"));
    exec(QStringLiteral("drop role %1").arg(papel));
}

TEST_F(DatabaseTest, InsideATransactionNothingIsPrefetched)
{
    db().startTransaction();
    // Read after startTransaction(), so that what starting a transaction sends is not counted as a
    // prefetch.
    const quint64 before = db().statementsSent();
    db().prefetch(QStringLiteral("insert into t values (1, 'a')"), {});
    EXPECT_EQ(db().statementsSent(), before);
    db().rollback();
    EXPECT_EQ(countOutside(), 0);
}
TEST(DatabaseLogin, OwnLoginRunsTheAfterConnectHookOnce)
{
    Database db;
    EXPECT_EQ(db.databaseName(), QStringLiteral("Data_Base"));
    // Settings are "NAME=value" entries; SERVER NAME carries the database name, lookup ignores
    // case, and a setting not given reads as empty.
    db.setParams({QStringLiteral("SERVER NAME=%1").arg(qEnvironmentVariable("PGDATABASE")),
                  QStringLiteral("USER NAME=VENDAS"),
                  QStringLiteral("Language=3")});
    EXPECT_EQ(db.param(QStringLiteral("language")), QStringLiteral("3"));
    EXPECT_EQ(db.param(QStringLiteral("PASSWORD")), QString());
    int runs = 0;
    // The hook runs statements on the Database it is given while open() is still in progress, so
    // the connection must already be usable then.
    db.afterConnect = [&](Database &d) {
        ++runs;
        d.exec(QStringLiteral("select set_config('erp.after_connect', 'yes', false)"));
    };
    db.open();
    // Opening again while connected does nothing, and the hook does not run a second time.
    db.open();
    EXPECT_EQ(runs, 1);
    // The setting lives in the server session, so reading it back proves that the hook ran on this
    // connection. A new login loses it, which is why the hook must run again after the close
    // below.
    EXPECT_EQ(db.exec(QStringLiteral("select current_setting('erp.after_connect')")).value(0, 0),
              Value("yes"));
    EXPECT_EQ(db.exec(QStringLiteral("select session_user::text")).value(0, 0), Value("VENDAS"));
    EXPECT_FALSE(db.isAdopted());
    db.close();
    EXPECT_FALSE(db.connected());
    db.handle(); // a statement needing the connection logs in again
    EXPECT_EQ(runs, 2);
}

TEST(DatabaseLogin, AFailingHookLeavesNoConnection)
{
    Database db;
    db.setParams(test::ownLoginParams());
    db.afterConnect = [](Database &d) { d.exec(QStringLiteral("select no_such_function()")); };
    // The login itself has succeeded when the hook fails, so open() must close it again before
    // passing the error on.
    EXPECT_THROW(db.open(), DbError);
    EXPECT_FALSE(db.connected());
}

TEST(DatabaseLogin, TheBeforeConnectHookSetsTheLoginOrRefusesIt)
{
    Database db;
    // This database name cannot work, so the open succeeds only if the settings made in the hook
    // count for the same login.
    db.setParams({QStringLiteral("SERVER NAME=banco_que_nao_existe")});
    db.beforeConnect = [](Database &d) {
        d.setParams({QStringLiteral("SERVER NAME=%1").arg(qEnvironmentVariable("PGDATABASE")),
                     QStringLiteral("USER NAME=VENDAS")});
    };
    db.open();
    EXPECT_EQ(db.exec(QStringLiteral("select current_database()")).value(0, 0),
              Value(qEnvironmentVariable("PGDATABASE")));
    // Needed before the next open(), which would otherwise find a live connection and skip the
    // hook.
    db.close();

    db.beforeConnect = [](Database &) { throw erp::Error(QStringLiteral("sem login")); };
    EXPECT_THROW(db.open(), erp::Error);
    EXPECT_FALSE(db.connected());
}

TEST(DatabaseLogin, SettingsAreNeverReadAsAConnectionString)
{
    Database db;
    // libpq can read a database name containing "=" as a connection string, which would let
    // "user=nobody" replace the user. The name must be taken literally, so the whole text shows up
    // in the error.
    db.setParams(test::ownLoginParams() << QStringLiteral("SERVER NAME=%1 user=nobody")
                                               .arg(qEnvironmentVariable("PGDATABASE")));
    try {
        db.open();
        FAIL() << "logged in to a database named with a connection string";
    } catch (const DbError &e) {
        EXPECT_EQ(e.kind(), ErrorKind::ConnectionLost);
        EXPECT_TRUE(e.message().contains(QStringLiteral("user=nobody"))) << e.what();
    }
    EXPECT_FALSE(db.connected());
}

// The own login is the user the list names; the role the process environment names (a superuser
// on the test cluster) is never taken in its place.
TEST(DatabaseLogin, WithoutAUserNamedTheOwnLoginFails)
{
    // libpq falls back to PGUSER when it gets no user, so without it the test could not show that
    // this fallback is blocked.
    ASSERT_FALSE(qEnvironmentVariable("PGUSER").isEmpty()) << "the test cluster names a role";
    // No settings at all, a missing user, an empty one and one made of blanks all count as no user
    // named.
    const QStringList cases[] = {
        {},
        {QStringLiteral("SERVER NAME=%1").arg(qEnvironmentVariable("PGDATABASE"))},
        {QStringLiteral("USER NAME=")},
        {QStringLiteral("USER NAME=   "), QStringLiteral("PASSWORD=x")},
    };
    for (const QStringList &params : cases) {
        SCOPED_TRACE(params.join(QLatin1Char('|')).toStdString());
        Database db;
        db.setParams(params);
        int hookRuns = 0;
        db.afterConnect = [&](Database &) { ++hookRuns; };
        try {
            // Uses exec() without open(), so the check also covers the login that a statement
            // starts by itself.
            db.exec(QStringLiteral("select 1"));
            ADD_FAILURE() << "logged in without a user named";
        } catch (const DbError &e) {
            EXPECT_TRUE(e.message().contains(QStringLiteral("USER NAME"))) << e.what();
            // A missing setting is kept apart from a failed login, which reports ConnectionLost as
            // in the test before.
            EXPECT_NE(e.kind(), ErrorKind::ConnectionLost);
        }
        EXPECT_FALSE(db.connected());
        EXPECT_EQ(hookRuns, 0);
    }
}

TEST_F(AdoptedDbTest, QueriesRunOnTheOutsideConnectionWhichOutlivesTheRelease)
{
    int hookRuns = 0;
    db().afterConnect = [&](Database &) { ++hookRuns; };
    EXPECT_TRUE(db().isAdopted());
    EXPECT_EQ(db().handle(), outside());
    // The same server process number proves that statements run in the owner's session, not in a
    // second one.
    EXPECT_EQ(scalar(QStringLiteral("select pg_backend_pid()")).toInt(), PQbackendPID(outside()));
    EXPECT_EQ(hookRuns, 0) << "adopting is not a login";

    db().releaseHandle();
    EXPECT_FALSE(db().connected());
    EXPECT_FALSE(db().isAdopted());
    // Releasing must not close the connection, which still belongs to the owner.
    ASSERT_EQ(PQstatus(outside()), CONNECTION_OK);
    EXPECT_EQ(test::execOn(outside(), QStringLiteral("select 7")), Value(7));

    db().adoptHandle(outside());
    db().close(); // only releases
    EXPECT_EQ(PQstatus(outside()), CONNECTION_OK);
    EXPECT_EQ(test::execOn(outside(), QStringLiteral("select 8")), Value(8));
}

TEST_F(AdoptedDbTest, OurTransactionInsideTheOwnersNeverCommitsTheOwnersWork)
{
    schema();
    // Created before the owner's BEGIN, so the table survives the ROLLBACK at the end and can
    // still be counted.
    exec(QStringLiteral("create table t (k int primary key)"));
    // Sent past the Database, which therefore has to notice for itself that a transaction is
    // already open.
    PQclear(PQexec(outside(), "BEGIN"));
    test::execOn(outside(), QStringLiteral("insert into t values (1)"));

    // Since the owner's transaction is open, this one can only be a nested part of it; its commit
    // must not end the outer one.
    db().startTransaction();
    exec(QStringLiteral("insert into t values (2)"));
    EXPECT_THROW(exec(QStringLiteral("insert into t values (2)")), DbError);
    db().commit();
    EXPECT_EQ(PQtransactionStatus(outside()), PQTRANS_INTRANS) << "the owner's transaction ended";

    db().startTransaction();
    exec(QStringLiteral("insert into t values (3)"));
    // Undoes key 3 alone: the owner's key 1 and the already committed key 2 stay.
    db().rollback();
    EXPECT_EQ(scalar(QStringLiteral("select string_agg(k::text, ',' order by k) from t")),
              Value("1,2"));

    // The owner has the last word: rolling back also removes key 2, although the inner commit had
    // succeeded.
    PQclear(PQexec(outside(), "ROLLBACK"));
    EXPECT_EQ(scalar(QStringLiteral("select count(*) from t")).toInt(), 0);
}

TEST_F(AdoptedDbTest, AFailingStatementDoesNotAbortTheOwnersTransaction)
{
    PQclear(PQexec(outside(), "BEGIN"));
    EXPECT_THROW(exec(QStringLiteral("select 1/0")), DbError);
    // Without protection the status would be PQTRANS_INERROR here, and the owner could only roll
    // back.
    EXPECT_EQ(PQtransactionStatus(outside()), PQTRANS_INTRANS);
    EXPECT_EQ(scalar(QStringLiteral("select 1")), Value(1));
    PQclear(PQexec(outside(), "ROLLBACK"));
}

} // namespace
} // namespace erp::db

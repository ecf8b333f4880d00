/*
 * Gives each form test a PostgreSQL schema and a data module, and removes both afterwards. SetUp
 * opens one connection, lends it to the global data module and puts a new schema on its search
 * path, so statements run through exec and scalar share that session. TearDown closes the session
 * and drops the schema from a second connection.
 */
#include "FormsTest.h"

#include "frame/U_Datamodule_Library.h"

#include <unistd.h>

#include <atomic>

namespace erp::test {

void FormsTest::SetUp()
{
    m_connection.reset(connect());
    ASSERT_EQ(DataModule_Library, nullptr);
    DataModule_Library = new TDataModule_Library();
    DataModule_Library->Database1->adoptHandle(m_connection.get());
    static std::atomic<int> counter{0};
    // The process id keeps test programs running at the same time apart, and the counter the tests
    // within one process.
    m_schema = QStringLiteral("erp_f_%1_%2").arg(::getpid()).arg(++counter);
    exec(QStringLiteral("CREATE SCHEMA %1").arg(m_schema));
    exec(QStringLiteral("SELECT set_config('search_path', $1, false)"),
         {Value(m_schema + QStringLiteral(", public"))});
    setRights(QString(), QString(), QString());
    scoped = std::make_unique<ui::ScopedDialogs>(&dialogs);
    m_previousHandler = ui::setExceptionHandler(
        [this](std::exception_ptr e) { errors.append(ui::exceptionText(e)); });
}

void FormsTest::TearDown()
{
    ui::setExceptionHandler(m_previousHandler);
    scoped.reset();
    if (DataModule_Library) {
        if (base().inTransaction())
            base().rollback();
        // m_connection owns the handle, so the database gives it back before it is deleted.
        DataModule_Library->Database1->releaseHandle();
        delete DataModule_Library;
        DataModule_Library = nullptr;
    }
    m_connection.reset();
    Connection own(connect());
    execOn(own.get(), QStringLiteral("SET client_min_messages = warning"));
    execOn(own.get(), QStringLiteral("DROP SCHEMA IF EXISTS %1 CASCADE").arg(m_schema));
}

db::Database &FormsTest::base()
{
    return *DataModule_Library->Database1;
}

db::Result FormsTest::exec(const QString &sql, const std::vector<Value> &params)
{
    return base().exec(sql, params);
}

Value FormsTest::scalar(const QString &sql, const std::vector<Value> &params)
{
    const db::Result r = exec(sql, params);
    return r.rowCount() > 0 && r.columnCount() > 0 ? r.value(0, 0) : Value();
}

Value FormsTest::committed(const QString &sql)
{
    // Another session sees only committed rows, and its search path lacks the test's schema, so
    // the SQL names that as {schema}.
    Connection own(connect());
    return execOn(own.get(), QString(sql).replace(QStringLiteral("{schema}"), m_schema));
}

void FormsTest::setRights(const QString &noInsert, const QString &noUpdate, const QString &noDelete)
{
    // The false arguments make the settings last for the session rather than the current
    // transaction.
    exec(QStringLiteral("SELECT set_config('nuvra.no_insert', $1, false), "
                        "set_config('nuvra.no_update', $2, false), "
                        "set_config('nuvra.no_delete', $3, false)"),
         {Value(noInsert), Value(noUpdate), Value(noDelete)});
}

} // namespace erp::test

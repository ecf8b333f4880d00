/*
 * Gives each test its own connection, temporary folder and scripted dialogs, then a data module
 * that adopts the connection and opens a transaction. `TearDown` undoes this in reverse order,
 * rolling back first and closing the connection last.
 */
#include "FrameTest.h"

namespace erp::test {

void FrameDbTest::SetUp()
{
    m_conn.reset(connect());
    m_previousTmp = qgetenv("TMPDIR");
    ASSERT_TRUE(m_tmp.isValid());
    qputenv("TMPDIR", QFile::encodeName(m_tmp.path()));
    m_scopedDialogs = std::make_unique<ui::ScopedDialogs>(&m_dialogs);
    DataModule_Library = new TDataModule_Library();
    DataModule_Library->Database1->adoptHandle(m_conn.get());
    DataModule_Library->Database1->startTransaction();
}

void FrameDbTest::TearDown()
{
    if (DataModule_Library) {
        if (DataModule_Library->Database1->inTransaction())
            DataModule_Library->Database1->rollback();
        delete DataModule_Library;
    }
    m_scopedDialogs.reset();
    // Null means the variable was not set before the test, so it is removed again.
    if (m_previousTmp.isNull())
        qunsetenv("TMPDIR");
    else
        qputenv("TMPDIR", m_previousTmp);
    m_conn.reset();
}

Value FrameDbTest::sql(const QString &text, const std::vector<Value> &params)
{
    const db::Result r = DataBase().exec(text, params);
    return r.rowCount() > 0 && r.columnCount() > 0 ? r.value(0, 0) : Value();
}

} // namespace erp::test

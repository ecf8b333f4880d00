#pragma once

#include "core/Value.h"
#include "db/Database.h"
#include "support/DbTest.h"
#include "ui/Dialogs.h"
#include "ui/Handlers.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace erp::test {

/// Base of the form tests: the module's data module with "Data_Base" on a connection of the
/// test's own, a schema of the test's own first on that session's search path, the session's
/// rights cleared, message boxes and modal runs scripted, and escaped exceptions recorded.
class FormsTest : public ::testing::Test
{
protected:
    void SetUp() override;
    void TearDown() override;

    /// The data module's database.
    db::Database &base();
    /// Runs one statement with `$n` parameters on "Data_Base".
    db::Result exec(const QString &sql, const std::vector<Value> &params = {});
    /// The first column of the first row, null without rows.
    Value scalar(const QString &sql, const std::vector<Value> &params = {});
    /// The first column of the first row, read on a connection of its own (what is committed).
    Value committed(const QString &sql);
    /// Sets the session's rights (1 forbids; an empty text leaves one unset).
    void setRights(const QString &noInsert, const QString &noUpdate, const QString &noDelete);

    QString m_schema;
    ui::ScriptedDialogs dialogs;
    std::unique_ptr<ui::ScopedDialogs> scoped;
    QStringList errors;

private:
    Connection m_connection;
    ui::ExceptionHandler m_previousHandler;
};

} // namespace erp::test

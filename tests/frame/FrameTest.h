#pragma once

#include "U_Datamodule_Library.h"

#include "support/DbTest.h"
#include "ui/Dialogs.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>

namespace erp::test {

/// A data module whose "Data_Base" works on a connection of the test's own, inside a transaction
/// rolled back after each test, with scripted dialogs and a temporary folder of the test's own.
class FrameDbTest : public ::testing::Test
{
protected:
    void SetUp() override;
    void TearDown() override;

    PGconn *conn() const { return m_conn.get(); }
    /// Runs SQL on the test's connection (inside the test's transaction).
    Value sql(const QString &text, const std::vector<Value> &params = {});

    ui::ScriptedDialogs m_dialogs;

private:
    Connection m_conn;
    std::unique_ptr<ui::ScopedDialogs> m_scopedDialogs;
    QTemporaryDir m_tmp;
    QByteArray m_previousTmp;
};

} // namespace erp::test

#pragma once

#include "core/Value.h"
#include "db/Database.h"
#include "report/Report.h"
#include "report/RowSource.h"
#include "support/DbTest.h"
#include "ui/Dialogs.h"
#include "ui/Handlers.h"

#include <QStringList>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace report_test {

/// Message boxes and modal runs scripted, escaped exceptions recorded, a folder of the test's
/// own for the files it writes.
class ScriptedTest : public ::testing::Test
{
protected:
    void SetUp() override;
    void TearDown() override;

    /// Where a file of this test goes.
    QString path(const QString &name) const { return m_dir.filePath(name); }

    erp::ui::ScriptedDialogs dialogs;
    QStringList errors;

private:
    std::unique_ptr<erp::ui::ScopedDialogs> m_scoped;
    erp::ui::ExceptionHandler m_previousHandler;
    QTemporaryDir m_dir;
};

/// ScriptedTest with the module's data module: "Data_Base" works on a connection of the test's
/// own inside a transaction rolled back after the test, and holds the temporary table
/// `cliente_listagem` of `rowCount` customers.
class DataModuleTest : public ScriptedTest
{
protected:
    void SetUp() override;
    void TearDown() override;

    /// Runs one statement with `$n` parameters on "Data_Base".
    erp::db::Result exec(const QString &sql, const std::vector<erp::Value> &params = {});

    static constexpr int rowCount = 60;

private:
    erp::test::Connection m_connection;
};

/// Lines of the text of a PDF file, as pdftotext reads it; pages separated by a form feed.
QString pdfText(const QString &fileName);
/// The number of pages of pdfText.
int pdfPages(const QString &text);

/// A report of `rows` customers, one line each, with a "Página N de M" footer.
std::unique_ptr<erp::report::Report> customerReport();
std::unique_ptr<erp::report::MemoryRowSource> customers(int rows);

} // namespace report_test

/*
 * Gives the report tests their common ground: scripted dialogs, a list of the exceptions that
 * reach the UI handler and, for the database tests, a data module on a private connection. Each
 * derived SetUp runs the base one first and each TearDown runs it last, so setup errors already
 * meet the scripted handler. The free functions build a small customer report with its rows and
 * read a finished PDF back as text.
 */
#include "ReportFixture.h"

#include "frame/U_Datamodule_Library.h"

#include <QProcess>

using erp::Value;
using namespace erp::report;

namespace report_test {

void ScriptedTest::SetUp()
{
    ASSERT_TRUE(m_dir.isValid());
    m_scoped = std::make_unique<erp::ui::ScopedDialogs>(&dialogs);
    m_previousHandler = erp::ui::setExceptionHandler(
        [this](std::exception_ptr e) { errors << erp::ui::exceptionText(e); });
}

void ScriptedTest::TearDown()
{
    // The installed handler captures this, so it must be replaced before the fixture is destroyed.
    erp::ui::setExceptionHandler(m_previousHandler);
    m_scoped.reset();
}

void DataModuleTest::SetUp()
{
    ScriptedTest::SetUp();
    m_connection.reset(erp::test::connect());
    DataModule_Library = new TDataModule_Library();
    DataModule_Library->Database1->adoptHandle(m_connection.get());
    // The transaction has to be open before the table is created: with ON COMMIT DROP, a table
    // created outside one would vanish with its own statement.
    DataModule_Library->Database1->startTransaction();
    exec(QStringLiteral("CREATE TEMP TABLE cliente_listagem (codigo integer, nome varchar(60), "
                        "cidade varchar(40), limite numeric(12,2), cadastro date, obs text) "
                        "ON COMMIT DROP"));
    // Every value follows from i: customer 60 has limite 60 * 100.5 = 6030.00 and cadastro
    // 2024-03-01.
    exec(QStringLiteral("INSERT INTO cliente_listagem SELECT i, 'Açougue Coração ' || i, "
                        "'Chapecó', i * 100.5, date '2024-01-01' + i, 'obs ' || i "
                        "FROM generate_series(1, $1) i"),
         {Value(rowCount)});
}

void DataModuleTest::TearDown()
{
    if (DataModule_Library) {
        if (DataModule_Library->Database1->inTransaction())
            DataModule_Library->Database1->rollback();
        delete DataModule_Library;
        DataModule_Library = nullptr;
    }
    // Database1 was given only the raw handle, so the connection goes after the data module that
    // uses it.
    m_connection.reset();
    ScriptedTest::TearDown();
}

erp::db::Result DataModuleTest::exec(const QString &sql, const std::vector<Value> &params)
{
    return DataBase().exec(sql, params);
}

QString pdfText(const QString &fileName)
{
    QProcess pdftotext;
    pdftotext.start(QStringLiteral("pdftotext"),
                    {QStringLiteral("-layout"), fileName, QStringLiteral("-")});
    // A program that cannot start also ends here. The failure is not fatal: the caller goes on
    // with an empty text, which pdfPages counts as 0 pages.
    if (!pdftotext.waitForFinished(30000) || pdftotext.exitCode() != 0) {
        ADD_FAILURE() << "pdftotext failed on " << fileName.toStdString() << ": "
                      << pdftotext.readAllStandardError().toStdString();
        return {};
    }
    return QString::fromUtf8(pdftotext.readAllStandardOutput());
}

int pdfPages(const QString &text)
{
    // pdftotext ends every page with a form feed.
    return int(text.count(QLatin1Char('\f')));
}

std::unique_ptr<Report> customerReport()
{
    auto report = std::make_unique<Report>();
    report->pageHeader().setHeight(40);
    auto &title = report->pageHeader().add<Label>(QStringLiteral("Titulo"));
    title.setText(QStringLiteral("Relação de Clientes"));
    title.setGeometry(0, 0, 400, 30);
    report->detail().setHeight(20);
    auto &name = report->detail().add<DataField>(QStringLiteral("Cliente"));
    name.setFieldName(QStringLiteral("CLIENTE"));
    name.setGeometry(0, 0, 300, 18);
    report->pageFooter().setHeight(25);
    auto &page = report->pageFooter().add<SystemField>(QStringLiteral("Pagina"),
                                                       SystemField::Kind::PageOfCount);
    page.setFormat(QStringLiteral("Página %1 de %2"));
    page.setGeometry(0, 5, 200, 18);
    return report;
}

std::unique_ptr<MemoryRowSource> customers(int rows)
{
    auto source = std::make_unique<MemoryRowSource>(QStringList{QStringLiteral("CLIENTE")});
    for (int i = 1; i <= rows; ++i)
        source->addRow({Value(QStringLiteral("Cliente número %1").arg(i))});
    return source;
}

} // namespace report_test

/*
 * Runs a report over a live database query and checks both the printed texts and the state the
 * query is left in. The query's controls are disabled while the QueryRowSource exists; once it is
 * destroyed, they are enabled again and the query is back on its record. A second test fixes how
 * database field types map to the column types of a listing.
 */
#include "report/QueryRowSource.h"
#include "db/Query.h"
#include "report/Document.h"
#include "report/Report.h"
#include "support/DbTest.h"

#include <gtest/gtest.h>

using namespace erp::report;

namespace {

class QueryRowSourceTest : public erp::test::DbTest
{};

// A report over an open dataset reads its fields with their display formats and leaves the
// dataset on the record it found it on.
TEST_F(QueryRowSourceTest, ReportWalksTheDatasetAndPutsItBack)
{
    erp::db::Query query(&db());
    // The NULL name in the third row prints no text, so three rows and the total give six texts: 2
    // + 2 + 1 + 1.
    query.setSqlText("SELECT * FROM (VALUES (1, 'Açougue', 10.5::numeric),"
                     " (2, 'Coração', -3.25::numeric), (3, NULL, 0::numeric))"
                     " AS t(codigo, nome, valor) ORDER BY codigo");
    query.open();
    // The part after the semicolon formats negatives, so -3.25 prints as (3,25). The total has its
    // own format: 10.5 - 3.25 + 0 gives 7,25.
    query.fieldByName("VALOR").setDisplayFormat("#,0.00;(#,0.00)");
    query.setRecNo(1);

    Report report;
    report.detail().setHeight(15);
    report.detail().add<DataField>("Nome").setFieldName("NOME");
    auto &valor = report.detail().add<DataField>("Valor");
    valor.setFieldName("valor");
    valor.setLeft(200);
    auto &total = report.summary().add<CalcField>("Total");
    total.setFieldName("VALOR");
    total.setDisplayFormat("#,0.00");

    Document document;
    {
        // The block ends the source's life before the query is checked; the document is declared
        // outside because it is read afterwards.
        QueryRowSource source(query);
        document = report.render(&source);
        EXPECT_TRUE(query.controlsDisabled());
    }
    EXPECT_EQ(QStringList({"Açougue", "10,50", "Coração", "(3,25)", "0,00", "7,25"}),
              document.texts(0));
    EXPECT_EQ(1, query.recNo());
    EXPECT_FALSE(query.controlsDisabled());
}

TEST(QueryRowSourceTypes, ListingTreatsDatesAsDateTimes)
{
    using erp::db::FieldType;
    EXPECT_EQ(ColumnType::Number, columnTypeOf(FieldType::Integer));
    EXPECT_EQ(ColumnType::Number, columnTypeOf(FieldType::Real));
    EXPECT_EQ(ColumnType::Text, columnTypeOf(FieldType::Text));
    EXPECT_EQ(ColumnType::DateTime, columnTypeOf(FieldType::DateTime));
    EXPECT_EQ(ColumnType::DateTime, columnTypeOf(FieldType::Date));
    EXPECT_EQ(ColumnType::Other, columnTypeOf(FieldType::Boolean));
}

} // namespace

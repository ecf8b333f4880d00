/*
 * Runs a Query over fifty PostgreSQL rows and checks that a DatasetModel shows a grid the same
 * records, formats and changes. Each test gets its own table, query and model, with cached updates
 * on, so edits stay in memory. The tests change either the query or the model, then compare cells
 * through text(). A QAbstractItemModelTester stays attached to the model meanwhile, so a breach of
 * Qt's model rules stops the run.
 */
#include "db/DatasetModel.h"
#include "support/DbTest.h"

#include <QAbstractItemModelTester>
#include <QSignalSpy>

namespace erp::db {
namespace {

class DatasetModelTest : public test::DbTest
{
protected:
    void SetUp() override
    {
        DbTest::SetUp();
        schema();
        exec(QStringLiteral(
            "create table item (id int primary key, nome text, preco numeric(12,2))"));
        exec(QStringLiteral(
            "insert into item select g, 'item ' || g, g * 1000.5 from generate_series(1, 50) g"));
        q = std::make_unique<Query>(&db());
        q->setSqlText(QStringLiteral("select id, nome, preco from item order by id"));
        q->setCachedUpdates(true);
        q->open();
        q->fieldByName(QStringLiteral("PRECO")).setDisplayFormat(QStringLiteral("#,##0.00"));
        q->fieldByName(QStringLiteral("NOME")).setDisplayLabel(QStringLiteral("Nome"));
        model = std::make_unique<DatasetModel>(q.get());
        tester = std::make_unique<QAbstractItemModelTester>(
            model.get(), QAbstractItemModelTester::FailureReportingMode::Fatal);
    }

    void TearDown() override
    {
        // Taken down from observer to observed: the tester watches the model, the model reads the
        // query through a plain pointer, and the query uses the connection of the base fixture.
        tester.reset();
        model.reset();
        q.reset();
        DbTest::TearDown();
    }

    QString text(int row, const char *field)
    {
        return model->data(model->index(row, model->columnOf(QString::fromLatin1(field)))).toString();
    }

    std::unique_ptr<Query> q;
    std::unique_ptr<DatasetModel> model;
    std::unique_ptr<QAbstractItemModelTester> tester;
};

TEST_F(DatasetModelTest, ShowsTheRecordsWithTheirDisplayFormats)
{
    EXPECT_EQ(model->rowCount(), 50);
    EXPECT_EQ(model->columnCount(), 3);
    EXPECT_EQ(model->headerData(1, Qt::Horizontal, Qt::DisplayRole).toString(),
              QStringLiteral("Nome"));
    EXPECT_EQ(model->headerData(2, Qt::Horizontal, Qt::DisplayRole).toString(),
              QStringLiteral("PRECO"));
    // Row 1 holds id 2, so its price is 2 * 1000.5 = 2001. The display role applies the field's
    // pattern, while the edit role gives the bare number.
    EXPECT_EQ(text(1, "PRECO"), QStringLiteral("2.001,00"));
    EXPECT_EQ(model->data(model->index(1, 2), Qt::EditRole).toDouble(), 2001.0);
    EXPECT_EQ(model->fieldAt(0)->fieldName(), QStringLiteral("ID"));
    EXPECT_FALSE(model->flags(model->index(0, 0)).testFlag(Qt::ItemIsEditable));

    q->fieldByName(QStringLiteral("ID")).setVisible(false);
    q->refresh();
    // Hiding ID moves NOME from column 1 to column 0, which is why text() looks its column up by
    // name on each call.
    EXPECT_EQ(model->columnCount(), 2);
    EXPECT_EQ(model->columnOf(QStringLiteral("id")), -1);
    EXPECT_EQ(model->columnOf(QStringLiteral("nome")), 0);
}

TEST_F(DatasetModelTest, FollowsTheQueryThroughEditsInsertsDeletesAndClose)
{
    QSignalSpy changed(model.get(), &QAbstractItemModel::dataChanged);
    // Record numbers start at 0, so record 4 is the one with id 5.
    q->setRecNo(4);
    q->edit();
    q->fieldByName(QStringLiteral("NOME")).setValue(Value("mudado"));
    EXPECT_EQ(text(4, "NOME"), QStringLiteral("mudado")) << "the pending edit shows";
    EXPECT_GE(changed.count(), 1);
    q->cancel();
    EXPECT_EQ(text(4, "NOME"), QStringLiteral("item 5"));

    q->append();
    q->fieldByName(QStringLiteral("ID")).setValue(Value(51));
    q->post();
    EXPECT_EQ(model->rowCount(), 51);
    // The cursor was on the appended record; without this move the delete would take that one
    // instead of id 1.
    q->first();
    q->deleteRecord();
    EXPECT_EQ(model->rowCount(), 50);
    EXPECT_EQ(text(0, "NOME"), QStringLiteral("item 2"));

    q->disableControls();
    q->cancelUpdates();
    EXPECT_EQ(model->rowCount(), 50) << "the grid waits while controls are disabled";
    q->enableControls();
    EXPECT_EQ(model->rowCount(), 50);
    // The count is 50 both before the undo (50 + 1 - 1) and after it, so the return of item 1 to
    // row 0 is what shows the rows restored.
    EXPECT_EQ(text(0, "NOME"), QStringLiteral("item 1"));

    q->close();
    EXPECT_EQ(model->rowCount(), 0);
    q->open();
    EXPECT_EQ(model->rowCount(), 50);
}

TEST_F(DatasetModelTest, EditsThroughTheModelOrRefusesThemWithoutChange)
{
    model->setReadOnly(false);
    EXPECT_TRUE(model->flags(model->index(0, 0)).testFlag(Qt::ItemIsEditable));
    EXPECT_TRUE(model->setData(model->index(2, model->columnOf(QStringLiteral("NOME"))),
                               QStringLiteral("novo")));
    EXPECT_EQ(text(2, "NOME"), QStringLiteral("novo"));
    // updateStatus() speaks of the current record, so setData must have moved the query from row 0
    // to row 2.
    EXPECT_EQ(q->updateStatus(), UpdateStatus::Modified);

    QSignalSpy refused(model.get(), &DatasetModel::editRefused);
    // The text cannot become an integer. The model returns false, signals a reason that names the
    // field, and leaves the query out of edit state.
    EXPECT_FALSE(model->setData(model->index(3, model->columnOf(QStringLiteral("ID"))),
                                QStringLiteral("abc")));
    ASSERT_EQ(refused.count(), 1);
    EXPECT_TRUE(refused.at(0).at(0).toString().contains(QStringLiteral("ID")));
    EXPECT_EQ(q->state(), DataSetState::Browse);
    EXPECT_EQ(text(3, "ID"), QStringLiteral("4"));
}

} // namespace
} // namespace erp::db

#include "db/Database.h"
#include "db/Query.h"
#include "support/DbTest.h"

namespace erp::db {
namespace {

/// The IN-list table is private to the session that wrote it: two sessions under the same key see
/// only their own rows, and a later session never sees what an ended one left.
TEST(ClausulaIn, EachSessionSeesOnlyItsOwnRows)
{
    Database a;
    Database b;
    a.setParams(test::ownLoginParams());
    b.setParams(test::ownLoginParams());
    a.open();
    b.open();
    const qint64 key = test::uniqueKey(a.handle());
    const QString insert = QStringLiteral(
        "insert into nuvra.clausula_in (chave, numero) values ($1, $2)");
    a.exec(insert, {Value(key), Value(1)});
    a.exec(insert, {Value(key), Value(2)});
    b.exec(insert, {Value(key), Value(3)});

    const auto numbers = [&](Database &db) {
        Query q(&db);
        q.setSqlText(QStringLiteral(
            "select numero from nuvra.clausula_in where chave = :chave order by numero"));
        q.setParam(QStringLiteral("CHAVE"), Value(key));
        q.open();
        QStringList seen;
        for (; !q.eof(); q.next())
            seen.append(q.fieldByName(QStringLiteral("NUMERO")).asString());
        return seen.join(QLatin1Char(','));
    };
    EXPECT_EQ(numbers(a), QStringLiteral("1,2"));
    EXPECT_EQ(numbers(b), QStringLiteral("3"));

    a.close();
    Database c;
    c.setParams(test::ownLoginParams());
    c.open();
    EXPECT_EQ(numbers(c), QString());
    c.exec(insert, {Value(key), Value(4)}); // its first insert also clears what ended sessions left
    EXPECT_EQ(numbers(c), QStringLiteral("4"));
    EXPECT_EQ(numbers(b), QStringLiteral("3"));
}

} // namespace
} // namespace erp::db

/*
 * Runs parseSqlParams over a table of SQL texts and compares the rewritten statement, the
 * collected names and the slot list with each row's expectation. Parameters written as :name
 * become $1, $2 and so on in order of first appearance, while colons in literals, comments,
 * dollar-quoted bodies, casts, assignments and array slices stay as they are. Rows are pure data,
 * so a new syntax rule is covered by adding one.
 */
#include "db/SqlParams.h"

#include <gtest/gtest.h>

namespace erp::db {
namespace {

struct ParseCase
{
    const char *name;
    const char *sql;
    const char *expected;
    // Expected names in slot order, the first one for $1, each spelled as it first appeared: :Id,
    // :ID and :id together give just Id.
    QStringList names;
};

TEST(SqlParams, RewritesNamesAndLeavesEverythingElseAlone)
{
    // In the escape string row the doubled backslash is one character in the SQL, so the quote
    // after it does not end the literal and :no stays inside.
    const ParseCase cases[] = {
        {"plain", "select * from t where a = :a", "select * from t where a = $1", {"a"}},
        {"order of first appearance", "values (:b, :a, :b)", "values ($1, $2, $1)", {"b", "a"}},
        {"repeated name in other case shares one slot",
         "where a = :Id or b = :ID or c = :id",
         "where a = $1 or b = $1 or c = $1",
         {"Id"}},
        {"cast", "select :x::int, a::text", "select $1::int, a::text", {"x"}},
        {"assignment", "select f(p := :v)", "select f(p := $1)", {"v"}},
        {"text literal with doubled quote",
         "select 'it''s :no', :yes",
         "select 'it''s :no', $1",
         {"yes"}},
        {"escape string with backslash quote",
         "select E'a\\' :no', :yes",
         "select E'a\\' :no', $1",
         {"yes"}},
        {"quoted identifier",
         "select \"a:b\" from t where c = :c",
         "select \"a:b\" from t where c = $1",
         {"c"}},
        {"quoted name",
         "update t set p = :\"Preço Anterior\", q = :\"OLD_Preço Anterior\" where k = :k",
         "update t set p = $1, q = $2 where k = $3",
         {QStringLiteral("Preço Anterior"), QStringLiteral("OLD_Preço Anterior"), "k"}},
        {"line comment", "select 1 -- :no\nwhere a = :a", "select 1 -- :no\nwhere a = $1", {"a"}},
        {"nested block comment",
         "/* :no /* :no2 */ :no3 */ select :a",
         "/* :no /* :no2 */ :no3 */ select $1",
         {"a"}},
        {"dollar body",
         "do $$ begin x := :no; end $$; select :a",
         "do $$ begin x := :no; end $$; select $1",
         {"a"}},
        {"tagged dollar body holding $$",
         "select $fn$ :no $$ :no2 $fn$, :a",
         "select $fn$ :no $$ :no2 $fn$, $1",
         {"a"}},
        {"dollar inside a word is no quote", "select t.a$b$c, :a", "select t.a$b$c, $1", {"a"}},
        {"numbered names",
         "where a = :1 and b = :2 and c = :1",
         "where a = $1 and b = $2 and c = $1",
         {"1", "2"}},
        {"oracle name characters", "select :A#B, :C$D", "select $1, $2", {"A#B", "C$D"}},
        {"array slice", "select a[1:2], b[lo:hi] from t", "select a[1:2], b[lo:hi] from t", {}},
        {"lone colon and colon at the end", "select ': ' || x, y:", "select ': ' || x, y:", {}},
        {"unterminated literal swallows the rest", "select 'abc :a", "select 'abc :a", {}},
        {"name at line start", "where a =\n:a", "where a =\n$1", {"a"}},
    };
    for (const ParseCase &c : cases) {
        SCOPED_TRACE(c.name);
        const ParsedSql parsed = parseSqlParams(QString::fromUtf8(c.sql));
        EXPECT_EQ(parsed.sql, QString::fromUtf8(c.expected));
        EXPECT_EQ(parsed.names, c.names);
        // Slots belong to distinct names, not to placeholders: values (:b, :a, :b) has three
        // placeholders but names b, a and slotOf 0, 1.
        ASSERT_EQ(parsed.slotOf.size(), parsed.names.size());
        for (int i = 0; i < parsed.slotOf.size(); ++i)
            EXPECT_EQ(parsed.slotOf[i], i);
    }
}

} // namespace
} // namespace erp::db

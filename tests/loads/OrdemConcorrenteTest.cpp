// Two sessions moving orders of one load: the second move waits for the first and works on its
// result, so the load keeps distinct positions.

#include "sales_summary/CenarioVendas.h"
#include "support/DbTest.h"

#include <QThread>

#include <libpq-fe.h>

#include <gtest/gtest.h>

#include <chrono>

namespace erp::test {
namespace {

// Adds to the database fixture a cleanup for rows that really get committed. Separate connections
// can only see committed data, so no rollback can remove the test's orders; TearDown deletes them
// by the load's key instead.
class OrdemConcorrenteTest : public DbTest
{
protected:
    void TearDown() override
    {
        // A test left before its commit still holds the transaction. Rolling back first drops
        // those rows, and the delete then runs outside that transaction.
        if (db().inTransaction())
            db().rollback();
        // Zero means that no load was created, so there is nothing to delete.
        if (romaneio)
            exec(QStringLiteral("DELETE FROM nuvra_ven.pedido WHERE sequencial_romaneio = $1"),
                 {romaneio});
        DbTest::TearDown();
    }

    // Accepts both success statuses, because BEGIN and COMMIT return no rows while the SELECT of a
    // move does. A failure is recorded without leaving the function, so the result is still freed.
    void executa(PGconn *conn, const QString &sql)
    {
        PGresult *r = PQexec(conn, sql.toUtf8().constData());
        EXPECT_TRUE(PQresultStatus(r) == PGRES_COMMAND_OK || PQresultStatus(r) == PGRES_TUPLES_OK)
            << sql.toStdString() << ": " << PQerrorMessage(conn);
        PQclear(r);
    }

    qint64 romaneio = 0;
};

TEST_F(OrdemConcorrenteTest, DuasMudancasNaMesmaCargaSeRevezam)
{
    // Committed, so both sessions see them; the orders go after the test.
    db().startTransaction();
    CenarioVendas c(db());
    romaneio = c.chave();
    qint64 pedidos[3];
    for (int i = 0; i < 3; ++i) {
        pedidos[i] = c.pedido();
        exec(QStringLiteral("UPDATE nuvra_ven.pedido SET sequencial_romaneio = $2, "
                            "ordem_carregamento = $3 WHERE sequencial_pedido = $1"),
             {pedidos[i], romaneio, i + 1});
    }
    db().commit();
    // Each role needs its own session: A keeps a transaction open, B is blocked inside its query,
    // and the observer reads the activity view outside any transaction, so each poll sees fresh
    // data.
    Connection a(connect());
    Connection b(connect());
    Connection observador(connect());
    // A moves the third order up, B the first one down, while A has not committed yet.
    executa(a.get(), QStringLiteral("BEGIN"));
    // Runs inside A's open transaction, so row changes and locks last until the COMMIT below.
    executa(a.get(),
            QStringLiteral("SELECT nuvra_ven.pkg_pedido__adianta_ordem_carregamento(%1, %2)")
                .arg(romaneio)
                .arg(pedidos[2]));
    const QString segunda = QStringLiteral(
                                "SELECT nuvra_ven.pkg_pedido__retarda_ordem_carregamento(%1, %2)")
                                .arg(romaneio)
                                .arg(pedidos[0]);
    // Sent without waiting for the answer. A blocking call would hang here, since B waits for a
    // commit that this same thread has yet to send.
    ASSERT_EQ(PQsendQuery(b.get(), segunda.toUtf8().constData()), 1) << PQerrorMessage(b.get());
    bool esperou = false;
    const auto limite = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    // Polls about every 20 ms and gives up after 20 seconds, so a move that never waits fails the
    // test instead of hanging it.
    while (!esperou && std::chrono::steady_clock::now() < limite) {
        esperou = execOn(observador.get(),
                         QStringLiteral("SELECT count(*)::int FROM pg_stat_activity "
                                        "WHERE pid = $1 AND wait_event_type = 'Lock'"),
                         {PQbackendPID(b.get())})
                      .toInt()
                  > 0;
        if (!esperou)
            QThread::msleep(20);
    }
    // Not fatal on purpose: A still has to commit and B's results still have to be read.
    EXPECT_TRUE(esperou) << "the second move did not wait for the first";
    executa(a.get(), QStringLiteral("COMMIT"));
    std::string erro;
    // Blocks until B finishes, then reads on until null, which libpq requires before the
    // connection can take another command.
    while (PGresult *r = PQgetResult(b.get())) {
        if (PQresultStatus(r) != PGRES_TUPLES_OK)
            erro = PQresultErrorMessage(r);
        PQclear(r);
    }
    EXPECT_EQ(erro, "");
    // After A: 1, 3, 2. B moves the first order below its neighbour, the third: 3, 1, 2.
    EXPECT_EQ(scalar(QStringLiteral("SELECT string_agg(sequencial_pedido::text, ',' ORDER BY "
                                    "ordem_carregamento) FROM nuvra_ven.pedido "
                                    "WHERE sequencial_romaneio = $1"),
                     {romaneio})
                  .toString(),
              QStringLiteral("%1,%2,%3").arg(pedidos[2]).arg(pedidos[0]).arg(pedidos[1]));
    // Two orders sharing a position could still come out of the sorted list in the expected
    // sequence; counting distinct positions rules that out.
    EXPECT_EQ(scalar(QStringLiteral("SELECT count(DISTINCT ordem_carregamento) FROM "
                                    "nuvra_ven.pedido WHERE sequencial_romaneio = $1"),
                     {romaneio})
                  .toInt(),
              3);
}

} // namespace
} // namespace erp::test

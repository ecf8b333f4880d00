/*
 * Sets two PostgreSQL sessions against each other on one order and compares the stored summary
 * rows with the view that computes the same facts afresh. The fixture commits its scenario, and
 * the test then works through a table of paired changes. For each pair, session A changes a row
 * and keeps its transaction open, B's change is sent without waiting for the answer, and a third
 * session confirms that B is blocked. Then A commits, B's result is read and B commits too. The
 * pairs share the same rows, so each starts from the state the previous one left.
 */
#include "CenarioVendas.h"

#include "support/DbTest.h"

#include <gtest/gtest.h>

#include <libpq-fe.h>

#include <QThread>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

using erp::Value;
using erp::test::CenarioVendas;

namespace {

/// Two sessions that change one order at once must leave the kept facts of its items as a fresh
/// computation gives them, whichever of them commits first. The data is committed, so the two
/// sessions see it; the orders' rows are removed after the test.
class FatosConcorrentesTest : public erp::test::DbTest
{
protected:
    void SetUp() override
    {
        DbTest::SetUp();
        db().startTransaction();
        c = std::make_unique<CenarioVendas>(db());
        const qint64 linha = c->linha(QStringLiteral("Concorrentes"));
        pa = c->produto(linha, QStringLiteral("KG"), 10);
        pb = c->produto(linha, QStringLiteral("UN"));
        o1 = c->pedido();
        a1 = c->item(o1, pa, 1, 10, 5, 6);
        // Same order and product as a1 but a separate row, so the wait expected in "itens
        // diferentes" cannot come from both sessions updating one item row.
        a2 = c->item(o1, pa, 1, 30, 5, 6, 2);
        b1 = c->item(o1, pb, 4, 4, 10, 11);
        n1 = c->notaSaida(o1);
        c->descontoNota(n1, 10);
        c->itemSaida(n1, pa, 3, 2);
        c->itemSaida(n1, pb, Value(), 1);
        // The second order lets a case move note n2 from o2 to o1 and so touch the facts of both
        // orders.
        o2 = c->pedido();
        c->item(o2, pa, 1, 8, 9, 9);
        n2 = c->notaSaida(o2, QStringLiteral("C"));
        c->descontoNota(n2, 5);
        c->itemSaida(n2, pa, 1, 1);
        // Until this commit the other connections see none of the rows, and their updates would
        // match nothing and wait for nothing.
        db().commit();
    }

    void TearDown() override
    {
        // PostgreSQL refuses further statements in a transaction that has failed, so one left open
        // by the test must end before the deletes.
        if (db().inTransaction())
            db().rollback();
        const std::vector<Value> pedidos{o1, o2};
        // Finds the notes through their orders, so the rows that hang on a note must go while
        // nota_saida still has it. A note moved between the two orders is still found.
        const char *notas = "(SELECT sequencial_nota_saida FROM nuvra_mat.nota_saida "
                            "WHERE sequencial_pedido IN ($1, $2))";
        for (const char *tabela : {"nuvra_mat.nota_saida_desconto", "nuvra_ven.item_saida_produto"})
            exec(QStringLiteral("DELETE FROM %1 WHERE sequencial_nota_saida IN %2")
                     .arg(QLatin1String(tabela), QLatin1String(notas)),
                 pedidos);
        // The orders go last, since the notes and items are found by the order's key.
        for (const char *tabela :
             {"nuvra_mat.nota_saida", "nuvra_ven.item_pedido", "nuvra_ven.pedido"})
            exec(QStringLiteral("DELETE FROM %1 WHERE sequencial_pedido IN ($1, $2)")
                     .arg(QLatin1String(tabela)),
                 pedidos);
        c.reset();
        DbTest::TearDown();
    }

    // Folds the rows of both orders into one string, sorted by item, so a missing, extra or
    // different row shows up in a plain comparison. Both sources must give the same columns in the
    // same order.
    std::string texto(const char *fonte)
    {
        return scalar(QStringLiteral("SELECT string_agg(concat_ws('|', f.*), ';' ORDER BY "
                                     "f.sequencial_item_pedido) FROM %1 f "
                                     "WHERE f.sequencial_pedido IN ($1, $2)")
                          .arg(QLatin1String(fonte)),
                      {o1, o2})
            .toString()
            .toStdString();
    }
    std::string frescos() { return texto("nuvra_ven.v_item_pedido_resumo"); }
    std::string mantidos() { return texto("nuvra_ven.item_pedido_resumo"); }

    std::unique_ptr<CenarioVendas> c;
    qint64 pa = 0, pb = 0, o1 = 0, o2 = 0, a1 = 0, a2 = 0, b1 = 0, n1 = 0, n2 = 0;
};

/// Runs a statement as it stands on a session of the test's own (BEGIN and COMMIT included).
void executa(PGconn *conn, const QString &sql)
{
    // PQexec blocks until the statement ends, so it must not be used for a change that waits on a
    // lock this same thread has to release.
    PGresult *r = PQexec(conn, sql.toUtf8().constData());
    EXPECT_EQ(PQresultStatus(r), PGRES_COMMAND_OK)
        << sql.toStdString() << ": " << PQerrorMessage(conn);
    PQclear(r);
}

/// Whether the session of `pid` waits for a lock another transaction holds.
bool esperaTrava(PGconn *observador, int pid)
{
    // The observer stays outside a transaction: within one, PostgreSQL would keep answering from
    // its first snapshot of the activity view.
    return erp::test::execOn(observador,
                             QStringLiteral("SELECT count(*)::int FROM pg_stat_activity "
                                            "WHERE pid = $1 AND wait_event_type = 'Lock'"),
                             {pid})
               .toInt()
           > 0;
}

TEST_F(FatosConcorrentesTest, DuasSessoesNoMesmoPedidoDeixamOsFatosExatos)
{
    struct Caso
    {
        const char *nome;
        QString primeira; ///< the change of the session that commits first
        QString segunda;  ///< the change that waits for it
    };
    // The first arg() fills in the assignment and the second the key, so the assignment must hold
    // no open %n by then.
    const QString item = QStringLiteral("UPDATE nuvra_ven.item_pedido SET %1 "
                                        "WHERE sequencial_item_pedido = %2");
    const QString nota = QStringLiteral("UPDATE nuvra_mat.nota_saida SET %1 "
                                        "WHERE sequencial_nota_saida = %2");
    // Order matters: n1 is cancelled in the fifth case and issued again in the last, which also
    // deletes b1 after its earlier use. In "o mesmo item" A commits 12 and B, once released, adds
    // 5 to that committed value, giving 17; a B that worked from the old 50 would give 55.
    const Caso casos[] = {
        {"itens diferentes",
         item.arg(QStringLiteral("quantidade_peso = 50")).arg(a1),
         item.arg(QStringLiteral("quantidade_peso = 70")).arg(a2)},
        {"o mesmo item",
         item.arg(QStringLiteral("quantidade_peso = 12")).arg(a1),
         item.arg(QStringLiteral("quantidade_peso = quantidade_peso + 5")).arg(a1)},
        {"item e desconto da nota",
         item.arg(QStringLiteral("valor_unitario = 7")).arg(a1),
         QStringLiteral("INSERT INTO nuvra_mat.nota_saida_desconto (sequencial_nota_saida, valor) "
                        "VALUES (%1, 4)")
             .arg(n1)},
        {"linha da nota e item",
         QStringLiteral("UPDATE nuvra_ven.item_saida_produto SET valor_frete = 9 "
                        "WHERE sequencial_nota_saida = %1 AND sequencial_produto = %2")
             .arg(n1)
             .arg(pa),
         item.arg(QStringLiteral("quantidade_expedido = 3")).arg(b1)},
        {"item novo e nota cancelada",
         QStringLiteral("INSERT INTO nuvra_ven.item_pedido (sequencial_pedido, sequencial_produto, "
                        "quantidade, quantidade_expedido, quantidade_peso, valor_unitario, "
                        "valor_unitario_tabela) VALUES (%1, %2, 2, 2, 2, 3, 3)")
             .arg(o1)
             .arg(pb),
         nota.arg(QStringLiteral("situacao = 'C'")).arg(n1)},
        {"nota passada de um pedido ao outro e item de cada um",
         nota.arg(QStringLiteral("sequencial_pedido = %1, situacao = 'I'").arg(o1)).arg(n2),
         QStringLiteral("UPDATE nuvra_ven.item_pedido SET quantidade_peso = quantidade_peso + 1 "
                        "WHERE sequencial_pedido IN (%1, %2)")
             .arg(o1)
             .arg(o2)},
        {"item apagado e nota emitida de novo",
         QStringLiteral("DELETE FROM nuvra_ven.item_pedido WHERE sequencial_item_pedido = %1")
             .arg(b1),
         nota.arg(QStringLiteral("situacao = 'I'")).arg(n1)},
    };

    erp::test::Connection a(erp::test::connect());
    erp::test::Connection b(erp::test::connect());
    erp::test::Connection observador(erp::test::connect());
    const int pidB = PQbackendPID(b.get());
    // Checked before any change, so a scenario that already differs is not blamed on the first
    // case.
    ASSERT_EQ(mantidos(), frescos());
    for (const Caso &caso : casos) {
        SCOPED_TRACE(caso.nome);
        const std::string antes = frescos();
        executa(a.get(), QStringLiteral("BEGIN"));
        executa(a.get(), caso.primeira);
        executa(b.get(), QStringLiteral("BEGIN"));
        // Returns as soon as the statement is sent. A blocking call would hang here, because A's
        // commit comes later in this thread.
        ASSERT_EQ(PQsendQuery(b.get(), caso.segunda.toUtf8().constData()), 1)
            << PQerrorMessage(b.get());

        // B's change must wait for A's transaction: bounded, so a lock never taken fails the
        // test instead of hanging it.
        bool esperou = false;
        const auto limite = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (!esperou && std::chrono::steady_clock::now() < limite) {
            esperou = esperaTrava(observador.get(), pidB);
            if (!esperou)
                QThread::msleep(20);
        }
        EXPECT_TRUE(esperou) << "the second session did not wait for the first";
        // PQisBusy judges by the input already read, so anything that has arrived is taken in
        // first.
        PQconsumeInput(b.get());
        EXPECT_EQ(PQisBusy(b.get()), 1) << "the second change ended before the first committed";

        executa(a.get(), QStringLiteral("COMMIT"));
        std::string erro;
        // Waits for B to finish, now that A's locks are gone. The results must be read down to
        // null before the connection takes another command.
        while (PGresult *r = PQgetResult(b.get())) {
            if (PQresultStatus(r) != PGRES_COMMAND_OK)
                erro = PQresultErrorMessage(r);
            PQclear(r);
        }
        EXPECT_EQ(erro, "");
        executa(b.get(), erro.empty() ? QStringLiteral("COMMIT") : QStringLiteral("ROLLBACK"));

        // Shows that the pair really changed the facts; otherwise the equality below could hold
        // with nothing done.
        EXPECT_NE(frescos(), antes);
        EXPECT_EQ(mantidos(), frescos());
    }
}

} // namespace

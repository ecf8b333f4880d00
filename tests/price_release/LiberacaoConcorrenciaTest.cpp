// Two users on one release: the list's update statements on two connections of their own, with
// the rows committed so that each sees the other's.

#include "price_release/LiberacaoPrecoSql.h"

#include "db/Database.h"
#include "db/DbError.h"
#include "db/Query.h"
#include "support/DbTest.h"

#include <libpq-fe.h>

#include <gtest/gtest.h>

namespace erp::test {
namespace {

// Compared with contains, since the database error may carry more text around it. The wording must
// match what the database raises, or the refusals below no longer count as such.
const QString Recusa = QStringLiteral("Esta liberação de preço foi gravada por outro usuário "
                                      "enquanto estava aberta. Feche a janela e abra-a novamente.");

// Sessions see each other's rows only once these are committed, so a rollback cannot clean up
// here. A third connection prepares, reads and deletes the rows, apart from the two that play the
// users.
class LiberacaoConcorrenciaTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_admin.reset(connect());
        // A company number of its own keeps the rows apart from other data, so the count in the
        // last test and the delete in TearDown concern this test's rows alone.
        empresa = uniqueKey(m_admin.get());
        m_a.reset(connect());
        m_b.reset(connect());
        a.adoptHandle(m_a.get());
        b.adoptHandle(m_b.get());
    }

    void TearDown() override
    {
        // The handles belong to the Connection members, so the Database objects give them up
        // before those close them.
        a.releaseHandle();
        b.releaseHandle();
        execOn(m_admin.get(),
               QStringLiteral("DELETE FROM nuvra_ven.liberacao_preco WHERE codigo_empresa = $1"),
               {empresa});
    }

    // Stores a release that is tied to no order item, as sequencial_item_pedido is left out, and
    // returns its id. The user 'A' and the zeros must agree with the values altera claims to have
    // read.
    qint64 grava(double liberado)
    {
        return execOn(m_admin.get(),
                      QStringLiteral(
                          "INSERT INTO nuvra_ven.liberacao_preco (codigo_empresa, "
                          "codigo_cliente, codigo_representante, sequencial_tabela_preco, "
                          "sequencial_produto, preco_anterior, preco_liberado, "
                          "data_vencimento, altera_comissao, altera_preco_custo, "
                          "venda_liberada, liberado_preco_fora_alcada, rede, usuario) "
                          "VALUES ($1, 1, 2, 3, 4, 10, $2, '2031-03-14', 0, 0, 0, 0, 0, "
                          "'A') RETURNING id_liberacao_preco"),
                      {empresa, liberado})
            .toInt();
    }

    /// The modify of the list as one user sends it: `lido` is what the user read.
    void altera(db::Database &quem, qint64 id, double lido, double novo, const char *quemLeu = "A")
    {
        db::UpdateSql upd;
        upd.modifySql = liberacao_preco::TextoAlteraLiberacao();
        // Names and values are paired by position: antes and depois must keep this order, and the
        // indexes 1 and 10 below stand for the released price and the user.
        const std::vector<QString> campos{QStringLiteral("ID_LIBERACAO_PRECO"),
                                          QStringLiteral("Preço Liberado"),
                                          QStringLiteral("PRECO_CUSTO_LIBERADO"),
                                          QStringLiteral("ALTERA_PRECO_CUSTO"),
                                          QStringLiteral("ALTERA_COMISSAO"),
                                          QStringLiteral("COMISSAO"),
                                          QStringLiteral("VENDA_LIBERADA"),
                                          QStringLiteral("LIBERADO_PRECO_FORA_ALCADA"),
                                          QStringLiteral("PESO_MINIMO_LIBERACAO"),
                                          QStringLiteral("REDE"),
                                          QStringLiteral("Usuário Liberação")};
        // The row as the user saw it. The empty values stand for columns that grava does not fill;
        // a value differing from the stored row would make the change look outdated.
        const std::vector<Value> antes{Value(id),
                                       Value(lido),
                                       Value(),
                                       Value(0),
                                       Value(0),
                                       Value(),
                                       Value(0),
                                       Value(0),
                                       Value(),
                                       Value(0),
                                       Value(quemLeu)};
        std::vector<Value> depois = antes;
        depois[1] = Value(novo);
        // The stored user becomes "B" whichever connection sends the change, so a later call that
        // has read the row again must pass "B" as quemLeu.
        depois[10] = Value("B");
        upd.apply(quem, db::UpdateStatus::Modified, campos, antes, depois);
    }

    // Tries to store a release tied to order item 77 and returns the error text, or an empty
    // string when it was accepted. It runs in whatever transaction the connection has open, so the
    // caller decides when others can see the row.
    QString insereVinculada(PGconn *conn)
    {
        const QString texto
            = QStringLiteral(
                  "INSERT INTO nuvra_ven.liberacao_preco (codigo_empresa, codigo_cliente, "
                  "codigo_representante, sequencial_tabela_preco, sequencial_produto, "
                  "preco_anterior, "
                  "preco_liberado, data_vencimento, peso_minimo_liberacao, sequencial_item_pedido, "
                  "usuario) "
                  "VALUES (%1, 1, 2, 3, 4, 10, 9, '2031-03-14', 0, 77, 'X')")
                  .arg(empresa);
        try {
            execOn(conn, texto);
        } catch (const db::DbError &e) {
            return e.message();
        }
        return {};
    }

    Connection m_admin, m_a, m_b;
    db::Database a, b;
    qint64 empresa = 0;
};

// Both users read 9. The first stores 9.1; the second, still claiming 9, tries 8.5 and is refused,
// so the row keeps 9.1. The last call claims 9.1 and user "B", which match the row, and must not
// throw.
TEST_F(LiberacaoConcorrenciaTest, TheLaterChangeOfAReleaseReadBeforeIsRefused)
{
    const qint64 id = grava(9);
    altera(a, id, 9, 9.1);
    try {
        altera(b, id, 9, 8.5);
        ADD_FAILURE() << "the second change was stored";
    } catch (const db::DbError &e) {
        EXPECT_TRUE(e.message().contains(Recusa)) << qPrintable(e.message());
    }
    EXPECT_DOUBLE_EQ(execOn(m_admin.get(),
                            QStringLiteral("SELECT preco_liberado FROM nuvra_ven.liberacao_preco "
                                           "WHERE id_liberacao_preco = $1"),
                            {id})
                         .toDouble(),
                     9.1);
    // Read again, the change goes through.
    altera(b, id, 9.1, 8.5, "B");
}

TEST_F(LiberacaoConcorrenciaTest, ANewReleaseOfAnItemStoredMeanwhileIsRefused)
{
    // The first user's save is open while the second one saves: the second waits for it, then
    // finds its release.
    PQclear(PQexec(m_a.get(), "BEGIN"));
    EXPECT_EQ(insereVinculada(m_a.get()), QString());
    const QString texto
        = QStringLiteral(
              "INSERT INTO nuvra_ven.liberacao_preco (codigo_empresa, codigo_cliente, "
              "codigo_representante, sequencial_tabela_preco, sequencial_produto, preco_anterior, "
              "preco_liberado, data_vencimento, peso_minimo_liberacao, sequencial_item_pedido, "
              "usuario) "
              "VALUES (%1, 1, 2, 3, 4, 10, 8, '2031-03-14 00:00:00', null, 77, 'Y')")
              .arg(empresa);
    // Sent without waiting for the result, because the commit that lets this insert proceed comes
    // from this same thread; a blocking call could wait forever. The price, user, date spelling
    // and null weight differ from the first insert, yet it is the same item 77 and must be
    // refused.
    ASSERT_EQ(PQsendQuery(m_b.get(), texto.toUtf8().constData()), 1);
    PQclear(PQexec(m_a.get(), "COMMIT"));
    QString erro;
    // Results are read until null, as libpq requires before the connection takes another command;
    // insereVinculada uses it again below.
    while (PGresult *r = PQgetResult(m_b.get())) {
        if (PQresultStatus(r) == PGRES_FATAL_ERROR)
            erro = QString::fromUtf8(PQresultErrorMessage(r));
        // The error text belongs to the result, so it is copied before this call frees it.
        PQclear(r);
    }
    EXPECT_TRUE(erro.contains(Recusa)) << qPrintable(erro);
    // Saved after, with the release already there, it is refused as well; unbound releases are not
    // reservations.
    EXPECT_TRUE(insereVinculada(m_b.get()).contains(Recusa));
    // One row remains: the first user's. Neither refused insert left anything behind.
    EXPECT_EQ(execOn(m_admin.get(),
                     QStringLiteral("SELECT count(*) FROM nuvra_ven.liberacao_preco WHERE "
                                    "codigo_empresa = $1"),
                     {empresa})
                  .toInt(),
              1);
    // Two identical releases without an order item are both accepted; a refusal would throw and
    // fail the test.
    grava(9);
    grava(9);
}

} // namespace
} // namespace erp::test

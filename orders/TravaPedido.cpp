/*
 * Runs a caller's write under the order's row lock, once the order is confirmed to be as the
 * caller read it. EscreveNoPedido locks and reads the state in one select, checks it against
 * ExigenciasPedido, calls the write and lets RenovaVersaoPedido refresh the header, all in one
 * transaction. A refusal is a thrown erp::Error, which leaves the body before the write runs.
 */
#include "TravaPedido.h"

#include "core/Error.h"
#include "db/Database.h"
#include "db/Query.h"
#include "frame/U_Datamodule_Library.h"

// The header's extern declarations give these constants external linkage; a namespace-level const
// is otherwise local to its unit.
const char *const TextoPedidoAlterado = "O pedido foi alterado por outro usuário. Feche a janela e "
                                        "abra-o novamente para ver as alterações.";
const char *const TextoRegistroAlterado = "O registro foi alterado por outro usuário. Feche a "
                                          "janela e abra-o novamente para ver as alterações.";

namespace {

const QString CampoVersao = QStringLiteral("VERSAO_REGISTRO");

[[noreturn]] void recusa()
{
    throw erp::Error(QString::fromUtf8(TextoPedidoAlterado));
}

} // namespace

void EscreveNoPedido(const erp::Value &pedido,
                     const ExigenciasPedido &exigencias,
                     const std::function<void()> &escrita,
                     erp::db::Query *cabecalho)
{
    erp::db::Database &db = DataBase();
    db.transact([&] {
        // The row lock makes a cancel, a move or another window's write wait for this one, and
        // this one see theirs when they came first.
        const erp::db::Result r = db.exec(
            QStringLiteral(
                "SELECT /*PRG#270*/ P.SITUACAO, P.CODIGO_EMPRESA, COALESCE(P.FECHADO, 0),\n"
                "       CASE WHEN P.SITUACAO = 'F' OR EXISTS (SELECT 1 FROM\n"
                "            NUVRA_MAT.NOTA_SAIDA NS WHERE NS.SEQUENCIAL_PEDIDO =\n"
                "            P.SEQUENCIAL_PEDIDO) THEN 1 ELSE 0 END\n"
                "  FROM NUVRA_VEN.PEDIDO P\n"
                " WHERE P.SEQUENCIAL_PEDIDO = $1\n"
                "   FOR UPDATE OF P"),
            {pedido});
        if (r.rowCount() != 1
            || (r.value(0, 0).toString() == QLatin1String("C") && !exigencias.desfazCancelamento))
            recusa();
        if (!exigencias.empresa.isNull()
            && r.value(0, 1).toDouble() != exigencias.empresa.toDouble())
            recusa();
        // A null FECHADO was read as 0 and counts as open.
        if (exigencias.aberto && r.value(0, 2).toDouble() == 1)
            recusa();
        // A NOTA_SAIDA row for the order is enough to refuse, whatever SITUACAO says.
        if (exigencias.naoFaturado && r.value(0, 3).toDouble() == 1)
            recusa();
        escrita();
        if (cabecalho)
            RenovaVersaoPedido(*cabecalho, pedido);
    });
}

void RenovaVersaoPedido(erp::db::Query &cabecalho, const erp::Value &pedido)
{
    if (!cabecalho.isActive() || cabecalho.isEmpty() || !cabecalho.findField(CampoVersao)
        || pedido.isNull())
        return;
    const erp::Value atual = cabecalho.fieldByName(QStringLiteral("SEQUENCIAL_PEDIDO")).value();
    // Another order's version stored in this header would make its next save compare against the
    // wrong row.
    if (atual.isNull() || atual.toDouble() != pedido.toDouble())
        return;
    // xmin identifies the transaction that wrote the row, so it changes with an update and must be
    // read after the write.
    const erp::db::Result r = DataBase().exec(QStringLiteral(
                                                  "SELECT CAST(xmin AS text) FROM NUVRA_VEN.PEDIDO "
                                                  "WHERE SEQUENCIAL_PEDIDO = $1"),
                                              {pedido});
    if (r.rowCount() == 1)
        cabecalho.refreshCurrentValue(CampoVersao, r.value(0, 0));
}

/*
 * Builds the reads and writes of PEDIDO_DISTRIBUICAO_REDE, whose rows hold stores side by side in
 * numbered pairs CODIGO_CLIENTE_n and QUANTIDADE_n. The reads turn those columns into rows through
 * lojasColocadas and take named parameters; the writes name one pair directly, after colunaValida,
 * and take $1 and $2. Placing a store is a plain update, so SqlCompletaLinhasRede has to run first
 * for items that have no row yet.
 */
#include "orders/PedidoRedeSql.h"

#include "core/Error.h"
#include "orders/PedidoSql.h"

namespace {

/// The column number is spliced into the statement: only 1 to 50 ever get there.
int colunaValida(int coluna)
{
    // A column name cannot be bound as a parameter, so 0 or 51 throws here before any text is
    // built.
    if (coluna < 1 || coluna > 50)
        throw erp::Error(QStringLiteral("Coluna de distribuição inválida: %1").arg(coluna));
    return coluna;
}

/// One row per store placed on a distribution row of the order: the row's key, the column and
/// the store.
QString lojasColocadas()
{
    QString valores;
    // The first two rounds give "(1, D.CODIGO_CLIENTE_1), (2, D.CODIGO_CLIENTE_2)"; the empty
    // first separator avoids a leading comma.
    for (int n = 1; n <= 50; ++n)
        valores += QStringLiteral("%1(%2, D.CODIGO_CLIENTE_%2)")
                       .arg(n == 1 ? QString() : QStringLiteral(", "))
                       .arg(n);
    // Empty columns are dropped, so a row with three stores yields three records. The order is
    // matched through its items, not through the row's own SEQUENCIAL_PEDIDO.
    return QStringLiteral(R"(
SELECT D.ID_PEDIDO_DISTRIBUICAO_REDE, L.COLUNA, L.CODIGO_CLIENTE
  FROM NUVRA_VEN.PEDIDO_DISTRIBUICAO_REDE D
  JOIN NUVRA_VEN.ITEM_PEDIDO IT ON IT.SEQUENCIAL_ITEM_PEDIDO = D.SEQUENCIAL_ITEM_PEDIDO
 CROSS JOIN LATERAL (VALUES %1) AS L (COLUNA, CODIGO_CLIENTE)
 WHERE IT.SEQUENCIAL_PEDIDO = :SEQUENCIAL_PEDIDO
   AND L.CODIGO_CLIENTE IS NOT NULL)")
        .arg(valores);
}

// Already uses $1 for the order, so a statement that embeds it must number its other values from
// $2.
const QString ItensDoPedido = QStringLiteral(
    "SEQUENCIAL_ITEM_PEDIDO IN (SELECT IT.SEQUENCIAL_ITEM_PEDIDO FROM NUVRA_VEN.ITEM_PEDIDO IT "
    "WHERE IT.SEQUENCIAL_PEDIDO = $1)");

} // namespace

QStringList TextoLocalizaColuna()
{
    // DISTINCT ON keeps the first record per column in sort order: if rows 10 and 12 hold stores 5
    // and 7 in column 3, store 5 is returned.
    return LinhasSql(QStringLiteral(R"(
WITH /*PRG#270*/ COLOCADAS AS (%1)
SELECT DISTINCT ON (COLUNA) COLUNA, CODIGO_CLIENTE
  FROM COLOCADAS
 ORDER BY COLUNA, ID_PEDIDO_DISTRIBUICAO_REDE
)")
                         .arg(lojasColocadas()));
}

QStringList TextoLocalizaColunaLoja()
{
    // Without HAVING, MIN would return one null row for a store that is not placed; with it the
    // result is empty. A store in several columns reports the lowest.
    return LinhasSql(QStringLiteral(R"(
WITH /*PRG#270*/ COLOCADAS AS (%1)
SELECT MIN(COLUNA) AS COLUNA
  FROM COLOCADAS
 WHERE CODIGO_CLIENTE = :CODIGO_CLIENTE
HAVING COUNT(*) > 0
)")
                         .arg(lojasColocadas()));
}

QStringList TextoRedesLojas()
{
    // The chain is keyed by the customer's CGC_MATRIZ, or its own CGC when that is null. The
    // newest history entry decides the block state, undated ones last, and no history counts as
    // 'D'. The 9999 sorts unplaced stores after columns 1 to 50.
    return LinhasSql(QStringLiteral(R"(
WITH /*PRG#270*/ COLOCADAS AS (%1),
     MATRIZ AS (SELECT COALESCE(C.CGC_MATRIZ, C.CGC) AS CGC
                  FROM NUVRA_VEN.PEDIDO P
                  JOIN NUVRA_FIN.CLIENTE C ON C.CODIGO_CLIENTE = P.CODIGO_CLIENTE
                 WHERE P.SEQUENCIAL_PEDIDO = :SEQUENCIAL_PEDIDO),
     LOJAS AS (SELECT C.CODIGO_CLIENTE, C.CGC, C.NOME_FANTAZIA, C.RAZAO_SOCIAL,
                      (SELECT MIN(K.COLUNA) FROM COLOCADAS K
                        WHERE K.CODIGO_CLIENTE = C.CODIGO_CLIENTE) AS COLUNA,
                      COALESCE((SELECT H.TIPO FROM NUVRA_FIN.HISTORICO_BLOQUEIO_CLIENTE H
                                 WHERE H.CODIGO_CLIENTE = C.CODIGO_CLIENTE
                                 ORDER BY H.DATA DESC NULLS LAST, H.ID_HISTORICO_BLOQUEIO DESC
                                 LIMIT 1), 'D') AS SITUACAO_CLIENTE
                 FROM NUVRA_FIN.CLIENTE C
                 JOIN MATRIZ M ON C.CGC_MATRIZ = M.CGC)
SELECT CASE WHEN COLUNA IS NULL THEN 0 ELSE 1 END AS SELECIONADO,
       CASE WHEN COLUNA IS NULL THEN 0 ELSE 1 END AS OLD_SELECAO,
       COUNT(COLUNA) OVER () AS QTDE_ADICIONADA,
       COLUNA, CODIGO_CLIENTE, CGC, NOME_FANTAZIA, RAZAO_SOCIAL, SITUACAO_CLIENTE,
       CASE WHEN SITUACAO_CLIENTE = 'B' THEN 'Bloqueado' ELSE 'Desbloqueado' END
           AS DESCRICAO_SIT_CLIENTE
  FROM LOJAS
 ORDER BY COALESCE(COLUNA, 9999), RAZAO_SOCIAL, CODIGO_CLIENTE
)")
                         .arg(lojasColocadas()));
}

QString SqlCompletaLinhasRede()
{
    // NOT EXISTS skips items that already have a row; ON CONFLICT covers a row another session
    // inserts meanwhile, and needs a unique key on SEQUENCIAL_ITEM_PEDIDO.
    return QStringLiteral(
        "INSERT /*PRG#270*/ INTO NUVRA_VEN.PEDIDO_DISTRIBUICAO_REDE\n"
        "       (ID_PEDIDO_DISTRIBUICAO_REDE, SEQUENCIAL_PEDIDO, SEQUENCIAL_ITEM_PEDIDO)\n"
        "SELECT NEXTVAL('NUVRA_VEN.SQ_PEDIDO_DISTRIBUICAO_REDE'), IT.SEQUENCIAL_PEDIDO,\n"
        "       IT.SEQUENCIAL_ITEM_PEDIDO\n"
        "  FROM NUVRA_VEN.ITEM_PEDIDO IT\n"
        " WHERE IT.SEQUENCIAL_PEDIDO = $1\n"
        "   AND NOT EXISTS (SELECT 1 FROM NUVRA_VEN.PEDIDO_DISTRIBUICAO_REDE D\n"
        "                    WHERE D.SEQUENCIAL_ITEM_PEDIDO = IT.SEQUENCIAL_ITEM_PEDIDO)\n"
        " ORDER BY IT.SEQUENCIAL_ITEM_PEDIDO\n"
        "    ON CONFLICT (SEQUENCIAL_ITEM_PEDIDO) DO NOTHING");
}

QString SqlColocaLojaRede(int coluna)
{
    const int n = colunaValida(coluna);
    // SET expressions see the old row, so the CASE compares with the previous store: if column 3
    // holds store 5 with quantity 12, placing 5 again keeps 12, while placing 7 leaves null.
    return QStringLiteral("UPDATE /*PRG#270*/ NUVRA_VEN.PEDIDO_DISTRIBUICAO_REDE\n"
                          "   SET CODIGO_CLIENTE_%1 = $2,\n"
                          "       QUANTIDADE_%1 = CASE WHEN CODIGO_CLIENTE_%1 = $2\n"
                          "                            THEN QUANTIDADE_%1 END\n"
                          " WHERE %2")
        .arg(n)
        .arg(ItensDoPedido);
}

// Clears the column whichever store each row holds there, so the number must come from a current
// lookup.
QString SqlRetiraLojaRede(int coluna)
{
    const int n = colunaValida(coluna);
    return QStringLiteral("UPDATE /*PRG#270*/ NUVRA_VEN.PEDIDO_DISTRIBUICAO_REDE\n"
                          "   SET CODIGO_CLIENTE_%1 = NULL, QUANTIDADE_%1 = NULL\n"
                          " WHERE %2")
        .arg(n)
        .arg(ItensDoPedido);
}

QString SqlExcluiDistribuicaoRede()
{
    // Run it before deleting the items, since the rows are found through them.
    return QStringLiteral("DELETE /*PRG#270*/ FROM NUVRA_VEN.PEDIDO_DISTRIBUICAO_REDE WHERE %1")
        .arg(ItensDoPedido);
}

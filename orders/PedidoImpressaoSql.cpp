/*
 * Builds the two statements behind the order print-outs by enclosing the order list's own texts in
 * outer selects. The orders statement wraps what TextoSituacoesPedidos(true) returns. The items
 * statement takes TextoItensPedido, edits it by literal text through troca, and computes weights,
 * value, freight share and taxes around it in nested levels. Because the edits match exact text,
 * even a changed blank in the list's statement makes troca throw. LinhasSql turns both texts into
 * dataset lines.
 */
#include "orders/PedidoImpressaoSql.h"

#include "core/Error.h"
#include "orders/PedidoSql.h"

#include <QString>

namespace {

// The list's text with one piece replaced; a piece that is gone means the list's statement
// changed under the print-outs, which must not go unnoticed.
void troca(QString &texto, const QString &de, const QString &para)
{
    if (!texto.contains(de))
        throw erp::Error(
            QStringLiteral("Texto \"%1\" não encontrado na consulta de itens.").arg(de));
    // Replaces each occurrence, not just the first, so a piece must be long enough to match only
    // the intended places.
    texto.replace(de, para);
}

} // namespace

QStringList TextoPedidosImpressao()
{
    // VALOR_TOTAL_GRID swaps the separators in one translate: 1234.5 becomes "1,234.50" and then
    // "1.234,50", or "1.234,500" when CIFRA is USD. The mask has no FM, so padding blanks stay
    // between symbol and amount. concat skips nulls, so a missing CIFRA still leaves the amount.
    QString texto = QStringLiteral(R"(SELECT /*PRG# 0263*/ S.*,
       0 AS SELECIONA,
       concat(S.CIFRA, translate(to_char(S.VALOR_TOTAL, CASE WHEN S.CIFRA = 'USD'
                                                             THEN '999,999,990.000'
                                                             ELSE '999,999,990.00' END),
                                 ',.', '.,')) AS VALOR_TOTAL_GRID
  FROM ()");
    texto += TextoSituacoesPedidos(true);
    // The first bracket closes the FROM opened above. With the parameter at 0 every order passes;
    // a null parameter satisfies neither branch and returns nothing.
    texto += QStringLiteral(R"(       ) S
 WHERE (:SOMENTE_AGUARDANDO_LIBERACAO = 0
        OR (:SOMENTE_AGUARDANDO_LIBERACAO = 1 AND S.QTDE_AGUARDANDO_LIBERACAO > 0))
 ORDER BY S.SEQUENCIAL_PEDIDO)");
    return LinhasSql(texto);
}

// The window sums and maxima below run over the whole result, so the statement must hold one order
// per run; two orders together would share out their freight over a joint total.
QStringList TextoItensPedidoImpressao()
{
    // The list's item rows, their own weights and value under other names: the print-outs weigh
    // and value an item their way.
    QString itens = TextoItensPedido().join(QLatin1Char('\n'));
    // L.* is selected beside A.PESO_LIQUIDO, A.VALOR_TOTAL and A.PESO_BRUTO, so the list's columns
    // must give up these names or they would occur twice.
    troca(itens,
          QStringLiteral("END AS PESO_LIQUIDO,"),
          QStringLiteral("END AS PESO_LIQUIDO_LISTA,"));
    troca(itens,
          QStringLiteral("END, 2) AS VALOR_TOTAL,"),
          QStringLiteral("END, 2) AS VALOR_LINHA,"));
    troca(itens, QStringLiteral("END AS PESO_BRUTO"), QStringLiteral("END AS PESO_BRUTO_LISTA"));
    // The company now comes from the order row, which relies on the alias P inside the list's
    // statement.
    troca(itens, QStringLiteral(":CODIGO_EMPRESA"), QStringLiteral("P.CODIGO_EMPRESA"));
    troca(itens, QStringLiteral("/*FILTRO*/"), QString());
    // Without the IS NULL branch a null key finds no items, instead of the items of all orders.
    troca(itens,
          QStringLiteral("(CAST(:SEQUENCIAL_PEDIDO AS numeric) IS NULL OR IT.SEQUENCIAL_PEDIDO = "
                         ":SEQUENCIAL_PEDIDO)"),
          QStringLiteral("IT.SEQUENCIAL_PEDIDO = :SEQUENCIAL_PEDIDO"));

    // Levels are nested because a select cannot use its own aliases: FRETE_ITEM and ALIQ_IPI come
    // first, then VALOR_IPI and RATEIO_FRETE, then TOTAL_ITEM. Example with TIPO_FRETE 'C': a line
    // of 100 in an order of 400 with freight 50 gets 12.50; at 10% IPI the tax is 10 + 1.25, and
    // TOTAL_ITEM is 123.75. NULLIF avoids dividing by a zero sum. QTDE_DECIMAL is the longest
    // price fraction: 12.500 and 3.125 give 3 on each row.
    QString texto = QStringLiteral(R"(SELECT /*PRG# 0263*/ V.*,
       V.VALOR_LINHA + V.VALOR_IPI + V.RATEIO_FRETE AS TOTAL_ITEM
  FROM (SELECT R.*,
               R.VALOR_LINHA * R.ALIQ_IPI / 100
                   + CASE WHEN R.ALIQ_IPI <> 0 AND R.TIPO_FRETE = 'C'
                          THEN round(R.FRETE_ITEM * R.ALIQ_IPI / 100, 2) ELSE 0 END AS VALOR_IPI,
               round(R.FRETE_ITEM, 2) AS RATEIO_FRETE
          FROM (SELECT L.*, A.PESO_LIQUIDO, A.VALOR_TOTAL, A.PESO_BRUTO,
                       SUM(L.VALOR_LINHA) OVER () AS TOTAL_ITEM_GERAL,
                       COALESCE(F.ALIQUOTA, 0) AS ALIQ_ICMS,
                       CASE WHEN F.ALIQUOTA_IPI IS NOT NULL AND CFG.RECUPERA_IPI = 1
                                 AND EMP.INCIDE_IPI = 1 THEN F.ALIQUOTA_IPI ELSE 0 END AS ALIQ_IPI,
                       CASE WHEN F.ID_ITEM_GRUPO_ICMS IS NULL THEN '*' ELSE '' END
                           AS PROBLEMA_CADASTRAL,
                       P.TIPO_FRETE,
                       CASE WHEN P.TIPO_FRETE = 'C'
                            THEN A.VALOR_TOTAL / NULLIF(SUM(L.VALOR_LINHA) OVER (), 0)
                                 * COALESCE(P.VALOR_FRETE, 0)
                            ELSE 0 END AS FRETE_ITEM,
                       MAX(length(split_part(CAST(trim_scale(L.VALOR_UNITARIO) AS text), '.', 2)))
                           OVER () AS QTDE_DECIMAL,
                       CASE WHEN L.TIPO_UNIDADE_MEDIDA = 'P'
                                 THEN COALESCE(PR.UNIDADE_PESO, PR.CODIGO_UNIDADE_MEDIDA)
                            WHEN PR.TIPO_CLASSIFICACAO = 'CCO' THEN 'PC'
                            ELSE 'CX' END AS TIPO_UNIDADE_MEDIDA_PRODUTO,
                       concat(L.CODIGO_PRODUTO, ' ', L.NOME) AS COD_NOME_PRODUTO
                  FROM ()");
    texto += itens;
    // A holds the print-outs' weights and value: for type 'P' the quantity is itself the net
    // weight, otherwise 10 units at 2.5 weigh 25. An unshipped item in KG is valued by that
    // weight, so 25 at 4.00 gives 100.00; others keep VALOR_LINHA. F's LIMIT 1 keeps an item from
    // repeating when several tax rows match, and the lowest key wins; no match gives rate 0 and
    // the '*' mark. CFG is joined ON TRUE, so its table must hold at most one row.
    texto += QStringLiteral(R"() L
                  JOIN NUVRA_VEN.PEDIDO P ON P.SEQUENCIAL_PEDIDO = L.SEQUENCIAL_PEDIDO
                  JOIN NUVRA_VEN.PRODUTO PR ON PR.SEQUENCIAL_PRODUTO = L.SEQUENCIAL_PRODUTO
                  JOIN NUVRA_VEN.ITEM_PEDIDO IT ON IT.SEQUENCIAL_ITEM_PEDIDO = L.SEQUENCIAL_ITEM_PEDIDO
                  JOIN NUVRA_FIS.EMPRESA EMP ON EMP.CODIGO_EMPRESA = P.CODIGO_EMPRESA
                  LEFT JOIN NUVRA.CONFIG_NUVRA CFG ON TRUE
                  CROSS JOIN LATERAL (
                       SELECT CASE WHEN L.TIPO_UNIDADE_MEDIDA = 'P' THEN L.QUANTIDADE
                                   ELSE PR.PESO_LIQUIDO * L.QUANTIDADE END AS PESO_LIQUIDO,
                              CASE WHEN L.TIPO_UNIDADE_MEDIDA = 'P'
                                        THEN IT.QUANTIDADE_PESO_BRUTO
                                   ELSE PR.PESO_BRUTO * L.QUANTIDADE END AS PESO_BRUTO,
                              CASE WHEN L.EXPEDIDO = 0
                                        AND COALESCE(PR.UNIDADE_PESO, PR.CODIGO_UNIDADE_MEDIDA) = 'KG'
                                        THEN round(CASE WHEN L.TIPO_UNIDADE_MEDIDA = 'P'
                                                        THEN L.QUANTIDADE
                                                        ELSE PR.PESO_LIQUIDO * L.QUANTIDADE END
                                                   * L.VALOR_UNITARIO, 2)
                                   ELSE L.VALOR_LINHA END AS VALOR_TOTAL) A
                  LEFT JOIN LATERAL (
                       SELECT G.ID_ITEM_GRUPO_ICMS, G.ALIQUOTA, CF.ALIQUOTA_IPI
                         FROM NUVRA_FIN.CLIENTE CLI
                         JOIN NUVRA_MAT.ESTADO EST ON EST.UF = CLI.UF
                         JOIN NUVRA_FIS.REGIAO_UF RUF ON RUF.CODIGO_REGIAO_UF = EST.CODIGO_REGIAO_UF
                         JOIN NUVRA_VEN.ITEM_GRUPO_ICMS G
                              ON G.ID_GRUPO_ICMS = PR.ID_GRUPO_ICMS
                             AND G.SEQUENCIAL_CATEGORIA_PEDIDO = P.SEQUENCIAL_CATEGORIA_PEDIDO
                             AND G.DESTINO = EST.CODIGO_REGIAO_UF
                         JOIN NUVRA_FIS.CLASSIFICACAO_FISCAL CF
                              ON CF.SEQUENCIAL_CLASSIFICACAO_FISCAL = PR.SEQUENCIAL_CLASSIFICACAO_FISCAL
                        WHERE CLI.CODIGO_CLIENTE = P.CODIGO_CLIENTE
                          AND CLI.SEQUENCIAL_REGIAO_VENDA = P.SEQUENCIAL_REGIAO_VENDA
                        ORDER BY G.ID_ITEM_GRUPO_ICMS
                        LIMIT 1) F ON TRUE) R) V
 ORDER BY V.SEQUENCIAL_ITEM_PEDIDO)");
    return LinhasSql(texto);
}

/*
 * Assembles the two SQL texts of the drill-down from shared fragments, without running them. The
 * filters are written once with slots; CondicoesVenda and CondicoesDevolucao fill them with the
 * columns of sold and of returned items, and the two public functions put the results into the
 * UNION ALL branches of their statement. The category marker is left in the text for the caller,
 * as are the named parameters. Nothing is cached or shared between calls, so they may come in any
 * order. A change to a common filter reaches four places: both branches of both statements.
 */
#include "ResumoVendasDetalheSql.h"

#include "ResumoVendasSql.h"

#include <QString>

#include <utility>
#include <vector>

namespace {

// Both statements are built from the pieces below, with slots ({NAME}) filled per branch. As in
// the summary statement, every parameter is cast where it is used, so that each name has one type
// wherever it occurs; sales rows alias the order P, return rows alias the return view P, so the
// category predicate spliced at the marker reads the same in both.

using Partes = std::vector<std::pair<QString, QString>>;

// Fills slots by plain text replacement, with no knowledge of SQL: a value lands exactly as given,
// so it must bring its own line breaks and brackets. A name without a slot in the text changes
// nothing, while a slot without an entry stays as {NAME} and would make the statement invalid. The
// text is taken by value, so the caller's string is left as it was.
QString Preenche(QString texto, const Partes &partes)
{
    // Each pass replaces all occurrences, which {OPERACAO} relies on, as it stands twice in the
    // common filters. The parts run in list order over the text built so far: a slot inside an
    // inserted value is filled only if its entry comes later in the list. The callers avoid
    // depending on this by passing values whose own slots are already filled.
    for (const auto &[nome, valor] : partes)
        texto.replace(QLatin1Char('{') + nome + QLatin1Char('}'), valor);
    return texto;
}

// The filters of the search that hold for sales and return rows alike. Region and team visibility
// take their strict forms here: a staff row whose region flag is neither 0 nor 1 sees no region,
// and seeing every order does not lift the team test.
const char *const CondicoesComuns = R"SQL(                 WHERE ((F.VISUALIZAR_REGIOES = 0
                         AND EXISTS (SELECT 1 FROM nuvra_fin.regiao_usuario RU
                                      WHERE RU.SEQUENCIAL_REGIAO_VENDA = P.SEQUENCIAL_REGIAO_VENDA
                                        AND RU.USUARIO = CAST(session_user AS varchar)))
                        OR F.VISUALIZAR_REGIOES = 1)
                   AND (P.ID_EQUIPE_VENDA IS NULL
                        OR EXISTS (SELECT 1 FROM nuvra_ven.equipe_venda_usuario EU
                                    WHERE EU.ID_EQUIPE_VENDA = P.ID_EQUIPE_VENDA
                                      AND EU.USERNAME = btrim(session_user)))
                   AND EXISTS (SELECT 1 FROM nuvra.clausula_in CI
                                WHERE CI.CHAVE = 2
                                  AND (CI.NUMERO = 0 OR CI.NUMERO = COALESCE(P.CODIGO_EMPRESA, 0)))
                   AND P.CODIGO_EMPRESA IN (SELECT EP.CODIGO_EMPRESA FROM nuvra.empresas_permitidas EP)
                   AND {PERIODO} BETWEEN CAST(:DATA_INICIAL AS date) AND CAST(:DATA_FINAL AS date)
                   AND (CAST(:SEQUENCIAL_REGIAO_VENDA AS numeric) = 0
                        OR P.SEQUENCIAL_REGIAO_VENDA = CAST(:SEQUENCIAL_REGIAO_VENDA AS numeric))
                   AND (CAST(:GRUPO_VENDA AS numeric) <> 1
                        OR {GRUPO} IN (SELECT CI.NUMERO FROM nuvra.clausula_in CI WHERE CI.CHAVE = 1))
                   AND (CAST(:CODIGO_REPRESENTANTE AS numeric) = 0
                        OR P.CODIGO_REPRESENTANTE = CAST(:CODIGO_REPRESENTANTE AS numeric))
                   AND (CAST(:CODIGO_CLIENTE AS numeric) = 0
                        OR (CAST(:INCLUIR_REDE AS numeric) = 0
                            AND P.CODIGO_CLIENTE = CAST(:CODIGO_CLIENTE AS numeric))
                        OR (CAST(:INCLUIR_REDE AS numeric) = 1
                            AND P.CODIGO_CLIENTE IN (
                                -- the chosen client's network: its CNPJ and its head office's
                                SELECT CL.CODIGO_CLIENTE
                                  FROM nuvra_fin.cliente CL
                                 CROSS JOIN (SELECT NULLIF(CAST(:CGC_CLIENTE AS varchar), '') AS CGC) R
                                 WHERE R.CGC IN (CL.CGC, CL.CGC_MATRIZ)
                                    OR EXISTS (SELECT 1 FROM nuvra_fin.cliente M
                                                WHERE M.CGC = R.CGC
                                                  AND M.CGC_MATRIZ IN (CL.CGC, CL.CGC_MATRIZ)))))
                   AND {EQUIPE}
                   AND (CAST(:CATEGORIA AS numeric) <> 1
                        OR (1 = 1
                            /*FILTRO_CAT*/
                           ))
                   AND (CAST(:CATEGORIA AS numeric) = 1
                        OR CAST(:OPERACAO AS varchar) = '0'
                        OR (CAST(:OPERACAO AS varchar) = 'V' AND {OPERACAO} = 'V')
                        OR (CAST(:OPERACAO AS varchar) = 'VR' AND {OPERACAO} IN ('V', 'R')))
)SQL";

// The sales team filter with the route through the team's members for orders without a team.
const char *const EquipeComMembros = R"SQL(CASE WHEN P.ID_EQUIPE_VENDA IS NOT NULL
                            THEN CAST(:CODIGO_EQUIPE_VENDA AS numeric) = 0
                                 OR COALESCE({CODIGO_EQUIPE}, 0) = CAST(:CODIGO_EQUIPE_VENDA AS numeric)
                            ELSE CAST(:CODIGO_EQUIPE_VENDA AS numeric) = 0
                                 OR EXISTS (SELECT 1 FROM nuvra_ven.equipe_venda_membro EM
                                              JOIN nuvra_ven.equipe_venda E2 ON E2.ID_EQUIPE_VENDA = EM.ID_EQUIPE_VENDA
                                             WHERE E2.CODIGO_EQUIPE_VENDA = CAST(:CODIGO_EQUIPE_VENDA AS numeric)
                                               AND EM.CODIGO_REPRESENTANTE = P.CODIGO_REPRESENTANTE) END)SQL";

// The sales team filter on the order's team code alone.
const char *const EquipeDoPedido = R"SQL((CAST(:CODIGO_EQUIPE_VENDA AS numeric) = 0
                        OR COALESCE({CODIGO_EQUIPE}, 0) = CAST(:CODIGO_EQUIPE_VENDA AS numeric)))SQL";

// What a sold item joins, its kept facts among them. An agent whose invoicing flag is unset counts
// as one who is not invoiced, as in the summary, so that the drill-down adds up to the summary's
// row.
const char *const JuncoesVenda
    = R"SQL(                  JOIN nuvra_ven.pedido P ON P.SEQUENCIAL_PEDIDO = I.SEQUENCIAL_PEDIDO
                  JOIN nuvra_ven.linha L ON L.SEQUENCIAL_LINHA = PR.SEQUENCIAL_LINHA
                  JOIN nuvra_ven.categoria_pedido C ON C.SEQUENCIAL_CATEGORIA_PEDIDO = P.SEQUENCIAL_CATEGORIA_PEDIDO
                  JOIN nuvra_fin.regiao_venda RV ON RV.SEQUENCIAL_REGIAO_VENDA = P.SEQUENCIAL_REGIAO_VENDA
                  JOIN nuvra_fin.representante RE ON RE.CODIGO_REPRESENTANTE = P.CODIGO_REPRESENTANTE
                  JOIN nuvra_rh.funcionario F ON F.USERNAME = CAST(session_user AS varchar)
                  LEFT JOIN nuvra_fin.tipo_comissao TC ON TC.ID_TIPO_COMISSAO = RE.ID_TIPO_COMISSAO
                  LEFT JOIN nuvra_fis.classificacao_fiscal CF
                         ON CF.SEQUENCIAL_CLASSIFICACAO_FISCAL = PR.SEQUENCIAL_CLASSIFICACAO_FISCAL
                  LEFT JOIN nuvra_ven.equipe_venda EV ON EV.ID_EQUIPE_VENDA = P.ID_EQUIPE_VENDA
                  -- the item's facts kept with it: its share of the order's invoice discounts
                  -- and of its product's invoiced IPI and freight, as the summary adds them up
                  JOIN nuvra_ven.item_pedido_resumo IR ON IR.SEQUENCIAL_ITEM_PEDIDO = I.SEQUENCIAL_ITEM_PEDIDO
)SQL";

// Agents with FATURAR = 1 count only the items whose note is issued; for the others, the flag NULL
// or 0 included, the first test is already true. For example, NULL becomes 0, 0 <> 1 holds and the
// item stays, whereas 1 with NOTA_EMITIDA false drops it. The piece starts with AND, so it has to
// follow a WHERE, and it uses the aliases RE and IR, which JuncoesVenda supplies and the return
// branches do not have.
const char *const FiltroFaturar
    = R"SQL(                   AND (COALESCE(RE.FATURAR, 0) <> 1 OR IR.NOTA_EMITIDA)
)SQL";

// Builds the whole WHERE clause of a sales branch from the common filters plus the invoicing test.
// The aliases it uses (P, F, C, RV, EV, RE, IR) come from JuncoesVenda, so the two pieces belong
// in the same branch. The text ends in a line break and an open list of conditions, which lets the
// statement add its product and line tests with a further AND. `equipe` is one of the two team
// filters, still holding its own slot.
QString CondicoesVenda(const char *equipe)
{
    // EV is joined with LEFT JOIN, so this column is NULL for an order without a team, and the
    // filters turn that into 0. With team 7 chosen, such an order fails 0 = 7 under EquipeDoPedido
    // and is left out; EquipeComMembros does not compare the code there but asks whether the
    // order's agent is a member of team 7.
    const QString codigoEquipe = QStringLiteral("EV.CODIGO_EQUIPE_VENDA");
    // Cutting the invoice time down to the day keeps the last day whole: an order invoiced at
    // 15:30 on DATA_FINAL would otherwise lie after that day's midnight and fall out of the
    // BETWEEN. An order without an invoice date gives NULL and is left out. The sales group is the
    // region's, else the team's, else 0: a region without a group and a team in group 4 give 4.
    // The team filter is filled by an inner call because the outer list has no entry for its slot.
    return Preenche(QString::fromUtf8(CondicoesComuns),
                    {{QStringLiteral("PERIODO"),
                      QStringLiteral("date_trunc('day', P.DATA_FATURAMENTO)")},
                     {QStringLiteral("GRUPO"),
                      QStringLiteral(
                          "COALESCE(RV.ID_GRUPO_REGIAO_VENDA, EV.ID_GRUPO_REGIAO_VENDA, 0)")},
                     {QStringLiteral("EQUIPE"),
                      Preenche(QString::fromUtf8(equipe),
                               {{QStringLiteral("CODIGO_EQUIPE"), codigoEquipe}})},
                     {QStringLiteral("OPERACAO"), QStringLiteral("C.OPERACAO")}})
           + QString::fromUtf8(FiltroFaturar);
}

// Builds the WHERE clause of a return branch, with the same filters as for sales but other columns
// behind the slots. The view row, aliased P, carries its own group, team code and operation, so
// only F has to be joined besides it. The invoicing test is not added, since the branch has
// neither RE nor IR. As with sales, the text ends so that the statement can go on with AND.
QString CondicoesDevolucao(const char *equipe)
{
    // Returns are placed in the period by DATA_LIVRO, not by the invoice date of the order, so a
    // return can fall in a period in which its sale does not. The closing test on
    // DESCONSIDERAR_DEVOLUCOES does not depend on the row: 0 leaves the branch as it is and 1
    // empties it, and the UNION ALL then yields sales alone without a second form of the
    // statement.
    return Preenche(QString::fromUtf8(CondicoesComuns),
                    {{QStringLiteral("PERIODO"), QStringLiteral("P.DATA_LIVRO")},
                     {QStringLiteral("GRUPO"),
                      QStringLiteral("COALESCE(P.ID_GRUPO_REGIAO_VENDA, 0)")},
                     {QStringLiteral("EQUIPE"),
                      Preenche(QString::fromUtf8(equipe),
                               {{QStringLiteral("CODIGO_EQUIPE"),
                                 QStringLiteral("P.CODIGO_EQUIPE_VENDA")}})},
                     {QStringLiteral("OPERACAO"), QStringLiteral("P.OPERACAO")}})
           + QStringLiteral(
               "                   AND CAST(:DESCONSIDERAR_DEVOLUCOES AS numeric) = 0\n");
}

// Sold items enter with positive weight and total, returned ones with negative, and the outer
// query adds them up per order. Items of 200 and 100 with a contractual discount of 5 have a rate
// of 0.05: 300 - 15 = 285, and at 30 kg the average is 9.50. An order returned in full comes to 0
// and is dropped by HAVING. The zero-weight cases keep the average from dividing by zero. The
// agent's and client's names are part of the grouping, so both branches must deliver them alike or
// one order would split into two rows.
const char *const TextoPedidos = R"SQL(SELECT /*PRG 335*/
       R.DATA_EMISSAO,
       R.NUMERO_PEDIDO,
       R.SEQUENCIAL_PEDIDO,
       R.CODIGO_REPRESENTANTE,
       R.CODIGO_EMPRESA,
       R.REPRESENTANTE,
       R.CODIGO_CLIENTE,
       R.CLIENTE,
       R.DATA_INICIAL,
       R.DATA_FINAL,
       SUM(R.PESO) AS PESO,
       SUM(R.VALOR) AS VALOR,
       SUM(R.VALOR_TOTAL) - SUM(R.VALOR_TOTAL * R.PORCENTAGEM_ABATIMENTO) AS VALOR_TOTAL,
       CASE WHEN SUM(R.PESO) = 0 THEN 0
            ELSE round(nuvra_ven.prazo_medio_pedido(R.SEQUENCIAL_PEDIDO), 2) END AS PRAZO_MEDIO,
       CASE WHEN SUM(R.PESO) = 0 THEN 0
            ELSE round((SUM(R.VALOR_TOTAL) - SUM(R.VALOR_TOTAL * R.PORCENTAGEM_ABATIMENTO)) / SUM(R.PESO), 2)
       END AS VALOR_MEDIO
  FROM (
        -- one row per sold item of the product
        SELECT P.DATA_EMISSAO,
               P.NUMERO_PEDIDO,
               P.SEQUENCIAL_PEDIDO,
               P.CODIGO_REPRESENTANTE,
               P.CODIGO_EMPRESA,
               RE.RAZAO_SOCIAL AS REPRESENTANTE,
               P.CODIGO_CLIENTE,
               CL.RAZAO_SOCIAL AS CLIENTE,
               CAST(:DATA_INICIAL AS date) AS DATA_INICIAL,
               CAST(:DATA_FINAL AS date) AS DATA_FINAL,
               round(COALESCE(I.QUANTIDADE_PESO, 0), 2) AS PESO,
               I.VALOR_UNITARIO AS VALOR,
               IR.VALOR AS VALOR_TOTAL,
               CASE WHEN CAST(:DESCONTAR_ACORDO_COMERCIAL AS numeric) = 0 THEN 0
                    ELSE round(COALESCE(I.DESCONTO_CONTRATUAL, 0) / 100, 2) END AS PORCENTAGEM_ABATIMENTO
          FROM nuvra_ven.item_pedido I
          JOIN nuvra_ven.produto PR ON PR.SEQUENCIAL_PRODUTO = I.SEQUENCIAL_PRODUTO
{JUNCOES_VENDA}          JOIN nuvra_fin.cliente CL ON CL.CODIGO_CLIENTE = P.CODIGO_CLIENTE
{CONDICOES_VENDA}                   AND I.SEQUENCIAL_PRODUTO = CAST(:CODIGO_PRODUTO AS numeric)
                   AND PR.SEQUENCIAL_LINHA = CAST(:SEQUENCIAL_LINHA AS numeric)
        UNION ALL
        -- one row per returned item of the product
        SELECT P.DATA_EMISSAO,
               P.NUMERO_PEDIDO,
               P.SEQUENCIAL_PEDIDO,
               P.CODIGO_REPRESENTANTE,
               P.CODIGO_EMPRESA,
               P.RAZAO_SOCIAL_REPRESENTANTE AS REPRESENTANTE,
               P.CODIGO_CLIENTE,
               P.RAZAO_SOCIAL_CLIENTE AS CLIENTE,
               CAST(:DATA_INICIAL AS date) AS DATA_INICIAL,
               CAST(:DATA_FINAL AS date) AS DATA_FINAL,
               -COALESCE(P.DEVOLUCAO_PESO, 0) AS PESO,
               P.VALOR_UNITARIO_ITEM AS VALOR,
               -COALESCE(P.DEVOLUCAO_VENDA, 0) AS VALOR_TOTAL,
               0 AS PORCENTAGEM_ABATIMENTO
          FROM nuvra_ven.v_devolucao_venda P
          JOIN nuvra_rh.funcionario F ON F.USERNAME = CAST(session_user AS varchar)
{CONDICOES_DEVOLUCAO}                   AND EXISTS (SELECT 1 FROM nuvra_mat.item_entrada IE
                                WHERE IE.SEQUENCIAL_NOTA_ENTRADA = P.SEQUENCIAL_NOTA_ENTRADA
                                  AND IE.CODIGO_MATERIAL = P.CODIGO_MATERIAL)
                   AND P.SEQUENCIAL_PRODUTO = CAST(:CODIGO_PRODUTO AS numeric)
                   AND P.SEQUENCIAL_LINHA = CAST(:SEQUENCIAL_LINHA AS numeric)
       ) R
 GROUP BY R.DATA_EMISSAO,
          R.NUMERO_PEDIDO,
          R.SEQUENCIAL_PEDIDO,
          R.CODIGO_REPRESENTANTE,
          R.CODIGO_EMPRESA,
          R.REPRESENTANTE,
          R.CODIGO_CLIENTE,
          R.CLIENTE,
          R.DATA_INICIAL,
          R.DATA_FINAL
HAVING SUM(R.VALOR_TOTAL) - SUM(R.VALOR_TOTAL * R.PORCENTAGEM_ABATIMENTO) <> 0)SQL";

// The chart's sales rows count an item under the product it is invoiced as; only an item
// invoiced as itself brings the IPI and freight of its invoices, and the value the fold into
// "OUTROS" adds leaves those out. An agent paid "over" the table sells at table price.
const char *const TextoGrafico = R"SQL(SELECT /*PRG 335*/
       K.SEQUENCIAL_LINHA,
       K.LINHA,
       CASE WHEN K.GRUPO <= {NO_GRAFICO} THEN MAX(K.SEQUENCIAL_PRODUTO) ELSE 0 END AS SEQUENCIAL_PRODUTO,
       CASE WHEN K.GRUPO <= {NO_GRAFICO} THEN MAX(K.NOME) ELSE 'OUTROS' END AS NOME,
       CASE WHEN K.GRUPO <= {NO_GRAFICO} THEN MAX(K.CODIGO_UNIDADE_MEDIDA) ELSE '' END AS CODIGO_UNIDADE_MEDIDA,
       SUM(K.QUANTIDADE) AS QUANTIDADE,
       CASE WHEN K.GRUPO <= {NO_GRAFICO} THEN SUM(K.VALOR) ELSE SUM(K.VALOR_OUTROS) END AS VALOR,
       SUM(K.PESO) AS PESO,
       SUM(K.PESO_MEDIO) AS PESO_MEDIO,
       SUM(K.PERCENTUAL) AS PERCENTUAL,
       SUM(K.PRAZO_MEDIO) AS PRAZO_MEDIO,
       K.DATA_INICIAL,
       K.DATA_FINAL
  FROM (SELECT Q.*,
               LEAST(ROW_NUMBER() OVER (ORDER BY Q.PERCENTUAL DESC, Q.NOME, Q.SEQUENCIAL_PRODUTO),
                     {NO_GRAFICO} + 1) AS GRUPO
          FROM (SELECT G.*,
                       round(G.PESO / G.DIAS, 2) AS PESO_MEDIO,
                       -- a line that weighs nothing in all gives every product a share of 0
                       CASE WHEN SUM(G.PESO) OVER () = 0 THEN 0
                            ELSE round(G.PESO * 100 / SUM(G.PESO) OVER (), 4) END AS PERCENTUAL
                  FROM (SELECT R.SEQUENCIAL_LINHA,
                               R.LINHA,
                               R.SEQUENCIAL_PRODUTO,
                               R.NOME,
                               R.CODIGO_UNIDADE_MEDIDA,
                               R.DATA_INICIAL,
                               R.DATA_FINAL,
                               CASE WHEN R.DATA_FINAL - R.DATA_INICIAL = 0 THEN 1
                                    ELSE R.DATA_FINAL - R.DATA_INICIAL END AS DIAS,
                               SUM(R.QUANTIDADE) AS QUANTIDADE,
                               SUM(R.PESO) AS PESO,
                               SUM(R.VALOR) - SUM(R.VALOR * R.PORCENTAGEM_ABATIMENTO) AS VALOR,
                               SUM(R.VALOR_OUTROS) - SUM(R.VALOR_OUTROS * R.PORCENTAGEM_ABATIMENTO) AS VALOR_OUTROS,
                               CASE WHEN SUM(R.PESO) = 0 THEN 0
                                    ELSE round(AVG(R.PRAZO_MEDIO), 2) END AS PRAZO_MEDIO
                          FROM (
                -- one row per sold item, under the product it is invoiced as
                SELECT L.SEQUENCIAL_LINHA,
                       to_char(L.CODIGO_LINHA, 'FM000') || ' - ' || L.DESCRICAO AS LINHA,
                       PR.SEQUENCIAL_PRODUTO,
                       PR.DESCRICAO AS NOME,
                       PR.CODIGO_UNIDADE_MEDIDA,
                       trunc(COALESCE(I.QUANTIDADE_EXPEDIDO, 0), 2) AS QUANTIDADE,
                       X.VALOR_ITEM
                       + CASE WHEN I.SEQUENCIAL_PRODUTO_FATURAMENTO IS NULL THEN IR.IPI_FRETE ELSE 0 END AS VALOR,
                       X.VALOR_ITEM AS VALOR_OUTROS,
                       round(COALESCE(I.QUANTIDADE_PESO, 0), 2) AS PESO,
                       CAST(:DATA_INICIAL AS date) AS DATA_INICIAL,
                       CAST(:DATA_FINAL AS date) AS DATA_FINAL,
                       round(CASE WHEN CAST(:DESCONTAR_ACORDO_COMERCIAL AS numeric) = 0 THEN 0
                                  WHEN TC.COMPOSICAO = 'O' THEN 0
                                  ELSE COALESCE(I.DESCONTO_CONTRATUAL, 0) / 100 END, 2) AS PORCENTAGEM_ABATIMENTO,
                       nuvra_ven.prazo_medio_pedido(P.SEQUENCIAL_PEDIDO) AS PRAZO_MEDIO
                  FROM nuvra_ven.item_pedido I
                  JOIN nuvra_ven.produto PR
                    ON PR.SEQUENCIAL_PRODUTO = COALESCE(I.SEQUENCIAL_PRODUTO_FATURAMENTO, I.SEQUENCIAL_PRODUTO)
{JUNCOES_VENDA}                 CROSS JOIN LATERAL (
                       SELECT CASE WHEN TC.COMPOSICAO = 'O' THEN I.VALOR_UNITARIO_TABELA
                                   ELSE I.VALOR_UNITARIO END AS PRECO) PC
                 CROSS JOIN LATERAL (
                       SELECT CASE WHEN PR.CODIGO_UNIDADE_MEDIDA <> 'KG'
                                   THEN I.QUANTIDADE_EXPEDIDO * PC.PRECO
                                   ELSE round(round(I.QUANTIDADE_PESO, 2) * PC.PRECO, 2) END AS BRUTO) B
                 CROSS JOIN LATERAL (
                       SELECT COALESCE(CASE WHEN COALESCE(CF.ALIQUOTA_IPI, 0) <> 0
                                            THEN B.BRUTO + B.BRUTO * CF.ALIQUOTA_IPI / 100
                                            ELSE B.BRUTO END, 0)
                              - IR.DESCONTO AS VALOR_ITEM) X
{CONDICOES_VENDA}                   AND PR.SEQUENCIAL_LINHA = CAST(:SEQUENCIAL_LINHA AS numeric)
                UNION ALL
                -- one row per returned item
                SELECT P.SEQUENCIAL_LINHA,
                       to_char(P.CODIGO_LINHA, 'FM000') || ' - ' || P.DESCRICAO_LINHA AS LINHA,
                       P.SEQUENCIAL_PRODUTO,
                       P.DESCRICAO_PRODUTO AS NOME,
                       P.CODIGO_UNIDADE_MEDIDA,
                       -COALESCE(P.QUANTIDADE, 0) AS QUANTIDADE,
                       -COALESCE(P.DEVOLUCAO_VENDA, 0) AS VALOR,
                       -COALESCE(P.DEVOLUCAO_VENDA, 0) AS VALOR_OUTROS,
                       -COALESCE(P.DEVOLUCAO_PESO, 0) AS PESO,
                       CAST(:DATA_INICIAL AS date) AS DATA_INICIAL,
                       CAST(:DATA_FINAL AS date) AS DATA_FINAL,
                       0 AS PORCENTAGEM_ABATIMENTO,
                       nuvra_ven.prazo_medio_pedido(P.SEQUENCIAL_PEDIDO) AS PRAZO_MEDIO
                  FROM nuvra_ven.v_devolucao_venda P
                  JOIN nuvra_rh.funcionario F ON F.USERNAME = CAST(session_user AS varchar)
{CONDICOES_DEVOLUCAO}                   AND P.SEQUENCIAL_LINHA = CAST(:SEQUENCIAL_LINHA AS numeric)
                               ) R
                         WHERE R.VALOR <> 0
                         GROUP BY R.SEQUENCIAL_LINHA,
                                  R.LINHA,
                                  R.SEQUENCIAL_PRODUTO,
                                  R.NOME,
                                  R.CODIGO_UNIDADE_MEDIDA,
                                  R.DATA_INICIAL,
                                  R.DATA_FINAL) G) Q) K
 GROUP BY K.SEQUENCIAL_LINHA,
          K.LINHA,
          K.GRUPO,
          K.DATA_INICIAL,
          K.DATA_FINAL
 ORDER BY PERCENTUAL DESC, K.GRUPO)SQL";

} // namespace

// Uses the team filter that also goes through the members, so orders without a team can still show
// up under a chosen one. The lines of the list must be joined again with line breaks: the text
// holds "--" comments, and joined by spaces the first of them would swallow the rest of the
// statement.
QStringList TextoPedidosProduto()
{
    // JuncoesVenda reads the line from PR, so the statement has to join PR before that slot. Here
    // PR is the product as sold, matching the test on I.SEQUENCIAL_PRODUTO. After the split the
    // category marker is an entry by itself, once for the sales and once for the returns.
    return Preenche(QString::fromUtf8(TextoPedidos),
                    {{QStringLiteral("JUNCOES_VENDA"), QString::fromUtf8(JuncoesVenda)},
                     {QStringLiteral("CONDICOES_VENDA"), CondicoesVenda(EquipeComMembros)},
                     {QStringLiteral("CONDICOES_DEVOLUCAO"), CondicoesDevolucao(EquipeComMembros)}})
        .split(QLatin1Char('\n'));
}

// Products are ranked by their share of the line's weight and the rank is capped at one above the
// limit. With 12 products and a limit of 9, ranks 10, 11 and 12 all become 10 and fold into one
// row, while groups 1 to 9 hold a single product each, so MAX just returns its value. Shares are
// worked out before the fold, hence "OUTROS" carries the sum of its products' shares. The result
// is sorted by share, so that row may stand above single products; on a tie it comes after them.
QStringList TextoGraficoProduto()
{
    // The limit goes into the text as a number, not as a parameter, and fills every {NO_GRAFICO}
    // alike; the ranking and the CASE tests must agree on it, or products would be folded under a
    // wrong name. PR is here the product the item is invoiced as, so it also decides the line an
    // item counts in. The team filter is the one on the order's code alone, in both branches.
    return Preenche(QString::fromUtf8(TextoGrafico),
                    {{QStringLiteral("JUNCOES_VENDA"), QString::fromUtf8(JuncoesVenda)},
                     {QStringLiteral("CONDICOES_VENDA"), CondicoesVenda(EquipeDoPedido)},
                     {QStringLiteral("CONDICOES_DEVOLUCAO"), CondicoesDevolucao(EquipeDoPedido)},
                     {QStringLiteral("NO_GRAFICO"), QString::number(ProdutosNoGrafico)}})
        .split(QLatin1Char('\n'));
}

#include "ResumoVendasSql.h"

#include "core/Error.h"

#include <map>

namespace {

// The statement is written once with slots ({NAME}) for what the two levels do differently.
//
// Every parameter is cast where it is used, so that each name has one type wherever it occurs.
// The line code reads "000" as on the ERP's original server, without the blank that server's
// number format keeps for the sign.

const char *const TextoBase = R"SQL(SELECT /*PRG 335*/
       CAST(session_user AS varchar) AS USUARIO,
{COLUNAS_SAIDA}
  FROM (SELECT R.SEQUENCIAL_LINHA,
               to_char(R.CODIGO_LINHA, 'FM000') || ' - ' || R.DESCRICAO_LINHA AS LINHA,
{GRUPO_PRODUTO_R}               SUM(R.QUANTIDADE) AS QUANTIDADE,
               SUM(R.PESO) AS PESO,
               SUM(R.VALORVENDA) AS VALORVENDA,
               SUM(R.VALOR) AS VALOR_BRUTO,
               SUM(R.VALOR) - SUM(R.ABATIMENTO) AS VALOR,
               SUM(R.PRAZO_MEDIO) / SUM(R.LINHAS) AS PRAZO_MEDIO
          FROM (
                -- Each branch sums its rows per group first (each row's values computed once, in
                -- a subquery kept apart by OFFSET 0, and rows whose two values are 0 left out);
                -- the outer level adds the two branches up. The averaged term is carried as a sum
                -- and a count of rows.
                SELECT V.SEQUENCIAL_LINHA,
                       V.CODIGO_LINHA,
                       V.DESCRICAO_LINHA,
{GRUPO_PRODUTO_V}{SOMAS_V}
                  FROM (
                -- one row per sold item
                SELECT L.SEQUENCIAL_LINHA,
                       L.CODIGO_LINHA,
                       L.DESCRICAO AS DESCRICAO_LINHA,
{PRODUTO_VENDA}                       trunc(COALESCE(I.QUANTIDADE_EXPEDIDO, 0), 2) AS QUANTIDADE,
                       round(COALESCE(I.QUANTIDADE_PESO, 0), 2) AS PESO,
                       COALESCE(CASE WHEN PR.CODIGO_UNIDADE_MEDIDA <> 'KG' THEN
                                         CASE WHEN X.IPI <> 0
                                              THEN I.QUANTIDADE_EXPEDIDO * I.VALOR_UNITARIO_TABELA
                                                   + I.QUANTIDADE_EXPEDIDO * I.VALOR_UNITARIO_TABELA * X.IPI / 100
                                              ELSE I.QUANTIDADE_EXPEDIDO * I.VALOR_UNITARIO_TABELA END
                                     WHEN X.IPI = 0 THEN
                                         round(round(I.QUANTIDADE_PESO, 2) * I.VALOR_UNITARIO_TABELA, 2)
                                     ELSE round(I.QUANTIDADE_PESO * I.VALOR_UNITARIO_TABELA, 2)
                                          + round(round(I.QUANTIDADE_PESO, 2) * I.VALOR_UNITARIO_TABELA, 2) * X.IPI / 100
                                END, 0)
                       - XD.DESCONTO AS VALORVENDA,
                       COALESCE(CASE WHEN X.IPI <> 0 THEN X.VALOR_ITEM + X.VALOR_ITEM * X.IPI / 100
                                     ELSE X.VALOR_ITEM END, 0)
                       - XD.DESCONTO
                       + XD.IPI_FRETE AS VALOR,
                       CASE WHEN CAST(:DESCONTAR_ACORDO_COMERCIAL AS numeric) = 0 THEN 0
                            WHEN P.COMPOSICAO = 'O' THEN 0
                            ELSE COALESCE(I.DESCONTO_CONTRATUAL, 0) / 100 END AS PORCENTAGEM_ABATIMENTO,
                       P.PRAZO_MEDIO
                  FROM (
                        -- the orders billed in the period that the filters and the user let through
                        SELECT P.SEQUENCIAL_PEDIDO,
                               TC.COMPOSICAO,
                               COALESCE(PZ.PRAZO_MEDIO, 0) AS PRAZO_MEDIO,
                               COALESCE(ND.DESCONTO, 0) AS DESCONTO,
                               OB.VALOR_ITENS,
                               OB.ITENS
                          FROM nuvra_ven.pedido P
                          JOIN nuvra_ven.categoria_pedido C
                            ON C.SEQUENCIAL_CATEGORIA_PEDIDO = P.SEQUENCIAL_CATEGORIA_PEDIDO
                          JOIN nuvra_fin.regiao_venda RV ON RV.SEQUENCIAL_REGIAO_VENDA = P.SEQUENCIAL_REGIAO_VENDA
                          JOIN nuvra_fin.representante RE ON RE.CODIGO_REPRESENTANTE = P.CODIGO_REPRESENTANTE
                          JOIN nuvra_rh.funcionario F ON F.USERNAME = CAST(session_user AS varchar)
                          LEFT JOIN nuvra_fin.tipo_comissao TC ON TC.ID_TIPO_COMISSAO = RE.ID_TIPO_COMISSAO
                          LEFT JOIN nuvra_ven.equipe_venda EV ON EV.ID_EQUIPE_VENDA = P.ID_EQUIPE_VENDA
                          LEFT JOIN nuvra_ven.v_prazo_medio_condicao PZ
                                 ON PZ.SEQUENCIAL_CONDICAO_PAGAMENTO = P.SEQUENCIAL_CONDICAO_PAGAMENTO
                          -- the discounts of the order's issued invoices
                          LEFT JOIN (SELECT NS.SEQUENCIAL_PEDIDO, SUM(D.VALOR) AS DESCONTO
                                       FROM nuvra_mat.nota_saida NS
                                       JOIN nuvra_mat.nota_saida_desconto D
                                         ON D.SEQUENCIAL_NOTA_SAIDA = NS.SEQUENCIAL_NOTA_SAIDA
                                      WHERE NS.SITUACAO = 'I'
                                      GROUP BY NS.SEQUENCIAL_PEDIDO) ND
                                 ON ND.SEQUENCIAL_PEDIDO = P.SEQUENCIAL_PEDIDO
                          -- the value of all the order's items, by which its discounts are shared
                          -- (read only for orders with a discount)
                          LEFT JOIN LATERAL (
                                SELECT SUM({VALOR_VENDA_I2}) AS VALOR_ITENS,
                                       COUNT(*) AS ITENS
                                  FROM nuvra_ven.item_pedido I2
                                  JOIN nuvra_ven.produto PR2 ON PR2.SEQUENCIAL_PRODUTO = I2.SEQUENCIAL_PRODUTO
                                 WHERE I2.SEQUENCIAL_PEDIDO = P.SEQUENCIAL_PEDIDO
                                   AND ND.DESCONTO IS NOT NULL) OB ON TRUE
                         WHERE date_trunc('day', P.DATA_FATURAMENTO) BETWEEN CAST(:DATA_INICIAL AS date)
                                                                         AND CAST(:DATA_FINAL AS date)
{CONDICOES_VENDA}
                           AND (COALESCE(RV.ID_GRUPO_REGIAO_VENDA, EV.ID_GRUPO_REGIAO_VENDA, 0) IN ({GRUPOS_DE_VENDA})
                                OR CAST(:GRUPO_VENDA AS numeric) <> 1)
                           AND (CAST(:CATEGORIA AS numeric) = 1
                                OR CAST(:OPERACAO AS varchar) = '0'
                                OR (CAST(:OPERACAO AS varchar) = 'V' AND C.OPERACAO = 'V')
                                OR (CAST(:OPERACAO AS varchar) = 'VR' AND C.OPERACAO IN ('V', 'R')))
                           AND {FILTRO_FATURAR}
                       ) P
                  JOIN nuvra_ven.item_pedido I ON I.SEQUENCIAL_PEDIDO = P.SEQUENCIAL_PEDIDO
                  JOIN nuvra_ven.produto PR ON PR.SEQUENCIAL_PRODUTO = I.SEQUENCIAL_PRODUTO
                  JOIN nuvra_ven.linha L ON L.SEQUENCIAL_LINHA = PR.SEQUENCIAL_LINHA
                  LEFT JOIN nuvra_fis.classificacao_fiscal CF
                         ON CF.SEQUENCIAL_CLASSIFICACAO_FISCAL = PR.SEQUENCIAL_CLASSIFICACAO_FISCAL
                  -- IPI and freight charged on the issued invoices of the order for the item's product
                  LEFT JOIN (SELECT NS.SEQUENCIAL_PEDIDO, NP.SEQUENCIAL_PRODUTO,
                                    SUM(COALESCE(NP.VALOR_IPI, 0) + COALESCE(NP.VALOR_FRETE, 0)) AS IPI_FRETE
                               FROM nuvra_mat.nota_saida NS
                               JOIN nuvra_ven.item_saida_produto NP
                                 ON NP.SEQUENCIAL_NOTA_SAIDA = NS.SEQUENCIAL_NOTA_SAIDA
                              WHERE (NP.VALOR_IPI <> 0 OR NP.VALOR_FRETE <> 0)
                                AND NS.SITUACAO = 'I'
                                AND NS.SEQUENCIAL_PEDIDO IN ({PEDIDOS_DO_PERIODO})
                              GROUP BY NS.SEQUENCIAL_PEDIDO, NP.SEQUENCIAL_PRODUTO) NI
                         ON NI.SEQUENCIAL_PEDIDO = P.SEQUENCIAL_PEDIDO
                        AND NI.SEQUENCIAL_PRODUTO = I.SEQUENCIAL_PRODUTO
                 -- the value of the order's items of the product, by which that IPI and freight
                 -- are shared (read only where there is some)
                 LEFT JOIN LATERAL (
                       SELECT SUM({VALOR_VENDA_I3}) AS VALOR_ITENS,
                              COUNT(*) AS ITENS
                         FROM nuvra_ven.item_pedido I3
                         JOIN nuvra_ven.produto PR3 ON PR3.SEQUENCIAL_PRODUTO = I3.SEQUENCIAL_PRODUTO
                        WHERE I3.SEQUENCIAL_PEDIDO = P.SEQUENCIAL_PEDIDO
                          AND I3.SEQUENCIAL_PRODUTO = I.SEQUENCIAL_PRODUTO
                          AND NI.IPI_FRETE IS NOT NULL) NV ON TRUE
                 CROSS JOIN LATERAL (
                       SELECT COALESCE(CF.ALIQUOTA_IPI, 0) AS IPI,
                              {VALOR_VENDA_I} AS VALOR_ITEM) X
                 -- the item's share of the order's invoice discounts, and of the IPI and freight
                 -- of its product, in proportion to its value (in equal parts when the items are
                 -- worth nothing), so that each amount counts once however many items share it
                 CROSS JOIN LATERAL (
                       SELECT {PARTE_DESCONTO} AS DESCONTO,
                              {PARTE_IPI_FRETE} AS IPI_FRETE) XD
{FILTRO_LINHA_VENDA}
                OFFSET 0) V
                 WHERE V.VALOR <> 0 OR V.VALORVENDA <> 0
                 GROUP BY V.SEQUENCIAL_LINHA,
{GRUPO_PRODUTO_V}                          V.CODIGO_LINHA,
                          V.DESCRICAO_LINHA
                UNION ALL
                SELECT D.SEQUENCIAL_LINHA,
                       D.CODIGO_LINHA,
                       D.DESCRICAO_LINHA,
{GRUPO_PRODUTO_D}{SOMAS_D}
                  FROM (
                -- one row per returned item
                SELECT P.SEQUENCIAL_LINHA,
                       P.CODIGO_LINHA,
                       P.DESCRICAO_LINHA,
{PRODUTO_DEVOLUCAO}                       -COALESCE(P.QUANTIDADE, 0) AS QUANTIDADE,
                       -COALESCE(P.DEVOLUCAO_PESO, 0) AS PESO,
                       -COALESCE(P.DEVOLUCAO_VENDA, 0) AS VALORVENDA,
                       -COALESCE(P.DEVOLUCAO_VENDA, 0) AS VALOR,
                       0 AS PORCENTAGEM_ABATIMENTO,
                       PZ.PRAZO_MEDIO
                  FROM nuvra_ven.v_devolucao_venda P
                  JOIN nuvra_rh.funcionario F ON F.USERNAME = CAST(session_user AS varchar)
                  LEFT JOIN nuvra_ven.v_prazo_medio_pedido PZ ON PZ.SEQUENCIAL_PEDIDO = P.SEQUENCIAL_PEDIDO
                 WHERE P.DATA_LIVRO BETWEEN CAST(:DATA_INICIAL AS date) AND CAST(:DATA_FINAL AS date)
                   AND CAST(:DESCONSIDERAR_DEVOLUCOES AS numeric) = 0
                   AND EXISTS (SELECT 1 FROM nuvra_mat.item_entrada IE
                                WHERE IE.SEQUENCIAL_NOTA_ENTRADA = P.SEQUENCIAL_NOTA_ENTRADA
                                  AND IE.CODIGO_MATERIAL = P.CODIGO_MATERIAL)
{CONDICOES_DEVOLUCAO}
                   AND (COALESCE(P.ID_GRUPO_REGIAO_VENDA, 0) IN ({GRUPOS_DE_VENDA})
                        OR CAST(:GRUPO_VENDA AS numeric) <> 1)
                   AND (CAST(:CATEGORIA AS numeric) = 1
                        OR CAST(:OPERACAO AS varchar) = '0'
                        OR (CAST(:OPERACAO AS varchar) = 'V' AND P.OPERACAO = 'V')
                        OR (CAST(:OPERACAO AS varchar) = 'VR' AND P.OPERACAO IN ('V', 'R')))
{FILTRO_LINHA_DEVOLUCAO}
                OFFSET 0) D
                 WHERE D.VALOR <> 0 OR D.VALORVENDA <> 0
                 GROUP BY D.SEQUENCIAL_LINHA,
{GRUPO_PRODUTO_D}                          D.CODIGO_LINHA,
                          D.DESCRICAO_LINHA
               ) R
         GROUP BY R.SEQUENCIAL_LINHA,
{GRUPO_PRODUTO_R}                  R.CODIGO_LINHA,
                  R.DESCRICAO_LINHA
        HAVING SUM(R.VALOR) <> 0 OR SUM(R.VALORVENDA) <> 0) G
 ORDER BY {ORDEM})SQL";

// The sums of one branch over its rows (alias %1).
const char *const Somas = R"SQL(                       SUM(%1.QUANTIDADE) AS QUANTIDADE,
                       SUM(%1.PESO) AS PESO,
                       SUM(%1.VALORVENDA) AS VALORVENDA,
                       SUM(%1.VALOR) AS VALOR,
                       CASE WHEN CAST(:DESCONTAR_ACORDO_COMERCIAL AS numeric) = 0 THEN 0
                            ELSE SUM(%1.VALOR * %1.PORCENTAGEM_ABATIMENTO) END AS ABATIMENTO,
                       SUM(%1.PRAZO_MEDIO) AS PRAZO_MEDIO,
                       COUNT(*) AS LINHAS)SQL";

// What both branches ask of an order (on the columns of the order or of the return view, both
// under the alias P): the regions and teams the user may see, the chosen companies, region,
// agent, client, team and categories.
const char *const CondicoesComuns = R"SQL(                   AND (F.VISUALIZAR_REGIOES = 1
                        OR EXISTS (SELECT 1 FROM nuvra_fin.regiao_usuario RU
                                    WHERE RU.SEQUENCIAL_REGIAO_VENDA = P.SEQUENCIAL_REGIAO_VENDA
                                      AND RU.USUARIO = CAST(session_user AS varchar)))
                   AND (F.VISUALIZAR_PEDIDOS = 1
                        OR P.ID_EQUIPE_VENDA IS NULL
                        OR EXISTS (SELECT 1 FROM nuvra_ven.equipe_venda_usuario EU
                                    WHERE EU.ID_EQUIPE_VENDA = P.ID_EQUIPE_VENDA
                                      AND EU.USERNAME = btrim(session_user)))
                   AND (COALESCE(P.CODIGO_EMPRESA, 0) IN (SELECT CI.NUMERO FROM nuvra.clausula_in CI WHERE CI.CHAVE = 2)
                        OR EXISTS (SELECT 1 FROM nuvra.clausula_in CI WHERE CI.CHAVE = 2 AND CI.NUMERO = 0))
                   AND P.CODIGO_EMPRESA IN (SELECT EP.CODIGO_EMPRESA FROM nuvra.empresas_permitidas EP)
                   AND (CAST(:SEQUENCIAL_REGIAO_VENDA AS numeric) = 0
                        OR P.SEQUENCIAL_REGIAO_VENDA = CAST(:SEQUENCIAL_REGIAO_VENDA AS numeric))
                   AND (CAST(:CODIGO_REPRESENTANTE AS numeric) = 0
                        OR P.CODIGO_REPRESENTANTE = CAST(:CODIGO_REPRESENTANTE AS numeric))
                   AND (CAST(:CODIGO_CLIENTE AS numeric) = 0
                        OR (CAST(:INCLUIR_REDE AS numeric) = 0 AND P.CODIGO_CLIENTE = CAST(:CODIGO_CLIENTE AS numeric))
                        OR (CAST(:INCLUIR_REDE AS numeric) = 1
                            AND P.CODIGO_CLIENTE IN (
                                SELECT CL.CODIGO_CLIENTE FROM nuvra_fin.cliente CL
                                 WHERE CL.CGC = NULLIF(CAST(:CGC_CLIENTE AS varchar), '')
                                    OR CL.CGC_MATRIZ = NULLIF(CAST(:CGC_CLIENTE AS varchar), '')
                                    OR CL.CGC IN (SELECT M.CGC_MATRIZ FROM nuvra_fin.cliente M
                                                   WHERE M.CGC = NULLIF(CAST(:CGC_CLIENTE AS varchar), ''))
                                    OR CL.CGC_MATRIZ IN (SELECT M.CGC_MATRIZ FROM nuvra_fin.cliente M
                                                          WHERE M.CGC = NULLIF(CAST(:CGC_CLIENTE AS varchar), '')))))
                   AND (CAST(:CODIGO_EQUIPE_VENDA AS numeric) = 0
                        OR (P.ID_EQUIPE_VENDA IS NOT NULL
                            AND COALESCE(%1, 0) = CAST(:CODIGO_EQUIPE_VENDA AS numeric))
                        OR (P.ID_EQUIPE_VENDA IS NULL
                            AND EXISTS (SELECT 1 FROM nuvra_ven.equipe_venda_membro EM
                                          JOIN nuvra_ven.equipe_venda E2 ON E2.ID_EQUIPE_VENDA = EM.ID_EQUIPE_VENDA
                                         WHERE E2.CODIGO_EQUIPE_VENDA = CAST(:CODIGO_EQUIPE_VENDA AS numeric)
                                           AND EM.CODIGO_REPRESENTANTE = P.CODIGO_REPRESENTANTE)))
                   AND (CAST(:CATEGORIA AS numeric) <> 1
                        OR (1 = 1
                            /*FILTRO_CAT*/
                           )))SQL";

// The orders billed in the period, to narrow what is summed up per order before the join.
const char *const PedidosDoPeriodo
    = "SELECT PP.SEQUENCIAL_PEDIDO FROM nuvra_ven.pedido PP"
      " WHERE date_trunc('day', PP.DATA_FATURAMENTO)"
      " BETWEEN CAST(:DATA_INICIAL AS date) AND CAST(:DATA_FINAL AS date)";

const char *const GruposDeVenda = "SELECT CI.NUMERO FROM nuvra.clausula_in CI WHERE CI.CHAVE = 1";

// The output per group; the totals run over every group of the result.
const char *const ColunasSaida = R"SQL(       G.SEQUENCIAL_LINHA,
       G.LINHA,
{PRODUTO_SAIDA}       G.QUANTIDADE,
       G.PESO,
       G.VALORVENDA,
       G.VALOR,
       CAST(:DATA_INICIAL AS date) AS DATA_INICIAL,
       CAST(:DATA_FINAL AS date) AS DATA_FINAL,
       SUM(G.QUANTIDADE) OVER () AS QUANTIDADE_TOTAL,
       SUM(G.VALOR) OVER () AS VALOR_TOTAL,
       SUM(G.VALORVENDA) OVER () AS VALOR_TOTAL_VENDA,
       SUM(G.PESO) OVER () AS PESO_TOTAL,
       round(G.PESO / CASE WHEN CAST(:DATA_FINAL AS date) = CAST(:DATA_INICIAL AS date) THEN 1
                           ELSE CAST(:DATA_FINAL AS date) - CAST(:DATA_INICIAL AS date) END, 2) AS PESO_MEDIO,
       CASE WHEN G.PESO = 0 OR SUM(G.PESO) OVER () = 0 THEN 0
            ELSE round(G.PESO * 100 / SUM(G.PESO) OVER (), 4) END AS PERCENTUAL_PESO,
       CASE WHEN G.VALOR_BRUTO = 0 OR SUM(G.VALOR) OVER () = 0 THEN 0
            ELSE round(G.VALOR * 100 / SUM(G.VALOR) OVER (), 4) END AS PERCENTUAL_VALOR,
       CASE WHEN G.PESO = 0 THEN 0 ELSE round(G.VALOR / G.PESO, 2) END AS PRECO_MEDIO,
       CASE WHEN G.PESO = 0 THEN 0 ELSE round(G.PRAZO_MEDIO, 2) END AS PRAZO_MEDIO)SQL";

QString Preenche(QString texto, const std::map<QString, QString> &partes)
{
    for (const auto &[nome, valor] : partes)
        texto.replace(QLatin1Char('{') + nome + QLatin1Char('}'), valor);
    return texto;
}

/// The conditions both branches share; `indent` moves them to the depth of the branch.
QString Condicoes(const QString &codigoEquipe, int indent)
{
    QString texto = QString::fromUtf8(CondicoesComuns).arg(codigoEquipe);
    return texto.replace(QLatin1Char('\n'), QLatin1Char('\n') + QString(indent, QLatin1Char(' ')))
        .prepend(QString(indent, QLatin1Char(' ')));
}

/// Where the level narrows the rows of a branch: the line predicate at the line level, the chosen
/// line at the product level. `conector` is WHERE or AND, as the branch needs.
QString FiltroNivel(NivelResumoVendas nivel, const QString &conector, const QString &linha)
{
    if (nivel == NivelResumoVendas::Linha)
        return QStringLiteral("                 %1 (1 = 1\n"
                              "                        /*FILTRO*/\n"
                              "                       )")
            .arg(conector);
    return QStringLiteral("                 %1 %2 = CAST(:SEQUENCIAL_LINHA AS numeric)")
        .arg(conector, linha);
}

} // namespace

QString ValorVendaItemSql(const QString &item, const QString &produto)
{
    return QStringLiteral("CASE WHEN %2.CODIGO_UNIDADE_MEDIDA <> 'KG'"
                          " THEN round(round(%1.QUANTIDADE_EXPEDIDO, 2) * %1.VALOR_UNITARIO, 2)"
                          " ELSE round(%1.QUANTIDADE_PESO * %1.VALOR_UNITARIO, 2) END")
        .arg(item, produto);
}

QString ParteDoItemSql(const QString &montante,
                       const QString &valorItem,
                       const QString &valorItens,
                       const QString &itens)
{
    return QStringLiteral("CASE WHEN COALESCE(%1, 0) = 0 THEN 0"
                          " WHEN COALESCE(%3, 0) <> 0 THEN %1 * COALESCE(%2, 0) / %3"
                          " ELSE %1 / %4 END")
        .arg(montante, valorItem, valorItens, itens);
}

QStringList TextoResumoVendas(NivelResumoVendas nivel)
{
    const bool produto = nivel == NivelResumoVendas::Produto;
    std::map<QString, QString> partes;
    partes[QStringLiteral("CONDICOES_VENDA")] = Condicoes(QStringLiteral("EV.CODIGO_EQUIPE_VENDA"),
                                                          8);
    partes[QStringLiteral("CONDICOES_DEVOLUCAO")] = Condicoes(QStringLiteral(
                                                                  "P.CODIGO_EQUIPE_VENDA"),
                                                              0);
    partes[QStringLiteral("FILTRO_LINHA_VENDA")]
        = FiltroNivel(nivel, QStringLiteral("WHERE"), QStringLiteral("L.SEQUENCIAL_LINHA"));
    partes[QStringLiteral("FILTRO_LINHA_DEVOLUCAO")]
        = FiltroNivel(nivel, QStringLiteral("  AND"), QStringLiteral("P.SEQUENCIAL_LINHA"));
    partes[QStringLiteral("PEDIDOS_DO_PERIODO")] = QString::fromUtf8(PedidosDoPeriodo);
    partes[QStringLiteral("VALOR_VENDA_I")] = ValorVendaItemSql(QStringLiteral("I"),
                                                                QStringLiteral("PR"));
    partes[QStringLiteral("VALOR_VENDA_I2")] = ValorVendaItemSql(QStringLiteral("I2"),
                                                                 QStringLiteral("PR2"));
    partes[QStringLiteral("VALOR_VENDA_I3")] = ValorVendaItemSql(QStringLiteral("I3"),
                                                                 QStringLiteral("PR3"));
    partes[QStringLiteral("PARTE_DESCONTO")] = ParteDoItemSql(QStringLiteral("P.DESCONTO"),
                                                              QStringLiteral("X.VALOR_ITEM"),
                                                              QStringLiteral("P.VALOR_ITENS"),
                                                              QStringLiteral("P.ITENS"));
    partes[QStringLiteral("PARTE_IPI_FRETE")] = ParteDoItemSql(QStringLiteral("NI.IPI_FRETE"),
                                                               QStringLiteral("X.VALOR_ITEM"),
                                                               QStringLiteral("NV.VALOR_ITENS"),
                                                               QStringLiteral("NV.ITENS"));
    partes[QStringLiteral("GRUPOS_DE_VENDA")] = QString::fromUtf8(GruposDeVenda);
    partes[QStringLiteral("SOMAS_V")] = QString::fromUtf8(Somas).arg(QLatin1String("V"));
    partes[QStringLiteral("SOMAS_D")] = QString::fromUtf8(Somas).arg(QLatin1String("D"));
    // An agent whose invoicing flag is unset is not invoiced, at both levels, so that a line's
    // products add up to the line.
    partes[QStringLiteral("FILTRO_FATURAR")] = QStringLiteral(
        "(COALESCE(RE.FATURAR, 0) <> 1\n"
        "                        OR EXISTS (SELECT 1 FROM nuvra_mat.nota_saida NF\n"
        "                                    WHERE NF.SEQUENCIAL_PEDIDO = P.SEQUENCIAL_PEDIDO "
        "AND NF.SITUACAO = 'I'))");
    if (!produto) {
        partes[QStringLiteral("COLUNAS_SAIDA")] = Preenche(QString::fromUtf8(ColunasSaida),
                                                           {{QStringLiteral("PRODUTO_SAIDA"), {}}});
        for (const char *alias : {"R", "V", "D"})
            partes[QStringLiteral("GRUPO_PRODUTO_") + QLatin1String(alias)] = {};
        partes[QStringLiteral("PRODUTO_VENDA")] = {};
        partes[QStringLiteral("PRODUTO_DEVOLUCAO")] = {};
        partes[QStringLiteral("ORDEM")] = QStringLiteral("PERCENTUAL_PESO DESC, G.LINHA");
    } else {
        partes[QStringLiteral("COLUNAS_SAIDA")]
            = Preenche(QString::fromUtf8(ColunasSaida),
                       {{QStringLiteral("PRODUTO_SAIDA"),
                         QStringLiteral("       G.CODIGO_PRODUTO,\n"
                                        "       G.SEQUENCIAL_PRODUTO,\n"
                                        "       G.NOME,\n"
                                        "       G.NOME_1,\n"
                                        "       G.DESCRICAO,\n"
                                        "       G.CODIGO_UNIDADE_MEDIDA,\n")}});
        for (const char *alias : {"R", "V", "D"}) {
            QString colunas;
            for (const char *coluna : {"SEQUENCIAL_PRODUTO",
                                       "CODIGO_PRODUTO",
                                       "NOME",
                                       "NOME_1",
                                       "CODIGO_UNIDADE_MEDIDA",
                                       "DESCRICAO"})
                colunas += QStringLiteral("                       %1.%2,\n")
                               .arg(QLatin1String(alias), QLatin1String(coluna));
            partes[QStringLiteral("GRUPO_PRODUTO_") + QLatin1String(alias)] = colunas;
        }
        partes[QStringLiteral("PRODUTO_VENDA")] = QStringLiteral(
            "                       PR.CODIGO_PRODUTO,\n"
            "                       PR.DESCRICAO AS NOME,\n"
            "                       PR.CODIGO_PRODUTO || ' - ' || PR.DESCRICAO AS NOME_1,\n"
            "                       PR.DESCRICAO,\n"
            "                       PR.CODIGO_UNIDADE_MEDIDA,\n"
            "                       PR.SEQUENCIAL_PRODUTO,\n");
        partes[QStringLiteral("PRODUTO_DEVOLUCAO")] = QStringLiteral(
            "                       P.CODIGO_PRODUTO,\n"
            "                       P.DESCRICAO_PRODUTO AS NOME,\n"
            "                       P.CODIGO_PRODUTO || ' - ' || P.DESCRICAO_PRODUTO AS NOME_1,\n"
            "                       P.DESCRICAO_PRODUTO AS DESCRICAO,\n"
            "                       P.CODIGO_UNIDADE_MEDIDA,\n"
            "                       P.SEQUENCIAL_PRODUTO,\n");
        partes[QStringLiteral("ORDEM")] = QStringLiteral("G.DESCRICAO, G.CODIGO_PRODUTO");
    }
    return Preenche(QString::fromUtf8(TextoBase), partes).split(QLatin1Char('\n'));
}

QString ListaCodigosInteiros(const QString &lista)
{
    QStringList codigos;
    for (const QString &elemento : lista.split(QLatin1Char(','))) {
        bool ok = false;
        const qint64 codigo = elemento.trimmed().toLongLong(&ok);
        if (!ok)
            throw erp::Error(QStringLiteral("'%1' não é um valor inteiro válido").arg(elemento));
        codigos << QString::number(codigo);
    }
    return codigos.join(QLatin1Char(','));
}

QString FiltroCategoria(bool considerar, const QString &lista)
{
    return QStringLiteral("AND (P.SEQUENCIAL_CATEGORIA_PEDIDO %1 (%2) )")
        .arg(considerar ? QStringLiteral("IN") : QStringLiteral("NOT IN"),
             ListaCodigosInteiros(lista));
}

QString FiltroLinha(bool considerar, const QString &lista)
{
    return QStringLiteral(" AND (CODIGO_LINHA %1 (%2))")
        .arg(considerar ? QStringLiteral("IN") : QStringLiteral("NOT IN"),
             ListaCodigosInteiros(lista));
}

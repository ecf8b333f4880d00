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
               R.LINHA,
{GRUPO_PRODUTO}               R.DATA_INICIAL,
               R.DATA_FINAL,
               CASE WHEN R.DATA_FINAL - R.DATA_INICIAL = 0 THEN 1
                    ELSE R.DATA_FINAL - R.DATA_INICIAL END AS DIAS,
               SUM(R.QUANTIDADE) AS QUANTIDADE,
               SUM(R.PESO) AS PESO,
               SUM(R.VALORVENDA) AS VALORVENDA,
               SUM(R.VALOR) AS VALOR_BRUTO,
               SUM(R.VALOR) - SUM(R.VALOR * R.PORCENTAGEM_ABATIMENTO) AS VALOR,
               AVG(R.PRAZO_MEDIO) AS PRAZO_MEDIO
          FROM (
                -- one row per sold item
                SELECT L.SEQUENCIAL_LINHA,
                       P.SEQUENCIAL_PEDIDO,
                       to_char(L.CODIGO_LINHA, 'FM000') || ' - ' || L.DESCRICAO AS LINHA,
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
                       - ND.DESCONTO AS VALORVENDA,
                       COALESCE(CASE WHEN X.IPI <> 0 THEN X.VALOR_ITEM + X.VALOR_ITEM * X.IPI / 100
                                     ELSE X.VALOR_ITEM END, 0)
                       - ND.DESCONTO
                       + NI.IPI_FRETE AS VALOR,
                       CASE WHEN CAST(:DESCONTAR_ACORDO_COMERCIAL AS numeric) = 0 THEN 0
                            WHEN TC.COMPOSICAO = 'O' THEN 0
                            ELSE COALESCE(I.DESCONTO_CONTRATUAL, 0) / 100 END AS PORCENTAGEM_ABATIMENTO,
                       CAST(:DATA_INICIAL AS date) AS DATA_INICIAL,
                       CAST(:DATA_FINAL AS date) AS DATA_FINAL,
                       nuvra_ven.prazo_medio_pedido(P.SEQUENCIAL_PEDIDO) AS PRAZO_MEDIO
                  FROM nuvra_ven.item_pedido I
                  JOIN nuvra_ven.pedido P ON P.SEQUENCIAL_PEDIDO = I.SEQUENCIAL_PEDIDO
                  JOIN nuvra_ven.produto PR ON PR.SEQUENCIAL_PRODUTO = I.SEQUENCIAL_PRODUTO
                  JOIN nuvra_ven.linha L ON L.SEQUENCIAL_LINHA = PR.SEQUENCIAL_LINHA
                  JOIN nuvra_ven.categoria_pedido C ON C.SEQUENCIAL_CATEGORIA_PEDIDO = P.SEQUENCIAL_CATEGORIA_PEDIDO
                  JOIN nuvra_fin.regiao_venda RV ON RV.SEQUENCIAL_REGIAO_VENDA = P.SEQUENCIAL_REGIAO_VENDA
                  JOIN nuvra_fin.representante RE ON RE.CODIGO_REPRESENTANTE = P.CODIGO_REPRESENTANTE
                  JOIN nuvra_rh.funcionario F ON F.USERNAME = CAST(session_user AS varchar)
                  LEFT JOIN nuvra_fin.tipo_comissao TC ON TC.ID_TIPO_COMISSAO = RE.ID_TIPO_COMISSAO
                  LEFT JOIN nuvra_fis.classificacao_fiscal CF
                         ON CF.SEQUENCIAL_CLASSIFICACAO_FISCAL = PR.SEQUENCIAL_CLASSIFICACAO_FISCAL
                  LEFT JOIN nuvra_ven.equipe_venda EV ON EV.ID_EQUIPE_VENDA = P.ID_EQUIPE_VENDA
                 CROSS JOIN LATERAL (
                       SELECT COALESCE(CF.ALIQUOTA_IPI, 0) AS IPI,
                              CASE WHEN PR.CODIGO_UNIDADE_MEDIDA <> 'KG'
                                   THEN round(round(I.QUANTIDADE_EXPEDIDO, 2) * I.VALOR_UNITARIO, 2)
                                   ELSE round(I.QUANTIDADE_PESO * I.VALOR_UNITARIO, 2) END AS VALOR_ITEM) X
                 CROSS JOIN LATERAL (
                       -- the invoice discounts of the order, taken off each of its items
                       SELECT COALESCE(SUM(D.VALOR), 0) AS DESCONTO
                         FROM nuvra_mat.nota_saida NS
                         JOIN nuvra_mat.nota_saida_desconto D ON D.SEQUENCIAL_NOTA_SAIDA = NS.SEQUENCIAL_NOTA_SAIDA
                        WHERE NS.SEQUENCIAL_PEDIDO = P.SEQUENCIAL_PEDIDO) ND
                 CROSS JOIN LATERAL (
                       -- IPI and freight charged on the invoices of the order for the product of the item
                       SELECT COALESCE(SUM(COALESCE(IS_.VALOR_IPI, 0) + COALESCE(IS_.VALOR_FRETE, 0)), 0) AS IPI_FRETE
                         FROM nuvra_mat.nota_saida NS
                         JOIN nuvra_ven.item_saida_produto IS_ ON IS_.SEQUENCIAL_NOTA_SAIDA = NS.SEQUENCIAL_NOTA_SAIDA
                        WHERE NS.SEQUENCIAL_PEDIDO = P.SEQUENCIAL_PEDIDO
                          AND IS_.SEQUENCIAL_PRODUTO = I.SEQUENCIAL_PRODUTO) NI
                 WHERE (F.VISUALIZAR_REGIOES = 1
                        OR EXISTS (SELECT 1 FROM nuvra_fin.regiao_usuario RU
                                    WHERE RU.SEQUENCIAL_REGIAO_VENDA = P.SEQUENCIAL_REGIAO_VENDA
                                      AND RU.USUARIO = CAST(session_user AS varchar)))
                   AND (F.VISUALIZAR_PEDIDOS = 1
                        OR P.ID_EQUIPE_VENDA IS NULL
                        OR EXISTS (SELECT 1 FROM nuvra_ven.equipe_venda_usuario EU
                                    WHERE EU.ID_EQUIPE_VENDA = P.ID_EQUIPE_VENDA
                                      AND EU.USERNAME = btrim(session_user)))
                   AND EXISTS (SELECT 1 FROM nuvra.clausula_in CI
                                WHERE CI.CHAVE = 2
                                  AND (CI.NUMERO = 0 OR CI.NUMERO = COALESCE(P.CODIGO_EMPRESA, 0)))
                   AND P.CODIGO_EMPRESA IN (SELECT EP.CODIGO_EMPRESA FROM nuvra.empresas_permitidas EP)
                   AND date_trunc('day', P.DATA_FATURAMENTO) BETWEEN CAST(:DATA_INICIAL AS date)
                                                                 AND CAST(:DATA_FINAL AS date)
                   AND (CAST(:SEQUENCIAL_REGIAO_VENDA AS numeric) = 0
                        OR P.SEQUENCIAL_REGIAO_VENDA = CAST(:SEQUENCIAL_REGIAO_VENDA AS numeric))
                   AND (CAST(:GRUPO_VENDA AS numeric) <> 1
                        OR COALESCE(RV.ID_GRUPO_REGIAO_VENDA, EV.ID_GRUPO_REGIAO_VENDA, 0)
                           IN (SELECT CI.NUMERO FROM nuvra.clausula_in CI WHERE CI.CHAVE = 1))
                   AND (CAST(:CODIGO_REPRESENTANTE AS numeric) = 0
                        OR P.CODIGO_REPRESENTANTE = CAST(:CODIGO_REPRESENTANTE AS numeric))
                   AND {FILTRO_CLIENTE_VENDA}
                   AND CASE WHEN P.ID_EQUIPE_VENDA IS NOT NULL
                            THEN CAST(:CODIGO_EQUIPE_VENDA AS numeric) = 0
                                 OR COALESCE(EV.CODIGO_EQUIPE_VENDA, 0) = CAST(:CODIGO_EQUIPE_VENDA AS numeric)
                            ELSE CAST(:CODIGO_EQUIPE_VENDA AS numeric) = 0
                                 OR EXISTS (SELECT 1 FROM nuvra_ven.equipe_venda_membro EM
                                              JOIN nuvra_ven.equipe_venda E2 ON E2.ID_EQUIPE_VENDA = EM.ID_EQUIPE_VENDA
                                             WHERE E2.CODIGO_EQUIPE_VENDA = CAST(:CODIGO_EQUIPE_VENDA AS numeric)
                                               AND EM.CODIGO_REPRESENTANTE = P.CODIGO_REPRESENTANTE) END
                   AND (CAST(:CATEGORIA AS numeric) <> 1
                        OR (1 = 1
                            /*FILTRO_CAT*/
                           ))
                   AND (CAST(:CATEGORIA AS numeric) = 1
                        OR CAST(:OPERACAO AS varchar) = '0'
                        OR (CAST(:OPERACAO AS varchar) = 'V' AND C.OPERACAO = 'V')
                        OR (CAST(:OPERACAO AS varchar) = 'VR' AND C.OPERACAO IN ('V', 'R')))
                   AND {FILTRO_FATURAR}
{FILTRO_NIVEL_VENDA}
                UNION ALL
                -- one row per returned item
                SELECT P.SEQUENCIAL_LINHA,
                       P.SEQUENCIAL_PEDIDO,
                       to_char(P.CODIGO_LINHA, 'FM000') || ' - ' || P.DESCRICAO_LINHA AS LINHA,
{PRODUTO_DEVOLUCAO}                       -COALESCE(P.QUANTIDADE, 0) AS QUANTIDADE,
                       -COALESCE(P.DEVOLUCAO_PESO, 0) AS PESO,
                       -COALESCE(P.DEVOLUCAO_VENDA, 0) AS VALORVENDA,
                       -COALESCE(P.DEVOLUCAO_VENDA, 0) AS VALOR,
                       0 AS PORCENTAGEM_ABATIMENTO,
                       CAST(:DATA_INICIAL AS date) AS DATA_INICIAL,
                       CAST(:DATA_FINAL AS date) AS DATA_FINAL,
                       nuvra_ven.prazo_medio_pedido(P.SEQUENCIAL_PEDIDO) AS PRAZO_MEDIO
                  FROM nuvra_ven.v_devolucao_venda P
                  JOIN nuvra_rh.funcionario F ON F.USERNAME = CAST(session_user AS varchar)
                 WHERE CAST(:DESCONSIDERAR_DEVOLUCOES AS numeric) = 0
                   AND EXISTS (SELECT 1 FROM nuvra_mat.item_entrada IE
                                WHERE IE.SEQUENCIAL_NOTA_ENTRADA = P.SEQUENCIAL_NOTA_ENTRADA
                                  AND IE.CODIGO_MATERIAL = P.CODIGO_MATERIAL)
                   AND (F.VISUALIZAR_REGIOES = 1
                        OR EXISTS (SELECT 1 FROM nuvra_fin.regiao_usuario RU
                                    WHERE RU.SEQUENCIAL_REGIAO_VENDA = P.SEQUENCIAL_REGIAO_VENDA
                                      AND RU.USUARIO = CAST(session_user AS varchar)))
                   AND (F.VISUALIZAR_PEDIDOS = 1
                        OR P.ID_EQUIPE_VENDA IS NULL
                        OR EXISTS (SELECT 1 FROM nuvra_ven.equipe_venda_usuario EU
                                    WHERE EU.ID_EQUIPE_VENDA = P.ID_EQUIPE_VENDA
                                      AND EU.USERNAME = btrim(session_user)))
                   AND EXISTS (SELECT 1 FROM nuvra.clausula_in CI
                                WHERE CI.CHAVE = 2
                                  AND (CI.NUMERO = 0 OR CI.NUMERO = COALESCE(P.CODIGO_EMPRESA, 0)))
                   AND P.CODIGO_EMPRESA IN (SELECT EP.CODIGO_EMPRESA FROM nuvra.empresas_permitidas EP)
                   AND P.DATA_LIVRO BETWEEN CAST(:DATA_INICIAL AS date) AND CAST(:DATA_FINAL AS date)
                   AND (CAST(:SEQUENCIAL_REGIAO_VENDA AS numeric) = 0
                        OR P.SEQUENCIAL_REGIAO_VENDA = CAST(:SEQUENCIAL_REGIAO_VENDA AS numeric))
                   AND (CAST(:GRUPO_VENDA AS numeric) <> 1
                        OR COALESCE(P.ID_GRUPO_REGIAO_VENDA, 0)
                           IN (SELECT CI.NUMERO FROM nuvra.clausula_in CI WHERE CI.CHAVE = 1))
                   AND (CAST(:CODIGO_REPRESENTANTE AS numeric) = 0
                        OR P.CODIGO_REPRESENTANTE = CAST(:CODIGO_REPRESENTANTE AS numeric))
                   AND {FILTRO_CLIENTE_DEVOLUCAO}
                   AND CASE WHEN P.ID_EQUIPE_VENDA IS NOT NULL
                            THEN CAST(:CODIGO_EQUIPE_VENDA AS numeric) = 0
                                 OR COALESCE(P.CODIGO_EQUIPE_VENDA, 0) = CAST(:CODIGO_EQUIPE_VENDA AS numeric)
                            ELSE CAST(:CODIGO_EQUIPE_VENDA AS numeric) = 0
                                 OR EXISTS (SELECT 1 FROM nuvra_ven.equipe_venda_membro EM
                                              JOIN nuvra_ven.equipe_venda E2 ON E2.ID_EQUIPE_VENDA = EM.ID_EQUIPE_VENDA
                                             WHERE E2.CODIGO_EQUIPE_VENDA = CAST(:CODIGO_EQUIPE_VENDA AS numeric)
                                               AND EM.CODIGO_REPRESENTANTE = P.CODIGO_REPRESENTANTE) END
                   AND (CAST(:CATEGORIA AS numeric) <> 1
                        OR (1 = 1
                            /*FILTRO_CAT*/
                           ))
                   AND (CAST(:CATEGORIA AS numeric) = 1
                        OR CAST(:OPERACAO AS varchar) = '0'
                        OR (CAST(:OPERACAO AS varchar) = 'V' AND P.OPERACAO = 'V')
                        OR (CAST(:OPERACAO AS varchar) = 'VR' AND P.OPERACAO IN ('V', 'R')))
{FILTRO_NIVEL_DEVOLUCAO}
               ) R
         WHERE R.VALOR <> 0 OR R.VALORVENDA <> 0
         GROUP BY R.SEQUENCIAL_LINHA,
                  R.LINHA,
{GRUPO_PRODUTO}                  R.DATA_INICIAL,
                  R.DATA_FINAL
        HAVING SUM(R.VALOR) <> 0 OR SUM(R.VALORVENDA) <> 0) G
 ORDER BY {ORDEM})SQL";

// The output per group; the totals run over every group of the result.
const char *const ColunasSaida = R"SQL(       G.SEQUENCIAL_LINHA,
       G.LINHA,
{PRODUTO_SAIDA}       G.QUANTIDADE,
       G.PESO,
       G.VALORVENDA,
       G.VALOR,
       G.DATA_INICIAL,
       G.DATA_FINAL,
       SUM(G.QUANTIDADE) OVER () AS QUANTIDADE_TOTAL,
       SUM(G.VALOR) OVER () AS VALOR_TOTAL,
       SUM(G.VALORVENDA) OVER () AS VALOR_TOTAL_VENDA,
       SUM(G.PESO) OVER () AS PESO_TOTAL,
       round(G.PESO / G.DIAS, 2) AS PESO_MEDIO,
       CASE WHEN G.PESO = 0 OR SUM(G.PESO) OVER () = 0 THEN 0
            ELSE round(G.PESO * 100 / SUM(G.PESO) OVER (), 4) END AS PERCENTUAL_PESO,
       CASE WHEN G.VALOR_BRUTO = 0 OR SUM(G.VALOR) OVER () = 0 THEN 0
            ELSE round(G.VALOR * 100 / SUM(G.VALOR) OVER (), 4) END AS PERCENTUAL_VALOR,
       CASE WHEN G.PESO = 0 THEN 0 ELSE round(G.VALOR / G.PESO, 2) END AS PRECO_MEDIO,
       CASE WHEN G.PESO = 0 THEN 0 ELSE round(G.PRAZO_MEDIO, 2) END AS PRAZO_MEDIO)SQL";

// The client filter: one client, or with the network the clients sharing the chosen client's
// CNPJ or head office. An empty CNPJ is no CNPJ, as on the ERP's original server.
QString FiltroCliente(const QString &cliente)
{
    return QStringLiteral("(CAST(:CODIGO_CLIENTE AS numeric) = 0\n"
                          "                        OR (CAST(:INCLUIR_REDE AS numeric) = 0 AND %1 = "
                          "CAST(:CODIGO_CLIENTE AS numeric))\n"
                          "                        OR (CAST(:INCLUIR_REDE AS numeric) = 1\n"
                          "                            AND %1 IN (SELECT CL.CODIGO_CLIENTE FROM "
                          "nuvra_fin.cliente CL\n"
                          "                                        WHERE CL.CGC = "
                          "NULLIF(CAST(:CGC_CLIENTE AS varchar), '')\n"
                          "                                           OR CL.CGC_MATRIZ = "
                          "NULLIF(CAST(:CGC_CLIENTE AS varchar), '')\n"
                          "                                           OR CL.CGC IN (SELECT "
                          "M.CGC_MATRIZ FROM nuvra_fin.cliente M\n"
                          "                                                          WHERE M.CGC = "
                          "NULLIF(CAST(:CGC_CLIENTE AS varchar), ''))\n"
                          "                                           OR CL.CGC_MATRIZ IN (SELECT "
                          "M.CGC_MATRIZ FROM nuvra_fin.cliente M\n"
                          "                                                                 WHERE "
                          "M.CGC = NULLIF(CAST(:CGC_CLIENTE AS varchar), '')))))")
        .arg(cliente);
}

QString Preenche(QString texto, const std::map<QString, QString> &partes)
{
    for (const auto &[nome, valor] : partes)
        texto.replace(QLatin1Char('{') + nome + QLatin1Char('}'), valor);
    return texto;
}

} // namespace

QStringList TextoResumoVendas(NivelResumoVendas nivel)
{
    const bool produto = nivel == NivelResumoVendas::Produto;
    std::map<QString, QString> partes;
    partes[QStringLiteral("FILTRO_CLIENTE_VENDA")] = FiltroCliente(
        QStringLiteral("P.CODIGO_CLIENTE"));
    partes[QStringLiteral("FILTRO_CLIENTE_DEVOLUCAO")] = FiltroCliente(
        QStringLiteral("P.CODIGO_CLIENTE"));
    if (!produto) {
        partes[QStringLiteral("COLUNAS_SAIDA")] = Preenche(QString::fromUtf8(ColunasSaida),
                                                           {{QStringLiteral("PRODUTO_SAIDA"), {}}});
        partes[QStringLiteral("GRUPO_PRODUTO")] = {};
        partes[QStringLiteral("PRODUTO_VENDA")] = {};
        partes[QStringLiteral("PRODUTO_DEVOLUCAO")] = {};
        partes[QStringLiteral("FILTRO_FATURAR")] = QStringLiteral(
            "(COALESCE(RE.FATURAR, 0) <> 1\n"
            "                        OR EXISTS (SELECT 1 FROM nuvra_mat.nota_saida NF\n"
            "                                    WHERE NF.SEQUENCIAL_PEDIDO = P.SEQUENCIAL_PEDIDO "
            "AND NF.SITUACAO = 'I'))");
        partes[QStringLiteral("FILTRO_NIVEL_VENDA")] = QStringLiteral(
            "                   AND (1 = 1\n"
            "                        /*FILTRO*/\n"
            "                       )");
        partes[QStringLiteral("FILTRO_NIVEL_DEVOLUCAO")]
            = partes[QStringLiteral("FILTRO_NIVEL_VENDA")];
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
        partes[QStringLiteral("GRUPO_PRODUTO")] = QStringLiteral(
            "               R.SEQUENCIAL_PRODUTO,\n"
            "               R.CODIGO_PRODUTO,\n"
            "               R.NOME,\n"
            "               R.NOME_1,\n"
            "               R.CODIGO_UNIDADE_MEDIDA,\n"
            "               R.DESCRICAO,\n");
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
        // Here an agent whose invoicing flag is unset contributes nothing.
        partes[QStringLiteral("FILTRO_FATURAR")] = QStringLiteral(
            "(RE.FATURAR <> 1\n"
            "                        OR (RE.FATURAR = 1\n"
            "                            AND EXISTS (SELECT 1 FROM nuvra_mat.nota_saida NF\n"
            "                                         WHERE NF.SEQUENCIAL_PEDIDO = "
            "P.SEQUENCIAL_PEDIDO AND NF.SITUACAO = 'I')))");
        partes[QStringLiteral("FILTRO_NIVEL_VENDA")] = QStringLiteral(
            "                   AND PR.SEQUENCIAL_LINHA = CAST(:SEQUENCIAL_LINHA AS numeric)");
        partes[QStringLiteral("FILTRO_NIVEL_DEVOLUCAO")] = QStringLiteral(
            "                   AND P.SEQUENCIAL_LINHA = CAST(:SEQUENCIAL_LINHA AS numeric)");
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

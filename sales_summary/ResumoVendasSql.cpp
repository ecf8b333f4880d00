#include "ResumoVendasSql.h"

#include "core/Error.h"
#include "db/Database.h"
#include "db/Query.h"

#include <map>

namespace {

// The statement is written once with slots ({NAME}) for what the two levels do differently.
//
// Every parameter is cast where it is used, so that each name has one type wherever it occurs.
// The line code reads "000" as on the ERP's original server, without the blank that server's
// number format keeps for the sign.
//
// A sold item's values are the facts kept with it (nuvra_ven.item_pedido_resumo: its share of its
// order's invoice discounts, IPI and freight already taken), so the statement only filters and adds
// up. The lists of the session (companies, sales groups) and of the user (regions, teams) are read
// once each as arrays, which also lets the server share the work among parallel workers.

const char *const TextoBase = R"SQL(SELECT /*PRG 335*/
       CAST(session_user AS varchar) AS USUARIO,
{COLUNAS_SAIDA}
  FROM (SELECT S.SEQUENCIAL_LINHA,
               to_char(L.CODIGO_LINHA, 'FM000') || ' - ' || L.DESCRICAO AS LINHA,
{PRODUTO_S}               S.QUANTIDADE,
               S.PESO,
               S.VALORVENDA,
               S.VALOR_BRUTO,
               S.VALOR,
               S.PRAZO_MEDIO
          FROM (
                -- Each branch adds its rows up per group (rows whose two values are 0 left out),
                -- so that the big one is added up by parallel workers; then the two are added
                -- up, and the groups named once each. The averaged term is carried as a sum and
                -- a count of rows.
                SELECT R.SEQUENCIAL_LINHA,
{GRUPO_PRODUTO_R}                       SUM(R.QUANTIDADE) AS QUANTIDADE,
                       SUM(R.PESO) AS PESO,
                       SUM(R.VALORVENDA) AS VALORVENDA,
                       SUM(R.VALOR) AS VALOR_BRUTO,
                       SUM(R.VALOR) - SUM(R.ABATIMENTO) AS VALOR,
                       SUM(R.PRAZO_MEDIO) / SUM(R.LINHAS) AS PRAZO_MEDIO
                  FROM (
                -- the items sold in the period that the filters and the user let through
                SELECT PR.SEQUENCIAL_LINHA,
{PRODUTO_V}                       SUM(IR.QUANTIDADE) AS QUANTIDADE,
                       SUM(IR.PESO) AS PESO,
                       SUM(IR.VALOR_VENDA) AS VALORVENDA,
                       SUM(IR.VALOR) AS VALOR,
                       CASE WHEN CAST(:DESCONTAR_ACORDO_COMERCIAL AS numeric) = 0 THEN 0
                            ELSE COALESCE(SUM(IR.VALOR * IR.ACORDO)
                                              FILTER (WHERE TC.COMPOSICAO IS DISTINCT FROM 'O'), 0)
                       END AS ABATIMENTO,
                       SUM(COALESCE(PZ.PRAZO_MEDIO, 0)) AS PRAZO_MEDIO,
                       COUNT(*) AS LINHAS
                  -- The order's own joins come first and the product's come paired, so that the
                  -- planner joins them once per order and once per product, not once per item.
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
                  JOIN nuvra_ven.item_pedido_resumo IR ON IR.SEQUENCIAL_PEDIDO = P.SEQUENCIAL_PEDIDO
                  JOIN (nuvra_ven.produto PR
                        JOIN nuvra_ven.linha L ON L.SEQUENCIAL_LINHA = PR.SEQUENCIAL_LINHA)
                    ON PR.SEQUENCIAL_PRODUTO = IR.SEQUENCIAL_PRODUTO
                 WHERE date_trunc('day', P.DATA_FATURAMENTO) BETWEEN CAST(:DATA_INICIAL AS date)
                                                                 AND CAST(:DATA_FINAL AS date)
{CONDICOES_VENDA}
                   AND (COALESCE(RV.ID_GRUPO_REGIAO_VENDA, EV.ID_GRUPO_REGIAO_VENDA, 0) = ANY ({GRUPOS_DE_VENDA})
                        OR CAST(:GRUPO_VENDA AS numeric) <> 1)
                   AND (CAST(:CATEGORIA AS numeric) = 1
                        OR CAST(:OPERACAO AS varchar) = '0'
                        OR (CAST(:OPERACAO AS varchar) = 'V' AND C.OPERACAO = 'V')
                        OR (CAST(:OPERACAO AS varchar) = 'VR' AND C.OPERACAO IN ('V', 'R')))
                   -- an agent whose invoicing flag is set sells only what an issued invoice billed
                   AND (COALESCE(RE.FATURAR, 0) <> 1 OR IR.NOTA_EMITIDA)
                   AND (IR.VALOR <> 0 OR IR.VALOR_VENDA <> 0)
{FILTRO_LINHA_VENDA}
                 GROUP BY PR.SEQUENCIAL_LINHA{GRUPO_PRODUTO_V}
                UNION ALL
                -- the items returned in the period (each row is an entry item of a return)
                SELECT P.SEQUENCIAL_LINHA,
{PRODUTO_D}                       -SUM(COALESCE(P.QUANTIDADE, 0)),
                       -SUM(COALESCE(P.DEVOLUCAO_PESO, 0)),
                       -SUM(COALESCE(P.DEVOLUCAO_VENDA, 0)),
                       -SUM(COALESCE(P.DEVOLUCAO_VENDA, 0)),
                       0,
                       SUM(COALESCE(PZ.PRAZO_MEDIO, 0)),
                       COUNT(*)
                  FROM nuvra_ven.v_devolucao_venda P
                  JOIN nuvra_rh.funcionario F ON F.USERNAME = CAST(session_user AS varchar)
                  LEFT JOIN nuvra_ven.v_prazo_medio_condicao PZ
                         ON PZ.SEQUENCIAL_CONDICAO_PAGAMENTO = P.SEQUENCIAL_CONDICAO_PAGAMENTO
                 WHERE P.DATA_LIVRO BETWEEN CAST(:DATA_INICIAL AS date) AND CAST(:DATA_FINAL AS date)
                   AND CAST(:DESCONSIDERAR_DEVOLUCOES AS numeric) = 0
{CONDICOES_DEVOLUCAO}
                   AND (COALESCE(P.ID_GRUPO_REGIAO_VENDA, 0) = ANY ({GRUPOS_DE_VENDA})
                        OR CAST(:GRUPO_VENDA AS numeric) <> 1)
                   AND (CAST(:CATEGORIA AS numeric) = 1
                        OR CAST(:OPERACAO AS varchar) = '0'
                        OR (CAST(:OPERACAO AS varchar) = 'V' AND P.OPERACAO = 'V')
                        OR (CAST(:OPERACAO AS varchar) = 'VR' AND P.OPERACAO IN ('V', 'R')))
                   AND COALESCE(P.DEVOLUCAO_VENDA, 0) <> 0
{FILTRO_LINHA_DEVOLUCAO}
                 GROUP BY P.SEQUENCIAL_LINHA{GRUPO_PRODUTO_D}
                       ) R
                 GROUP BY R.SEQUENCIAL_LINHA{GRUPO_PRODUTO}
                HAVING SUM(R.VALOR) <> 0 OR SUM(R.VALORVENDA) <> 0) S
          JOIN nuvra_ven.linha L ON L.SEQUENCIAL_LINHA = S.SEQUENCIAL_LINHA
{JUNCAO_PRODUTO_S}       ) G
 ORDER BY {ORDEM})SQL";

// What both branches ask of an order (on the columns of the order or of the return view, both
// under the alias P): the regions and teams the user may see, the chosen companies, region,
// agent, client, team and categories.
const char *const CondicoesComuns = R"SQL(                   AND (F.VISUALIZAR_REGIOES = 1
                        OR P.SEQUENCIAL_REGIAO_VENDA = ANY (ARRAY(
                               SELECT RU.SEQUENCIAL_REGIAO_VENDA FROM nuvra_fin.regiao_usuario RU
                                WHERE RU.USUARIO = CAST(session_user AS varchar))))
                   AND (F.VISUALIZAR_PEDIDOS = 1
                        OR P.ID_EQUIPE_VENDA IS NULL
                        OR P.ID_EQUIPE_VENDA = ANY (ARRAY(
                               SELECT EU.ID_EQUIPE_VENDA FROM nuvra_ven.equipe_venda_usuario EU
                                WHERE EU.USERNAME = btrim(session_user))))
                   AND (COALESCE(P.CODIGO_EMPRESA, 0) = ANY ({EMPRESAS_DA_LISTA})
                        OR 0 = ANY ({EMPRESAS_DA_LISTA}))
                   AND P.CODIGO_EMPRESA = ANY (ARRAY(SELECT EP.CODIGO_EMPRESA FROM nuvra.empresas_permitidas EP))
                   AND (CAST(:SEQUENCIAL_REGIAO_VENDA AS numeric) = 0
                        OR P.SEQUENCIAL_REGIAO_VENDA = CAST(:SEQUENCIAL_REGIAO_VENDA AS numeric))
                   AND (CAST(:CODIGO_REPRESENTANTE AS numeric) = 0
                        OR P.CODIGO_REPRESENTANTE = CAST(:CODIGO_REPRESENTANTE AS numeric))
                   AND (CAST(:CODIGO_CLIENTE AS numeric) = 0
                        OR (CAST(:INCLUIR_REDE AS numeric) = 0 AND P.CODIGO_CLIENTE = CAST(:CODIGO_CLIENTE AS numeric))
                        OR (CAST(:INCLUIR_REDE AS numeric) = 1
                            AND P.CODIGO_CLIENTE = ANY (ARRAY(
                                SELECT CL.CODIGO_CLIENTE FROM nuvra_fin.cliente CL
                                 WHERE CL.CGC = NULLIF(CAST(:CGC_CLIENTE AS varchar), '')
                                    OR CL.CGC_MATRIZ = NULLIF(CAST(:CGC_CLIENTE AS varchar), '')
                                    OR CL.CGC IN (SELECT M.CGC_MATRIZ FROM nuvra_fin.cliente M
                                                   WHERE M.CGC = NULLIF(CAST(:CGC_CLIENTE AS varchar), ''))
                                    OR CL.CGC_MATRIZ IN (SELECT M.CGC_MATRIZ FROM nuvra_fin.cliente M
                                                          WHERE M.CGC = NULLIF(CAST(:CGC_CLIENTE AS varchar), ''))))))
                   AND (CAST(:CODIGO_EQUIPE_VENDA AS numeric) = 0
                        OR (P.ID_EQUIPE_VENDA IS NOT NULL
                            AND COALESCE(%1, 0) = CAST(:CODIGO_EQUIPE_VENDA AS numeric))
                        OR (P.ID_EQUIPE_VENDA IS NULL
                            AND P.CODIGO_REPRESENTANTE = ANY (ARRAY(
                                SELECT EM.CODIGO_REPRESENTANTE FROM nuvra_ven.equipe_venda_membro EM
                                  JOIN nuvra_ven.equipe_venda E2 ON E2.ID_EQUIPE_VENDA = EM.ID_EQUIPE_VENDA
                                 WHERE E2.CODIGO_EQUIPE_VENDA = CAST(:CODIGO_EQUIPE_VENDA AS numeric)))))
                   AND (CAST(:CATEGORIA AS numeric) <> 1
                        OR (1 = 1
                            /*FILTRO_CAT*/
                           )))SQL";

// The session's IN-lists, each read once as an array: companies under key 2 (0 for all the user
// may use), sales groups under key 1.
const char *const EmpresasDaLista
    = "ARRAY(SELECT CI.NUMERO FROM nuvra.clausula_in CI WHERE CI.CHAVE = 2)";
// An order without a sales group counts as group 0, so it passes only if 0 is in the list. An
// empty list matches nothing, which matters only while :GRUPO_VENDA is 1; with another number the
// test is skipped.
const char *const GruposDeVenda
    = "ARRAY(SELECT CI.NUMERO FROM nuvra.clausula_in CI WHERE CI.CHAVE = 1)";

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

// Replaces each slot throughout the text, in the alphabetical order of the map's keys. A value may
// itself hold slots, but only ones whose names sort later: {EMPRESAS_DA_LISTA} inside
// CONDICOES_VENDA is filled because C comes before E. The braces are part of the search, so
// GRUPO_PRODUTO does not touch {GRUPO_PRODUTO_R}. A slot without an entry stays in the text as it
// is.
QString Preenche(QString texto, const std::map<QString, QString> &partes)
{
    for (const auto &[nome, valor] : partes)
        texto.replace(QLatin1Char('{') + nome + QLatin1Char('}'), valor);
    return texto;
}

/// The conditions both branches share, on the branch's team code.
QString Condicoes(const QString &codigoEquipe)
{
    // The two branches differ only in where the team's code comes from: the joined team table for
    // sales, the view itself for returns. arg() fills %1, so a percent sign followed by a digit
    // must not be added to the shared text for another purpose.
    return QString::fromUtf8(CondicoesComuns).arg(codigoEquipe);
}

/// Where the level narrows the rows of a branch: the line predicate at the line level, the chosen
/// line at the product level.
QString FiltroNivel(NivelResumoVendas nivel, const QString &linha)
{
    // "1 = 1" keeps the brackets valid while the mark is still a plain comment, and lets a
    // condition that begins with AND follow it.
    if (nivel == NivelResumoVendas::Linha)
        return QStringLiteral("                   AND (1 = 1\n"
                              "                        /*FILTRO*/\n"
                              "                       )");
    // The parameter :SEQUENCIAL_LINHA occurs in the statement of the product level alone, so it
    // has to be bound there and does not exist at the line level.
    return QStringLiteral("                   AND %1 = CAST(:SEQUENCIAL_LINHA AS numeric)")
        .arg(linha);
}

} // namespace

QStringList TextoResumoVendas(NivelResumoVendas nivel)
{
    const bool produto = nivel == NivelResumoVendas::Produto;
    std::map<QString, QString> partes;
    partes[QStringLiteral("CONDICOES_VENDA")] = Condicoes(QStringLiteral("EV.CODIGO_EQUIPE_VENDA"));
    partes[QStringLiteral("CONDICOES_DEVOLUCAO")] = Condicoes(
        QStringLiteral("P.CODIGO_EQUIPE_VENDA"));
    // In the sales branch the line comes from the product, in the returns branch from the view's
    // own column.
    partes[QStringLiteral("FILTRO_LINHA_VENDA")] = FiltroNivel(nivel,
                                                               QStringLiteral(
                                                                   "PR.SEQUENCIAL_LINHA"));
    partes[QStringLiteral("FILTRO_LINHA_DEVOLUCAO")] = FiltroNivel(nivel,
                                                                   QStringLiteral(
                                                                       "P.SEQUENCIAL_LINHA"));
    // These two are written once and used several times. The company list also stands inside the
    // shared conditions, which are already in place when this key's turn comes.
    partes[QStringLiteral("EMPRESAS_DA_LISTA")] = QString::fromUtf8(EmpresasDaLista);
    partes[QStringLiteral("GRUPOS_DE_VENDA")] = QString::fromUtf8(GruposDeVenda);
    if (!produto) {
        // The output columns are filled in a step of their own, as PRODUTO_SAIDA is not among the
        // outer parts. With an empty value the line starts directly with G.QUANTIDADE.
        partes[QStringLiteral("COLUNAS_SAIDA")] = Preenche(QString::fromUtf8(ColunasSaida),
                                                           {{QStringLiteral("PRODUTO_SAIDA"), {}}});
        // The product slots need an entry even when they are empty; without one the braces would
        // reach the server and the statement would not parse.
        for (const char *slot : {"PRODUTO_S",
                                 "PRODUTO_V",
                                 "PRODUTO_D",
                                 "GRUPO_PRODUTO_R",
                                 "GRUPO_PRODUTO_V",
                                 "GRUPO_PRODUTO_D",
                                 "GRUPO_PRODUTO",
                                 "JUNCAO_PRODUTO_S"})
            partes[QString::fromLatin1(slot)] = {};
        // The line with the largest share of the weight comes first; lines with equal shares
        // follow by name.
        partes[QStringLiteral("ORDEM")] = QStringLiteral("PERCENTUAL_PESO DESC, G.LINHA");
    } else {
        // Each column ends in a comma and a line break because G.QUANTIDADE follows directly after
        // the slot.
        partes[QStringLiteral("COLUNAS_SAIDA")]
            = Preenche(QString::fromUtf8(ColunasSaida),
                       {{QStringLiteral("PRODUTO_SAIDA"),
                         QStringLiteral("       G.CODIGO_PRODUTO,\n"
                                        "       G.SEQUENCIAL_PRODUTO,\n"
                                        "       G.NOME,\n"
                                        "       G.NOME_1,\n"
                                        "       G.DESCRICAO,\n"
                                        "       G.CODIGO_UNIDADE_MEDIDA,\n")}});
        // UNION ALL matches columns by position, not by name, so the product must stand second in
        // the sales branch and in the returns branch below.
        partes[QStringLiteral("PRODUTO_V")] = QStringLiteral(
            "                       PR.SEQUENCIAL_PRODUTO,\n");
        partes[QStringLiteral("PRODUTO_D")] = QStringLiteral(
            "                       P.SEQUENCIAL_PRODUTO,\n");
        partes[QStringLiteral("GRUPO_PRODUTO_R")] = QStringLiteral(
            "                       R.SEQUENCIAL_PRODUTO,\n");
        // The grouping slots begin with a comma, as they continue a GROUP BY that already names
        // the line. The outer grouping is needed besides those of the branches: a product both
        // sold and returned arrives as two rows and must leave as one.
        partes[QStringLiteral("GRUPO_PRODUTO")] = QStringLiteral(", R.SEQUENCIAL_PRODUTO");
        partes[QStringLiteral("GRUPO_PRODUTO_V")] = QStringLiteral(", PR.SEQUENCIAL_PRODUTO");
        partes[QStringLiteral("GRUPO_PRODUTO_D")] = QStringLiteral(", P.SEQUENCIAL_PRODUTO");
        // The product is joined again here, after the adding up, so its texts are looked up once
        // per group instead of being carried through both groupings.
        partes[QStringLiteral("JUNCAO_PRODUTO_S")] = QStringLiteral(
            "          JOIN nuvra_ven.produto PR ON PR.SEQUENCIAL_PRODUTO = "
            "S.SEQUENCIAL_PRODUTO\n");
        // The description goes out under two names, NOME and DESCRICAO, and NOME_1 puts the code
        // before it: code 120 and description X give "120 - X". The || operator yields null if
        // either part is null.
        partes[QStringLiteral("PRODUTO_S")] = QStringLiteral(
            "               S.SEQUENCIAL_PRODUTO,\n"
            "               PR.CODIGO_PRODUTO,\n"
            "               PR.DESCRICAO AS NOME,\n"
            "               PR.CODIGO_PRODUTO || ' - ' || PR.DESCRICAO AS NOME_1,\n"
            "               PR.DESCRICAO,\n"
            "               PR.CODIGO_UNIDADE_MEDIDA,\n");
        // By description, with the code deciding between products of the same name.
        partes[QStringLiteral("ORDEM")] = QStringLiteral("G.DESCRICAO, G.CODIGO_PRODUTO");
    }
    // Split into lines, each comment mark stands alone in its own list entry and can be replaced
    // without touching the SQL around it.
    return Preenche(QString::fromUtf8(TextoBase), partes).split(QLatin1Char('\n'));
}

// Built on the first call and kept for the life of the program, so the reference stays valid.
// work_mem is a limit per sort or hash and per process, not per query: one such step in the leader
// and four workers may take up to 5 * 64 = 320 MB, and a statement can have several. A
// parallel_setup_cost below the server's usual 1000 makes the planner choose parallel plans
// sooner.
const std::vector<std::pair<QString, QString>> &AjustesConsultaResumo()
{
    static const std::vector<std::pair<QString, QString>> ajustes{
        {QStringLiteral("jit"), QStringLiteral("off")},
        {QStringLiteral("work_mem"), QStringLiteral("64MB")},
        {QStringLiteral("max_parallel_workers_per_gather"), QStringLiteral("4")},
        {QStringLiteral("parallel_setup_cost"), QStringLiteral("100")},
    };
    return ajustes;
}

// The settings are sent as one SELECT with a set_config call for each, names and values bound as
// parameters. The last argument, true, limits them to the current transaction, so the connection
// goes back to its own settings when that ends.
void ExecutaComAjustes(erp::db::Database &db, const std::function<void()> &passo)
{
    QStringList chamadas;
    std::vector<erp::Value> valores;
    for (const auto &[nome, valor] : AjustesConsultaResumo()) {
        // The numbers come from how many values are already stored, so the two values must be
        // added after this: the first setting gets $1 and $2, the second $3 and $4, the fourth $7
        // and $8.
        chamadas << QStringLiteral("set_config($%1, $%2, true)")
                        .arg(valores.size() + 1)
                        .arg(valores.size() + 2);
        valores.emplace_back(nome);
        valores.emplace_back(valor);
    }
    // The settings and `passo` must share this transaction; run after it, `passo` would find the
    // old settings again.
    db.transact([&] {
        db.exec(QStringLiteral("SELECT ") + chamadas.join(QStringLiteral(", ")), valores);
        passo();
    });
}

void AbreComAjustes(erp::db::Query &q)
{
    // The query must already have its database, as the pointer is dereferenced here.
    ExecutaComAjustes(*q.database(), [&q] { q.open(); });
}

// Reads a comma-separated list of whole numbers and writes it anew from the parsed values, so the
// result holds nothing but digits, minus signs and commas: " 7, 08" becomes "7,8". Order and
// duplicates are kept.
QString ListaCodigosInteiros(const QString &lista)
{
    QStringList codigos;
    for (const QString &elemento : lista.split(QLatin1Char(','))) {
        bool ok = false;
        const qint64 codigo = elemento.trimmed().toLongLong(&ok);
        // An empty list fails here too, since splitting an empty text gives one empty element; so
        // do "12,,3", a trailing comma and a number beyond 64 bits. One bad element rejects the
        // whole list.
        if (!ok)
            throw erp::Error(QStringLiteral("'%1' não é um valor inteiro válido").arg(elemento));
        codigos << QString::number(codigo);
    }
    return codigos.join(QLatin1Char(','));
}

// With `considerar` true the list "3,5" gives "AND (P.SEQUENCIAL_CATEGORIA_PEDIDO IN (3,5) )",
// otherwise the same with NOT IN. The alias P exists in both branches, so one text serves both.
// The condition counts only while :CATEGORIA is 1, when the operation kind is not tested. A null
// category passes neither form.
QString FiltroCategoria(bool considerar, const QString &lista)
{
    return QStringLiteral("AND (P.SEQUENCIAL_CATEGORIA_PEDIDO %1 (%2) )")
        .arg(considerar ? QStringLiteral("IN") : QStringLiteral("NOT IN"),
             ListaCodigosInteiros(lista));
}

// This compares the line's code, not the SEQUENCIAL_LINHA the statement groups by. The column has
// no alias, so each branch looks it up among its own tables, and each must offer exactly one
// column of that name. An invalid list throws before any text is built.
QString FiltroLinha(bool considerar, const QString &lista)
{
    return QStringLiteral(" AND (CODIGO_LINHA %1 (%2))")
        .arg(considerar ? QStringLiteral("IN") : QStringLiteral("NOT IN"),
             ListaCodigosInteiros(lista));
}

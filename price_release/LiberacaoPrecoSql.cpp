/*
 * Builds the SQL texts behind the price-release windows and runs the few lookups those windows
 * share. The list, its narrowed form and the latest-release lookup grow out of one common select,
 * so their columns agree by construction, and the write statements take their parameters under
 * that select's column names. The spreadsheet texts likewise repeat one header condition in the
 * read and in the delete. The lookups open a query on the shared database connection, bind the
 * session user or the given keys, and answer null keys without asking the database.
 */
#include "price_release/LiberacaoPrecoSql.h"

#include "db/Query.h"
#include "frame/Rotinas.h"
#include "frame/U_Datamodule_Library.h"

#include <QRegularExpression>

using erp::Value;
using erp::db::Query;

namespace liberacao_preco {

namespace {

// Trimming before the split drops the newline that follows the opening of each raw string, so the
// first line of the list is the statement's own first line.
QStringList linhas(const QString &texto)
{
    return texto.trimmed().split(QLatin1Char('\n'));
}

// The inner select of the list: one row per release with the names of its keys.
const char *const Colunas = R"(
SELECT L.CODIGO_CLIENTE, EC.CODIGO_ENTIDADE AS CODIGO_ENTIDADE_CLIENTE, EC.CPF_CNPJ AS CGC_CLIENTE,
       EC.FANTASIA AS "Cliente", EC.NOME AS RAZAO_SOCIAL_CLIENTE, L.SEQUENCIAL_PRODUTO,
       P.CODIGO_PRODUTO, P.DESCRICAO AS "Produto", L.CODIGO_REPRESENTANTE,
       ER.CODIGO_ENTIDADE AS CODIGO_ENTIDADE_REPRESENTANTE, ER.NOME AS RAZAO_SOCIAL_REPRESENTANTE,
       ER.FANTASIA AS "Representante", L.DATA_VENCIMENTO AS "Data",
       L.PRECO_ANTERIOR AS "Preço Anterior", L.PRECO_LIBERADO AS "Preço Liberado",
       L.ID_LIBERACAO_PRECO, L.CODIGO_EMPRESA, L.SEQUENCIAL_TABELA_PRECO, L.ALTERA_COMISSAO,
       T.NUMERO_TABELA AS "Número Tabela", T.DESCRICAO AS "Tabela Preço",
       L.SEQUENCIAL_CONDICAO_PAGAMENTO, L.COMISSAO, CP.CODIGO_CONDICAO_PAGAMENTO,
       CP.DESCRICAO AS "Condição Pagamento", L.USUARIO AS "Usuário Liberação",
       L.PRECO_CUSTO_ANTERIOR, L.PRECO_CUSTO_LIBERADO, L.ALTERA_PRECO_CUSTO,
       COALESCE(L.VENDA_LIBERADA, 1) AS VENDA_LIBERADA, L.LIBERADO_PRECO_FORA_ALCADA,
       L.PESO_MINIMO_LIBERACAO, COALESCE(T.VARIACAO_UNIDADE_VENDIDA, 0) AS VARIACAO_UNIDADE_VENDIDA,
       L.REDE, L.SEQUENCIAL_ITEM_PEDIDO
  FROM NUVRA_VEN.LIBERACAO_PRECO L
  JOIN NUVRA_VEN.TABELA_PRECO T ON T.SEQUENCIAL_TABELA_PRECO = L.SEQUENCIAL_TABELA_PRECO
  JOIN NUVRA_FIN.CLIENTE C ON C.CODIGO_CLIENTE = L.CODIGO_CLIENTE
  JOIN NUVRA_FIN.REPRESENTANTE R ON R.CODIGO_REPRESENTANTE = L.CODIGO_REPRESENTANTE
  JOIN NUVRA_VEN.ENTIDADE EC ON EC.ID_ENTIDADE = C.ID_ENTIDADE
  JOIN NUVRA_VEN.ENTIDADE ER ON ER.ID_ENTIDADE = R.ID_ENTIDADE
  JOIN NUVRA_VEN.PRODUTO P ON P.SEQUENCIAL_PRODUTO = L.SEQUENCIAL_PRODUTO
  LEFT JOIN NUVRA_VEN.CONDICAO_PAGAMENTO CP
    ON CP.SEQUENCIAL_CONDICAO_PAGAMENTO = L.SEQUENCIAL_CONDICAO_PAGAMENTO
 WHERE L.CODIGO_EMPRESA = :CODIGO_EMPRESA)";

} // namespace

QStringList TextoMainTable(bool estreita)
{
    // PostgreSQL keeps no order of a subquery: the order sits on the outer select, where the
    // title-click sort replaces it.
    QString texto = QStringLiteral("SELECT /*PRG#295*/ * FROM(") + QString::fromUtf8(Colunas);
    // The shared select ends inside its WHERE clause, so a further condition can be appended as an
    // AND. It has to go in before the closing parenthesis added next, because the alias L does not
    // exist outside the subquery.
    if (estreita)
        texto += QStringLiteral("\n   AND L.ID_LIBERACAO_PRECO = :ID_LIBERACAO_PRECO");
    // The id breaks ties between releases of the same date, which keeps the order of the rows
    // steady from one opening to the next. The order uses the output names, since the table
    // aliases end with the subquery.
    texto += QStringLiteral(R"(
) LIBERACAO
/* Clausula WHERE */
/* Clausula ORDER BY */
ORDER BY "Data" DESC, ID_LIBERACAO_PRECO DESC)");
    return linhas(texto);
}

QStringList TextoInsereLiberacao()
{
    // The parameters are named after the columns of the list, not those of the table:
    // PRECO_ANTERIOR is filled from :"Preço Anterior" and DATA_VENCIMENTO from :"Data". Renaming
    // an alias in the shared select means renaming it here and in the modify too.
    return linhas(QStringLiteral(R"(
INSERT /*PRG#295*/ INTO NUVRA_VEN.LIBERACAO_PRECO
  (ID_LIBERACAO_PRECO, CODIGO_CLIENTE, CODIGO_EMPRESA, CODIGO_REPRESENTANTE, SEQUENCIAL_TABELA_PRECO,
   SEQUENCIAL_CONDICAO_PAGAMENTO, SEQUENCIAL_PRODUTO, PRECO_ANTERIOR, PRECO_LIBERADO,
   DATA_VENCIMENTO, COMISSAO, ALTERA_COMISSAO, PRECO_CUSTO_ANTERIOR, PRECO_CUSTO_LIBERADO,
   ALTERA_PRECO_CUSTO, VENDA_LIBERADA, LIBERADO_PRECO_FORA_ALCADA, PESO_MINIMO_LIBERACAO, REDE,
   SEQUENCIAL_ITEM_PEDIDO, USUARIO)
VALUES
  (:ID_LIBERACAO_PRECO, :CODIGO_CLIENTE, :CODIGO_EMPRESA, :CODIGO_REPRESENTANTE,
   :SEQUENCIAL_TABELA_PRECO, :SEQUENCIAL_CONDICAO_PAGAMENTO, :SEQUENCIAL_PRODUTO,
   :"Preço Anterior", :"Preço Liberado", :"Data", :COMISSAO, :ALTERA_COMISSAO,
   :PRECO_CUSTO_ANTERIOR, :PRECO_CUSTO_LIBERADO, :ALTERA_PRECO_CUSTO, :VENDA_LIBERADA,
   :LIBERADO_PRECO_FORA_ALCADA, :PESO_MINIMO_LIBERACAO, :REDE, :SEQUENCIAL_ITEM_PEDIDO,
   :"Usuário Liberação"))"));
}

// The UPDATE sits in a WITH clause so that its changed rows can be counted and the count handed to
// a database function in the same statement. IS NOT DISTINCT FROM treats two nulls as equal, where
// a plain = would fail to match an untouched row holding a null. VENDA_LIBERADA is compared
// through COALESCE because the list reads a stored null as 1: the old value is then 1 while the
// column is still null, and the two must match.
QStringList TextoAlteraLiberacao()
{
    // Keys, table price, cost before and date are never rewritten. The row must still hold what
    // was read: otherwise no row changes and the count refuses the save.
    return linhas(QStringLiteral(R"(
WITH ALTERADA AS (
UPDATE /*PRG#295*/ NUVRA_VEN.LIBERACAO_PRECO SET
  PRECO_LIBERADO = :"Preço Liberado",
  PRECO_CUSTO_LIBERADO = :PRECO_CUSTO_LIBERADO,
  ALTERA_PRECO_CUSTO = :ALTERA_PRECO_CUSTO,
  ALTERA_COMISSAO = :ALTERA_COMISSAO,
  COMISSAO = :COMISSAO,
  VENDA_LIBERADA = :VENDA_LIBERADA,
  LIBERADO_PRECO_FORA_ALCADA = :LIBERADO_PRECO_FORA_ALCADA,
  PESO_MINIMO_LIBERACAO = :PESO_MINIMO_LIBERACAO,
  REDE = :REDE,
  USUARIO = :"Usuário Liberação"
WHERE ID_LIBERACAO_PRECO = :OLD_ID_LIBERACAO_PRECO
  AND PRECO_LIBERADO IS NOT DISTINCT FROM :"OLD_Preço Liberado"
  AND PRECO_CUSTO_LIBERADO IS NOT DISTINCT FROM :OLD_PRECO_CUSTO_LIBERADO
  AND ALTERA_PRECO_CUSTO IS NOT DISTINCT FROM :OLD_ALTERA_PRECO_CUSTO
  AND ALTERA_COMISSAO IS NOT DISTINCT FROM :OLD_ALTERA_COMISSAO
  AND COMISSAO IS NOT DISTINCT FROM :OLD_COMISSAO
  AND COALESCE(VENDA_LIBERADA, 1) = :OLD_VENDA_LIBERADA
  AND LIBERADO_PRECO_FORA_ALCADA IS NOT DISTINCT FROM :OLD_LIBERADO_PRECO_FORA_ALCADA
  AND PESO_MINIMO_LIBERACAO IS NOT DISTINCT FROM :OLD_PESO_MINIMO_LIBERACAO
  AND REDE IS NOT DISTINCT FROM :OLD_REDE
  AND USUARIO IS NOT DISTINCT FROM :"OLD_Usuário Liberação"
RETURNING 1)
SELECT NUVRA_VEN.LIBERACAO_PRECO_ALTERADA((SELECT COUNT(*) FROM ALTERADA)))"));
}

QStringList TextoExcluiLiberacao()
{
    return linhas(QStringLiteral(R"(
DELETE /*PRG#295*/ FROM NUVRA_VEN.LIBERACAO_PRECO
 WHERE ID_LIBERACAO_PRECO = :OLD_ID_LIBERACAO_PRECO)"));
}

QString TextoUltimaLiberacao()
{
    // Here the shared select is used bare, without the outer SELECT of the list, so the added
    // condition and the order can name L and T directly. The id decides between releases of the
    // same date, and LIMIT 1 leaves at most one row.
    return QString::fromUtf8(Colunas).trimmed() + QStringLiteral(R"(
   AND T.CANCELADO <> 1
 ORDER BY L.DATA_VENCIMENTO DESC, L.ID_LIBERACAO_PRECO DESC
 LIMIT 1)");
}

QString TextoEmpresas()
{
    // The label carries the code padded to two digits, so company 3 reads "(03) " followed by its
    // name. ORDER BY 2 sorts by that label, and the padding keeps 03 ahead of 10.
    return QStringLiteral(R"(
SELECT /*PRG#295*/ E.CODIGO_EMPRESA,
       '(' || to_char(E.CODIGO_EMPRESA, 'FM09') || ') ' || E.RAZAO_SOCIAL AS RAZAO_SOCIAL
  FROM NUVRA_FIS.EMPRESA E
 WHERE NUVRA.PERMISSAO_EMPRESA(E.CODIGO_EMPRESA) = 1
 ORDER BY 2)")
        .trimmed();
}

QString TextoParametros()
{
    // COALESCE covers a null setting only. A company with no parameter row gives no row at all,
    // which the reader has to handle separately.
    return QStringLiteral(R"(
SELECT /*PRG#295*/ COALESCE(P.TABELA_PRECO_DESCENTRALIZADA, 0) AS TABELA_PRECO_DESCENTRALIZADA
  FROM NUVRA_VEN.PARAMETROS P
 WHERE P.CODIGO_EMPRESA = :CODIGO_EMPRESA)")
        .trimmed();
}

QString TextoPermissaoUsuario()
{
    return QStringLiteral(R"(
SELECT PERMITE_PREC_FORA_FX_LIBERACAO
  FROM NUVRA_RH.FUNCIONARIO
 WHERE USERNAME = TRIM(:USUARIO))")
        .trimmed();
}

QString TextoFaixasUsuario()
{
    // Both sides are trimmed, so padding around the stored or the given user name does not hide a
    // band. The second sort key fixes the order of bands that share a minimum.
    return QStringLiteral(R"(
SELECT L.PERCENTUAL_MINIMO, L.PERCENTUAL_MAXIMO, L.TIPO_FAIXA   
  FROM NUVRA_VEN.FAIXA_LIBERACAO_PRECO L
  JOIN NUVRA_VEN.FAIXA_LIBERACAO_PRECO_USER U
    ON U.ID_FAIXA_LIBERACAO_PRECO = L.ID_FAIXA_LIBERACAO_PRECO
 WHERE TRIM(U.USUARIO) = TRIM(:USUARIO)
 ORDER BY L.PERCENTUAL_MINIMO, L.ID_FAIXA_LIBERACAO_PRECO)")
        .trimmed();
}

std::optional<PrecoTabela> PrecoTabelaLiberacao(const Value &tabela,
                                                const Value &produto,
                                                const Value &condicao,
                                                double unidade)
{
    // Without a table or a product there is nothing to price. The condition may be null and is
    // passed on as it is.
    if (tabela.isNull() || produto.isNull())
        return std::nullopt;
    Query q(&DataBase());
    q.setSqlText(QStringLiteral(R"(
SELECT /*PRG#295*/ PRECO, PRECO_CUSTO, VENDA_LIBERADA
  FROM NUVRA_VEN.PRECO_TABELA_LIBERACAO(:SEQUENCIAL_TABELA_PRECO, :SEQUENCIAL_PRODUTO,
                                        :SEQUENCIAL_CONDICAO_PAGAMENTO, :UNIDADE))"));
    q.setParam(QStringLiteral("SEQUENCIAL_TABELA_PRECO"), tabela);
    q.setParam(QStringLiteral("SEQUENCIAL_PRODUTO"), produto);
    q.setParam(QStringLiteral("SEQUENCIAL_CONDICAO_PAGAMENTO"), condicao);
    q.setParam(QStringLiteral("UNIDADE"), Value(unidade));
    q.open();
    // An empty result is reported as no value rather than as a price of 0, so a caller can leave
    // its present figures alone.
    if (q.isEmpty())
        return std::nullopt;
    PrecoTabela p;
    p.PRECO = q.fieldByName(QStringLiteral("PRECO")).asFloat();
    p.PRECO_CUSTO = q.fieldByName(QStringLiteral("PRECO_CUSTO")).asFloat();
    // Kept as a Value, unlike the two prices, so a caller can still test it for null.
    p.VENDA_LIBERADA = q.fieldByName(QStringLiteral("VENDA_LIBERADA")).value();
    return p;
}

QString TextoCondicoesPermitidas(bool principal)
{
    // The table is joined by its parameter alone, so its single row stands beside every condition
    // of the customer's situation and T.TIPO_PRECO picks the test to apply. A table that does not
    // exist, or one of a type other than the three named, yields no rows. DISTINCT folds repeated
    // situation rows for one condition. There is no ORDER BY, which lets the text serve as a
    // subquery.
    QString texto = QStringLiteral(R"(
SELECT DISTINCT P.SEQUENCIAL_CONDICAO_PAGAMENTO, P.CODIGO_CONDICAO_PAGAMENTO, P.DESCRICAO
  FROM NUVRA_FIN.CLIENTE C
  JOIN NUVRA_FIN.CONDICAO_SITUACAO S ON S.SEQUENCIAL_SITUACAO_CLIENTE = C.SEQUENCIAL_SITUACAO_CLIENTE
  JOIN NUVRA_VEN.CONDICAO_PAGAMENTO P
    ON P.SEQUENCIAL_CONDICAO_PAGAMENTO = S.SEQUENCIAL_CONDICAO_PAGAMENTO
  JOIN NUVRA_VEN.TABELA_PRECO T ON T.SEQUENCIAL_TABELA_PRECO = :SEQUENCIAL_TABELA_PRECO
 WHERE C.CODIGO_CLIENTE = :CODIGO_CLIENTE
   AND ((T.TIPO_PRECO = 'CA'
         AND EXISTS (SELECT 1 FROM NUVRA_VEN.TABELA_PRECO_CONDICAO TC
                      WHERE TC.SEQUENCIAL_TABELA_PRECO = T.SEQUENCIAL_TABELA_PRECO
                        AND TC.SEQUENCIAL_CONDICAO_PAGAMENTO = P.SEQUENCIAL_CONDICAO_PAGAMENTO))
        OR (T.TIPO_PRECO = 'CO'
            AND EXISTS (SELECT 1 FROM NUVRA_VEN.ITEM_PRECO IP
                         WHERE IP.SEQUENCIAL_TABELA_PRECO = T.SEQUENCIAL_TABELA_PRECO
                           AND IP.SEQUENCIAL_CONDICAO_PAGAMENTO = P.SEQUENCIAL_CONDICAO_PAGAMENTO))
        OR T.TIPO_PRECO = 'UN'))")
                        .trimmed();
    // This works as a plain suffix because the alternatives on TIPO_PRECO are enclosed in
    // parentheses and the WHERE clause comes last. Without those parentheses the extra condition
    // would bind to the 'UN' alternative only.
    if (principal)
        texto += QStringLiteral("\n   AND S.PRINCIPAL = 1");
    return texto;
}

// Tests one condition against the same rule that lists the allowed ones, so the check and the list
// cannot drift apart. A null in any of the three keys counts as not allowed.
bool CondicaoPermitida(const Value &cliente, const Value &tabela, const Value &condicao)
{
    if (cliente.isNull() || tabela.isNull() || condicao.isNull())
        return false;
    Query q(&DataBase());
    // Called with false, so a condition that is not a principal one is accepted as well.
    q.setSqlText(QStringLiteral("SELECT 1 FROM (") + TextoCondicoesPermitidas(false)
                 + QStringLiteral(") X WHERE X.SEQUENCIAL_CONDICAO_PAGAMENTO = :CONDICAO"));
    q.setParam(QStringLiteral("CODIGO_CLIENTE"), cliente);
    q.setParam(QStringLiteral("SEQUENCIAL_TABELA_PRECO"), tabela);
    q.setParam(QStringLiteral("CONDICAO"), condicao);
    q.open();
    return !q.isEmpty();
}

std::vector<Faixa> FaixasUsuario()
{
    Query q(&DataBase());
    q.setSqlText(TextoFaixasUsuario());
    q.setParam(QStringLiteral("USUARIO"), Value(UsuarioBanco()));
    q.open();
    std::vector<Faixa> faixas;
    // The band type is trimmed because the decision compares it with exactly "V"; a padded value
    // would be read as a percentage band. For a value band the two PERCENTUAL columns hold
    // amounts, not percentages.
    for (q.first(); !q.eof(); q.next())
        faixas.push_back({q.fieldByName(QStringLiteral("PERCENTUAL_MINIMO")).asFloat(),
                          q.fieldByName(QStringLiteral("PERCENTUAL_MAXIMO")).asFloat(),
                          q.fieldByName(QStringLiteral("TIPO_FAIXA")).asString().trimmed()});
    return faixas;
}

bool PermiteForaFaixa(Query &permissao)
{
    // The query object is kept by the caller and may still be open from an earlier check. Closing
    // it first makes the next opening run the statement again with the current user.
    permissao.close();
    permissao.setParam(QStringLiteral("USUARIO"), Value(UsuarioBanco()));
    permissao.open();
    // A user without a row has no such right, and a stored 0 denies it as well.
    return !permissao.isEmpty()
           && permissao.fieldByName(QStringLiteral("PERMITE_PREC_FORA_FX_LIBERACAO")).asFloat()
                  != 0;
}

// Three branches are joined. Default products, those in LIBERACAO_PRECO_PRODUTO, appear once with
// their releases and once, when the header has none for them, with the minimum price from the
// database and zeros elsewhere. The third branch adds the released products outside that list. No
// product falls into two branches, so UNION ALL creates no duplicates. The header condition names
// the alias L, which each select using it must therefore give to LIBERACAO_PRECO.
QString TextoProdutosPlanilha()
{
    // A release of the header: its company, agent, customer, table and condition (none as 0),
    // valid on both days of the period.
    const QString daCabecalho = QStringLiteral(R"(
          L.CODIGO_EMPRESA = :EMPRESA AND L.CODIGO_REPRESENTANTE = :REPRESENTANTE
      AND L.CODIGO_CLIENTE = :CLIENTE AND L.SEQUENCIAL_TABELA_PRECO = :TABELA_PRECO
      AND COALESCE(L.SEQUENCIAL_CONDICAO_PAGAMENTO, 0) = :CONDICAO_PAGAMENTO
      AND CAST(:DATA_VENCIMENTO AS timestamp)::date
          BETWEEN L.DATA_VENCIMENTO::date AND COALESCE(L.DATA_VENCIMENTO_FINAL, L.DATA_VENCIMENTO)::date
      AND CAST(:DATA_VENCIMENTO_FINAL AS timestamp)::date
          BETWEEN L.DATA_VENCIMENTO::date AND COALESCE(L.DATA_VENCIMENTO_FINAL, L.DATA_VENCIMENTO)::date)");
    // %1 is the PADRAO mark, %2 is empty or NOT before EXISTS, and %3 is the header condition.
    // Several releases of a product fold into one row: prices 9.50 and 9.20 show as 9.20, beside
    // the largest quantity and commission. Releases that differ in VENDA_LIBERADA stay on separate
    // rows.
    const QString comLiberacao = QStringLiteral(R"(
SELECT %1 AS PADRAO, P.SEQUENCIAL_PRODUTO, P.CODIGO_PRODUTO, P.DESCRICAO,
       MAX(L.PESO_MINIMO_LIBERACAO) AS PESO_MINIMO_LIBERACAO, MIN(L.PRECO_ANTERIOR) AS PRECO_ANTERIOR,
       MIN(L.PRECO_LIBERADO) AS PRECO_LIBERADO, COALESCE(L.VENDA_LIBERADA, 0) AS VENDA_LIBERADA,
       MAX(L.ALTERA_COMISSAO) AS ALTERA_COMISSAO, MAX(L.COMISSAO) AS COMISSAO
  FROM NUVRA_VEN.LIBERACAO_PRECO L
  JOIN NUVRA_VEN.PRODUTO P ON P.SEQUENCIAL_PRODUTO = L.SEQUENCIAL_PRODUTO
 WHERE %2 EXISTS (SELECT 1 FROM NUVRA_VEN.LIBERACAO_PRECO_PRODUTO D
                   WHERE D.SEQUENCIAL_PRODUTO = L.SEQUENCIAL_PRODUTO)
   AND %3
 GROUP BY P.SEQUENCIAL_PRODUTO, P.CODIGO_PRODUTO, P.DESCRICAO, L.SEQUENCIAL_CONDICAO_PAGAMENTO,
          COALESCE(L.VENDA_LIBERADA, 0))");
    // ORDEM compares the digits as a number, so 9 comes before 10 where text order would reverse
    // them; the product code then separates equal numbers. The branches of a UNION match by
    // position, so a column added to one must be added at the same place in the other two.
    return QStringLiteral(
               "SELECT X.*, CAST(NULLIF(SUBSTR(NUVRA.SO_NUMERO(X.CODIGO_PRODUTO::text), 1, "
               "50), '') AS numeric) AS ORDEM FROM (")
           + comLiberacao.arg(QStringLiteral("1"), QString(), daCabecalho) + QStringLiteral(R"(
UNION ALL
SELECT 1, P.SEQUENCIAL_PRODUTO, P.CODIGO_PRODUTO, P.DESCRICAO, 0,
       NUVRA_VEN.PKG_TABELA_PRECO__PRECO_MINIMO(:TABELA_PRECO, P.SEQUENCIAL_PRODUTO, :EMPRESA, :CLIENTE,
           :CONDICAO_PAGAMENTO, CAST(:DATA_VENCIMENTO AS timestamp), P.SEQUENCIAL_LINHA,
           (SELECT C.SEQUENCIAL_REGIAO_VENDA FROM NUVRA_FIN.CLIENTE C WHERE C.CODIGO_CLIENTE = :CLIENTE),
           :REPRESENTANTE),
       0, 0, 0, 0
  FROM NUVRA_VEN.LIBERACAO_PRECO_PRODUTO D
  JOIN NUVRA_VEN.PRODUTO P ON P.SEQUENCIAL_PRODUTO = D.SEQUENCIAL_PRODUTO
 WHERE NOT EXISTS (SELECT 1 FROM NUVRA_VEN.LIBERACAO_PRECO L
                    WHERE L.SEQUENCIAL_PRODUTO = D.SEQUENCIAL_PRODUTO AND)")
           + daCabecalho + QStringLiteral(")\nUNION ALL")
           + comLiberacao.arg(QStringLiteral("0"), QStringLiteral("NOT"), daCabecalho)
           + QStringLiteral("\n) X\nORDER BY ORDEM, X.CODIGO_PRODUTO");
}

QString TextoGravaPlanilha()
{
    // The write goes through a database function whose arguments are positional: the parameter
    // names do not protect against a changed order. The two dates are cast to timestamp, as in the
    // spreadsheet's read.
    return QStringLiteral(R"(
SELECT NUVRA_VEN.GRAVA_LIBERACAO_PLANILHA(:ID_LIBERACAO_PRECO, :CODIGO_CLIENTE, :CODIGO_EMPRESA,
       :CODIGO_REPRESENTANTE, :SEQUENCIAL_TABELA_PRECO, :SEQUENCIAL_CONDICAO_PAGAMENTO,
       :SEQUENCIAL_PRODUTO, :PRECO_ANTERIOR, :PRECO_LIBERADO, :PESO_MINIMO_LIBERACAO,
       CAST(:DATA_VENCIMENTO AS timestamp), CAST(:DATA_VENCIMENTO_FINAL AS timestamp), :COMISSAO,
       :ALTERA_COMISSAO, :REDE, :VENDA_LIBERADA, :LIBERADO_PRECO_FORA_ALCADA))")
        .trimmed();
}

QString TextoExcluiPlanilha()
{
    // The conditions repeat those of the spreadsheet's read, with the product added, so the
    // releases merged into a listed row are removed together. A release covers the period when
    // both of its ends fall inside: one valid from the 1st to the 31st matches the 10th to the
    // 15th, but not a period that runs into the next month. A null final date makes it valid for
    // one day. Change this together with the read.
    return QStringLiteral(R"(
DELETE FROM NUVRA_VEN.LIBERACAO_PRECO L
 WHERE L.CODIGO_EMPRESA = :EMPRESA AND L.CODIGO_CLIENTE = :CLIENTE
   AND L.CODIGO_REPRESENTANTE = :REPRESENTANTE AND L.SEQUENCIAL_TABELA_PRECO = :TABELA_PRECO
   AND COALESCE(L.SEQUENCIAL_CONDICAO_PAGAMENTO, 0) = :CONDICAO_PAGAMENTO
   AND L.SEQUENCIAL_PRODUTO = :SEQUENCIAL_PRODUTO
   AND CAST(:DATA_VENCIMENTO AS timestamp)::date
       BETWEEN L.DATA_VENCIMENTO::date AND COALESCE(L.DATA_VENCIMENTO_FINAL, L.DATA_VENCIMENTO)::date
   AND CAST(:DATA_VENCIMENTO_FINAL AS timestamp)::date
       BETWEEN L.DATA_VENCIMENTO::date AND COALESCE(L.DATA_VENCIMENTO_FINAL, L.DATA_VENCIMENTO)::date)")
        .trimmed();
}

// Text such as " 0123 " becomes 123, while "12a" and "1.5" give null. A value that is already a
// number is returned unchanged, without the digit test.
Value CodigoNumerico(const Value &texto)
{
    // At most 15 digits pass, which fits a 64-bit integer, so the conversion below cannot
    // overflow. The expression is static and is compiled once.
    static const QRegularExpression numero(QStringLiteral("^\\s*-?\\d{1,15}\\s*$"));
    if (texto.isNull())
        return {};
    if (texto.isNumber())
        return texto;
    const QString t = texto.toString();
    if (!numero.match(t).hasMatch())
        return {};
    return Value(t.trimmed().toLongLong());
}

} // namespace liberacao_preco

#include "loads/RomaneioSql.h"

#include "db/Database.h"
#include "db/DbError.h"
#include "db/Query.h"
#include "orders/PedidoSql.h"

#include <QString>

namespace {

QString tag(JanelaRomaneio janela)
{
    return janela == JanelaRomaneio::Carregamento ? QStringLiteral("/*PRG# 6544*/")
                                                  : QStringLiteral("/*PRG# 0231*/");
}

// The value of one item. In the first window's candidate list an item of another unit than KG
// without an expedited quantity is valued by its quantity; elsewhere it adds nothing (null).
QString valorItem(bool unidadePeso, bool expedidoNuloComoZero)
{
    const QString unidade = unidadePeso ? QStringLiteral(
                                "COALESCE(PR.UNIDADE_PESO, PR.CODIGO_UNIDADE_MEDIDA)")
                                        : QStringLiteral("PR.CODIGO_UNIDADE_MEDIDA");
    const QString expedido = expedidoNuloComoZero
                                 ? QStringLiteral("COALESCE(IT.QUANTIDADE_EXPEDIDO, 0)")
                                 : QStringLiteral("IT.QUANTIDADE_EXPEDIDO");
    return QStringLiteral(
               "ROUND(CASE WHEN IT.TIPO_UNIDADE_MEDIDA = 'U' AND %1 = 'KG'\n"
               "                             THEN IT.QUANTIDADE * PR.PESO_BRUTO * "
               "IT.VALOR_UNITARIO\n"
               "                        WHEN IT.TIPO_UNIDADE_MEDIDA = 'U'\n"
               "                             THEN CASE WHEN %2 = 0 THEN IT.QUANTIDADE ELSE %2 END\n"
               "                                  * IT.VALOR_UNITARIO\n"
               "                        ELSE IT.QUANTIDADE * IT.VALOR_UNITARIO END, 2)")
        .arg(unidade, expedido);
}

// The order's gross weight summed in the same pass over its items as its value, by the rule of
// NUVRA_VEN.CALCULA_PESO_ITENS_PEDIDO (null without items): calling the function per order reads
// every order's items a second time.
const char *const PesoItens = R"(
                                    SUM(COALESCE(CASE WHEN IT.TIPO_UNIDADE_MEDIDA = 'P' THEN IT.QUANTIDADE
                                                      ELSE PR.PESO_BRUTO * IT.QUANTIDADE END, 0)) AS PESO_TOTAL_PEDIDO,)";

// The columns both lists show besides the order's own.
const char *const ColunasComuns = R"(
               ITS.PESO_TOTAL_PEDIDO,
               CASE WHEN LE.SEQUENCIAL_LOCAL_ENTREGA IS NOT NULL
                    THEN concat(LE.ENDERECO, ' - ', LE.NUMERO, ' ,', LE.CIDADE)
                    ELSE concat(CLI.ENDERECO, ' - ', CLI.NUMERO, ' ,', CLI.CIDADE) END AS LOCAL_ENTREGA,
               CASE PEDIDO.TIPO_FRETE WHEN 'C' THEN 'CIF' WHEN 'F' THEN 'FOB' END AS FRETE,
               ENT.FANTASIA, ENT.NOME AS RAZAO_SOCIAL_CLIENTE,
               ENT.CEP, CID.DESCRICAO AS CIDADE, CID.UF, CEP.BAIRRO)";

// A Marchant order: its agent's commission is a pass-on ('R') and the agent is its customer.
const char *const EhMarchant = "TC%1.COMPOSICAO = 'R' AND REP%1.ID_ENTIDADE = CLI%1.ID_ENTIDADE";

} // namespace

QStringList TextoPedidosRomaneio(JanelaRomaneio janela, bool regiao, bool filtroData)
{
    const bool carregamento = janela == JanelaRomaneio::Carregamento;
    // What the Marchant orders counted for a row share with it besides the company and the
    // emission day. The count is made once per group, not once per pair of orders.
    QStringList partilha;
    partilha << (regiao ? QStringLiteral("SEQUENCIAL_REGIAO_VENDA")
                        : QStringLiteral("ID_EQUIPE_VENDA"));
    if (!carregamento && (regiao || filtroData))
        partilha << QStringLiteral("DATA_ENTREGA");
    QStringList chaves{QStringLiteral("M.CODIGO_EMPRESA = PEDIDO.CODIGO_EMPRESA"),
                       QStringLiteral("M.DATA_EMISSAO = PEDIDO.DATA_EMISSAO")};
    QStringList grupo{QStringLiteral("P2.CODIGO_EMPRESA"), QStringLiteral("P2.DATA_EMISSAO")};
    for (const QString &c : partilha) {
        chaves << QStringLiteral("M.%1 = PEDIDO.%1").arg(c);
        grupo << QStringLiteral("P2.") + c;
    }
    const QString marchant = QStringLiteral(R"(
          LEFT JOIN (SELECT %1, COUNT(*) AS QTDE_MARCHANT
                       FROM NUVRA_VEN.PEDIDO P2
                       JOIN NUVRA_FIN.REPRESENTANTE REP2 ON REP2.CODIGO_REPRESENTANTE = P2.CODIGO_REPRESENTANTE
                       JOIN NUVRA_FIN.TIPO_COMISSAO TC2 ON TC2.ID_TIPO_COMISSAO = REP2.ID_TIPO_COMISSAO
                       JOIN NUVRA_FIN.CLIENTE CLI2 ON CLI2.CODIGO_CLIENTE = P2.CODIGO_CLIENTE
                      WHERE P2.CODIGO_EMPRESA = :CODIGO_EMPRESA
                        AND P2.SEQUENCIAL_ROMANEIO IS NULL
                        AND P2.SITUACAO <> 'C'
                        AND %2
                      GROUP BY %1) M
                 ON %3)")
                                 .arg(grupo.join(QStringLiteral(", ")),
                                      QString::fromLatin1(EhMarchant).arg(2),
                                      chaves.join(QStringLiteral("\n                AND ")));

    // The customer situation is required by the team texts (and by every text of the loading
    // window); the first window's region texts list a customer without one too.
    const QString situacao = !carregamento && regiao ? QStringLiteral("LEFT JOIN")
                                                     : QStringLiteral("JOIN");
    QStringList condicoes;
    condicoes << QStringLiteral("PEDIDO.SEQUENCIAL_PEDIDO > 0")
              << QStringLiteral("PEDIDO.SEQUENCIAL_ROMANEIO IS NULL");
    if (carregamento)
        condicoes << QStringLiteral("PEDIDO.SITUACAO <> 'C'");
    else
        condicoes << QStringLiteral("PEDIDO.SITUACAO NOT IN ('C', 'R', 'E')")
                  << QStringLiteral("PEDIDO.FECHADO = 1");
    condicoes << QStringLiteral("PEDIDO.CODIGO_EMPRESA = :CODIGO_EMPRESA");
    if (regiao)
        condicoes << QStringLiteral("(PEDIDO.SEQUENCIAL_REGIAO_VENDA = :SEQUENCIAL_REGIAO_VENDA "
                                    "OR :SEQUENCIAL_REGIAO_VENDA = 0)");
    else
        condicoes << QStringLiteral("(EV.CODIGO_EQUIPE_VENDA = :CODIGO_EQUIPE_VENDA "
                                    "OR :CODIGO_EQUIPE_VENDA = 0)");
    const QString periodo = QStringLiteral(
        "PEDIDO.DATA_EMISSAO >= date_trunc('day', CAST(:DATA AS timestamp))\n"
        "           AND PEDIDO.DATA_EMISSAO < date_trunc('day', CAST(:DATA_FINAL AS timestamp)) "
        "+ interval '1 day'");
    if (filtroData || carregamento)
        condicoes << periodo;
    else
        condicoes << QStringLiteral("(:FILTRAR_DATA = 0 OR (%1))").arg(periodo);
    if (filtroData)
        condicoes << QStringLiteral(
            "PEDIDO.DATA_ENTREGA >= date_trunc('day', CAST(:DATA_INICIAL_FILTRO AS timestamp))\n"
            "           AND PEDIDO.DATA_ENTREGA < date_trunc('day', CAST(:DATA_FINAL_FILTRO AS "
            "timestamp)) + interval '1 day'");
    if (!carregamento)
        condicoes << QStringLiteral("(:VISUALIZA_PEDIDOS_USUARIO = 0 OR PEDIDO.USUARIO_DIGITACAO "
                                    "= CAST(session_user AS varchar))");
    condicoes << QStringLiteral("COALESCE(PEDIDO.SITUACAO_SINTEGRA, 'H') NOT IN ('N', 'B')")
              << QStringLiteral("ITS.QTDE_ITENS > 0");

    // ESPECIE_COBRANCA_REPRES holds one row per agent and species, so it is joined as it is. Of
    // the order's own columns (some 130) the list reads those the two windows' grids show and
    // their commands use (a new load takes its company, emission, region and freight from its
    // first order): fetching and sorting whole order rows made a year's list take twice as long.
    // The order alone orders the rows (one row per order): further keys had the server sort the
    // year's rows once more after their item sums.
    QString texto = QStringLiteral(R"(
SELECT %1 X.*
  FROM (SELECT PEDIDO.SEQUENCIAL_PEDIDO, PEDIDO.NUMERO_PEDIDO, PEDIDO.CODIGO_EMPRESA,
               PEDIDO.CODIGO_CLIENTE, PEDIDO.SEQUENCIAL_REGIAO_VENDA, PEDIDO.DATA_EMISSAO,
               PEDIDO.DATA_ENTREGA, PEDIDO.CODIGO_MODALIDADE_FRETE, ITS.VALOR_TOTAL,%2
               COALESCE(M.QTDE_MARCHANT, 0) AS QTDE_MARCHANT,
               COALESCE(ECR.PEDIDO_MINIMO, 0) AS PEDIDO_MINIMO,
               COALESCE(ECC.QTDE, 0) AS QTDE_ESPECIE_CLIENTE,%3
               TC.COMPOSICAO
          FROM NUVRA_VEN.PEDIDO PEDIDO
          JOIN NUVRA_FIN.REPRESENTANTE REP ON REP.CODIGO_REPRESENTANTE = PEDIDO.CODIGO_REPRESENTANTE
          JOIN NUVRA_FIN.CLIENTE CLI ON CLI.CODIGO_CLIENTE = PEDIDO.CODIGO_CLIENTE
          JOIN NUVRA_VEN.ENTIDADE ENT ON ENT.ID_ENTIDADE = CLI.ID_ENTIDADE
          JOIN NUVRA_VEN.TABELA_PRECO TP ON TP.SEQUENCIAL_TABELA_PRECO = PEDIDO.SEQUENCIAL_TABELA_PRECO
          JOIN NUVRA_VEN.CONDICAO_PAGAMENTO CP
            ON CP.SEQUENCIAL_CONDICAO_PAGAMENTO = PEDIDO.SEQUENCIAL_CONDICAO_PAGAMENTO
          JOIN NUVRA_VEN.CATEGORIA_PEDIDO CAT
            ON CAT.SEQUENCIAL_CATEGORIA_PEDIDO = PEDIDO.SEQUENCIAL_CATEGORIA_PEDIDO
          %4 NUVRA_FIN.SITUACAO_CLIENTE SCL
            ON SCL.SEQUENCIAL_SITUACAO_CLIENTE = CLI.SEQUENCIAL_SITUACAO_CLIENTE
          JOIN NUVRA_FIN.ESPECIE_COBRANCA EC ON EC.ID_ESPECIE_COBRANCA = PEDIDO.ID_ESPECIE_COBRANCA
          LEFT JOIN NUVRA_FIN.CEP CEP ON CEP.CEP = ENT.CEP
          LEFT JOIN NUVRA_FIN.CIDADE CID ON CID.ID_CIDADE = CEP.CODIGO_CIDADE
          LEFT JOIN NUVRA_FIN.LOCAL_ENTREGA LE ON LE.SEQUENCIAL_LOCAL_ENTREGA = PEDIDO.SEQUENCIAL_LOCAL_ENTREGA
          LEFT JOIN NUVRA_FIN.TIPO_COMISSAO TC ON TC.ID_TIPO_COMISSAO = REP.ID_TIPO_COMISSAO
          LEFT JOIN NUVRA_VEN.EQUIPE_VENDA EV ON EV.ID_EQUIPE_VENDA = PEDIDO.ID_EQUIPE_VENDA
          LEFT JOIN NUVRA_FIN.ESPECIE_COBRANCA_REPRES ECR
                 ON ECR.CODIGO_REPRESENTANTE = PEDIDO.CODIGO_REPRESENTANTE
                AND ECR.ID_ESPECIE_COBRANCA = PEDIDO.ID_ESPECIE_COBRANCA
          LEFT JOIN (SELECT CODIGO_CLIENTE, COUNT(*) AS QTDE
                       FROM NUVRA_FIN.ESPECIE_COBRANCA_CLIENTE
                      GROUP BY CODIGO_CLIENTE) ECC ON ECC.CODIGO_CLIENTE = PEDIDO.CODIGO_CLIENTE
          LEFT JOIN LATERAL (SELECT COUNT(*) AS QTDE_ITENS,%9
                                    SUM(%5) AS VALOR_TOTAL
                               FROM NUVRA_VEN.ITEM_PEDIDO IT
                               JOIN NUVRA_VEN.PRODUTO PR ON PR.SEQUENCIAL_PRODUTO = IT.SEQUENCIAL_PRODUTO
                              WHERE IT.SEQUENCIAL_PEDIDO = PEDIDO.SEQUENCIAL_PEDIDO) ITS ON TRUE%6
         WHERE %7%8
       ) X
 WHERE X.VALOR_TOTAL IS NULL OR X.VALOR_TOTAL >= X.PEDIDO_MINIMO OR X.QTDE_ESPECIE_CLIENTE = 1
/* Clausula ORDER BY */
ORDER BY X.SEQUENCIAL_PEDIDO
)");
    const QString composicao = carregamento ? QString() : QStringLiteral(R"(
               CASE TC.COMPOSICAO WHEN 'S' THEN 'Padrão' WHEN 'O' THEN 'Sobre Preço'
                                  WHEN 'R' THEN 'Repasse' WHEN 'M' THEN 'Margem' END AS DESCRICAO_COMPOSICAO,)");
    texto = texto.arg(tag(janela),
                      QString::fromLatin1(ColunasComuns) + QLatin1Char(','),
                      composicao,
                      situacao,
                      valorItem(!carregamento, !carregamento),
                      marchant,
                      condicoes.join(QStringLiteral("\n           AND ")),
                      !carregamento && !filtroData
                          ? QStringLiteral("\n           /*FILTRO_PEDIDOS*/")
                          : QString(),
                      QString::fromLatin1(PesoItens));
    return LinhasSql(texto);
}

void AbreListaRomaneio(erp::db::Query &lista)
{
    erp::db::Database &db = *lista.database();
    // Set for the session around the statement rather than for a transaction of its own: outside
    // a transaction the answer is read and converted row by row while the server still works on
    // the later orders (a year of orders is some 90 thousand rows). The sort of the order rows
    // fits in memory instead of spilling to disk.
    const erp::db::Result antes = db.exec(
        QStringLiteral("SELECT current_setting('jit'), current_setting('work_mem'), "
                       "set_config('jit', 'off', false), set_config('work_mem', '32MB', false)"));
    const std::vector<erp::Value> anteriores{antes.value(0, 0), antes.value(0, 1)};
    const auto restaura = [&] {
        db.exec(QStringLiteral("SELECT set_config('jit', $1, false), "
                               "set_config('work_mem', $2, false)"),
                anteriores);
    };
    // Sent once the window has set the statement's values before opening, right before it reads.
    const erp::db::Query::Event antesDeAbrir = lista.beforeOpen;
    lista.beforeOpen = [&antesDeAbrir](erp::db::Query &q) {
        if (antesDeAbrir)
            antesDeAbrir(q);
        q.prefetch();
    };
    try {
        lista.open();
    } catch (...) {
        lista.beforeOpen = antesDeAbrir;
        try {
            restaura();
        } catch (const erp::db::DbError &) {
            // the list's own failure is the one to report
        }
        throw;
    }
    lista.beforeOpen = antesDeAbrir;
    restaura();
}

QStringList TextoPedidoRomaneio(JanelaRomaneio janela)
{
    const bool carregamento = janela == JanelaRomaneio::Carregamento;
    // The first window lists unnumbered orders (0) last, the loading window first.
    const QString ordemExterna = carregamento
                                     ? QStringLiteral("X.ORDEM_CARREGAMENTO, X.NUMERO_PEDIDO, "
                                                      "X.DATA_EMISSAO, X.VALOR_TOTAL, "
                                                      "X.CODIGO_CLIENTE, X.FANTASIA")
                                     : QStringLiteral("CASE WHEN X.ORDEM_CARREGAMENTO = 0 THEN "
                                                      "9999 ELSE X.ORDEM_CARREGAMENTO END, "
                                                      "X.NUMERO_PEDIDO, X.DATA_EMISSAO, "
                                                      "X.VALOR_TOTAL, X.CODIGO_CLIENTE");
    // The lot rows of the whole load (first window) or of the row's own order (loading window).
    const QString expedido = carregamento ? QStringLiteral("LOTES.ITEM_EXPEDIDO")
                                          : QStringLiteral("SUM(LOTES.ITEM_EXPEDIDO) OVER ()");
    QString texto = QStringLiteral(R"(
SELECT %1 X.*, ROW_NUMBER() OVER (ORDER BY %5) AS POSICAO
  FROM (SELECT PEDIDO.*, COALESCE(ITS.VALOR_TOTAL, 0) AS VALOR_TOTAL,%2
               LOTES.ITEM_EXPEDIDO,
               %3 AS QDTE_EXPEDIDO,
               (SELECT COUNT(*) FROM NUVRA_VEN.PEDIDO PR2
                 WHERE PR2.SEQUENCIAL_ROMANEIO = :ROMANEIO) AS QUANTIDADE_REGISTROS,
               (SELECT COUNT(*)
                  FROM NUVRA_VEN.PEDIDO P2
                  JOIN NUVRA_FIN.REPRESENTANTE REP2 ON REP2.CODIGO_REPRESENTANTE = P2.CODIGO_REPRESENTANTE
                  JOIN NUVRA_FIN.TIPO_COMISSAO TC2 ON TC2.ID_TIPO_COMISSAO = REP2.ID_TIPO_COMISSAO
                  JOIN NUVRA_FIN.CLIENTE CLI2 ON CLI2.CODIGO_CLIENTE = P2.CODIGO_CLIENTE
                 WHERE P2.SEQUENCIAL_ROMANEIO = :ROMANEIO
                   AND %4) AS MARCHANT,
               TC.COMPOSICAO
          FROM NUVRA_VEN.PEDIDO PEDIDO
          LEFT JOIN NUVRA_FIN.REPRESENTANTE REP ON REP.CODIGO_REPRESENTANTE = PEDIDO.CODIGO_REPRESENTANTE
          LEFT JOIN NUVRA_FIN.CLIENTE CLI ON CLI.CODIGO_CLIENTE = PEDIDO.CODIGO_CLIENTE
          JOIN NUVRA_VEN.ENTIDADE ENT ON ENT.ID_ENTIDADE = CLI.ID_ENTIDADE
          LEFT JOIN NUVRA_FIN.CEP CEP ON CEP.CEP = ENT.CEP
          LEFT JOIN NUVRA_FIN.CIDADE CID ON CID.ID_CIDADE = CEP.CODIGO_CIDADE
          LEFT JOIN NUVRA_VEN.TABELA_PRECO TP ON TP.SEQUENCIAL_TABELA_PRECO = PEDIDO.SEQUENCIAL_TABELA_PRECO
          LEFT JOIN NUVRA_VEN.CONDICAO_PAGAMENTO CP
                 ON CP.SEQUENCIAL_CONDICAO_PAGAMENTO = PEDIDO.SEQUENCIAL_CONDICAO_PAGAMENTO
          LEFT JOIN NUVRA_VEN.CATEGORIA_PEDIDO CAT
                 ON CAT.SEQUENCIAL_CATEGORIA_PEDIDO = PEDIDO.SEQUENCIAL_CATEGORIA_PEDIDO
          LEFT JOIN NUVRA_FIN.SITUACAO_CLIENTE SCL
                 ON SCL.SEQUENCIAL_SITUACAO_CLIENTE = CLI.SEQUENCIAL_SITUACAO_CLIENTE
          JOIN NUVRA_FIN.ESPECIE_COBRANCA EC ON EC.ID_ESPECIE_COBRANCA = PEDIDO.ID_ESPECIE_COBRANCA
          LEFT JOIN NUVRA_FIN.LOCAL_ENTREGA LE ON LE.SEQUENCIAL_LOCAL_ENTREGA = PEDIDO.SEQUENCIAL_LOCAL_ENTREGA
          LEFT JOIN NUVRA_FIN.TIPO_COMISSAO TC ON TC.ID_TIPO_COMISSAO = REP.ID_TIPO_COMISSAO
          LEFT JOIN LATERAL (SELECT %7
                                    SUM(%6) AS VALOR_TOTAL
                               FROM NUVRA_VEN.ITEM_PEDIDO IT
                               JOIN NUVRA_VEN.PRODUTO PR ON PR.SEQUENCIAL_PRODUTO = IT.SEQUENCIAL_PRODUTO
                              WHERE IT.SEQUENCIAL_PEDIDO = PEDIDO.SEQUENCIAL_PEDIDO) ITS ON TRUE
          LEFT JOIN LATERAL (SELECT COUNT(*) AS ITEM_EXPEDIDO
                               FROM NUVRA_VEN.ITEM_PEDIDO IT
                               JOIN NUVRA_VEN.ITEM_PEDIDO_LOTE IPL
                                 ON IPL.SEQUENCIAL_ITEM_PEDIDO = IT.SEQUENCIAL_ITEM_PEDIDO
                              WHERE IT.SEQUENCIAL_PEDIDO = PEDIDO.SEQUENCIAL_PEDIDO) LOTES ON TRUE
         WHERE PEDIDO.CODIGO_EMPRESA = :CODIGO_EMPRESA
           AND PEDIDO.SEQUENCIAL_ROMANEIO = :ROMANEIO
           AND PEDIDO.SEQUENCIAL_ROMANEIO > 0
       ) X
/* Clausula ORDER BY */
ORDER BY %5
)");
    texto = texto.arg(tag(janela),
                      QString::fromLatin1(ColunasComuns) + QLatin1Char(','),
                      expedido,
                      QString::fromLatin1(EhMarchant).arg(2),
                      ordemExterna + QStringLiteral(", X.LOCAL_ENTREGA, X.SEQUENCIAL_PEDIDO"),
                      valorItem(!carregamento, false),
                      QString::fromLatin1(PesoItens));
    return LinhasSql(texto);
}

QStringList TextoVerificaRoteirizacao()
{
    return LinhasSql(QStringLiteral(R"(
SELECT /*PRG# 0231*/
       COALESCE(MAX(CASE WHEN COALESCE(PI.SITUACAO_INTEGRACAO, 'P') IN ('E', 'R') THEN 1 ELSE 0 END), 0)
           AS POSSUI_ROTEIRIZACAO,
       MAX(CASE COALESCE(PAR.LAYOUT_EXPORTACAO_DADOS, '0')
                WHEN '1' THEN 'Roteirizador' WHEN '2' THEN 'Roteirizador Visilog'
                WHEN '3' THEN 'Pathfind' END) AS ROTEIRIZADOR
  FROM NUVRA_VEN.PEDIDO P
  LEFT JOIN NUVRA_VEN.PEDIDO_INTEGRACAO PI ON PI.SEQUENCIAL_PEDIDO = P.SEQUENCIAL_PEDIDO
  LEFT JOIN NUVRA_VEN.PARAMETROS PAR ON PAR.CODIGO_EMPRESA = P.CODIGO_EMPRESA
 WHERE P.SEQUENCIAL_ROMANEIO = :SEQUENCIAL_ROMANEIO
)"));
}

QString TextoRomaneiosSelecao(bool regiao)
{
    // Loads not sealed, made in the last 90 days by the server's date, of the company.
    const QString comum = QStringLiteral(" WHERE R.NUMERO_LACRE IS NULL"
                                         "   AND date_trunc('day', R.DATA) >= date_trunc('day', "
                                         "localtimestamp(0)) - interval '90 days'"
                                         "   AND R.CODIGO_EMPRESA = :CODIGO_EMPRESA");
    if (regiao)
        return QStringLiteral(
                   "SELECT /*PRG# 0274*/ DISTINCT R.SEQUENCIAL_ROMANEIO AS \"Romaneio\", R.DATA AS "
                   "\"Data\", RV.NOME AS \"Região de Venda\""
                   "  FROM NUVRA_VEN.ROMANEIO R"
                   "  JOIN NUVRA_FIN.REGIAO_VENDA RV"
                   "    ON RV.SEQUENCIAL_REGIAO_VENDA = R.SEQUENCIAL_REGIAO_VENDA"
                   "  JOIN NUVRA_FIN.REGIAO_USUARIO RU"
                   "    ON RU.SEQUENCIAL_REGIAO_VENDA = RV.SEQUENCIAL_REGIAO_VENDA"
                   "   AND RU.USUARIO = R.USUARIO_VISTO")
               + comum;
    return QStringLiteral(
               "SELECT /*PRG# 0274*/ DISTINCT R.SEQUENCIAL_ROMANEIO AS \"Romaneio\", R.DATA AS "
               "\"Data\", EV.DESCRICAO AS \"Equipe de Venda\""
               "  FROM NUVRA_VEN.ROMANEIO R"
               "  JOIN NUVRA_VEN.PEDIDO P ON P.SEQUENCIAL_ROMANEIO = R.SEQUENCIAL_ROMANEIO"
               "  JOIN NUVRA_VEN.EQUIPE_VENDA EV ON EV.ID_EQUIPE_VENDA = P.ID_EQUIPE_VENDA"
               "  JOIN NUVRA_VEN.EQUIPE_VENDA_USUARIO EVU"
               "    ON EVU.ID_EQUIPE_VENDA = EV.ID_EQUIPE_VENDA"
               "   AND EVU.USERNAME = R.USUARIO_VISTO")
           + comum;
}

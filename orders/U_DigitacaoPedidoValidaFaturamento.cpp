// Save validation of an order header, second half: billing, category, credit and fiscal checks.
// The steps run in their fixed order; the first one that fails refuses the save (RecusaPedido.h).
// Steps that need the order window (its credit figures, ceilings and controls) do nothing when the
// header is posted without it.

#include "orders/U_DigitacaoPedido.h"

#include "core/Error.h"
#include "db/Database.h"
#include "db/Query.h"
#include "frame/Rotinas.h"
#include "frame/U_Datamodule_Library.h"
#include "orders/RecusaPedido.h"
#include "orders/U_DigitacaoPedidoDetalhe.h"
#include "ui/Dialogs.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>

using erp::Value;
using erp::db::DataSetState;
using erp::db::Query;
using erp::ui::Icon;

namespace {

// Line break inside the refusal texts: a bare carriage return, joined to the pieces with `+`.
const QString Cr = QStringLiteral("\r");

/// The billing species a region allows (a species parameter of 0 matches every one).
const char *const SqlEspecieCobranca = R"(
SELECT r.id_especie_cobranca
  FROM NUVRA_FIN.regiao_especie_cobranca r
 WHERE r.sequencial_regiao_venda = CAST(:sequencial_regiao_venda AS numeric)
   AND r.id_especie_cobranca = CASE WHEN CAST(:id_especie_cobranca AS numeric) = 0
                                    THEN r.id_especie_cobranca
                                    ELSE CAST(:id_especie_cobranca AS numeric) END
)";

/// The commercial agreement of an order: the customer's own agreements first, then those his
/// head office extends to its chain; an empty column of an agreement matches any order value.
const char *const SqlAcordoComercial = R"(
SELECT /*DB# 1325*/ a.rede,
       CASE WHEN COALESCE(a.desconto_financeiro, 0) > 0
            THEN COALESCE(a.desconto_financeiro, 0)
            ELSE COALESCE(a.desconto_instrucao, 0) END AS condicao_desconto_valor,
       CASE WHEN COALESCE(a.desconto_financeiro, 0) > 0
            THEN COALESCE(a.desconto_financeiro_acrescido, 0)
            ELSE COALESCE(a.desconto_instrucao_acrescido, 0) END AS condicao_desconto_acrescer,
       a.codigo_empresa, a.codigo_cliente, a.codigo_representante,
       a.id_especie_cobranca AS sequencial_especie_cobranca, a.sequencial_condicao_pagamento
  FROM (SELECT 0 AS rede, d.*
          FROM NUVRA_VEN.condicao_desconto d
         WHERE COALESCE(d.codigo_cliente, CAST(:codigo_cliente AS numeric))
                   = CAST(:codigo_cliente AS numeric)
        UNION ALL
        SELECT 1 AS rede, d.*
          FROM NUVRA_VEN.condicao_desconto d
          JOIN NUVRA_FIN.CLIENTE cd ON cd.codigo_cliente = d.codigo_cliente
         WHERE d.incluir_rede = 1
           AND cd.cgc = (SELECT c.cgc_matriz FROM NUVRA_FIN.CLIENTE c
                          WHERE c.codigo_cliente = CAST(:codigo_cliente AS numeric))) a
 WHERE COALESCE(a.codigo_empresa, CAST(:codigo_empresa AS numeric))
           = CAST(:codigo_empresa AS numeric)
   AND COALESCE(a.codigo_representante, CAST(:codigo_representante AS numeric))
           = CAST(:codigo_representante AS numeric)
   AND COALESCE(a.id_especie_cobranca, CAST(:id_especie_cobranca AS numeric))
           = CAST(:id_especie_cobranca AS numeric)
   AND COALESCE(a.sequencial_condicao_pagamento, CAST(:sequencial_condicao_pagamento AS numeric))
           = CAST(:sequencial_condicao_pagamento AS numeric)
   AND (COALESCE(a.id_secao_comercial, 0) = CAST(:id_secao_comercial AS numeric)
        OR CAST(:id_secao_comercial AS numeric) = 0)
 ORDER BY a.rede, a.codigo_empresa DESC, a.codigo_cliente DESC, a.codigo_representante DESC,
          a.id_especie_cobranca DESC, a.sequencial_condicao_pagamento DESC
)";

/// The agent (by entity code) serves the region; `:usuario` 1 also asks the region to be one of
/// the session user's.
const char *const SqlAgenteDaRegiao = R"(
SELECT 1
  FROM NUVRA_FIN.REPRESENTANTE R
  JOIN NUVRA_VEN.ENTIDADE E ON E.ID_ENTIDADE = R.ID_ENTIDADE
  JOIN NUVRA_FIN.REGIAO_REPRESENTANTE RR ON RR.CODIGO_REPRESENTANTE = R.CODIGO_REPRESENTANTE
  JOIN NUVRA_FIN.REGIAO_VENDA RV ON RV.SEQUENCIAL_REGIAO_VENDA = RR.SEQUENCIAL_REGIAO_VENDA
 WHERE E.CODIGO_ENTIDADE = $1
   AND RV.SEQUENCIAL_REGIAO_VENDA = $2
   AND ($3 = 0 OR EXISTS (SELECT 1 FROM NUVRA_FIN.REGIAO_USUARIO RU
                           WHERE RU.SEQUENCIAL_REGIAO_VENDA = RV.SEQUENCIAL_REGIAO_VENDA
                             AND RU.USUARIO = CAST(session_user AS varchar)))
)";

/// One branch of the category filter: the order's category ($1) linked to its agent or customer
/// (`chave`), and open to the order's company ($3).
QString ramoCategoria(const QString &ligacao, const QString &coluna, const QString &chave)
{
    // The three markers take the link table, its key column and the placeholder of the key. `$1`
    // and `$3` are fixed, so two branches can be joined in one statement with one shared parameter
    // list as long as each gets its own `chave`. Table and column names go straight into the text,
    // so pass only constants. A category whose PERMISSAO_EMPRESA is neither 0 nor 1, null
    // included, gives no row. Step 23 reads the third column by position.
    return QStringLiteral(
               "SELECT CP.SEQUENCIAL_CATEGORIA_PEDIDO, CP.DESCRICAO, CP.RETORNO_BENEF_TERCEIRO "
               "  FROM NUVRA_VEN.CATEGORIA_PEDIDO CP "
               "  JOIN %1 L ON L.SEQUENCIAL_CATEGORIA_PEDIDO = CP.SEQUENCIAL_CATEGORIA_PEDIDO "
               " WHERE CP.SEQUENCIAL_CATEGORIA_PEDIDO = $1 AND L.%2 = %3 "
               "   AND ((CP.PERMISSAO_EMPRESA = 1 AND EXISTS (SELECT 1 "
               "          FROM NUVRA_VEN.CATEGORIA_PEDIDO_EMPRESA CE "
               "         WHERE CE.SEQUENCIAL_CATEGORIA_PEDIDO = CP.SEQUENCIAL_CATEGORIA_PEDIDO "
               "           AND CE.CODIGO_EMPRESA = $3)) OR CP.PERMISSAO_EMPRESA = 0)")
        .arg(ligacao, coluna, chave);
}

/// The steps of one validation over the order row (`MainTable`'s current row).
class Faturamento
{
public:
    // Takes the detail window from the global pointer and the insert state from the row once, at
    // construction. Both then stay fixed for the whole validation, so an object serves a single
    // order and must not outlive the list or the query it refers to.
    Faturamento(TF_DigitacaoPedido &lista, Query &pedido)
        : l(lista)
        , p(pedido)
        , j(F_DigitacaoPedidoDetalhe)
        , inserindo(pedido.state() == DataSetState::Insert)
    {}

    // The order matters beyond the messages. Several steps write into the row (29, 30, 35, 37, 38
    // and 40), and later steps read what was written. A refusal leaves by way of
    // RecusaGravacaoPedido or erp::abort, so the steps after it don't run, while values written
    // before it have already been set in the row.
    void valida()
    {
        especieCobranca();      // 21
        regraRegiao();          // 22
        // Has to stay ahead of clienteDoAgente, which reads the retornoTerceiro flag set here.
        categoriaDaEmpresa();   // 23
        clienteDoAgente();      // 24
        categoriaEmExpedicao(); // 25
        limiteCredito();        // 26
        limitePedido();         // 27
        descontosMaximos();     // 28
        localEntrega();         // 29
        // Has to stay ahead of acordoComercial: it may clear the section, and the agreement is
        // searched with the section that is left.
        secaoComercial();       // 30
        suframa();              // 31
        pedidoPlataforma();     // 32
        pedidoFaturado();       // 33
        portoExportacao();      // 34
        situacaoSefazCliente(); // 35
        situacaoSefazRemessa(); // 36
        origemRefaturamento();  // 37
        acordoComercial();      // 38
        notaDevolucao();        // 39
        setorVenda();           // 40
        distribuicaoRede();     // 41
        dataEntrega();          // 42
        entidadesAtivas();      // 43
        freteCobrado();         // 44
    }

private:
    TF_DigitacaoPedido &l;
    Query &p;
    TF_DigitacaoPedidoDetalhe *j; // not owned; nullptr when the header is posted without it
    // Read by mudou and by the steps that treat a new order differently; it doesn't follow later
    // changes of the query's state.
    const bool inserindo;
    // Set by step 23 from the category row it found and read by step 24. It stays false until
    // then, which would skip the warehouse check.
    bool retornoTerceiro = false;

    // Reads the row afresh on each call, so a step sees the values that earlier steps stored
    // through grava.
    Value v(const char *campo) const { return p.fieldByName(QString::fromUtf8(campo)).value(); }
    void grava(const char *campo, const Value &valor)
    {
        // Sets the field in the order row itself and does not issue an UPDATE here. From then on v
        // returns the new value and mudou compares it with the stored one.
        p.fieldByName(QString::fromUtf8(campo)).setValue(valor);
    }
    /// The field's new value differs from the stored one; on an insert every field is new.
    bool mudou(const char *campo) const
    {
        // Answering true here spares most callers a separate insert test. Steps 25 and 33 need the
        // opposite, a stored order to compare with, so they check for the Edit state before they
        // call this.
        if (inserindo)
            return true;
        const erp::db::Field &f = p.fieldByName(QString::fromUtf8(campo));
        return f.value() != f.oldValue();
    }
    static bool existe(const QString &sql, const std::vector<Value> &parametros)
    {
        // The values fill `$1`, `$2` and so on in list order. Only the row count is used, so the
        // queries can select a plain 1.
        return DataBase().exec(sql, parametros).rowCount() > 0;
    }
    /// A column of the user's permission row (0 without one).
    qint64 permissao(const char *coluna) const
    {
        // A query that is closed or has no row counts as no permission. In step 22 such a user
        // therefore lands in the stricter branch, where the region must be one of his own.
        Query &q = *l.Q_VerificaPermissao;
        if (!q.isActive() || q.isEmpty())
            return 0;
        return q.fieldByName(QString::fromUtf8(coluna)).asInteger();
    }
    /// A column of the list's sales parameters (null without a row).
    Value parametro(const char *coluna) const
    {
        // The callers convert the result directly with toInt or toString, so without a parameter
        // row they work with whatever a null Value converts to.
        Query &q = *l.Q_Parametros;
        if (!q.isActive() || q.isEmpty())
            return {};
        return q.fieldByName(QString::fromUtf8(coluna)).value();
    }

    // Step 21: the species must be the customer's or the agent's and fit the payment condition.
    void especieCobranca()
    {
        // Any value other than 0 in this parameter switches the whole step off.
        if (parametro("busca_especie_cobranca_venda").toInt() != 0)
            return;
        // The customer's table is used only when the window is there and its
        // especie_pagamento_cliente is set. A header posted without the window is therefore
        // checked against the agent's table. It also means that doCliente being true guarantees a
        // non-null `j` further down.
        const bool doCliente = j != nullptr && j->especie_pagamento_cliente != 0;
        const QString tabela = doCliente ? QStringLiteral("NUVRA_FIN.ESPECIE_COBRANCA_CLIENTE")
                                         : QStringLiteral("NUVRA_FIN.ESPECIE_COBRANCA_REPRES");
        const QString coluna = doCliente ? QStringLiteral("CODIGO_CLIENTE")
                                         : QStringLiteral("CODIGO_REPRESENTANTE");
        // One query tests two things: the species is linked to the customer or agent, and the
        // database function accepts it with the payment condition in `$3`. Since either one can
        // make it come back empty, the messages name both causes. Only the two constant names are
        // put into the text; the order's values are bound.
        const bool permitida
            = existe(QStringLiteral(
                         "SELECT 1 FROM %1 WHERE ID_ESPECIE_COBRANCA = $1 AND %2 = $2 AND "
                         "NUVRA_FIN.PKG_ESPECIE_COBRANCA__ESPECIE_COBRANCA_PERMITIDA($1, $3) = 1")
                         .arg(tabela, coluna),
                     {v("ID_ESPECIE_COBRANCA"),
                      v(doCliente ? "CODIGO_CLIENTE" : "CODIGO_REPRESENTANTE"),
                      v("SEQUENCIAL_CONDICAO_PAGAMENTO")});
        if (permitida)
            return;
        // The lines below rely on this refusal not returning, because `j` can be null when
        // doCliente is false.
        if (!doCliente)
            RecusaGravacaoPedido(QStringLiteral(
                                     "Essa Espécie Cobrança não é desse Representante ou "
                                     "não permitida para a Condição de Pagamento!"),
                                 Icon::Error);
        erp::ui::messageDlg(QStringLiteral(
                                "Essa Espécie Cobrança não é autorizada para este "
                                "Cliente ou não permitida para a Condição de Pagamento!"),
                            Icon::Error,
                            {erp::ui::Result::Ok});
        // The field is enabled before the focus call because a disabled widget can't take the
        // focus. That is why the customer case shows its own message and ends with erp::abort
        // instead of using the common refusal.
        j->habilitaEdit(j->DBEdit11, true);
        j->focaSePuder(j->DBEdit11);
        erp::abort();
    }

    // Step 22: a region order keeps to the region's species, the agent's regions and the user's.
    void regraRegiao()
    {
        // Orders entered under any other filter skip the species, agent and user checks of this
        // step.
        if (l.vFiltro_digitacao_pedido != QStringLiteral("R"))
            return;
        const Value regiao = v("SEQUENCIAL_REGIAO_VENDA");
        Query Q_EspecieCobranca(&DataBase());
        Q_EspecieCobranca.setSqlText(QString::fromUtf8(SqlEspecieCobranca));
        Q_EspecieCobranca.setParam(QStringLiteral("sequencial_regiao_venda"), regiao);
        // The first run passes 0 to learn whether the region lists any species at all. A region
        // with no list accepts every species; otherwise the query is run again with the order's
        // own. If a region lists 1 and 4 and the order has 7, the first run finds two rows, the
        // second none, and the save is refused. A null species matches nothing in the second run
        // and is refused too.
        Q_EspecieCobranca.setParam(QStringLiteral("id_especie_cobranca"), Value(0));
        Q_EspecieCobranca.open();
        if (!Q_EspecieCobranca.isEmpty()) {
            // The result of the first run is dropped so that the query can be opened again with
            // the new parameter.
            Q_EspecieCobranca.close();
            Q_EspecieCobranca.setParam(QStringLiteral("id_especie_cobranca"),
                                       v("ID_ESPECIE_COBRANCA"));
            Q_EspecieCobranca.open();
            if (Q_EspecieCobranca.isEmpty())
                RecusaGravacaoPedido(QStringLiteral(
                                         "Espécie de Cobrança não permitida para esta Região de "
                                         "Venda! "),
                                     Icon::Error);
        }
        const Value agente = v("CODIGO_ENTIDADE_REPRESENTANTE");
        const QString sql = QString::fromUtf8(SqlAgenteDaRegiao);
        // Users who may see orders get two separate checks with separate messages: the agent
        // serves the region (last parameter 0), then the region is theirs unless they may see all
        // regions. For the others a single query with 1 tests both at once, so its message has to
        // name both causes.
        if (permissao("VISUALIZAR_PEDIDOS") != 0) {
            if (!existe(sql, {agente, regiao, Value(0)}))
                RecusaGravacaoPedido(QStringLiteral(
                                         "Este agente não é permitido para a região do cliente!"),
                                     Icon::Information);
            // The user is the database login of the connection (session_user), so this check
            // follows whoever the connection was opened as.
            if (permissao("VISUALIZAR_REGIOES") == 0
                && !existe(QStringLiteral("SELECT 1 FROM NUVRA_FIN.regiao_usuario "
                                          "WHERE sequencial_regiao_venda = $1 "
                                          "AND usuario = TRIM(CAST(session_user AS varchar))"),
                           {regiao}))
                RecusaGravacaoPedido(QStringLiteral("Região de Venda não permitida para o usuário!")
                                         + Cr
                                         + QStringLiteral("Usuário sem permissão de visualizar "
                                                          "todas as regiões de venda"),
                                     Icon::Information);
        } else if (!existe(sql, {agente, regiao, Value(1)})) {
            RecusaGravacaoPedido(QStringLiteral("Este não é um agente válido ou ") + Cr
                                     + QStringLiteral(
                                         "Região de Venda não permitida para o usuário! "),
                                 Icon::Information);
        }
    }

    // Step 23: the company's filter decides whether the category goes by agent, customer or both.
    void categoriaDaEmpresa()
    {
        // The setting is read for the company selected in the list, while the category's company
        // permission is tested against the CODIGO_EMPRESA of the order itself.
        const qint64 filtro = BuscaValorChave(QStringLiteral("NUVRA_VEN.PARAMETROS"),
                                              QStringLiteral("FILTRO_CATEGORIA_PEDIDO"),
                                              QStringLiteral("CODIGO_EMPRESA"),
                                              QString(),
                                              l.EmpresaSelecionada())
                                  .toInt();
        const QString agente = ramoCategoria(QStringLiteral(
                                                 "NUVRA_VEN.CATEGORIA_PEDIDO_REPRESENTANTE"),
                                             QStringLiteral("CODIGO_REPRESENTANTE"),
                                             QStringLiteral("$2"));
        const QString cliente = ramoCategoria(QStringLiteral("NUVRA_VEN.CATEGORIA_PEDIDO_CLIENTE"),
                                              QStringLiteral("CODIGO_CLIENTE"),
                                              QStringLiteral("$2"));
        // The positions must match the placeholders of ramoCategoria: the category, the key of the
        // link, the company. The list starts out with the agent as key; the cases below adapt it.
        std::vector<Value> parametros{v("SEQUENCIAL_CATEGORIA_PEDIDO"),
                                      v("CODIGO_REPRESENTANTE"),
                                      v("CODIGO_EMPRESA")};
        QString sql;
        QString mensagem;
        switch (filtro) {
        case 0:
            sql = agente;
            mensagem = QStringLiteral("Categoria de Pedido inválida para o Agente ou não "
                                      "permitida para a empresa do  Pedido!");
            break;
        case 1:
            sql = cliente;
            // The customer's branch uses `$2` as well, so the customer's code replaces the agent's
            // instead of being added.
            parametros[1] = v("CODIGO_CLIENTE");
            mensagem = QStringLiteral("Categoria de Pedido inválida para o Cliente ou não "
                                      "permitida para a empresa do  Pedido!");
            break;
        case 2:
        case 3:
            // Here `$2` is already the agent, so the customer's branch is built anew with `$4` and
            // the customer is appended as fourth value. A link to either one is enough. If both
            // match, UNION ALL returns two rows for the same category, which does no harm because
            // only the row count and the first row are used.
            sql = agente + QStringLiteral(" UNION ALL ")
                  + ramoCategoria(QStringLiteral("NUVRA_VEN.CATEGORIA_PEDIDO_CLIENTE"),
                                  QStringLiteral("CODIGO_CLIENTE"),
                                  QStringLiteral("$4"));
            parametros.push_back(v("CODIGO_CLIENTE"));
            mensagem = QStringLiteral("Categoria de Pedido inválida para o Agente/Cliente! ou não "
                                      "permitida para a empresa do  Pedido!");
            break;
        default:
            // No branch fits an unknown setting: the save stops with an error that names it.
            throw erp::Error(QStringLiteral("Filtro de categoria de pedido inválido nos "
                                            "parâmetros comerciais: %1")
                                 .arg(filtro));
        }
        const erp::db::Result r = DataBase().exec(sql, parametros);
        if (r.rowCount() == 0)
            RecusaGravacaoPedido(mensagem, Icon::Information);
        // Column 2 is RETORNO_BENEF_TERCEIRO in the select list of ramoCategoria; reordering that
        // list breaks this line. Every row returned is the same category, so the first one will
        // do.
        retornoTerceiro = r.value(0, 2).toInt() == 1;
    }

    // Step 24: the customer's entity is one of the agent's customers, with a warehouse for his
    // goods when the order returns them.
    void clienteDoAgente()
    {
        // The customer is found by entity code and must be linked to the order's agent. The result
        // is read by position, 0 for the entity code and 2 for the company name, so the order of
        // the columns counts and their quoted titles don't.
        const erp::db::Result r = DataBase().exec(
            QStringLiteral(
                "SELECT E.CODIGO_ENTIDADE AS \"Código\", E.FANTASIA AS \"Fantasia\", "
                "C.RAZAO_SOCIAL AS \"Razão Social\", C.CGC AS \"CNPJ\" "
                "  FROM NUVRA_FIN.CLIENTE C "
                "  JOIN NUVRA_FIN.CLIENTE_REPRESENTANTE CR ON CR.CODIGO_CLIENTE = C.CODIGO_CLIENTE "
                "   AND CR.CODIGO_REPRESENTANTE = $2 "
                "  JOIN NUVRA_VEN.ENTIDADE E ON E.ID_ENTIDADE = C.ID_ENTIDADE "
                " WHERE E.CODIGO_ENTIDADE = $1 "
                " ORDER BY E.FANTASIA"),
            {v("CODIGO_ENTIDADE_CLIENTE"), v("CODIGO_REPRESENTANTE")});
        if (r.rowCount() == 0)
            RecusaGravacaoPedido(QStringLiteral("Este Cliente não pertence ao Agente informado! "),
                                 Icon::Information);
        // For most purposes the step ends here; the warehouse is required only when step 23 found
        // a category that returns goods to a third party.
        if (!retornoTerceiro)
            return;
        const Value codigo = r.value(0, 0);
        // The lookup searches by the column it returns, so it is purely an existence test: a null
        // answer means that no row has this value.
        if (BuscaValorChave(QStringLiteral("NUVRA_MAT.V_ALMOXARIFADO"),
                            QStringLiteral("ID_ENTIDADE_RELACIONADA"),
                            QStringLiteral("ID_ENTIDADE_RELACIONADA"),
                            QString(),
                            codigo)
                .isNull())
            RecusaGravacaoPedido(QStringLiteral("Não existe almoxarifado cadastrado com o tipo "
                                                "'Estoque de Terceiro' para o terceiro ")
                                     + codigo.toString() + QStringLiteral(" - ")
                                     + r.value(0, 2).toString(),
                                 Icon::Error);
    }

    // Step 25: an order in dispatch may change only to a category that checks its entries alike.
    void categoriaEmExpedicao()
    {
        // A new order has no earlier category to compare with, and an edit that keeps its category
        // can't break the rule.
        if (p.state() != DataSetState::Edit || !mudou("SEQUENCIAL_CATEGORIA_PEDIDO"))
            return;
        const QString situacao = v("SITUACAO_PED").toString();
        if (situacao != QStringLiteral("Expedido") && situacao != QStringLiteral("Em Expedição"))
            return;
        const erp::db::Field &categoria = p.fieldByName(
            QStringLiteral("SEQUENCIAL_CATEGORIA_PEDIDO"));
        auto consistencia = [](const Value &chave) {
            return BuscaValorChave(QStringLiteral("NUVRA_VEN.CATEGORIA_PEDIDO"),
                                   QStringLiteral("GERA_CONSISTENCIA_ENTRADA"),
                                   QStringLiteral("SEQUENCIAL_CATEGORIA_PEDIDO"),
                                   QString(),
                                   chave)
                .toInt();
        };
        // What counts is the flag of the two categories, not the categories themselves. Going from
        // one with flag 1 to another with flag 1 is accepted; going from 1 to 0, or from 0 to 1,
        // is refused. The old value comes from the stored row, the new one from the edited row.
        if (consistencia(categoria.oldValue()) == consistencia(categoria.value()))
            return;
        RecusaGravacaoPedido(
            QStringLiteral("Não é permitido alterar a Categoria Pedido ")
                + categoria.oldValue().toString() + QStringLiteral(" para categoria ")
                + categoria.value().toString()
                + QStringLiteral(", pois divergem no parâmetro Gera Consistência Entrada.") + Cr
                + QStringLiteral("Informe uma categoria com o parâmetro Gera Consistência Entrada, "
                                 "parametrizado conforme a categoria anterior, ou caso ")
                + Cr
                + QStringLiteral("seja necessário gere um novo pedido com a categoria desejada, e "
                                 "transfira as caixas expedidas pelo programa de \"Exportação "
                                 "Produtos Expedidos\"."),
            Icon::Information);
    }

    // Step 26: the customer's credit limit, tested when what it depends on changed.
    void limiteCredito()
    {
        if (j == nullptr)
            return;
        // On an insert mudou is true for every field, so the total decides instead: a new header
        // whose value is still 0 is not tested. On an edit the test runs if the total, the
        // customer or the category changed; changing only the delivery date, for instance, skips
        // it.
        const bool testa = inserindo ? v("VALOR_TOTAL").toDouble() != 0
                                     : mudou("VALOR_TOTAL") || mudou("CODIGO_CLIENTE")
                                           || mudou("SEQUENCIAL_CATEGORIA_PEDIDO");
        if (testa && j->UltrapassouLimiteCredito(0, false))
            RecusaGravacaoPedido(
                QStringLiteral("Valor do Pedido Ultrapassou o limite de Crédito do Cliente !"),
                QStringLiteral(".:: Advertência ::."),
                erp::ui::MB_ICONWARNING);
    }

    // Step 27: the customer's limit per order, on every save.
    void limitePedido()
    {
        // There is no mudou test as in step 26, so an edit that touches neither total nor customer
        // can still be refused. The null test has to stay on the left, since the limit is worked
        // out by the window.
        if (j != nullptr && j->UltrapassouLimitePedido(0))
            RecusaGravacaoPedido(
                QStringLiteral("Valor do Pedido Ultrapassou o limite por pedido do Cliente !"),
                QStringLiteral(".:: Advertência ::."),
                erp::ui::MB_ICONWARNING);
    }

    // Step 28: each discount up to its ceiling; a ceiling of 0 sets none.
    void descontosMaximos()
    {
        if (j == nullptr)
            return;
        // Each entry pairs a field of the order with the ceiling the window holds for it at this
        // moment, so a further discount needs just one more entry.
        const struct
        {
            const char *campo;
            double teto;
            const char *mensagem;
        } descontos[] = {
            {"desconto_promocional",
             j->promocional_ate,
             "O desconto promocional informado é maior que o desconto promocional máximo "
             "permitido."},
            {"desconto_especial",
             j->especial_ate,
             "O desconto especial informado é maior que o desconto especial máximo permitido."},
            {"desconto_duplicata",
             j->financeiro_ate,
             "O desconto financeiro informado é maior que o desconto financeiro máximo "
             "permitido."},
        };
        for (const auto &d : descontos)
            if (d.teto != 0 && v(d.campo).toDouble() > d.teto)
                RecusaGravacaoPedido(QString::fromUtf8(d.mensagem), Icon::Error);
    }

    // Step 29: the delivery place is the one chosen in the window's combo.
    void localEntrega()
    {
        if (j == nullptr)
            return;
        QComboBox *combo = j->DBLookupComboBox2;
        // With nothing selected the index is -1 and null is written, which clears a place stored
        // earlier. The combo overrides whatever the row held.
        const Value chave = combo->currentIndex() >= 0 ? Value::fromVariant(combo->currentData())
                                                       : Value();
        grava("SEQUENCIAL_LOCAL_ENTREGA", chave);
    }

    // Step 30: a customer with sections takes only his own; one without any takes none.
    void secaoComercial()
    {
        const qint64 secoes = DataBase()
                                  .exec(QStringLiteral("SELECT count(*) FROM "
                                                       "NUVRA_VEN.secao_comercial_cliente "
                                                       "WHERE codigo_cliente = $1"),
                                        {v("CODIGO_CLIENTE")})
                                  .value(0, 0)
                                  .toInt();
        const Value secao = v("id_secao_comercial");
        // The section is removed without a message, for instance after the order moved to a
        // customer who has none. Step 38 then searches the agreement with section 0.
        if (secoes == 0) {
            grava("id_secao_comercial", Value());
            return;
        }
        // A customer with sections may still have an order without one; only a section that was
        // given is checked against his list.
        if (secao.isNull() || secao.toDouble() == 0)
            return;
        if (!existe(QStringLiteral("SELECT 1 FROM NUVRA_VEN.secao_comercial_cliente "
                                   "WHERE codigo_cliente = $1 AND id_secao_comercial = $2"),
                    {v("CODIGO_CLIENTE"), secao}))
            RecusaGravacaoPedido(QStringLiteral("Seção inválida para o cliente informado !"),
                                 Icon::Error);
    }

    // Step 31: a category that validates SUFRAMA customers wants the registration in force.
    void suframa()
    {
        const Value valida = BuscaValorChave(QStringLiteral("NUVRA_VEN.CATEGORIA_PEDIDO"),
                                             QStringLiteral("VALIDA_SUFRAMA"),
                                             QStringLiteral("SEQUENCIAL_CATEGORIA_PEDIDO"),
                                             QString(),
                                             v("SEQUENCIAL_CATEGORIA_PEDIDO"));
        // Only a category whose flag is exactly 1 asks for the check.
        if (valida.toInt() != 1)
            return;
        const erp::db::Result r
            = DataBase().exec(QStringLiteral(
                                  "SELECT suframa, date_trunc('day', data_validade_suframa) "
                                  "FROM NUVRA_FIN.CLIENTE WHERE codigo_cliente = $1"),
                              {v("CODIGO_CLIENTE")});
        // A customer without a registration number is not subject to the expiry test, whatever
        // date is on file.
        if (r.rowCount() == 0 || r.value(0, 0).toString().trimmed().isEmpty())
            return;
        const Value validade = r.value(0, 1);
        // A missing date becomes an invalid QDate, which fails the test below. A customer with a
        // registration number but no expiry date is therefore refused, and the message shows
        // nothing where the date would be.
        const QDate dia = validade.isNull() ? QDate() : validade.toDateTime().date();
        // The registration still holds on its last day. One that expires on 10 May passes when
        // DataServidor gives 10 May and is refused from 11 May on. Only whole days are compared,
        // so the time of day doesn't matter.
        if (dia.isValid() && dia >= DataServidor().date())
            return;
        // Has to come before the refusal, which doesn't come back here.
        if (j != nullptr)
            j->Categoria_OK = false;
        RecusaGravacaoPedido(QStringLiteral("A data de validade SUFRAMA deste cliente venceu dia ")
                                 + (dia.isValid() ? dia.toString(QStringLiteral("dd/MM/yyyy"))
                                                  : QString())
                                 + QStringLiteral("!") + Cr + QStringLiteral("\r\n") + Cr
                                 + QStringLiteral("Atualize o cadastro do Cliente ou escolha outra "
                                                  "Categoria de Pedido que não valide clientes "
                                                  "suframa."),
                             Icon::Error);
    }

    // Step 32: a platform order already grouped into a distribution is not changed.
    void pedidoPlataforma()
    {
        // The tests that need no lookup come first, so the configuration is read only for a
        // platform order being edited. An open window with modifica_item set skips the step.
        if (p.state() != DataSetState::Edit || (j != nullptr && j->modifica_item)
            || v("PEDIDO_PLATAFORMA").toInt() != 1
            || BuscaConfig(QStringLiteral("utiliza_pedido_plataforma")).toInt() != 1)
            return;
        // The left join keeps distributions that have no outgoing invoice. Their SITUACAO is null,
        // and COALESCE turns it into 'X' so that the filter counts them; a plain comparison with
        // null would leave them out. Without a GROUP BY the query returns exactly one row, so its
        // values can be read without a row count test.
        const erp::db::Result r = DataBase().exec(
            QStringLiteral(
                "SELECT count(*) AS distribuicoes, count(*) FILTER (WHERE COALESCE(NS.SITUACAO, "
                "'X') <> 'C') AS notas "
                "  FROM NUVRA_VEN.ITEM_DISTRIBUICAO_PEDIDO IDP "
                "  JOIN NUVRA_VEN.ITEM_PEDIDO IP ON IP.SEQUENCIAL_ITEM_PEDIDO = "
                "IDP.SEQUENCIAL_ITEM_PEDIDO "
                "  JOIN NUVRA_VEN.DISTRIBUICAO_PEDIDO DP ON DP.ID_DISTRIBUICAO_PEDIDO = "
                "IDP.ID_DISTRIBUICAO_PEDIDO "
                "  LEFT JOIN NUVRA_MAT.NOTA_SAIDA NS ON NS.SEQUENCIAL_PEDIDO = "
                "DP.SEQUENCIAL_PEDIDO "
                " WHERE IP.SEQUENCIAL_PEDIDO = $1"),
            {v("SEQUENCIAL_PEDIDO")});
        if (r.value(0, 0).toInt() > 0 && r.value(0, 1).toInt() == 1)
            RecusaGravacaoPedido(QStringLiteral("Alteração não permitida! O Pedido já foi agrupado "
                                                "pelo programa de Agrupamento de Pedidos!"),
                                 Icon::Error);
    }

    // Step 33: the situation of an invoiced order whose invoice went out stays as it is.
    void pedidoFaturado()
    {
        if (p.state() != DataSetState::Edit || !mudou("situacao"))
            return;
        // Reads the order's situation from the table, because the row in hand already carries the
        // new one. The newest fiscal invoice comes first and is the only one looked at. The inner
        // joins leave no row for an order without an invoice, and such an order passes.
        const erp::db::Result r
            = DataBase().exec(QStringLiteral(
                                  "SELECT P.SITUACAO, N.SITUACAO "
                                  "  FROM NUVRA_VEN.PEDIDO P "
                                  "  JOIN NUVRA_MAT.NOTA_SAIDA S ON S.SEQUENCIAL_PEDIDO = "
                                  "P.SEQUENCIAL_PEDIDO "
                                  "  JOIN NUVRA_NFE.NOTA_FISCAL N ON N.SEQUENCIAL_NOTA_SAIDA = "
                                  "S.SEQUENCIAL_NOTA_SAIDA "
                                  " WHERE P.SEQUENCIAL_PEDIDO = $1 "
                                  " ORDER BY N.ID_NOTA_FISCAL DESC"),
                              {v("SEQUENCIAL_PEDIDO")});
        // Refuses when the stored situation is `F` and the newest invoice is in any situation but
        // `D`. An older invoice in another situation makes no difference.
        if (r.rowCount() > 0 && r.value(0, 0).toString() == QStringLiteral("F")
            && r.value(0, 1).toString() != QStringLiteral("D"))
            RecusaGravacaoPedido(QStringLiteral("Alteração não permitida! O Pedido já foi faturado "
                                                "e a Nota Fiscal transmitida!"),
                                 Icon::Error);
    }

    // Step 34: an indirect export names a port that exists.
    void portoExportacao()
    {
        // `j` must be tested first, as the other conditions go through it. The step applies only
        // while the export tab is showing and the order has items loaded.
        if (j == nullptr || !j->abaVisivel(j->Tab_Exp) || !j->Q_Item_Pedido->isActive()
            || j->Q_Item_Pedido->isEmpty())
            return;
        const Value porto = v("SEQUENCIAL_PORTO");
        if (porto.isNull())
            return;
        const Value indireta = BuscaValorChave(QStringLiteral("NUVRA_VEN.CATEGORIA_PEDIDO"),
                                               QStringLiteral("VENDA_EXPORTACAO_INDIRETA"),
                                               QStringLiteral("SEQUENCIAL_CATEGORIA_PEDIDO"),
                                               QString(),
                                               v("SEQUENCIAL_CATEGORIA_PEDIDO"));
        // The port table is queried only when the category's flag is above 0; for other categories
        // any port number passes.
        if (indireta.toDouble() <= 0
            || existe(QStringLiteral("SELECT 1 FROM NUVRA_VEN.PORTO WHERE SEQUENCIAL_PORTO = $1"),
                      {porto}))
            return;
        erp::ui::messageDlg(QStringLiteral("ATENÇÃO: O campo Porto de Origem na aba Exportação "
                                           "precisa ser preenchido com um valor válido! Por favor "
                                           "verifique."),
                            Icon::Warning,
                            {erp::ui::Result::Ok});
        // The page is brought to the front before the focus call, since a field on a page that
        // isn't showing can't usefully take the focus.
        j->PageControl1->setCurrentWidget(j->Tab_Exp);
        j->focaSePuder(j->DBEdit14);
        erp::abort();
    }

    // Step 35: the customer's registry status, looked up again when customer or category changed.
    void situacaoSefazCliente()
    {
        if (j == nullptr
            || !(inserindo || mudou("CODIGO_CLIENTE") || mudou("SEQUENCIAL_CATEGORIA_PEDIDO")))
            return;
        // The category decides whether the lookup applies at all. If it doesn't, SITUACAO_SINTEGRA
        // keeps its earlier value and the window's text and button stay as they were.
        if (!j->ativaConsultaSEFAZ(v("SEQUENCIAL_CATEGORIA_PEDIDO").toDouble()))
            return;
        const QString letra = l.ConsultaSituacaoSefazCliente(v("CODIGO_CLIENTE").toDouble(),
                                                             l.EmpresaSelecionada().toDouble());
        // The letter is stored whatever it is. This step refuses nothing itself: even `B`, whose
        // text speaks of a blocked sale, lets the validation go on to the next step.
        grava("SITUACAO_SINTEGRA", Value(letra));
        // Default for any letter not listed below. `N` is among them, and it is the only one that
        // enables btnHabilitaPedido.
        QString texto = QStringLiteral("Não foi possível consultar...");
        if (letra == QStringLiteral("F"))
            texto = QStringLiteral("HABILITADO PELO USUÁRIO");
        else if (letra == QStringLiteral("H"))
            texto = QStringLiteral("HABILITADO");
        else if (letra == QStringLiteral("B"))
            texto = QStringLiteral("NÃO HABILITADO - VENDA BLOQUEADA!");
        j->txtSituacaoConsultaSefaz->setText(texto);
        j->btnHabilitaPedido->setEnabled(letra == QStringLiteral("N"));
    }

    // Step 36: the same for the on-behalf shipment's customer.
    void situacaoSefazRemessa()
    {
        // Unlike step 35 this needs no window and doesn't ask ativaConsultaSEFAZ first. The call
        // takes no arguments and returns nothing that is used here.
        if (inserindo || mudou("CODIGO_CLIENTE_REMESSA") || mudou("SEQUENCIAL_CATEGORIA_PEDIDO"))
            l.ConsultaClienteNotaRemessaSituacaoSEFAZ();
    }

    // Step 37.
    void origemRefaturamento()
    {
        // Any other origin of the list leaves the ORIGEM of the order untouched.
        if (l.origem == QStringLiteral("BO"))
            grava("ORIGEM", Value(QStringLiteral("R")));
    }

    // Step 38: the commercial agreement's discount follows the columns it is chosen by.
    void acordoComercial()
    {
        // These are the columns SqlAcordoComercial filters by. A new filter there needs its column
        // here too, or an edit of that column alone would keep the discount of the former
        // agreement.
        const bool mudouAlgum = inserindo || mudou("CODIGO_EMPRESA") || mudou("CODIGO_CLIENTE")
                                || mudou("CODIGO_REPRESENTANTE") || mudou("ID_ESPECIE_COBRANCA")
                                || mudou("SEQUENCIAL_CONDICAO_PAGAMENTO")
                                || mudou("ID_SECAO_COMERCIAL");
        if (!mudouAlgum)
            return;
        Query Q_AcordoComercial(&DataBase());
        Q_AcordoComercial.setSqlText(QString::fromUtf8(SqlAcordoComercial));
        // A null section is passed as 0, which turns the section filter off, so agreements of
        // every section compete. The other five are passed as they are: a null one makes its
        // comparison null in SQL, no agreement matches and the discount is cleared.
        const std::pair<const char *, Value> parametros[] = {
            {"codigo_empresa", v("CODIGO_EMPRESA")},
            {"codigo_cliente", v("CODIGO_CLIENTE")},
            {"codigo_representante", v("CODIGO_REPRESENTANTE")},
            {"id_especie_cobranca", v("ID_ESPECIE_COBRANCA")},
            {"sequencial_condicao_pagamento", v("SEQUENCIAL_CONDICAO_PAGAMENTO")},
            {"id_secao_comercial",
             v("ID_SECAO_COMERCIAL").isNull() ? Value(0) : v("ID_SECAO_COMERCIAL")},
        };
        for (const auto &[nome, valor] : parametros)
            Q_AcordoComercial.setParam(QString::fromUtf8(nome), valor);
        Q_AcordoComercial.open();
        const bool achou = !Q_AcordoComercial.isEmpty();
        // The names serve both as column aliases of the query and as fields of the order, so they
        // must match on both sides. Only the first row counts, and the query's sort puts the
        // customer's own agreements ahead of those of the chain. Without an agreement both fields
        // become null, so no discount from an earlier choice is left behind.
        for (const char *campo : {"CONDICAO_DESCONTO_VALOR", "CONDICAO_DESCONTO_ACRESCER"})
            grava(campo,
                  achou ? Q_AcordoComercial.fieldByName(QString::fromUtf8(campo)).value() : Value());
    }

    // Step 39: a category that invoices missing products asks for the return invoice.
    void notaDevolucao()
    {
        // The panel stands for the category's demand: if it is hidden, no invoice is asked for.
        // isHidden looks at the panel's own state, so a panel that is merely out of view because
        // its tab or window isn't showing still counts as wanted.
        if (j == nullptr || !v("NOTA_DEVOLUCAO").isNull() || j->pnlNotaDevolucao->isHidden())
            return;
        RecusaGravacaoPedido(QStringLiteral("Atenção! Categoria utilizada exige que a nota de "
                                            "devolução seja informada! Por Favor verifique!"),
                             Icon::Error,
                             {j->DBNotaDevolucao});
    }

    // Step 40.
    void setorVenda()
    {
        const Value regiao = v("SEQUENCIAL_REGIAO_VENDA");
        // Without a region the sector stays as it is. With one, the sector is overwritten on every
        // save by that of the region, so a value entered by hand doesn't last.
        if (regiao.toDouble() == 0)
            return;
        grava("SEQUENCIAL_SETOR_VENDA",
              BuscaValorChave(QStringLiteral("NUVRA_FIN.REGIAO_VENDA"),
                              QStringLiteral("SEQUENCIAL_SETOR_VENDA"),
                              QStringLiteral("SEQUENCIAL_REGIAO_VENDA"),
                              QString(),
                              regiao));
    }

    // Step 41: switching the chain distribution off drops the per-store quantities of the items.
    void distribuicaoRede()
    {
        const erp::db::Field &rede = p.fieldByName(QStringLiteral("DISTRIBUICAO_REDE"));
        // A new order has no earlier setting, so it counts as 0 and nothing is deleted.
        const qint64 anterior = inserindo ? 0 : rede.oldValue().toInt();
        // Only the change from 1 to 0 goes on. From 0 to 0, from 0 to 1 and from 1 to 1 all leave
        // the quantities alone.
        if (rede.value().toInt() != 0 || anterior != 1)
            return;
        // The quantities hang on the items, not on the order, so they are reached through the
        // order's item list. The statement runs right here and not when the row is posted.
        DataBase().exec(QStringLiteral("DELETE FROM NUVRA_VEN.PEDIDO_DISTRIBUICAO_REDE "
                                       " WHERE SEQUENCIAL_ITEM_PEDIDO IN (SELECT "
                                       "SEQUENCIAL_ITEM_PEDIDO FROM NUVRA_VEN.ITEM_PEDIDO "
                                       "WHERE SEQUENCIAL_PEDIDO = $1)"),
                        {v("SEQUENCIAL_PEDIDO")});
    }

    // Step 42: layouts that export the delivery date need one.
    void dataEntrega()
    {
        // The layout is compared as trimmed text, so blanks around the number don't matter. Any
        // layout other than 3 and 5 lets an order through without a date.
        const QString layout = parametro("LAYOUT_EXPORTACAO_DADOS").toString().trimmed();
        if ((layout != QStringLiteral("3") && layout != QStringLiteral("5"))
            || !v("DATA_ENTREGA").isNull())
            return;
        erp::ui::messageDlg(QStringLiteral("É necessário informar a data de entrega!"),
                            Icon::Information,
                            {erp::ui::Result::Ok});
        if (j != nullptr) {
            j->CheckBox1->setChecked(true);
            j->focaSePuder(j->AdrockDBDateTimeEdit1);
        }
        // Stands outside the window block on purpose: a header posted without the window is
        // refused as well, only without the focus being moved.
        erp::abort();
    }

    // Step 43: customer and agent must be active entities.
    void entidadesAtivas()
    {
        // `campo` has two uses, as the field of the order and as the key column of `tabela`, so
        // both must bear the same name. The customer comes first, so if both are inactive his
        // message is the one shown.
        const struct
        {
            const char *campo;
            const char *tabela;
            const char *mensagem;
        } entidades[] = {
            {"CODIGO_CLIENTE",
             "NUVRA_FIN.CLIENTE",
             "Atenção! Esse Cliente encontra-se inativado no Sistema. Verificar o Cadastro de "
             "Entidades! "},
            {"CODIGO_REPRESENTANTE",
             "NUVRA_FIN.REPRESENTANTE",
             "Atenção! Esse Agente encontra-se inativado no Sistema. Verificar o Cadastro de "
             "Entidades! "},
        };
        for (const auto &e : entidades) {
            const Value codigo = v(e.campo);
            // A code that is null or 0 names nobody and is skipped; whether the field is required
            // is not decided here.
            if (codigo.isNull() || codigo.toDouble() == 0)
                continue;
            // Customer and agent tables hold only the link to the entity, and the active state is
            // asked of the entity. Hence two lookups: from the code to ID_ENTIDADE, then from
            // there to EntidadeAtiva, where 0 refuses the save.
            const Value entidade = BuscaValorChave(QString::fromUtf8(e.tabela),
                                                   QStringLiteral("ID_ENTIDADE"),
                                                   QString::fromUtf8(e.campo),
                                                   QString(),
                                                   codigo);
            if (EntidadeAtiva(entidade.toDouble()) == 0)
                RecusaGravacaoPedido(QString::fromUtf8(e.mensagem), Icon::Error);
        }
    }

    // Step 44: freight is charged to the customer only under modality 0 or 3.
    void freteCobrado()
    {
        const qint64 modalidade = v("CODIGO_MODALIDADE_FRETE").toInt();
        // Modality 1 with the charge set to 1 is refused; modality 3 with the charge, or modality
        // 1 without it, passes.
        if (modalidade != 0 && modalidade != 3 && v("COBRAR_FRETE_VENDA").toInt() == 1)
            RecusaGravacaoPedido(QStringLiteral("Atenção! Só é permitido cobrar frete do cliente "
                                                "caso a modalidade for ZERO ou TRÊS! "),
                                 Icon::Error);
    }
};

} // namespace

void TF_DigitacaoPedido::validaFaturamentoPedido(Query &pedido)
{
    // The object lives only for this call, so neither the insert state nor retornoTerceiro can
    // carry over from one order to the next. A refusal passes straight through to whoever started
    // the save.
    Faturamento(*this, pedido).valida();
}

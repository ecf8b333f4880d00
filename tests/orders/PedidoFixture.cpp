/*
 * Builds sales orders straight in the database through SQL and then drives the order list and the
 * order window on top of them, without a visible form. SetUp lays down the company, products,
 * customer data and price table that the later inserts refer to by key. A test then adds orders
 * and items, and either runs the order statement by itself or opens the list, narrows it to one
 * order and hangs the window on it. The window works on the list's own query, so the list must
 * outlive it; teardown and reopening both follow that order.
 */
#include "PedidoFixture.h"

#include "Rotinas.h"
#include "core/Error.h"
#include "db/Query.h"
#include "orders/PedidoSql.h"
#include "orders/U_DigitacaoPedido.h"

#include "ui/Form.h"
#include <stdexcept>

namespace erp::test {

// The steps form a chain of keys: the company goes into the parameters, the product line into the
// products, the city into the postal code, and the price table into its agent link. A new step
// belongs after the one whose key it uses.
void PedidoTest::SetUp()
{
    FrameDbTest::SetUp();
    c = std::make_unique<CenarioVendas>(DataBase());
    sql(QStringLiteral("INSERT INTO nuvra_ven.parametros (codigo_empresa) VALUES ($1)"),
        {c->empresa});
    linha = c->linha(QStringLiteral("Bovinos"));
    produtoUnidade = c->produto(linha, QStringLiteral("KG"));
    produtoPeca = c->produto(linha, QStringLiteral("UN"));
    // The net weights give the two products different ratios: 3 of the first weigh 30, while 3 of
    // the second weigh 1.5. Tests that work with weights depend on these values.
    sql(QStringLiteral(
            "UPDATE nuvra_ven.produto SET peso_liquido = 10 WHERE sequencial_produto = $1"),
        {produtoUnidade});
    sql(QStringLiteral(
            "UPDATE nuvra_ven.produto SET peso_liquido = 0.5 WHERE sequencial_produto = $1"),
        {produtoPeca});
    especiePadrao = sql(QStringLiteral("INSERT INTO nuvra_fin.especie_cobranca (descricao, tipo) "
                                       "VALUES ('BOLETO', 'CO') RETURNING id_especie_cobranca"))
                        .toInt();
    // The scenario's customer has what an order's save checks: the address data of his entity
    // and his own, a region, the agent's link, and a credit situation that authorises the
    // default payment condition.
    const QString cep = QStringLiteral("%1").arg(c->chave() % 100000000, 8, 10, QLatin1Char('0'));
    const Value cidade = sql(QStringLiteral("INSERT INTO nuvra_fin.cidade (descricao, uf, "
                                            "codigo_municipio_ibge) VALUES ('CIDADE TESTE', "
                                            "'SP', 3550308) RETURNING id_cidade"));
    // The postal code is stored in two forms. A key of 12345 is padded to 00012345, which goes
    // into the customer as it is, while this table and the entity get 00012-345. Changing one form
    // without the other breaks the match between the rows.
    sql(QStringLiteral("INSERT INTO nuvra_fin.cep (cep, codigo_cidade) VALUES ($1, $2)"),
        {cep.left(5) + QLatin1Char('-') + cep.mid(5), cidade});
    // This one number is written to the customer here and to condicao_situacao further down; the
    // payment condition is authorised only because both rows carry the same value.
    const qint64 situacao = c->chave();
    sql(QStringLiteral("UPDATE nuvra_fin.cliente SET cep = $2, sequencial_regiao_venda = $3, "
                       "sequencial_situacao_cliente = $4 WHERE codigo_cliente = $1"),
        {c->clientePadrao, cep, c->regiaoPadrao, situacao});
    sql(QStringLiteral("UPDATE nuvra_ven.entidade SET cep = $2 WHERE id_entidade = (SELECT "
                       "id_entidade FROM nuvra_fin.cliente WHERE codigo_cliente = $1)"),
        {c->clientePadrao, cep.left(5) + QLatin1Char('-') + cep.mid(5)});
    sql(QStringLiteral("INSERT INTO nuvra_fin.cliente_representante (codigo_cliente, "
                       "codigo_representante) VALUES ($1, $2)"),
        {c->clientePadrao, c->representantePadrao});
    sql(QStringLiteral("INSERT INTO nuvra_fin.condicao_situacao (sequencial_situacao_cliente, "
                       "sequencial_condicao_pagamento) VALUES ($1, $2)"),
        {situacao, c->condicaoPadrao});
    // An order's condition is found again by its code: the default one's is its own.
    sql(QStringLiteral("UPDATE nuvra_ven.condicao_pagamento SET codigo_condicao_pagamento = 'C' || "
                       "sequencial_condicao_pagamento WHERE sequencial_condicao_pagamento = $1"),
        {c->condicaoPadrao});
    // Orders are priced by a table of the agent that takes any condition.
    tabelaPadrao = sql(QStringLiteral(
                           "INSERT INTO nuvra_ven.tabela_preco (numero_tabela, descricao, "
                           "codigo_empresa, tipo_preco) VALUES ($1, 'Tabela padrão', $2, "
                           "'UN') RETURNING sequencial_tabela_preco"),
                       {c->chave(), c->empresa})
                       .toInt();
    tabelaDoAgente(tabelaPadrao);
}

// Everything is read back from the order's row, so the row must be complete before the call. Links
// that exist already are left alone, which lets several orders share an agent and lets a test call
// this again after changing an order.
void PedidoTest::faturavel(qint64 pedido)
{
    // What the save's billing checks ask of an order: a species and a category of its agent, its
    // customer among the agent's and its region among the agent's.
    sql(QStringLiteral("UPDATE nuvra_ven.pedido SET id_especie_cobranca = $2 "
                       "WHERE sequencial_pedido = $1 AND id_especie_cobranca IS NULL"),
        {pedido, especiePadrao});
    // Runs after the update above because it copies the species from the order: one that came
    // without a species links especiePadrao, one that had its own links that one.
    sql(QStringLiteral("INSERT INTO nuvra_fin.especie_cobranca_repres (codigo_representante, "
                       "id_especie_cobranca) SELECT codigo_representante, id_especie_cobranca "
                       "FROM nuvra_ven.pedido WHERE sequencial_pedido = $1 ON CONFLICT DO NOTHING"),
        {pedido});
    // An order without a category selects no row here, so no link with a null category is
    // attempted.
    sql(QStringLiteral("INSERT INTO nuvra_ven.categoria_pedido_representante "
                       "(codigo_representante, sequencial_categoria_pedido) SELECT "
                       "codigo_representante, sequencial_categoria_pedido FROM nuvra_ven.pedido "
                       "WHERE sequencial_pedido = $1 AND sequencial_categoria_pedido IS NOT NULL "
                       "ON CONFLICT DO NOTHING"),
        {pedido});
    // SetUp has already linked the scenario's default customer and agent, so the pair is looked up
    // first and an order of theirs adds no second link. Inside the subquery, pedido refers to the
    // order row of the outer select.
    sql(QStringLiteral("INSERT INTO nuvra_fin.cliente_representante (codigo_cliente, "
                       "codigo_representante) SELECT codigo_cliente, codigo_representante "
                       "FROM nuvra_ven.pedido WHERE sequencial_pedido = $1 "
                       "AND NOT EXISTS (SELECT 1 FROM nuvra_fin.cliente_representante cr "
                       "WHERE cr.codigo_cliente = pedido.codigo_cliente "
                       "AND cr.codigo_representante = pedido.codigo_representante)"),
        {pedido});
    sql(QStringLiteral("INSERT INTO nuvra_fin.regiao_representante (sequencial_regiao_venda, "
                       "codigo_representante) SELECT sequencial_regiao_venda, codigo_representante "
                       "FROM nuvra_ven.pedido WHERE sequencial_pedido = $1 "
                       "AND sequencial_regiao_venda IS NOT NULL ON CONFLICT DO NOTHING"),
        {pedido});
}

// Unlike the inserts in faturavel, this one tolerates no conflict. SetUp has already linked
// tabelaPadrao, so pass only tables that are not linked yet.
void PedidoTest::tabelaDoAgente(qint64 tabela)
{
    sql(QStringLiteral("INSERT INTO nuvra_ven.tabela_preco_representante (codigo_representante, "
                       "sequencial_tabela_preco) VALUES ($1, $2)"),
        {c->representantePadrao, tabela});
}

// Destroys in reverse order of dependence: the window was created on the list and uses its query,
// so it goes first. The global pointer is cleared by hand so that no address is carried into the
// next test, and the base class closes last.
void PedidoTest::TearDown()
{
    janelaAberta.reset();
    lista.reset();
    F_DigitacaoPedido = nullptr;
    c.reset();
    FrameDbTest::TearDown();
}

// Works in two passes: the scenario inserts a base order, then an update sets what the base order
// is not given here. Fields left at 0 are handed on unchanged for the scenario to resolve.
qint64 PedidoTest::pedido(const Pedido &p)
{
    CenarioVendas::Pedido base;
    base.empresa = p.empresa;
    base.cliente = p.cliente;
    base.representante = p.representante;
    base.regiao = p.regiao;
    base.equipe = p.equipe;
    base.categoria = p.categoria;
    base.faturamento = p.emissao;
    const qint64 chave = c->pedido(base);
    // The issue date was passed in the base order's faturamento field, and data_faturamento is
    // emptied here, so the order ends up without a billing date. An empty digitadoPor is written
    // as null, not as an empty string.
    sql(QStringLiteral(
            "UPDATE nuvra_ven.pedido SET numero_pedido = sequencial_pedido, situacao = $2, "
            "fechado = $3, usuario_digitacao = $4, data_faturamento = NULL, "
            "sequencial_tabela_preco = $5 WHERE sequencial_pedido = $1"),
        {chave,
         p.situacao,
         p.fechado,
         p.digitadoPor.isEmpty() ? Value() : Value(p.digitadoPor),
         tabelaPadrao});
    // Comes last because it reads the agent, customer, region and category from the finished row.
    faturavel(chave);
    return chave;
}

// Stores the arguments as given and derives nothing from them. For example, item(p, 2, 5.0) writes
// 2 of produtoUnidade at 5.0 with type U, expedido 0, and null for the shipped quantity, the
// weight and the average weight. A test by weight has to pass its own quantidadePeso.
qint64 PedidoTest::item(qint64 pedido,
                        double quantidade,
                        double valorUnitario,
                        int expedido,
                        const Value &quantidadeExpedido,
                        const Value &quantidadePeso,
                        const QString &tipo,
                        const Value &pesoMedio,
                        qint64 produto)
{
    return sql(QStringLiteral(
                   "INSERT INTO nuvra_ven.item_pedido (sequencial_pedido, sequencial_produto, "
                   "quantidade, valor_unitario, expedido, quantidade_expedido, quantidade_peso, "
                   "tipo_unidade_medida, peso_medio) VALUES ($1, $2, $3, $4, $5, $6, $7, $8, $9) "
                   "RETURNING sequencial_item_pedido"),
               {pedido,
                produto ? produto : produtoUnidade,
                quantidade,
                valorUnitario,
                expedido,
                quantidadeExpedido,
                quantidadePeso,
                tipo,
                pesoMedio})
        .toInt();
}

namespace {

// The parameters that filter nothing.
void semFiltros(db::Query &q)
{
    // Callers that do filter must set their values after this call, since it overwrites both dates
    // with null. CONSULTA and CODIGO_EMPRESA are left for the caller to set.
    q.setParam(QStringLiteral("SOMENTE_AGUARDANDO_LIBERACAO"), Value(0));
    q.setParam(QStringLiteral("REGIAO_VENDA"), Value(0));
    q.setParam(QStringLiteral("CODIGO_EQUIPE_VENDA"), Value(0));
    q.setParam(QStringLiteral("DATA"), Value());
    q.setParam(QStringLiteral("DATA_FINAL"), Value());
}

} // namespace

// Does not switch users: the result depends on who the session is at the time of the call. Being a
// set, it hides an order that the statement returns twice; coluna is the one that notices that.
QSet<qint64> PedidoTest::visiveis(int consulta, qint64 empresa)
{
    db::Query q(&DataBase());
    q.setSql(TextoPedidos());
    q.setParam(QStringLiteral("CODIGO_EMPRESA"), Value(empresa ? empresa : c->empresa));
    q.setParam(QStringLiteral("CONSULTA"), Value(consulta));
    semFiltros(q);
    q.open();
    QSet<qint64> out;
    for (int r = 0; r < q.recordCount(); ++r)
        out.insert(q.valueAt(r, q.fieldByName(QStringLiteral("SEQUENCIAL_PEDIDO")).index()).toInt());
    return out;
}

Value PedidoTest::coluna(qint64 pedido, const QString &nome)
{
    c->comoUsuario();
    db::Query q(&DataBase());
    q.setSql(TextoPedidos());
    // The inserted condition brings its own :SEQUENCIAL_PEDIDO, so the text is replaced before
    // that parameter gets its value.
    SubstituiMarcadorSQL(q,
                         QStringLiteral("/*FILTRO_PEDIDO*/"),
                         QStringLiteral(" AND PEDIDO.SEQUENCIAL_PEDIDO = :SEQUENCIAL_PEDIDO "));
    q.setParam(QStringLiteral("SEQUENCIAL_PEDIDO"), Value(pedido));
    q.setParam(QStringLiteral("CODIGO_EMPRESA"), Value(c->empresa));
    q.setParam(QStringLiteral("CONSULTA"), Value(1));
    semFiltros(q);
    q.open();
    c->comoAdministrador();
    // The session is already back to administrator at this point, so a test that catches this
    // exception can go on writing data. Zero rows means the user does not get the order, more than
    // one that the statement repeats it.
    if (q.recordCount() != 1)
        throw std::runtime_error("the order is not listed once");
    return q.fieldByName(nome).value();
}

// The session stays with the chosen user after the return, so SQL that the test runs next runs as
// that user too. The company setting is local to the transaction and ends with it.
TF_DigitacaoPedido &PedidoTest::abreLista(const QString &usuario)
{
    c->comoUsuario(usuario);
    sql(QStringLiteral("SELECT set_config('nuvra.empresa', $1, true)"),
        {QString::number(c->empresa)});
    // The new list is created before the former one is destroyed, and references returned by
    // earlier calls are invalid from here on.
    lista.reset(ui::create<TF_DigitacaoPedido>(nullptr));
    lista->SelecionaEmpresa(Value(c->empresa));
    return *lista;
}

// The query is closed first because its text changes. The date condition is an equality with the
// issue date, so a null dia matches no order.
void PedidoTest::estreita(TF_DigitacaoPedido &l, qint64 pedido, qint64 empresa, const Value &dia)
{
    l.MainTable->close();
    SubstituiMarcadorSQL(*l.MainTable,
                         QStringLiteral("/*FILTRO_DATA*/"),
                         QStringLiteral(" AND PEDIDO.DATA_EMISSAO = :DATA "));
    SubstituiMarcadorSQL(*l.MainTable,
                         QStringLiteral("/*FILTRO_PEDIDO*/"),
                         QStringLiteral(" AND PEDIDO.SEQUENCIAL_PEDIDO = :SEQUENCIAL_PEDIDO "));
    // Must precede the parameters below: it sets DATA and DATA_FINAL to null, and dia then
    // replaces both.
    semFiltros(*l.MainTable);
    l.MainTable->setParam(QStringLiteral("CONSULTA"), Value(0));
    l.MainTable->setParam(QStringLiteral("CODIGO_EMPRESA"), Value(empresa));
    l.MainTable->setParam(QStringLiteral("SEQUENCIAL_PEDIDO"), Value(pedido));
    l.MainTable->setParam(QStringLiteral("DATA"), dia);
    l.MainTable->setParam(QStringLiteral("DATA_FINAL"), dia);
    l.MainTable->open();
}

// Makes a new list on each call. The order must have been issued on the scenario's day, since that
// date is part of the filter; an order with another issue date ends in the exception.
TF_DigitacaoPedido &PedidoTest::listaDoPedido(qint64 pedido, const QString &origem, qint64 empresa)
{
    TF_DigitacaoPedido &l = abreLista();
    l.origem = origem;
    estreita(l, pedido, empresa ? empresa : c->empresa, Value(QDateTime(c->dia, QTime())));
    if (l.MainTable->recordCount() != 1)
        throw std::runtime_error("the order is not listed");
    // abreLista selected the scenario's company, so the parameters are read again in case empresa
    // names another one.
    l.Q_Parametros->close();
    l.Q_Parametros->setParam(QStringLiteral("codigo_empresa"),
                             Value(empresa ? empresa : c->empresa));
    l.Q_Parametros->open();
    return l;
}

// Needs a list from abreLista. A query that is not open gives an empty result, and repeated rows
// are kept, unlike in visiveis.
QList<qint64> PedidoTest::listados()
{
    QList<qint64> out;
    db::Query &q = *lista->MainTable;
    if (!q.isActive())
        return out;
    const int chave = q.fieldByName(QStringLiteral("SEQUENCIAL_PEDIDO")).index();
    for (int r = 0; r < q.recordCount(); ++r)
        out << q.valueAt(r, chave).toInt();
    return out;
}

// Tells the cases apart by the number of dialogs: with 2 before the action, a refusal must leave
// 3, and the text of the third is returned. If the action completes, each new message becomes a
// test failure. Exceptions other than Abort pass through to the caller.
QString PedidoTest::recusa(const std::function<void()> &acao)
{
    const auto antes = m_dialogs.messages().size();
    try {
        acao();
    } catch (const Abort &) {
        EXPECT_EQ(m_dialogs.messages().size(), antes + 1);
        return m_dialogs.messages().isEmpty() ? QString() : m_dialogs.messages().last().text;
    }
    for (auto i = antes; i < m_dialogs.messages().size(); ++i)
        ADD_FAILURE() << "mensagem: " << m_dialogs.messages()[i].text.toStdString();
    return {};
}

TF_DigitacaoPedidoDetalhe &PedidoTest::janela(
    qint64 pedido,
    const QString &origem,
    const std::function<void(TF_DigitacaoPedidoDetalhe &)> &antes)
{
    // The previous window goes before listaDoPedido replaces the list that it was created on.
    janelaAberta.reset();
    TF_DigitacaoPedido &l = listaDoPedido(pedido, origem);
    janelaAberta.reset(ui::create<TF_DigitacaoPedidoDetalhe>(&l));
    TF_DigitacaoPedidoDetalhe &j = *janelaAberta;
    // Set before antes and FormShow so that waits during the opening are recorded as well. The
    // vector is not emptied here, so a second window in the same test appends to the first one's
    // waits.
    j.Aguarda = [this](int ms) { esperas.push_back(ms); };
    // Window and list share one query, so what the window edits is the list's current row. The row
    // is put in edit before antes runs, which lets that callback change header fields.
    j.MainTable = l.MainTable;
    l.MainTable->edit();
    if (antes)
        antes(j);
    j.FormShow();
    return j;
}

} // namespace erp::test

#include "LiberacaoFixture.h"

#include "db/Query.h"
#include "forms/BaseForms.h"
#include "frame/U_Datamodule_Library.h"
#include "ui/Form.h"
#include "ui/Handlers.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>

namespace erp::test {

void LiberacaoTest::SetUp()
{
    FrameDbTest::SetUp();
    c = std::make_unique<CenarioVendas>(DataBase());
    sql(QStringLiteral("INSERT INTO nuvra_ven.parametros (codigo_empresa) VALUES ($1)"),
        {c->empresa});
    entidadeCliente = sql(QStringLiteral("SELECT e.codigo_entidade FROM nuvra_fin.cliente c JOIN "
                                         "nuvra_ven.entidade e ON e.id_entidade = c.id_entidade "
                                         "WHERE c.codigo_cliente = $1"),
                          {c->clientePadrao})
                          .toInt();
    entidadeAgente = sql(QStringLiteral(
                             "SELECT e.codigo_entidade FROM nuvra_fin.representante r "
                             "JOIN nuvra_ven.entidade e ON e.id_entidade = r.id_entidade "
                             "WHERE r.codigo_representante = $1"),
                         {c->representantePadrao})
                         .toInt();
    produto = c->produto(c->linha(QStringLiteral("Bovinos")), QStringLiteral("KG"));
    codigoProduto = sql(QStringLiteral("SELECT codigo_produto FROM nuvra_ven.produto "
                                       "WHERE sequencial_produto = $1"),
                        {produto})
                        .toInt();
    // A condition is found again by its code: the default one's is its own.
    sql(QStringLiteral("UPDATE nuvra_ven.condicao_pagamento SET codigo_condicao_pagamento = 'C' || "
                       "sequencial_condicao_pagamento WHERE sequencial_condicao_pagamento = $1"),
        {c->condicaoPadrao});
    codigoCondicao = sql(QStringLiteral("SELECT codigo_condicao_pagamento FROM "
                                        "nuvra_ven.condicao_pagamento WHERE "
                                        "sequencial_condicao_pagamento = $1"),
                         {c->condicaoPadrao})
                         .toString();
    situacao = c->chave();
    sql(QStringLiteral("UPDATE nuvra_fin.cliente SET sequencial_situacao_cliente = $1 "
                       "WHERE codigo_cliente = $2"),
        {situacao, c->clientePadrao});
    sql(QStringLiteral("INSERT INTO nuvra_fin.condicao_situacao (sequencial_situacao_cliente, "
                       "sequencial_condicao_pagamento) VALUES ($1, $2)"),
        {situacao, c->condicaoPadrao});
    tabelaPadrao = tabela(QStringLiteral("CA"), 0, 10, &numeroTabela);
}

void LiberacaoTest::TearDown()
{
    m_lista.reset();
    c.reset();
    FrameDbTest::TearDown();
}

qint64 LiberacaoTest::tabela(
    const QString &tipoPreco, int variacao, double preco, qint64 *numero, qint64 empresa)
{
    const qint64 n = c->chave();
    const qint64 t = sql(QStringLiteral(
                             "INSERT INTO nuvra_ven.tabela_preco (numero_tabela, descricao, "
                             "codigo_empresa, tipo_preco, variacao_unidade_vendida) "
                             "VALUES ($1, $2, $3, $4, $5) RETURNING sequencial_tabela_preco"),
                         {n,
                          QStringLiteral("Tabela %1").arg(n),
                          empresa ? empresa : c->empresa,
                          tipoPreco,
                          variacao})
                         .toInt();
    sql(QStringLiteral(
            "INSERT INTO nuvra_ven.item_preco (sequencial_tabela_preco, sequencial_produto, "
            "preco, preco_custo) VALUES ($1, $2, $3, 6)"),
        {t, produto, preco});
    sql(QStringLiteral("INSERT INTO nuvra_ven.tabela_preco_condicao (sequencial_tabela_preco, "
                       "sequencial_condicao_pagamento) VALUES ($1, $2)"),
        {t, c->condicaoPadrao});
    if (numero)
        *numero = n;
    return t;
}

void LiberacaoTest::faixa(double minimo, double maximo, const QString &tipo)
{
    const Value id = sql(QStringLiteral(
                             "INSERT INTO nuvra_ven.faixa_liberacao_preco (percentual_minimo, "
                             "percentual_maximo, tipo_faixa) VALUES ($1, $2, $3) "
                             "RETURNING id_faixa_liberacao_preco"),
                         {minimo, maximo, tipo});
    sql(QStringLiteral(
            "INSERT INTO nuvra_ven.faixa_liberacao_preco_user (id_faixa_liberacao_preco, "
            "usuario) VALUES ($1, $2)"),
        {id, c->usuario});
}

void LiberacaoTest::permiteForaFaixa(int permite)
{
    sql(QStringLiteral("UPDATE nuvra_rh.funcionario SET permite_prec_fora_fx_liberacao = $1 "
                       "WHERE username = $2"),
        {permite, c->usuario});
}

TF_LiberacaoPreco &LiberacaoTest::lista()
{
    if (!m_lista) {
        c->comoUsuario();
        m_lista.reset(ui::create<TF_LiberacaoPreco>(nullptr));
        F_LiberacaoPreco = m_lista.get();
        EXPECT_TRUE(m_lista->SelecionaEmpresa(Value(c->empresa)));
        m_lista->B_LocalizaClick();
        m_dialogs.setMessageHandler([](const ui::Message &m) {
            return m.buttons.contains(ui::Result::No) ? ui::Result::No : ui::Result::Ok;
        });
    }
    return *m_lista;
}

void LiberacaoTest::campo(TF_LiberacaoPrecoDetalhe &d, const QString &nome, const Value &v)
{
    db::Query &m = *F_LiberacaoPreco->MainTable;
    if (m.state() == db::DataSetState::Browse)
        m.edit();
    m.fieldByName(nome).setValue(v);
    d.mostraCampos();
}

Value LiberacaoTest::comoAdmin(const QString &texto, const std::vector<Value> &params)
{
    c->comoAdministrador();
    const Value v = sql(texto, params);
    if (m_lista)
        c->comoUsuario();
    return v;
}

void LiberacaoTest::preencheNova(TF_LiberacaoPrecoDetalhe &d, qint64 numero)
{
    campo(d,
          QStringLiteral("CODIGO_ENTIDADE_REPRESENTANTE"),
          Value(QString::number(entidadeAgente)));
    d.DBEdit3Exit();
    campo(d, QStringLiteral("CODIGO_ENTIDADE_CLIENTE"), Value(QString::number(entidadeCliente)));
    d.DBEdit1Exit();
    campo(d,
          QStringLiteral("Número Tabela"),
          Value(QString::number(numero ? numero : numeroTabela)));
    d.DBEdit5Exit();
    if (!d.DBEdit6->isReadOnly()) {
        campo(d, QStringLiteral("CODIGO_CONDICAO_PAGAMENTO"), Value(codigoCondicao));
        d.DBEdit6Exit();
    }
    campo(d, QStringLiteral("CODIGO_PRODUTO"), Value(QString::number(codigoProduto)));
    d.DBEdit2Exit();
    campo(d, QStringLiteral("Preço Liberado"), Value(9.0));
}

namespace {

QString primeiraRecusa(ui::ScriptedDialogs &dialogos, int antes)
{
    const auto &m = dialogos.messages();
    for (int i = antes; i < m.size(); ++i)
        if (!m[i].buttons.contains(ui::Result::No))
            return m[i].text;
    return {};
}

} // namespace

QString LiberacaoTest::salvaNova(const std::function<void(TF_LiberacaoPrecoDetalhe &)> &preenche,
                                 bool padrao)
{
    TF_LiberacaoPreco &l = lista();
    int antes = 0;
    m_dialogs.onModal(QStringLiteral("F_LiberacaoPrecoDetalhe"), [&](QWidget *w) {
        auto &d = *static_cast<TF_LiberacaoPrecoDetalhe *>(w);
        antes = int(m_dialogs.messages().size());
        ui::guard([&] {
            // The user types the keys and ends on a check box: no field's exit runs again at the save.
            d.setActiveControl(d.cxDBCheckBox3);
            if (padrao)
                preencheNova(d);
            preenche(d);
            d.B_Grava->Click();
        });
        return ui::Result::Cancel;
    });
    antes = int(m_dialogs.messages().size());
    ui::guard([&] { l.B_Novo->Click(); });
    return primeiraRecusa(m_dialogs, antes);
}

QString LiberacaoTest::salvaAlterada(const std::function<void(TF_LiberacaoPrecoDetalhe &)> &preenche)
{
    TF_LiberacaoPreco &l = lista();
    int antes = int(m_dialogs.messages().size());
    m_dialogs.onModal(QStringLiteral("F_LiberacaoPrecoDetalhe"), [&](QWidget *w) {
        auto &d = *static_cast<TF_LiberacaoPrecoDetalhe *>(w);
        ui::guard([&] {
            d.setActiveControl(d.cxDBCheckBox3);
            preenche(d);
            d.B_Grava->Click();
        });
        return ui::Result::Cancel;
    });
    ui::guard([&] { l.B_Altera->Click(); });
    return primeiraRecusa(m_dialogs, antes);
}

void LiberacaoTest::emCaso(const std::function<void()> &caso)
{
    struct Desfaz
    {};
    try {
        DataBase().transact([&] {
            caso();
            throw Desfaz{};
        });
    } catch (const Desfaz &) {
    }
    m_lista.reset();
    F_LiberacaoPreco = nullptr;
}

qint64 LiberacaoTest::liberacoes()
{
    return sql(QStringLiteral(
                   "SELECT count(*) FROM nuvra_ven.liberacao_preco WHERE codigo_empresa = $1"),
               {c->empresa})
        .toInt();
}

qint64 LiberacaoTest::liberacaoGravada(double anterior,
                                       double liberado,
                                       const QDate &dia,
                                       const Value &item)
{
    return sql(QStringLiteral(
                   "INSERT INTO nuvra_ven.liberacao_preco (codigo_cliente, codigo_empresa, "
                   "codigo_representante, sequencial_tabela_preco, sequencial_condicao_pagamento, "
                   "sequencial_produto, preco_anterior, preco_liberado, data_vencimento, "
                   "peso_minimo_liberacao, sequencial_item_pedido, usuario, comissao, "
                   "venda_liberada) "
                   "VALUES ($1, $2, $3, $4, $5, $6, $7, $8, $9, 0, $10, 'OUTRO', 0, 0) "
                   "RETURNING id_liberacao_preco"),
               {c->clientePadrao,
                c->empresa,
                c->representantePadrao,
                tabelaPadrao,
                c->condicaoPadrao,
                produto,
                anterior,
                liberado,
                dia,
                item})
        .toInt();
}

} // namespace erp::test

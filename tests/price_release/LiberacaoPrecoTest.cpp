// The release list and detail windows: the table price, the saving check, the new-row defaults
// and a changed release.

#include "LiberacaoFixture.h"

#include "core/Error.h"
#include "db/Query.h"
#include "forms/BaseForms.h"
#include "frame/Rotinas.h"
#include "price_release/LiberacaoPrecoSql.h"
#include "ui/Handlers.h"

#include <QComboBox>
#include <QFrame>
#include <QLineEdit>
#include <QToolButton>

namespace erp::test {
namespace {

using Preenche = std::function<void(TF_LiberacaoPrecoDetalhe &)>;

TEST_F(LiberacaoTest, TablePriceByQuantityBandWithConditionRoundingAndThePriceListLineAgrees)
{
    qint64 numero = 0;
    const qint64 variavel = tabela(QStringLiteral("CA"), 1, 10, &numero);
    sql(QStringLiteral("UPDATE nuvra_ven.item_preco SET permite_desconto = 1, desconto = 10, "
                       "faixa1 = 100, faixa2 = 200, faixa3 = 300, vlr_desconto_faixa = 0, "
                       "vlr_desconto_faixa2 = -0.5, vlr_desconto_faixa3 = -1 "
                       "WHERE sequencial_tabela_preco = $1"),
        {variavel});
    const qint64 semCondicao = c->condicao({7});
    const qint64 comLimite = c->condicao({14});
    sql(QStringLiteral("INSERT INTO nuvra_ven.tabela_preco_condicao (sequencial_tabela_preco, "
                       "sequencial_condicao_pagamento, limite_desconto, precisao) "
                       "VALUES ($1, $2, 1, 2)"),
        {variavel, comLimite});
    struct Caso
    {
        const char *nome;
        qint64 tabela;
        qint64 condicao;
        double quantidade;
        double preco;
    };
    const Caso casos[] = {
        {"50 in band 1, discounted", variavel, c->condicaoPadrao, 50, 9},
        {"100 at band 1's limit", variavel, c->condicaoPadrao, 100, 9},
        {"150 in band 2", variavel, c->condicaoPadrao, 150, 8.5},
        {"250 in band 3", variavel, c->condicaoPadrao, 250, 8},
        {"no variation: the plain price, no discount", tabelaPadrao, c->condicaoPadrao, 250, 10},
        {"no condition row", variavel, semCondicao, 150, 8.5},
        // 1 % of 8.50 is 0.085, off rounded half away from zero
        {"the condition's discount limit", variavel, comLimite, 150, 8.41},
    };
    for (const Caso &k : casos) {
        SCOPED_TRACE(k.nome);
        const auto p = liberacao_preco::PrecoTabelaLiberacao(Value(k.tabela),
                                                             Value(produto),
                                                             Value(k.condicao),
                                                             k.quantidade);
        ASSERT_TRUE(p.has_value());
        EXPECT_DOUBLE_EQ(p->PRECO, k.preco);
        EXPECT_DOUBLE_EQ(p->PRECO_CUSTO, 6);
        const Value linha = sql(
            QStringLiteral(
                "SELECT preco FROM nuvra_ven.pkg_tabela_preco__ppl_tabela_preco($1, $2, "
                "$3, $4, $5, now()::timestamp, null, null, $6, null, null, 0, $7, null, null)"),
            {k.tabela,
             produto,
             c->empresa,
             c->clientePadrao,
             k.condicao,
             c->representantePadrao,
             k.quantidade});
        EXPECT_DOUBLE_EQ(linha.toDouble(), k.preco);
    }
    // A surcharge of 1 % on 8.50 is 0.085, rounded half away from zero to 0.09.
    sql(QStringLiteral("UPDATE nuvra_ven.tabela_preco_condicao SET acrescimo = 1, precisao = 2 "
                       "WHERE sequencial_tabela_preco = $1"),
        {variavel});
    const auto p = liberacao_preco::PrecoTabelaLiberacao(Value(variavel),
                                                         Value(produto),
                                                         Value(c->condicaoPadrao),
                                                         150);
    ASSERT_TRUE(p.has_value());
    EXPECT_DOUBLE_EQ(p->PRECO, 8.59);
    EXPECT_FALSE(liberacao_preco::PrecoTabelaLiberacao(Value(variavel),
                                                       Value(c->chave()),
                                                       Value(c->condicaoPadrao),
                                                       0)
                     .has_value());
}

TEST_F(LiberacaoTest, SavingCheckRefusesWithItsTextAndStoresNothing)
{
    qint64 numeroUn = 0;
    tabela(QStringLiteral("UN"), 0, 10, &numeroUn);
    qint64 numeroVariavel = 0;
    tabela(QStringLiteral("CA"), 1, 10, &numeroVariavel);
    const qint64 outraEmpresa = c->novaEmpresa(QStringLiteral("Outra"));
    qint64 numeroOutra = 0;
    tabela(QStringLiteral("CA"), 0, 10, &numeroOutra, outraEmpresa);
    const qint64 condicaoFora = c->condicao({90});
    struct Caso
    {
        const char *nome;
        std::function<void()> antes;
        Preenche preenche;
        const char *recusa;
    };
    auto inativa = [this](qint64 codigo) {
        comoAdmin(QStringLiteral(
                      "UPDATE nuvra_ven.entidade SET ativa = 0 WHERE codigo_entidade = $1"),
                  {codigo});
    };
    const Caso casos[] = {
        {"customer inactivated meanwhile",
         [] {},
         [&](auto &) { inativa(entidadeCliente); },
         "Atenção! Esse Cliente encontra-se inativado no Sistema. Verificar o Cadastro de "
         "Entidades! "},
        {"agent inactivated meanwhile",
         [] {},
         [&](auto &) { inativa(entidadeAgente); },
         "Atenção! Esse Agente encontra-se inativado no Sistema. Verificar o Cadastro de "
         "Entidades! "},
        {"customer code naming no entity",
         [] {},
         [&](auto &d) {
             campo(d, QStringLiteral("CODIGO_ENTIDADE_CLIENTE"), Value(QStringLiteral("8")));
         },
         "Cliente não cadastrado!"},
        {"agent emptied",
         [] {},
         [&](auto &d) {
             campo(d, QStringLiteral("CODIGO_ENTIDADE_REPRESENTANTE"), Value());
             d.DBEdit3Exit();
         },
         "Representante não cadastrado!"},
        {"no product",
         [] {},
         [&](auto &d) {
             campo(d, QStringLiteral("CODIGO_PRODUTO"), Value());
             d.DBEdit2Exit();
         },
         "Não foi informado o produto. Por favor, verifique!"},
        {"no released price",
         [] {},
         [&](auto &d) { campo(d, QStringLiteral("Preço Liberado"), Value()); },
         "Não foi informado o Preço Liberado. Por favor, verifique!"},
        {"negative price",
         [] {},
         [&](auto &d) { campo(d, QStringLiteral("Preço Liberado"), Value(-1.0)); },
         "Preço Liberado não pode ser negativo. Por favor, verifique!"},
        {"negative commission",
         [] {},
         [&](auto &d) { campo(d, QStringLiteral("COMISSAO"), Value(-1.0)); },
         "Comissão não pode ser negativo. Por favor, verifique!"},
        {"negative cost price",
         [] {},
         [&](auto &d) { campo(d, QStringLiteral("PRECO_CUSTO_LIBERADO"), Value(-1.0)); },
         "Preço Custo Liberado não pode ser negativo. Por favor, verifique!"},
        {"no date",
         [] {},
         [&](auto &d) { campo(d, QStringLiteral("Data"), Value()); },
         "Não foi informada a Data. Por favor, verifique!"},
        {"outside the only band, no right",
         [&] { faixa(0, 5); },
         [](auto &) {},
         "Usuário não tem permissão de liberação de preço de 10%"},
        {"no band, no right",
         [] {},
         [](auto &) {},
         "Usuário não tem permissão para liberação de preço."},
        {"one-price table outside the band, no right",
         [&] { faixa(0, 5); },
         [&](auto &d) { preencheNova(d, numeroUn); },
         "Usuário não tem permissão de liberação de preço de 10%"},
        {"quantity table with quantity 0 outside the band, with the right",
         [&] {
             faixa(0, 5);
             permiteForaFaixa(1);
         },
         [&](auto &d) { preencheNova(d, numeroVariavel); },
         "A Tabela de Preço informada exige que seja informado a Quantidade Prevista. Por favor "
         "verifique."},
        {"another company's table where tables belong to a company",
         [] {},
         [&](auto &d) {
             preencheNova(d, numeroOutra);
             campo(d, QStringLiteral("Preço Liberado"), Value(10.0));
             comoAdmin(QStringLiteral(
                           "UPDATE nuvra_ven.parametros SET tabela_preco_descentralizada "
                           "= 1 WHERE codigo_empresa = $1"),
                       {c->empresa});
             F_LiberacaoPreco->SelecionaEmpresa(Value(c->empresa));
         },
         "Tabela de Preço não existente ou não permitida para a empresa selecionada! "},
        {"condition the customer's situation does not list",
         [] {},
         [&](auto &d) {
             campo(d, QStringLiteral("SEQUENCIAL_CONDICAO_PAGAMENTO"), Value(condicaoFora));
             campo(d, QStringLiteral("Preço Liberado"), Value(10.0));
         },
         "Esta Condição de Pagamento não está cadastrada para a tabela de preço informada !"},
    };
    for (const Caso &k : casos) {
        SCOPED_TRACE(k.nome);
        emCaso([&] {
            k.antes();
            EXPECT_EQ(salvaNova(k.preenche), QString::fromUtf8(k.recusa));
            EXPECT_EQ(liberacoes(), 0);
        });
    }
}

TEST_F(LiberacaoTest, SavedReleasesRecordTheUserAndWhetherTheyLieOutsideTheBands)
{
    qint64 numeroUn = 0;
    tabela(QStringLiteral("UN"), 0, 10, &numeroUn);
    qint64 numeroVariavel = 0;
    tabela(QStringLiteral("CA"), 1, 10, &numeroVariavel);
    struct Caso
    {
        const char *nome;
        std::function<void()> antes;
        Preenche preenche;
        int foraAlcada;
        bool comCondicao;
    };
    const Caso casos[] = {
        {"inside the band", [&] { faixa(0, 10); }, [](auto &) {}, 0, true},
        {"outside the band with the right",
         [&] {
             faixa(0, 5);
             permiteForaFaixa(1);
         },
         [](auto &) {},
         1,
         true},
        {"one-price table inside the band: no condition",
         [&] { faixa(0, 10); },
         [&](auto &d) { preencheNova(d, numeroUn); },
         0,
         false},
        {"one-price table outside the band with the right: the condition is emptied",
         [&] { permiteForaFaixa(1); },
         [&](auto &d) {
             preencheNova(d, numeroUn);
             campo(d, QStringLiteral("SEQUENCIAL_CONDICAO_PAGAMENTO"), Value(c->condicaoPadrao));
         },
         1,
         false},
        {"quantity table with quantity 0 inside the band: the band settles it",
         [&] { faixa(0, 10); },
         [&](auto &d) { preencheNova(d, numeroVariavel); },
         0,
         true},
    };
    for (const Caso &k : casos) {
        SCOPED_TRACE(k.nome);
        emCaso([&] {
            k.antes();
            EXPECT_EQ(salvaNova(k.preenche), QString());
            const db::Result r = DataBase().exec(
                QStringLiteral("SELECT usuario, liberado_preco_fora_alcada, preco_anterior, "
                               "preco_liberado, sequencial_condicao_pagamento, codigo_cliente, "
                               "codigo_representante FROM nuvra_ven.liberacao_preco WHERE "
                               "codigo_empresa = $1"),
                {c->empresa});
            ASSERT_EQ(r.rowCount(), 1);
            EXPECT_EQ(r.value(0, 0).toString(), c->usuario);
            EXPECT_EQ(r.value(0, 1).toInt(), k.foraAlcada);
            EXPECT_DOUBLE_EQ(r.value(0, 2).toDouble(), 10);
            EXPECT_DOUBLE_EQ(r.value(0, 3).toDouble(), 9);
            EXPECT_EQ(!r.value(0, 4).isNull(), k.comCondicao);
            EXPECT_EQ(r.value(0, 5).toInt(), c->clientePadrao);
            EXPECT_EQ(r.value(0, 6).toInt(), c->representantePadrao);
        });
    }
}

TEST_F(LiberacaoTest, ARightGrantedWhileTheWindowIsOpenCountsAtTheNextSave)
{
    TF_LiberacaoPreco &l = lista();
    QStringList recusas;
    m_dialogs.onModal(QStringLiteral("F_LiberacaoPrecoDetalhe"), [&](QWidget *w) {
        auto &d = *static_cast<TF_LiberacaoPrecoDetalhe *>(w);
        ui::guard([&] { preencheNova(d); });
        const int antes = int(m_dialogs.messages().size());
        ui::guard([&] { d.B_Grava->Click(); });
        for (int i = antes; i < m_dialogs.messages().size(); ++i)
            recusas << m_dialogs.messages()[i].text;
        EXPECT_EQ(liberacoes(), 0);
        comoAdmin(QStringLiteral(
                      "UPDATE nuvra_rh.funcionario SET permite_prec_fora_fx_liberacao = 1 "
                      "WHERE username = $1"),
                  {c->usuario});
        ui::guard([&] { d.B_Grava->Click(); });
        return ui::Result::Cancel;
    });
    ui::guard([&] { l.B_Novo->Click(); });
    EXPECT_EQ(recusas,
              QStringList{QStringLiteral("Usuário não tem permissão para liberação de preço.")});
    EXPECT_EQ(liberacoes(), 1);
}

TEST_F(LiberacaoTest, NewRowDefaultsCopyTheCompanysLatestReleaseUnderMetodoC)
{
    for (const bool comAnterior : {false, true}) {
        SCOPED_TRACE(comAnterior ? "with a release before" : "without a release");
        emCaso([&] {
            sql(QStringLiteral("UPDATE nuvra.config_nuvra SET calculo_faturamento = 'METODO_C'"));
            if (comAnterior) {
                liberacaoGravada(10, 9, QDate(2031, 1, 5));
                liberacaoGravada(10, 9.5, QDate(2031, 1, 2));
            }
            TF_LiberacaoPreco &l = lista();
            l.MainTable->append();
            db::Query &m = *l.MainTable;
            EXPECT_EQ(m.fieldByName(QStringLiteral("CODIGO_EMPRESA")).value().toInt(), c->empresa);
            EXPECT_EQ(m.fieldByName(QStringLiteral("Usuário Liberação")).asString(), c->usuario);
            EXPECT_EQ(m.fieldByName(QStringLiteral("VENDA_LIBERADA")).value().toInt(), 0);
            EXPECT_FALSE(m.fieldByName(QStringLiteral("ID_LIBERACAO_PRECO")).isNull());
            EXPECT_EQ(m.fieldByName(QStringLiteral("CODIGO_CLIENTE")).isNull(), !comAnterior);
            EXPECT_EQ(m.fieldByName(QStringLiteral("Número Tabela")).isNull(), !comAnterior);
            EXPECT_TRUE(m.fieldByName(QStringLiteral("SEQUENCIAL_PRODUTO")).isNull());
            EXPECT_TRUE(m.fieldByName(QStringLiteral("Preço Liberado")).isNull());
            m.cancel();
        });
    }
}

TEST_F(LiberacaoTest, TheListShowsAnEmptyForcedSaleAsOneLatestFirst)
{
    const qint64 antiga = liberacaoGravada(10, 9, QDate(2031, 1, 2));
    const qint64 nova = liberacaoGravada(10, 9, QDate(2031, 1, 5));
    sql(QStringLiteral("UPDATE nuvra_ven.liberacao_preco SET venda_liberada = null "
                       "WHERE id_liberacao_preco = $1"),
        {antiga});
    TF_LiberacaoPreco &l = lista();
    db::Query &m = *l.MainTable;
    ASSERT_EQ(m.recordCount(), 2);
    m.first();
    EXPECT_EQ(m.fieldByName(QStringLiteral("ID_LIBERACAO_PRECO")).value().toInt(), nova);
    m.next();
    EXPECT_EQ(m.fieldByName(QStringLiteral("VENDA_LIBERADA")).value().toInt(), 1);
    EXPECT_EQ(m.fieldByName(QStringLiteral("Preço Liberado")).displayText(),
              QStringLiteral("9,0000"));
}

TEST_F(LiberacaoTest, AChangeRewritesOnlyPricesFlagsAndQuantity)
{
    faixa(0, 10);
    const qint64 id = liberacaoGravada(10, 9.5, QDate(2031, 1, 2));
    const qint64 outroProduto = c->chave();
    TF_LiberacaoPreco &l = lista();
    ASSERT_TRUE(l.MainTable->locate(QStringLiteral("ID_LIBERACAO_PRECO"), {Value(id)}));
    EXPECT_EQ(salvaAlterada([&](auto &d) {
                  campo(d, QStringLiteral("Preço Liberado"), Value(9.2));
                  campo(d, QStringLiteral("Preço Anterior"), Value(9.0));
                  campo(d, QStringLiteral("Data"), Value(QDate(2031, 6, 1)));
                  campo(d, QStringLiteral("SEQUENCIAL_PRODUTO"), Value(outroProduto));
              }),
              QString());
    const db::Result r
        = DataBase().exec(QStringLiteral(
                              "SELECT preco_liberado, preco_anterior, data_vencimento::date, "
                              "sequencial_produto, usuario FROM nuvra_ven.liberacao_preco "
                              "WHERE id_liberacao_preco = $1"),
                          {id});
    EXPECT_DOUBLE_EQ(r.value(0, 0).toDouble(), 9.2);
    EXPECT_DOUBLE_EQ(r.value(0, 1).toDouble(), 10);
    EXPECT_EQ(r.value(0, 2).toDateTime().date(), QDate(2031, 1, 2));
    EXPECT_EQ(r.value(0, 3).toInt(), produto);
    // Raised, not discounted: who released it stays.
    EXPECT_EQ(r.value(0, 4).toString(), QStringLiteral("OUTRO"));
}

TEST_F(LiberacaoTest, TheParametersFollowTheCompanyAlsoWhenCodeSetsIt)
{
    const qint64 outra = c->novaEmpresa(QStringLiteral("Outra"));
    sql(QStringLiteral(
            "INSERT INTO nuvra_ven.parametros (codigo_empresa, tabela_preco_descentralizada) "
            "VALUES ($1, 1)"),
        {outra});
    const qint64 alheia = c->chave();
    TF_LiberacaoPreco &l = lista();
    EXPECT_FALSE(l.TabelaPrecoDescentralizada());
    ASSERT_TRUE(l.SelecionaEmpresa(Value(outra)));
    EXPECT_TRUE(l.TabelaPrecoDescentralizada());
    EXPECT_EQ(l.EmpresaSelecionada().toInt(), outra);
    // A company the user may not use leaves the combo where it was.
    EXPECT_FALSE(l.SelecionaEmpresa(Value(alheia)));
    EXPECT_EQ(l.EmpresaSelecionada().toInt(), outra);
    ASSERT_TRUE(l.SelecionaEmpresa(Value(c->empresa)));
    EXPECT_FALSE(l.TabelaPrecoDescentralizada());
}

TEST_F(LiberacaoTest, BadCodesGetTheirExitsWarningNeverADatabaseError)
{
    TF_LiberacaoPreco &l = lista();
    struct Caso
    {
        const char *nome;
        QLineEdit *TF_LiberacaoPrecoDetalhe::*edit;
        const char *texto;
        std::function<void(TF_LiberacaoPrecoDetalhe &)> sai;
        const char *aviso;
    };
    const Caso casos[] = {
        {"table with letters",
         &TF_LiberacaoPrecoDetalhe::DBEdit5,
         "abc",
         [](auto &d) { d.DBEdit5Exit(); },
         "Tabela de preço não cadastrada!"},
        {"table not found",
         &TF_LiberacaoPrecoDetalhe::DBEdit5,
         "987654321987",
         [](auto &d) { d.DBEdit5Exit(); },
         "Tabela de preço não cadastrada!"},
        {"product with letters",
         &TF_LiberacaoPrecoDetalhe::DBEdit2,
         "x1",
         [](auto &d) { d.DBEdit2Exit(); },
         "Produto não cadastrado!"},
        {"condition not found",
         &TF_LiberacaoPrecoDetalhe::DBEdit6,
         "ZZZ",
         [](auto &d) { d.DBEdit6Exit(); },
         "Esta Condição de Pagamento não está cadastrada para a tabela de preço informada !"},
        {"agent with letters",
         &TF_LiberacaoPrecoDetalhe::DBEdit3,
         "a'b",
         [](auto &d) { d.DBEdit3Exit(); },
         "Representante não cadastrado!"},
    };
    for (const Caso &k : casos) {
        SCOPED_TRACE(k.nome);
        QString visto;
        m_dialogs.onModal(QStringLiteral("F_LiberacaoPrecoDetalhe"), [&](QWidget *w) {
            auto &d = *static_cast<TF_LiberacaoPrecoDetalhe *>(w);
            const int antes = int(m_dialogs.messages().size());
            // Typed, as a user types it: the row takes only a number.
            QLineEdit *e = d.*(k.edit);
            e->setText(QString::fromUtf8(k.texto));
            emit e->textEdited(e->text());
            try {
                k.sai(d);
                ADD_FAILURE() << "no refusal";
            } catch (const Abort &) {
            } catch (const std::exception &e) {
                ADD_FAILURE() << e.what();
            }
            if (m_dialogs.messages().size() > antes)
                visto = m_dialogs.messages()[antes].text;
            return ui::Result::Cancel;
        });
        ui::guard([&] { l.B_Novo->Click(); });
        EXPECT_EQ(visto, QString::fromUtf8(k.aviso));
    }
    EXPECT_EQ(liberacoes(), 0);
}

} // namespace
} // namespace erp::test

namespace erp::test {
namespace {

// The detail window's exits on a new release: the proposals of table and condition, a one-price
// table and a table without quantity variation.
TEST_F(LiberacaoTest, TheExitsProposeTheCustomersTableAndCondition)
{
    qint64 numeroOutra = 0;
    const qint64 outra = tabela(QStringLiteral("CA"), 0, 12, &numeroOutra);
    qint64 numeroUn = 0;
    tabela(QStringLiteral("UN"), 0, 10, &numeroUn);
    qint64 numeroVariavel = 0;
    tabela(QStringLiteral("CA"), 1, 10, &numeroVariavel);
    const qint64 segunda = c->condicao({45});
    struct Caso
    {
        const char *nome;
        std::function<void()> antes;
        std::function<void(TF_LiberacaoPrecoDetalhe &)> confere;
    };
    auto chaves = [&](TF_LiberacaoPrecoDetalhe &d) {
        campo(d,
              QStringLiteral("CODIGO_ENTIDADE_REPRESENTANTE"),
              Value(QString::number(entidadeAgente)));
        d.DBEdit3Exit();
        campo(d, QStringLiteral("CODIGO_ENTIDADE_CLIENTE"), Value(QString::number(entidadeCliente)));
        d.DBEdit1Exit();
    };
    auto valor = [](const char *nome) {
        return F_LiberacaoPreco->MainTable->fieldByName(QString::fromUtf8(nome)).value();
    };
    auto clienteTabela = [&](qint64 t, int padrao) {
        comoAdmin(QStringLiteral("INSERT INTO nuvra_fin.cliente_tabela_preco (codigo_cliente, "
                                 "sequencial_tabela_preco, padrao) VALUES ($1, $2, $3)"),
                  {c->clientePadrao, t, padrao});
    };
    auto agenteTabela = [&](qint64 t) {
        comoAdmin(QStringLiteral("INSERT INTO nuvra_ven.tabela_preco_representante "
                                 "(codigo_representante, sequencial_tabela_preco) VALUES ($1, $2)"),
                  {c->representantePadrao, t});
    };
    const Caso casos[] = {
        {"the customer's default table of two, and his one condition",
         [&] {
             clienteTabela(tabelaPadrao, 0);
             clienteTabela(outra, 1);
         },
         [&](auto &d) {
             chaves(d);
             EXPECT_EQ(valor("SEQUENCIAL_TABELA_PRECO").toInt(), outra);
             EXPECT_EQ(valor("SEQUENCIAL_CONDICAO_PAGAMENTO").toInt(), c->condicaoPadrao);
         }},
        {"no table of the customer, the agent's only one",
         [&] { agenteTabela(tabelaPadrao); },
         [&](auto &d) {
             chaves(d);
             EXPECT_EQ(valor("SEQUENCIAL_TABELA_PRECO").toInt(), tabelaPadrao);
         }},
        {"no table of the customer, two of the agent: none",
         [&] {
             agenteTabela(tabelaPadrao);
             agenteTabela(outra);
         },
         [&](auto &d) {
             chaves(d);
             EXPECT_TRUE(valor("SEQUENCIAL_TABELA_PRECO").isNull());
         }},
        {"two allowed conditions: the principal one",
         [&] {
             clienteTabela(tabelaPadrao, 1);
             comoAdmin(QStringLiteral(
                           "INSERT INTO nuvra_fin.condicao_situacao "
                           "(sequencial_situacao_cliente, sequencial_condicao_pagamento, "
                           "principal) VALUES ($1, $2, 1)"),
                       {situacao, segunda});
             comoAdmin(QStringLiteral("INSERT INTO nuvra_ven.tabela_preco_condicao "
                                      "(sequencial_tabela_preco, sequencial_condicao_pagamento) "
                                      "VALUES ($1, $2)"),
                       {tabelaPadrao, segunda});
         },
         [&](auto &d) {
             chaves(d);
             EXPECT_EQ(valor("SEQUENCIAL_CONDICAO_PAGAMENTO").toInt(), segunda);
         }},
        {"agent 0 does no lookup",
         [] {},
         [&](auto &d) {
             campo(d, QStringLiteral("CODIGO_ENTIDADE_REPRESENTANTE"), Value(QStringLiteral("0")));
             d.DBEdit3Exit();
             EXPECT_TRUE(valor("CODIGO_REPRESENTANTE").isNull());
         }},
        {"a one-price table closes the condition",
         [] {},
         [&](auto &d) {
             preencheNova(d, numeroUn);
             EXPECT_TRUE(valor("SEQUENCIAL_CONDICAO_PAGAMENTO").isNull());
             EXPECT_TRUE(d.DBEdit6->isReadOnly());
             EXPECT_FALSE(d.SpeedButton4->isEnabled());
         }},
        {"a table without variation hides the list's panel and empties the quantity",
         [] {},
         [&](auto &d) {
             preencheNova(d, numeroVariavel);
             EXPECT_FALSE(F_LiberacaoPreco->Panel2->isHidden());
             campo(d, QStringLiteral("PESO_MINIMO_LIBERACAO"), Value(150.0));
             campo(d, QStringLiteral("Número Tabela"), Value(QString::number(numeroTabela)));
             d.DBEdit5Exit();
             EXPECT_TRUE(F_LiberacaoPreco->Panel2->isHidden());
             EXPECT_TRUE(valor("PESO_MINIMO_LIBERACAO").isNull());
             EXPECT_TRUE(d.DBEdit9->isVisibleTo(&d));
         }},
        {"the condition's discount limit comes off the table price",
         [&] {
             // 0.85 % of 10.00 is 0.085, rounded half away from zero
             comoAdmin(QStringLiteral("UPDATE nuvra_ven.tabela_preco_condicao SET "
                                      "limite_desconto = 0.85, precisao = 2 WHERE "
                                      "sequencial_tabela_preco = $1"),
                       {tabelaPadrao});
         },
         [&](auto &d) {
             preencheNova(d);
             EXPECT_DOUBLE_EQ(valor("Preço Anterior").toDouble(), 9.91);
         }},
        {"an emptied product clears it and still works the table price out",
         [] {},
         [&](auto &d) {
             preencheNova(d);
             EXPECT_DOUBLE_EQ(valor("Preço Anterior").toDouble(), 10);
             campo(d, QStringLiteral("CODIGO_PRODUTO"), Value());
             d.DBEdit2Exit();
             EXPECT_TRUE(valor("SEQUENCIAL_PRODUTO").isNull());
             EXPECT_TRUE(valor("Produto").isNull());
         }},
    };
    for (const Caso &k : casos) {
        SCOPED_TRACE(k.nome);
        bool abriu = false;
        emCaso([&] {
            k.antes();
            TF_LiberacaoPreco &l = lista();
            m_dialogs.onModal(QStringLiteral("F_LiberacaoPrecoDetalhe"), [&](QWidget *w) {
                abriu = true;
                auto &d = *static_cast<TF_LiberacaoPrecoDetalhe *>(w);
                try {
                    k.confere(d);
                } catch (const std::exception &e) {
                    ADD_FAILURE() << e.what();
                }
                return ui::Result::Cancel;
            });
            ui::guard([&] { l.B_Novo->Click(); });
        });
        EXPECT_TRUE(abriu);
    }
}

TEST_F(LiberacaoTest, LeavingTheDateOrQuantityOfAStoredReleaseChangesNothing)
{
    const qint64 id = liberacaoGravada(7, 6.5, QDate(2031, 1, 2));
    TF_LiberacaoPreco &l = lista();
    ASSERT_TRUE(l.MainTable->locate(QStringLiteral("ID_LIBERACAO_PRECO"), {Value(id)}));
    bool abriu = false;
    m_dialogs.onModal(QStringLiteral("F_LiberacaoPrecoDetalhe"), [&](QWidget *w) {
        abriu = true;
        auto &d = *static_cast<TF_LiberacaoPrecoDetalhe *>(w);
        d.AdrockDBDateTimeEdit1Exit();
        d.DBEdit9Exit();
        EXPECT_DOUBLE_EQ(l.MainTable->fieldByName(QStringLiteral("Preço Anterior")).asFloat(), 7);
        EXPECT_TRUE(d.DBEdit3->isReadOnly());
        EXPECT_FALSE(d.SpeedButton2->isEnabled());
        return ui::Result::Cancel;
    });
    ui::guard([&] { l.B_Altera->Click(); });
    EXPECT_TRUE(abriu);
}

} // namespace
} // namespace erp::test

namespace erp::test {
namespace {

// A stored release shown in the editor keeps its quantity, also on a table without quantity
// variation: cancelling asks nothing and saving stores it as it was.
TEST_F(LiberacaoTest, ShowingAStoredReleaseChangesNothingOfIt)
{
    faixa(0, 10);
    qint64 numeroVariavel = 0;
    const qint64 variavel = tabela(QStringLiteral("CA"), 1, 10, &numeroVariavel);
    struct Caso
    {
        const char *nome;
        qint64 tabela;
        bool grava;
    };
    const Caso casos[] = {
        {"no variation, cancelled", tabelaPadrao, false},
        {"no variation, saved", tabelaPadrao, true},
        {"with variation, cancelled", variavel, false},
    };
    for (const Caso &k : casos) {
        SCOPED_TRACE(k.nome);
        emCaso([&] {
            const qint64 id = liberacaoGravada(10, 9.5, QDate(2031, 1, 2));
            sql(QStringLiteral("UPDATE nuvra_ven.liberacao_preco SET peso_minimo_liberacao = 250, "
                               "sequencial_tabela_preco = $2 WHERE id_liberacao_preco = $1"),
                {id, k.tabela});
            TF_LiberacaoPreco &l = lista();
            ASSERT_TRUE(l.MainTable->locate(QStringLiteral("ID_LIBERACAO_PRECO"), {Value(id)}));
            const int antes = int(m_dialogs.messages().size());
            bool alterada = true;
            m_dialogs.onModal(QStringLiteral("F_LiberacaoPrecoDetalhe"), [&](QWidget *w) {
                auto &d = *static_cast<TF_LiberacaoPrecoDetalhe *>(w);
                alterada = RegistroAlterado(l.MainTable);
                EXPECT_DOUBLE_EQ(l.MainTable->fieldByName(QStringLiteral("PESO_MINIMO_LIBERACAO"))
                                     .asFloat(),
                                 250);
                if (k.grava)
                    ui::guard([&] { d.B_Grava->Click(); });
                return ui::Result::Cancel;
            });
            ui::guard([&] { l.B_Altera->Click(); });
            EXPECT_FALSE(alterada);
            QStringList mensagens;
            for (int i = antes; i < m_dialogs.messages().size(); ++i)
                mensagens << m_dialogs.messages()[i].text;
            EXPECT_EQ(mensagens.join(u'|').toStdString(), "");
            EXPECT_DOUBLE_EQ(sql(QStringLiteral("SELECT peso_minimo_liberacao FROM "
                                                "nuvra_ven.liberacao_preco WHERE "
                                                "id_liberacao_preco = $1"),
                                 {id})
                                 .toDouble(),
                             250);
        });
    }
}

TEST_F(LiberacaoTest, TheShownListOpensOnTheSessionsCompany)
{
    liberacaoGravada(10, 9, QDate(2031, 1, 2));
    sql(QStringLiteral("SELECT set_config('nuvra.empresa', $1, true)"),
        {QString::number(c->empresa)});
    c->comoUsuario();
    std::unique_ptr<TF_LiberacaoPreco> l(ui::create<TF_LiberacaoPreco>(nullptr));
    F_LiberacaoPreco = l.get();
    l->showForm();
    EXPECT_EQ(l->EmpresaSelecionada().toInt(), c->empresa);
    EXPECT_EQ(l->MainTable->recordCount(), 1);
    EXPECT_TRUE(l->B_Altera->isEnabled());
    l.reset();
    EXPECT_EQ(F_LiberacaoPreco, nullptr);
    EXPECT_EQ(F_LiberacaoPrecoDetalhe, nullptr);
}

} // namespace
} // namespace erp::test

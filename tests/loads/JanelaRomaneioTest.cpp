/*
 * Drives the two windows that put orders on a load, the picker that chooses an existing load and
 * the order list's button that opens them, against a PostgreSQL schema. A test shapes orders,
 * customers and rights with SQL, opens a window through the fixture, calls its click handlers
 * directly and compares query rows, widgets and recorded dialogs. Data has to be changed before
 * the window opens, because the lists are read on opening. The session role is shared state: later
 * setup steps switch to the administrator and back to the user before a window acts. Modal dialogs
 * are answered by handlers registered on m_dialogs, so no test waits for input.
 */
#include "RomaneioFixture.h"

#include "core/Error.h"
#include "db/Query.h"
#include "forms/BaseForms.h"
#include "forms/NumEdit.h"
#include "forms/RadioGroup.h"
#include "forms/U_PesquisaGlobal5.h"
#include "frame/Rotinas.h"
#include "loads/U_Adiciona_Pedido_Romaneio.h"
#include "loads/U_Adiciona_Pedido_Romaneio_Carregamento.h"
#include "loads/U_DigitacaoPedidoSelecionaRomaneio.h"
#include "orders/U_DigitacaoPedido.h"
#include "ui/Clock.h"
#include "ui/Form.h"
#include "ui/Grid.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include <gtest/gtest.h>

#include <functional>
#include <map>

namespace erp::test {
namespace {

const auto Adiciona = JanelaRomaneio::Adiciona;
const auto Carregamento = JanelaRomaneio::Carregamento;

// The helpers here change master data or read one field; creating orders and loads, opening
// windows and listing keys come from the base fixture.
class JanelaRomaneioTest : public RomaneioTest
{
protected:
    // The assignments are spliced into the SQL text as they stand, so they must be constant
    // fragments of the test. $1 is taken by the order's key, so a caller's own values start at $2,
    // as in "codigo_cliente = $2" with {cliente}.
    void altera(qint64 pedido, const QString &atribuicoes, const std::vector<Value> &valores = {})
    {
        std::vector<Value> v{pedido};
        v.insert(v.end(), valores.begin(), valores.end());
        sql(QStringLiteral("UPDATE nuvra_ven.pedido SET %1 WHERE sequencial_pedido = $1")
                .arg(atribuicoes),
            v);
    }

    /// A customer of his own with a situation, so the team texts list him.
    qint64 clienteComSituacao()
    {
        // The key is padded with zeros to 14 characters, so the customer gets a registration
        // number of his own and leaves the default customer's rows alone.
        const qint64 cliente = c->cliente(QString::number(c->chave()).rightJustified(14, '0'));
        // The situation is copied from the default customer by subselect instead of naming a fixed
        // key. Without it the order would drop out of the lists for the wrong reason, as the case
        // "cliente sem situação" shows.
        sql(QStringLiteral("UPDATE nuvra_fin.cliente SET sequencial_situacao_cliente = "
                           "(SELECT sequencial_situacao_cliente FROM nuvra_fin.cliente "
                           "WHERE codigo_cliente = $2) WHERE codigo_cliente = $1"),
            {cliente, c->clientePadrao});
        return cliente;
    }

    // Finds the order by key and leaves the query on that row. A missing order throws rather than
    // returning null, so a test can't mistake an unlisted order for an empty value; callers that
    // allow absence must check candidatos first.
    Value campo(db::Query &q, qint64 pedido, const char *nome)
    {
        if (!q.locate(QStringLiteral("SEQUENCIAL_PEDIDO"), {Value(pedido)}))
            throw std::runtime_error("order not listed");
        return q.fieldByName(QString::fromLatin1(nome)).value();
    }

    // Sets one permission column on the scenario user's employee row. A window or list that has
    // already read the permission may still hold the old value, so set it before opening, or close
    // the query that caches it.
    void direito(const char *coluna, int valor)
    {
        sql(QStringLiteral("UPDATE nuvra_rh.funcionario SET %1 = $2 WHERE username = $1")
                .arg(QString::fromUtf8(coluna)),
            {c->usuario, valor});
    }
};

// Which orders each window offers, by the order's state and master data, in the team texts and
// in the region texts.
TEST_F(JanelaRomaneioTest, CandidatosPorJanela)
{
    // One way to change a fresh candidate, and whether it should still be offered. Loading window
    // results share one flag for both texts; the first window's region result copies adiciona
    // unless a case gives a fourth value.
    struct Caso
    {
        const char *nome;
        std::function<void(qint64)> prepara;
        bool adiciona, carregamento;
        bool adicionaRegiao = adiciona; ///< the first window's region texts
    };
    // A billing species whose minimum order the orders below stay under.
    const Value especieMinimo = sql(QStringLiteral(
        "INSERT INTO nuvra_fin.especie_cobranca (descricao, tipo) VALUES ('MINIMO', 'CO') "
        "RETURNING id_especie_cobranca"));
    // The minimum of 1000 is stored per agent and species, so it applies only to orders of the
    // default agent that use this species.
    sql(QStringLiteral("INSERT INTO nuvra_fin.especie_cobranca_repres (codigo_representante, "
                       "id_especie_cobranca, pedido_minimo) VALUES ($1, $2, 1000)"),
        {c->representantePadrao, especieMinimo});
    // Builds the preparation step for a case. The number of species is captured by value because
    // the parameter is gone once this outer call returns; the rest is captured by reference and
    // lives as long as the test body.
    auto abaixoDoMinimo = [&](int especiesDoCliente) {
        return [&, especiesDoCliente](qint64 p) {
            const qint64 cliente = clienteComSituacao();
            altera(p,
                   QStringLiteral("codigo_cliente = $2, id_especie_cobranca = $3"),
                   {cliente, especieMinimo});
            // The first row is the species with the minimum and the second the default one. With 1
            // the customer has no other species and the order stays listed; with 2 he has an
            // alternative and the order is held back.
            for (int i = 0; i < especiesDoCliente; ++i)
                sql(QStringLiteral("INSERT INTO nuvra_fin.especie_cobranca_cliente "
                                   "(codigo_cliente, id_especie_cobranca) VALUES ($1, $2)"),
                    {cliente, i == 0 ? especieMinimo : Value(especiePadrao)});
        };
    };
    // Exists only so that the case "em romaneio" has a load to sit on; it must be created before
    // the cases run.
    const qint64 carga = romaneio();
    // The windows differ in a few states: open, rejected and in-dispatch orders are refused by the
    // first window but offered by the loading window. An empty preparation marks the unchanged
    // candidate, the control for the others.
    const Caso casos[] = {
        {"fechado sem romaneio", {}, true, true},
        {"aberto", [&](qint64 p) { altera(p, QStringLiteral("fechado = 0")); }, false, true},
        {"cancelado", [&](qint64 p) { altera(p, QStringLiteral("situacao = 'C'")); }, false, false},
        {"reprovado", [&](qint64 p) { altera(p, QStringLiteral("situacao = 'R'")); }, false, true},
        {"em expedição", [&](qint64 p) { altera(p, QStringLiteral("situacao = 'E'")); }, false, true},
        {"em romaneio", [&](qint64 p) { carrega(p, carga, 1); }, false, false},
        {"sintegra N",
         [&](qint64 p) { altera(p, QStringLiteral("situacao_sintegra = 'N'")); },
         false,
         false},
        {"sintegra B",
         [&](qint64 p) { altera(p, QStringLiteral("situacao_sintegra = 'B'")); },
         false,
         false},
        {"sintegra vazio",
         [&](qint64 p) { altera(p, QStringLiteral("situacao_sintegra = ''")); },
         true,
         true},
        {"sem itens",
         [&](qint64 p) {
             // Removes the items the candidate was created with, leaving only the order's header.
             sql(QStringLiteral("DELETE FROM nuvra_ven.item_pedido WHERE sequencial_pedido = $1"),
                 {p});
         },
         false,
         false},
        {"abaixo do mínimo, uma espécie do cliente", abaixoDoMinimo(1), true, true},
        {"abaixo do mínimo, duas espécies do cliente", abaixoDoMinimo(2), false, false},
        {"sem agente",
         [&](qint64 p) { altera(p, QStringLiteral("codigo_representante = NULL")); },
         false,
         false},
        {"sem tabela",
         [&](qint64 p) { altera(p, QStringLiteral("sequencial_tabela_preco = NULL")); },
         false,
         false},
        {"sem condição",
         [&](qint64 p) { altera(p, QStringLiteral("sequencial_condicao_pagamento = NULL")); },
         false,
         false},
        {"sem categoria",
         [&](qint64 p) { altera(p, QStringLiteral("sequencial_categoria_pedido = NULL")); },
         false,
         false},
        {"sem espécie",
         [&](qint64 p) { altera(p, QStringLiteral("id_especie_cobranca = NULL")); },
         false,
         false},
        {"cliente sem situação",
         [&](qint64 p) {
             // Calls the fixture directly instead of clienteComSituacao, so the customer keeps no
             // situation. Only the first window's region text still lists the order, hence the
             // separate fourth value in this case.
             const qint64 cliente = c->cliente(QString::number(c->chave()).rightJustified(14, '0'));
             altera(p, QStringLiteral("codigo_cliente = $2"), {cliente});
         },
         false,
         false,
         true},
        {"emitido fora do período",
         [&](qint64 p) {
             // One day back is enough to leave the period the windows open with, so this checks
             // the edge of the period and not just an old order.
             altera(p, QStringLiteral("data_emissao = data_emissao - interval '1 day'"));
         },
         false,
         false},
    };
    std::vector<qint64> pedidos;
    // Prepares the orders in case order, so pedidos[i] belongs to casos[i] in the checks below.
    // They all exist before any window opens, which also shows that one order's state does not
    // hide another.
    for (const Caso &k : casos) {
        const qint64 p = candidato();
        if (k.prepara)
            k.prepara(p);
        pedidos.push_back(p);
    }
    // Each list is copied out as plain keys before the next janela call, so nothing below depends
    // on an earlier window still being there.
    const QList<qint64> equipe = candidatos(janela(Adiciona));
    const QList<qint64> regiao = candidatos(janela(Adiciona, QStringLiteral("R")));
    const QList<qint64> twinEquipe = candidatos(janela(Carregamento));
    const QList<qint64> twinRegiao = candidatos(janela(Carregamento, QStringLiteral("R")));
    for (size_t i = 0; i < std::size(casos); ++i) {
        SCOPED_TRACE(casos[i].nome);
        // Checks membership rather than the whole list, so a failure names the single case through
        // the trace and the order of the rows does not matter.
        EXPECT_EQ(equipe.contains(pedidos[i]), casos[i].adiciona);
        EXPECT_EQ(regiao.contains(pedidos[i]), casos[i].adicionaRegiao);
        EXPECT_EQ(twinEquipe.contains(pedidos[i]), casos[i].carregamento);
        EXPECT_EQ(twinRegiao.contains(pedidos[i]), casos[i].carregamento);
    }
}

// The values of the lists: the order value by unit case in each query, freight, delivery place,
// and the loading positions of the load list.
TEST_F(JanelaRomaneioTest, ValoresDasListas)
{
    // With the weight unit null and 2 per unit, the first case gives 3 × 2 × 1.5 = 9, so the
    // weight clearly enters the value.
    sql(QStringLiteral("UPDATE nuvra_ven.produto SET peso_bruto = 2, unidade_peso = NULL "
                       "WHERE sequencial_produto = $1"),
        {produtoUnidade});
    // produtoUnidade counts in KG; produtoPeca in UN, unit weight 0.5 kg gross.
    sql(QStringLiteral(
            "UPDATE nuvra_ven.produto SET peso_bruto = 0.5 WHERE sequencial_produto = $1"),
        {produtoPeca});
    // One item and the order value expected in four places: the candidate lists of the first and
    // the loading window, then their load lists. A null Value means no value, either because the
    // order is missing or because the field is null.
    struct Caso
    {
        const char *nome;
        std::function<void(qint64)> itens;
        Value candidato, carregamento, carga, cargaCarregamento;
    };
    // The piece product weighs 0.5, yet 4 pieces at 2.5 give 10 and not 5, so its weight stays
    // out. A shipped quantity of 3 replaces the 4 and gives 7.5; 0 falls back to the 4. With a
    // null one the queries differ on purpose. The last case rounds 1.333 × 3 = 3.999 to 4.
    const Caso casos[] = {
        {"U em KG: quantidade × peso bruto × valor",
         [&](qint64 p) { item(p, 3, 1.5); },
         Value(9.0),
         Value(9.0),
         Value(9.0),
         Value(9.0)},
        {"U peça, expedido 0: a quantidade",
         [&](qint64 p) { item(p, 4, 2.5, 0, Value(0), {}, QStringLiteral("U"), {}, produtoPeca); },
         Value(10.0),
         Value(10.0),
         Value(10.0),
         Value(10.0)},
        {"U peça, expedido 3: o expedido",
         [&](qint64 p) { item(p, 4, 2.5, 0, Value(3), {}, QStringLiteral("U"), {}, produtoPeca); },
         Value(7.5),
         Value(7.5),
         Value(7.5),
         Value(7.5)},
        {"U peça, expedido nulo",
         [&](qint64 p) { item(p, 4, 2.5, 0, {}, {}, QStringLiteral("U"), {}, produtoPeca); },
         Value(10.0),
         Value(),
         Value(0.0),
         Value(0.0)},
        {"P: quantidade × valor, arredondado",
         [&](qint64 p) { item(p, 1.333, 3, 0, {}, {}, QStringLiteral("P")); },
         Value(4.0),
         Value(4.0),
         Value(4.0),
         Value(4.0)},
    };
    const qint64 carga = romaneio();
    std::vector<qint64> pedidos;
    for (const Caso &k : casos) {
        // Uses pedido instead of candidato, because the expected totals count just the one item
        // the case adds.
        const qint64 p = pedido();
        k.itens(p);
        pedidos.push_back(p);
    }
    TCF_AdicionaPedidoRomaneio &j = janela(Adiciona);
    std::vector<Value> lidos;
    for (const qint64 p : pedidos)
        lidos.push_back(campo(*j.Q_Pedidos, p, "VALOR_TOTAL"));
    TCF_AdicionaPedidoRomaneio &t = janela(Carregamento);
    std::vector<Value> lidosT;
    // Looks for the order in the list first, since campo throws on an order that is not there;
    // such an order is recorded as a null Value.
    for (const qint64 p : pedidos)
        lidosT.push_back(candidatos(t).contains(p) ? campo(*t.Q_Pedidos, p, "VALOR_TOTAL")
                                                   : Value());
    // The candidate values are read before this step because an order on a load leaves both
    // candidate lists. Loading positions start at 1, hence the added one.
    for (size_t i = 0; i < pedidos.size(); ++i)
        carrega(pedidos[i], carga, int(i) + 1);
    TCF_AdicionaPedidoRomaneio &jc = janela(Adiciona);
    // The load's key is passed as text in the window's field, and AbreRomaneio then opens that
    // load, so the assignment has to come first.
    jc.sequencial_romaneio = QString::number(carga);
    jc.AbreRomaneio();
    std::vector<Value> naCarga;
    for (const qint64 p : pedidos)
        naCarga.push_back(campo(*jc.Q_Pedido_Romaneio, p, "VALOR_TOTAL"));
    TCF_AdicionaPedidoRomaneio &tc = janela(Carregamento);
    tc.sequencial_romaneio = QString::number(carga);
    tc.AbreRomaneio();
    for (size_t i = 0; i < pedidos.size(); ++i) {
        // All values except the last were copied earlier; this one is read straight from tc, the
        // window still open.
        SCOPED_TRACE(casos[i].nome);
        EXPECT_EQ(lidos[i], casos[i].candidato);
        // the loading window's list leaves out an order whose items add nothing
        EXPECT_EQ(lidosT[i].isNull() ? Value() : lidosT[i], casos[i].carregamento);
        EXPECT_EQ(naCarga[i], casos[i].carga);
        EXPECT_EQ(campo(*tc.Q_Pedido_Romaneio, pedidos[i], "VALOR_TOTAL"),
                  casos[i].cargaCarregamento);
    }
}

// Freight and delivery place texts, and the Marchant count of the candidate list as each text
// groups it.
TEST_F(JanelaRomaneioTest, FreteLocalEMarchant)
{
    const qint64 cif = candidato();
    // The two delivery dates differ by one day on purpose. Grouping by region and delivery date
    // then counts one Marchant order each, while grouping by region alone counts both.
    altera(cif, QStringLiteral("tipo_frete = 'C', data_entrega = data_emissao"));
    const qint64 fob = candidato();
    altera(fob, QStringLiteral("tipo_frete = 'F', data_entrega = data_emissao + interval '1 day'"));
    // Only the FOB order receives this delivery place. The CIF order keeps none, so its text has
    // to fall back to the customer's own address set further down.
    const Value local = sql(
        QStringLiteral(
            "INSERT INTO nuvra_fin.local_entrega (codigo_cliente, endereco, numero, cidade) VALUES "
            "($1, 'RUA DAS FLORES', '12', 'LONDRINA') RETURNING sequencial_local_entrega"),
        {c->clientePadrao});
    altera(fob, QStringLiteral("sequencial_local_entrega = $2"), {local});
    sql(QStringLiteral("UPDATE nuvra_fin.cliente SET endereco = 'AV BRASIL', numero = '100', "
                       "cidade = 'MARINGA' WHERE codigo_cliente = $1"),
        {c->clientePadrao});
    // Both orders become Marchant: the agent is the customer, on a pass-on commission.
    sql(QStringLiteral("UPDATE nuvra_fin.representante SET id_tipo_comissao = $2, id_entidade = "
                       "(SELECT id_entidade FROM nuvra_fin.cliente WHERE codigo_cliente = $3) "
                       "WHERE codigo_representante = $1"),
        {c->representantePadrao, c->tipoComissao(QStringLiteral("R")), c->clientePadrao});

    TCF_AdicionaPedidoRomaneio &j = janela(Adiciona);
    EXPECT_EQ(campo(*j.Q_Pedidos, cif, "FRETE"), Value("CIF"));
    EXPECT_EQ(campo(*j.Q_Pedidos, fob, "FRETE"), Value("FOB"));
    // Both address sources go through the same pattern, street, " - ", number, " ,", city,
    // including the space before the comma.
    EXPECT_EQ(campo(*j.Q_Pedidos, cif, "LOCAL_ENTREGA"), Value("AV BRASIL - 100 ,MARINGA"));
    EXPECT_EQ(campo(*j.Q_Pedidos, fob, "LOCAL_ENTREGA"), Value("RUA DAS FLORES - 12 ,LONDRINA"));
    EXPECT_EQ(campo(*j.Q_Pedidos, cif, "DESCRICAO_COMPOSICAO"), Value("Repasse"));
    // the team text shares the (empty) team: no two orders share a null team
    EXPECT_EQ(campo(*j.Q_Pedidos, cif, "QTDE_MARCHANT"), Value(0));
    // the region text shares region and delivery date: one each
    TCF_AdicionaPedidoRomaneio &r = janela(Adiciona, QStringLiteral("R"));
    EXPECT_EQ(campo(*r.Q_Pedidos, cif, "QTDE_MARCHANT"), Value(1));
    EXPECT_EQ(campo(*r.Q_Pedidos, fob, "QTDE_MARCHANT"), Value(1));
    // the loading window's region text never looks at the delivery date
    TCF_AdicionaPedidoRomaneio &t = janela(Carregamento, QStringLiteral("R"));
    EXPECT_EQ(campo(*t.Q_Pedidos, cif, "QTDE_MARCHANT"), Value(2));
}

// A candidate's values as the two windows show them and their commands read them: every column
// of the candidate grid, under either customer name, shows the order's value, the same as the load
// list shows once the order is on a load; so do the fields a new load and its checks take from it.
TEST_F(JanelaRomaneioTest, CandidatoMostraOsValoresDoPedido)
{
    const qint64 p = candidato();
    // City, postal code, names and address are filled in because the loop below requires a
    // non-empty text in every grid column; a column fed by a missing row would fail there.
    const Value cidade = sql(QStringLiteral("INSERT INTO nuvra_fin.cidade (descricao, uf) VALUES "
                                            "('MARINGA', 'PR') RETURNING id_cidade"));
    sql(QStringLiteral("INSERT INTO nuvra_fin.cep (cep, codigo_cidade, bairro) VALUES "
                       "('87013-000', $1, 'ZONA 01')"),
        {cidade});
    // Trade name and legal name differ, so the two settings of the name switch can't pass by
    // showing the same text.
    sql(QStringLiteral("UPDATE nuvra_ven.entidade SET cep = '87013-000', fantasia = 'FRIGO "
                       "FANTASIA', nome = 'FRIGORIFICO RAZAO LTDA' WHERE id_entidade = (SELECT "
                       "id_entidade FROM nuvra_fin.cliente WHERE codigo_cliente = $1)"),
        {c->clientePadrao});
    sql(QStringLiteral("UPDATE nuvra_fin.cliente SET endereco = 'AV BRASIL', numero = '100', "
                       "cidade = 'MARINGA' WHERE codigo_cliente = $1"),
        {c->clientePadrao});
    // This commission type is what the candidate list is later expected to describe as "Margem".
    sql(QStringLiteral("UPDATE nuvra_fin.representante SET id_tipo_comissao = $2 WHERE "
                       "codigo_representante = $1"),
        {c->representantePadrao, c->tipoComissao(QStringLiteral("M"))});
    altera(p,
           QStringLiteral("data_entrega = data_emissao + interval '2 days', tipo_frete = 'F', "
                          "codigo_modalidade_frete = 1, numero_pedido = 4321"));
    // Fields read by name in the windows' commands. They are listed apart from the grid columns
    // because a command can need a field that no column shows.
    const QStringList dosComandos{QStringLiteral("SEQUENCIAL_PEDIDO"),
                                  QStringLiteral("NUMERO_PEDIDO"),
                                  QStringLiteral("CODIGO_EMPRESA"),
                                  QStringLiteral("CODIGO_CLIENTE"),
                                  QStringLiteral("DATA_EMISSAO"),
                                  QStringLiteral("SEQUENCIAL_REGIAO_VENDA"),
                                  QStringLiteral("CODIGO_MODALIDADE_FRETE"),
                                  QStringLiteral("COMPOSICAO")};
    const qint64 carga = romaneio();
    for (const JanelaRomaneio tipo : {Adiciona, Carregamento}) {
        SCOPED_TRACE(tipo == Adiciona ? "adiciona" : "carregamento");
        // The previous turn left the order on the load, which would keep it out of the second
        // window's candidates. On the first turn this changes nothing.
        sql(QStringLiteral("UPDATE nuvra_ven.pedido SET sequencial_romaneio = NULL WHERE "
                           "sequencial_pedido = $1"),
            {p});
        TCF_AdicionaPedidoRomaneio &j = janela(tipo, QStringLiteral("R"));
        ASSERT_TRUE(j.Q_Pedidos->locate(QStringLiteral("SEQUENCIAL_PEDIDO"), {Value(p)}));
        // The row is remembered once and used both as the grid model's row and for valueAt, so the
        // cell and the stored value come from the same record.
        const int linha = j.Q_Pedidos->recNo();
        std::map<QString, Value> lidos;
        // Runs through both positions of the name switch, calling its handler directly. The map
        // then holds the fields of either setting; columns that don't change are simply stored
        // twice with the same value.
        for (const int nome : {0, 1}) {
            j.rdgNomeSocialRazaoSocial->setItemIndex(nome);
            j.rdgNomeSocialRazaoSocialPropertiesChange();
            for (int k = 0; k < j.DBGrid1->columnCount(); ++k) {
                const QString campo = j.DBGrid1->column(k)->fieldName();
                SCOPED_TRACE(campo.toStdString());
                const db::Field *f = j.Q_Pedidos->findField(campo);
                // Stops the test here, since the next lines use the field's index and would
                // dereference a null pointer.
                ASSERT_NE(f, nullptr);
                EXPECT_FALSE(j.DBGrid1->model()->index(linha, k).data().toString().isEmpty());
                lidos[campo] = j.Q_Pedidos->valueAt(linha, f->index());
            }
        }
        for (const QString &campo : dosComandos)
            lidos[campo] = j.Q_Pedidos->fieldByName(campo).value();

        // Done only after the candidate values are saved, because from here on the order appears
        // in the load list and no longer among the candidates.
        carrega(p, carga, 1);
        TCF_AdicionaPedidoRomaneio &jc = janela(tipo, QStringLiteral("R"));
        jc.sequencial_romaneio = QString::number(carga);
        jc.AbreRomaneio();
        ASSERT_TRUE(jc.Q_Pedido_Romaneio->locate(QStringLiteral("SEQUENCIAL_PEDIDO"), {Value(p)}));
        // Looks up each saved field by name in the load list. A field missing there is reported as
        // a failure without ending the loop, so one run shows all the differences.
        for (const auto &[campo, valor] : lidos) {
            SCOPED_TRACE(campo.toStdString());
            const db::Field *naCarga = jc.Q_Pedido_Romaneio->findField(campo);
            // only the candidate list describes the commission
            if (campo == QStringLiteral("DESCRICAO_COMPOSICAO"))
                EXPECT_EQ(valor, Value("Margem"));
            else if (naCarga == nullptr)
                ADD_FAILURE() << "the load list has no such field";
            else
                EXPECT_EQ(valor, naCarga->value());
        }
    }
}

// Every reopening of the candidate list (by the commands, the delivery-date filter, a title sort)
// runs without JIT compiling: over a year of orders compiling it took longer than running it. The
// session's own settings are back once the list is read.
TEST_F(JanelaRomaneioTest, ListaReabreSemCompilarJit)
{
    candidato();
    // Reads both settings over the shared connection in one string, so a change to either one
    // shows up in a single comparison.
    const auto configuracao = [] {
        const db::Result r = DataBase().exec(
            QStringLiteral("SELECT current_setting('jit') || ' ' || current_setting('work_mem')"));
        return r.value(0, 0).toString().toStdString();
    };
    const std::string daSessao = configuracao();
    for (const JanelaRomaneio tipo : {Adiciona, Carregamento}) {
        SCOPED_TRACE(tipo == Adiciona ? "adiciona" : "carregamento");
        TCF_AdicionaPedidoRomaneio &j = janela(tipo);
        QStringList vistos;
        const auto depois = j.Q_Pedidos->afterOpen;
        // Wraps the window's own hook: it notes the jit setting at the moment the list has just
        // opened, then calls the original so the window still reacts as usual. The original is
        // captured by copy because the member is being replaced.
        j.Q_Pedidos->afterOpen = [&vistos, depois](db::Query &q) {
            vistos << DataBase()
                          .exec(QStringLiteral("SELECT current_setting('jit')"))
                          .value(0, 0)
                          .toString();
            depois(q);
        };
        // The wrapper adds one entry per opening, so "off,off,off" also fixes the number of
        // openings for this sequence at three. An extra or a missing reopening fails just like a
        // wrong setting.
        j.ParametrosPedidos();
        j.CHK_FiltroData->setChecked(true);
        j.CHK_FiltroDataClick();
        j.B_FiltrarClick();
        j.CliqueTitulo(j.DBGrid1->columnByField(QStringLiteral("NUMERO_PEDIDO")));
        EXPECT_EQ(vistos.join(QLatin1Char(',')).toStdString(), "off,off,off");
        // Compares with the state before any window was opened, so a setting changed for the list
        // must not leak into later statements on the same connection.
        EXPECT_EQ(configuracao(), daSessao);
    }
}

// Showing the first window: a selection handed over is listed whatever its dates, the "Romaneio"
// button follows the user's open loads of the company, own orders only for a user limited to
// them, from the first opening on.
TEST_F(JanelaRomaneioTest, AberturaDaPrimeiraJanela)
{
    const qint64 hoje = candidato();
    Pedido antigo;
    // Forty days back lies outside the period the window opens with, so this order can appear only
    // when the date filter is off.
    antigo.emissao = QDateTime(c->dia.addDays(-40), QTime());
    const qint64 velho = candidato(antigo);
    const QString outro = c->novoUsuario(true);
    Pedido deOutro;
    deOutro.digitadoPor = outro;
    const qint64 alheio = candidato(deOutro);
    // Two orders belong to the user and one to somebody else. That makes the date rule and the
    // own-orders rule visible separately in the lists below.
    altera(hoje, QStringLiteral("usuario_digitacao = $2"), {c->usuario});
    altera(velho, QStringLiteral("usuario_digitacao = $2"), {c->usuario});

    TCF_AdicionaPedidoRomaneio &j = janela(Adiciona);
    EXPECT_EQ(candidatos(j), (QList<qint64>{hoje, alheio}));
    EXPECT_FALSE(j.b_Romaneio->isEnabled());
    // The window is not necessarily on screen in a test, so isVisibleTo asks whether the button
    // would show once the window does; isVisible would be false for a hidden parent.
    EXPECT_FALSE(j.b_Romaneio->isVisibleTo(&j));
    EXPECT_TRUE(j.chkMeusPedidos->isEnabled());
    EXPECT_EQ(j.DBGrid1->column(5)->caption(), QStringLiteral("Nome Fantasia"));

    // a selection: exactly it, whatever its dates
    LimpaClausulaIn(2);
    InsereClausulaIn(2, Value(velho));
    // Built by hand instead of through janela, because the marker in the team query has to be
    // replaced after creation but before onShow opens the list. The lambda runs at once and its
    // result is bound as a reference.
    TCF_AdicionaPedidoRomaneio &s = *[&] {
        aberta.reset(ui::create<TF_AdicionaPedidoRomaneio>(nullptr));
        aberta->vFiltro_digitacao_pedido = QStringLiteral("E");
        SubstituiMarcadorSQL(*aberta->Q_PedidosEquipe,
                             QStringLiteral("/*FILTRO_PEDIDOS*/"),
                             QStringLiteral(" AND EXISTS (SELECT 1 FROM NUVRA.CLAUSULA_IN WHERE "
                                            "CHAVE = 2 AND NUMERO = PEDIDO.SEQUENCIAL_PEDIDO) "));
        aberta->onShow();
        return aberta.get();
    }();
    EXPECT_EQ(candidatos(s), QList<qint64>{velho});
    // Confirms that the old order is listed because the date filter was switched off, and not
    // because the period happened to include it.
    EXPECT_EQ(s.Q_Pedidos->paramByName(QStringLiteral("FILTRAR_DATA")).value(), Value(0));
    // the loading window takes no selection: the whole period
    EXPECT_EQ(candidatos(janela(Carregamento)), (QList<qint64>{hoje, alheio}));
    LimpaClausulaIn(2);

    // an open load of the user at another company does not count; one at this company does
    c->comoAdministrador();
    const qint64 outraEmpresa = c->novaEmpresa(QStringLiteral("OUTRA"));
    // An unshipped load of the same user, but at the other company. Together with the shipped load
    // created next, it covers two near misses that must leave the button disabled.
    sql(QStringLiteral("INSERT INTO nuvra_ven.romaneio (codigo_empresa, usuario_visto, expedido) "
                       "VALUES ($1, $2, 0)"),
        {outraEmpresa, c->usuario});
    romaneio(1);
    c->comoUsuario();
    EXPECT_FALSE(janela(Adiciona).b_Romaneio->isEnabled());
    c->comoAdministrador();
    // The same kind of load with 0 instead of 1 is open and belongs to this company, and that
    // alone enables the button.
    romaneio(0);
    c->comoUsuario();
    TCF_AdicionaPedidoRomaneio &comCarga = janela(Adiciona);
    EXPECT_TRUE(comCarga.b_Romaneio->isEnabled());
    EXPECT_TRUE(comCarga.b_Romaneio->isVisibleTo(&comCarga));

    // limited to his own orders: the box ticked and locked before the first opening
    c->comoAdministrador();
    direito("visualiza_pedidos_usuario", 1);
    c->comoUsuario();
    // Closes the order list's permission query, so that the right just granted is read again and
    // not taken from rows loaded earlier.
    lista->Q_VerificaPermissao->close();
    TCF_AdicionaPedidoRomaneio &meus = janela(Adiciona);
    EXPECT_TRUE(meus.chkMeusPedidos->isChecked());
    EXPECT_FALSE(meus.chkMeusPedidos->isEnabled());
    EXPECT_EQ(candidatos(meus), QList<qint64>{hoje});
    // The cast is needed because the handler belongs to the first window's class. Even when it
    // runs, the locked box must keep the list to the user's own order.
    static_cast<TF_AdicionaPedidoRomaneio &>(meus).chkMeusPedidosClick();
    EXPECT_EQ(candidatos(meus), QList<qint64>{hoje});
}

// The delivery-date filter, the customer name switch and the title sort.
TEST_F(JanelaRomaneioTest, FiltroNomeEOrdenacao)
{
    const qint64 a = candidato();
    const qint64 b = candidato();
    // Dates and numbers run in opposite directions: a is delivered first but has the higher
    // number. Sorting by either column therefore gives a different order, which the title sort
    // checks rely on.
    altera(a,
           QStringLiteral("data_entrega = $2, numero_pedido = 20"),
           {QDateTime(c->dia.addDays(2), QTime())});
    altera(b,
           QStringLiteral("data_entrega = $2, numero_pedido = 10"),
           {QDateTime(c->dia.addDays(5), QTime())});
    TCF_AdicionaPedidoRomaneio &j = janela(Adiciona);
    EXPECT_FALSE(j.B_Filtrar->isEnabled());
    {
        // The clock is fixed only while the filter is ticked, because that is when the start date
        // is filled in with today; the check after the block expects the scenario's day.
        const ui::ScopedClocks relogio(ui::fixedClock(QDateTime(c->dia, QTime())));
        j.CHK_FiltroData->setChecked(true);
        j.CHK_FiltroDataClick();
    }
    EXPECT_TRUE(j.B_Filtrar->isEnabled());
    EXPECT_EQ(j.EDT_DataInicial->date(), c->dia);
    // Days 1 to 3 include a, delivered on day 2, and leave out b, delivered on day 5.
    j.EDT_DataInicial->setDate(c->dia.addDays(1));
    j.EDT_DataFinal->setDate(c->dia.addDays(3));
    j.B_FiltrarClick();
    EXPECT_EQ(candidatos(j), QList<qint64>{a});
    // an empty date: no order matches
    j.EDT_DataFinal->setDate(j.EDT_DataFinal->minimumDate());
    j.B_FiltrarClick();
    EXPECT_TRUE(candidatos(j).isEmpty());
    EXPECT_FALSE(j.b_Adiciona->isEnabled());
    // switching the filter off clears and locks the edits but keeps the list
    j.CHK_FiltroData->setChecked(false);
    j.CHK_FiltroDataClick();
    EXPECT_FALSE(j.B_Filtrar->isEnabled());
    EXPECT_FALSE(j.EDT_DataInicial->isEnabled());
    EXPECT_EQ(j.EDT_DataInicial->date(), j.EDT_DataInicial->minimumDate());
    // The list is still the empty result of the last filter, which shows that unticking the box
    // did not open the query again.
    EXPECT_TRUE(candidatos(j).isEmpty());

    // over a filtered list the own-orders box drops the filter and lists by its choice
    altera(b, QStringLiteral("usuario_digitacao = $2"), {c->usuario});
    struct Caso
    {
        bool meus;
        int de, ate; ///< the delivery days filtered, from the scenario's day
        qint64 filtrado;
        QList<qint64> lista;
    };
    // Ticked: days 1 to 3 leave a, then the box lists only b, the user's order. Unticked: days 4
    // to 6 leave b, then both return in key order. In each case the result contains an order the
    // filter had hidden, so the filter must really be gone.
    const Caso casos[] = {
        {true, 1, 3, a, {b}},
        {false, 4, 6, b, {std::min(a, b), std::max(a, b)}},
    };
    auto &primeira = static_cast<TF_AdicionaPedidoRomaneio &>(j);
    for (const Caso &k : casos) {
        SCOPED_TRACE(k.meus ? "ticked" : "unticked");
        primeira.CHK_FiltroData->setChecked(true);
        primeira.CHK_FiltroDataClick();
        primeira.EDT_DataInicial->setDate(c->dia.addDays(k.de));
        primeira.EDT_DataFinal->setDate(c->dia.addDays(k.ate));
        primeira.B_FiltrarClick();
        ASSERT_EQ(candidatos(primeira), QList<qint64>{k.filtrado});
        primeira.chkMeusPedidos->setChecked(k.meus);
        primeira.chkMeusPedidosClick();
        // The handler has to reopen the query and not just close it; candidatos alone would not
        // say whether the list is open.
        EXPECT_TRUE(primeira.Q_Pedidos->isActive());
        EXPECT_EQ(candidatos(primeira), k.lista);
    }

    j.rdgNomeSocialRazaoSocial->setItemIndex(1);
    j.rdgNomeSocialRazaoSocialPropertiesChange();
    // One switch controls both grids, candidates and load, so caption and field have to change
    // together in each of them.
    for (ui::Grid *g : {j.DBGrid1, j.DBGrid2}) {
        EXPECT_EQ(g->column(5)->caption(), QStringLiteral("Razão Social"));
        EXPECT_EQ(g->column(5)->fieldName(), QStringLiteral("RAZAO_SOCIAL_CLIENTE"));
    }

    // sorted twice: one marker pair, the second column wins
    TCF_AdicionaPedidoRomaneio &s = janela(Adiciona);
    EXPECT_EQ(candidatos(s), (QList<qint64>{std::min(a, b), std::max(a, b)}));
    s.CliqueTitulo(s.DBGrid1->columnByField(QStringLiteral("DATA_ENTREGA")));
    EXPECT_EQ(candidatos(s), (QList<qint64>{a, b}));
    s.CliqueTitulo(s.DBGrid1->columnByField(QStringLiteral("NUMERO_PEDIDO")));
    EXPECT_EQ(candidatos(s), (QList<qint64>{b, a}));
    // A second title click has to replace the earlier ORDER BY between the markers. If clauses
    // were appended, the count would rise and the first column would still decide the order.
    EXPECT_EQ(s.Q_Pedidos->sqlText().count(QStringLiteral("/* Clausula ORDER BY */")), 1);
    EXPECT_TRUE(s.Q_Pedidos->sqlText().endsWith(QStringLiteral("ORDER BY NUMERO_PEDIDO")));
}

// Opening one of the user's loads: a cancelled lookup changes nothing; a load integrated with a
// routing system needs the right, the warning naming the system; opened, the window shows it.
TEST_F(JanelaRomaneioTest, RomaneioIntegrado)
{
    // A layout value and a permission, with the outcome: null in sistema means the load opens,
    // while an empty string means it is refused with no system name in the message.
    struct Caso
    {
        const char *nome;
        const char *layout; ///< null: no parameter value
        int permissao;
        const char *sistema; ///< null: opened
    };
    // An unknown layout and a missing one still refuse the load; they only leave the name blank.
    // With layout 1 but the permission set, the load opens.
    const Caso casos[] = {
        {"roteirizador", "1", 0, "Roteirizador"},
        {"visilog", "2", 0, "Roteirizador Visilog"},
        {"pathfind", "3", 0, "Pathfind"},
        {"outro layout", "9", 0, ""},
        {"sem layout", nullptr, 0, ""},
        {"com permissão", "1", 1, nullptr},
    };
    TCF_AdicionaPedidoRomaneio &j = janela(Adiciona);
    Value escolhido;
    // Registered once and reads escolhido by reference, so each turn changes the answer just by
    // assigning the key. While it is still null the lookup is cancelled, which the first click
    // uses.
    m_dialogs.onModal(QStringLiteral("F_PesquisaGlobal5"), [&](QWidget *) {
        db::Query &q = *F_PesquisaGlobal5->Query;
        if (escolhido.isNull())
            return ui::Result::Cancel;
        EXPECT_TRUE(q.locate(QStringLiteral("Romaneio"), {escolhido}));
        return ui::Result::Ok;
    });
    j.b_RomaneioClick();
    EXPECT_TRUE(j.sequencial_romaneio.isEmpty());
    EXPECT_TRUE(j.B_Sair->isEnabled());
    // The same window serves all the cases, so layout and permission have to be read again at each
    // click rather than once on opening.
    for (const Caso &k : casos) {
        SCOPED_TRACE(k.nome);
        c->comoAdministrador();
        sql(QStringLiteral("UPDATE nuvra_ven.parametros SET layout_exportacao_dados = $2 "
                           "WHERE codigo_empresa = $1"),
            {c->empresa, k.layout ? Value(k.layout) : Value()});
        direito("permite_alterar_rom_integrado", k.permissao);
        const qint64 carga = romaneio();
        const qint64 p = candidato();
        carrega(p, carga, 1);
        // This integration row for an order on the load is what makes the whole load count as
        // integrated.
        sql(QStringLiteral("INSERT INTO nuvra_ven.pedido_integracao (sequencial_pedido, "
                           "situacao_integracao) VALUES ($1, 'E')"),
            {p});
        c->comoUsuario();
        escolhido = Value(carga);
        // Old messages and the previous key are cleared so that the message count and the
        // empty-key check speak for this case alone.
        m_dialogs.clearRecords();
        j.sequencial_romaneio.clear();
        if (k.sistema) {
            // The refusal leaves the handler by Abort after the warning, and the key must not
            // remain set, or later commands would work on a load the user may not change.
            EXPECT_THROW(j.b_RomaneioClick(), Abort);
            ASSERT_EQ(m_dialogs.messages().size(), 1);
            EXPECT_EQ(m_dialogs.messages()[0].text,
                      QStringLiteral("Atenção! Usuário sem permissão para alterar a carga de um "
                                     "romaneio que já foi integrado no %1! Verifique!")
                          .arg(QString::fromUtf8(k.sistema)));
            EXPECT_TRUE(j.sequencial_romaneio.isEmpty());
        } else {
            j.b_RomaneioClick();
            EXPECT_TRUE(m_dialogs.messages().isEmpty());
            EXPECT_EQ(j.GroupBox_Romaneio->title(),
                      QStringLiteral(" Romaneio Número - %1").arg(carga));
            EXPECT_EQ(j.Label4->text(), QStringLiteral("1"));
            // While a load is open the window can't be left by its exit button, and sending
            // becomes available instead.
            EXPECT_FALSE(j.B_Sair->isEnabled());
            EXPECT_TRUE(j.b_enviar->isEnabled());
            EXPECT_EQ(j.existe_romaneio, 0);
            EXPECT_EQ(pedidosDaCarga(j), QList<qint64>{p});
        }
    }
}

// Moves swap an order's position with its neighbour's; the buttons follow the current row; the
// remove buttons stop at lot rows; the weight label.
TEST_F(JanelaRomaneioTest, OrdemDeCarregamentoEPeso)
{
    sql(QStringLiteral(
            "UPDATE nuvra_ven.produto SET peso_bruto = 123.45 WHERE sequencial_produto = $1"),
        {produtoUnidade});
    const qint64 carga = romaneio();
    QList<qint64> pedidos;
    // The orders take positions 1 to 3 in creation order, so the list of keys doubles as the
    // expected loading sequence.
    for (int i = 1; i <= 3; ++i) {
        const qint64 p = candidato();
        carrega(p, carga, i);
        pedidos << p;
    }
    // Both windows work on the same stored load. The first turn must therefore end in the original
    // sequence, which the move down and the ignored move at the top ensure.
    for (const JanelaRomaneio tipo : {Adiciona, Carregamento}) {
        SCOPED_TRACE(tipo == Adiciona ? "adiciona" : "carregamento");
        TCF_AdicionaPedidoRomaneio &j = janela(tipo);
        j.sequencial_romaneio = QString::number(carga);
        j.AbreRomaneio();
        EXPECT_EQ(j.Label4->text(), QStringLiteral("3"));
        j.Q_Pedido_Romaneio->first();
        EXPECT_FALSE(j.b_Sobe->isEnabled());
        EXPECT_TRUE(j.b_Desce->isEnabled());
        j.Q_Pedido_Romaneio->last();
        EXPECT_TRUE(j.b_Sobe->isEnabled());
        EXPECT_FALSE(j.b_Desce->isEnabled());
        // Moving the last order up turns 1, 2, 3 into 1, 3, 2. The cursor follows the moved order,
        // so the move down that comes next acts on it again and undoes the swap.
        j.b_SobeClick();
        EXPECT_EQ(pedidosDaCarga(j), (QList<qint64>{pedidos[0], pedidos[2], pedidos[1]}));
        EXPECT_EQ(j.Q_Pedido_Romaneio->fieldByName(QStringLiteral("SEQUENCIAL_PEDIDO")).value(),
                  Value(pedidos[2]));
        j.b_DesceClick();
        EXPECT_EQ(pedidosDaCarga(j), pedidos);
        j.Q_Pedido_Romaneio->first();
        j.b_SobeClick(); // first: nothing
        EXPECT_EQ(pedidosDaCarga(j), pedidos);
        // The total, 3 × 10 × 123.45 = 3703.5, is shown with a point for thousands, a comma for
        // decimals and three decimal places.
        j.AtualizaPeso();
        // three orders of 10 units of 123.45 kg
        EXPECT_EQ(j.Label5->text(), QStringLiteral("3.703,500 KG"));
    }

    // lot rows on the last order: the first window locks the removes on every row, the loading
    // window only on that order's row
    c->comoAdministrador();
    // One lot row per item of the last order only, so the first row can tell a lock on the whole
    // load from a lock on a single order.
    sql(QStringLiteral(
            "INSERT INTO nuvra_ven.item_pedido_lote (sequencial_item_pedido, lote, "
            "quantidade) SELECT sequencial_item_pedido, 'L1', 1 FROM nuvra_ven.item_pedido "
            "WHERE sequencial_pedido = $1"),
        {pedidos[2]});
    c->comoUsuario();
    for (const JanelaRomaneio tipo : {Adiciona, Carregamento}) {
        TCF_AdicionaPedidoRomaneio &j = janela(tipo);
        j.sequencial_romaneio = QString::number(carga);
        j.AbreRomaneio();
        j.Q_Pedido_Romaneio->first();
        // On a row without lots only the loading window allows the removal, so the expected value
        // is simply whether this is that window.
        EXPECT_EQ(j.b_Remove->isEnabled(), tipo == Carregamento);
        j.Q_Pedido_Romaneio->last();
        EXPECT_FALSE(j.b_Remove->isEnabled());
        EXPECT_FALSE(j.b_Remove_Todos->isEnabled());
    }

    // a move without a current row does nothing
    TCF_AdicionaPedidoRomaneio &vazia = janela(Adiciona);
    // A new load without orders opens with an empty list, so there is no current row and no
    // neighbour to swap with.
    vazia.sequencial_romaneio = QString::number(romaneio());
    vazia.AbreRomaneio();
    vazia.b_SobeClick();
    vazia.b_DesceClick();
    EXPECT_TRUE(pedidosDaCarga(vazia).isEmpty());
}

// The picker's keys: only unsealed loads of the company from the last 90 days that the team or
// region list offers; cancel and the close box cancel; a confirmed key goes into the owner.
TEST_F(JanelaRomaneioTest, SelecionaRomaneio)
{
    listaPesquisada();
    c->comoAdministrador();
    // Gives the user the default region, so loads created there pass the region rule and each
    // refused load below fails for its own reason.
    c->regiaoUsuario(c->usuario, c->regiaoPadrao);
    const qint64 aberto = romaneio();
    // Created as shipped but without a seal. It is the counterexample to the sealed load: the seal
    // decides, not the shipping.
    const qint64 enviado = romaneio(1);
    const qint64 lacrado = romaneio();
    sql(QStringLiteral(
            "UPDATE nuvra_ven.romaneio SET numero_lacre = 'L9' WHERE sequencial_romaneio = $1"),
        {lacrado});
    // Ninety-one days is one past the limit, so the refusal tests the edge.
    const qint64 velho = romaneio();
    sql(QStringLiteral(
            "UPDATE nuvra_ven.romaneio SET data = localtimestamp(0) - interval '91 days' "
            "WHERE sequencial_romaneio = $1"),
        {velho});
    const qint64 outraEmpresa = romaneio();
    sql(QStringLiteral(
            "UPDATE nuvra_ven.romaneio SET codigo_empresa = $2 WHERE sequencial_romaneio = $1"),
        {outraEmpresa, c->novaEmpresa(QStringLiteral("OUTRA"))});
    const qint64 outraRegiao = romaneio();
    sql(QStringLiteral("UPDATE nuvra_ven.romaneio SET sequencial_regiao_venda = $2 WHERE "
                       "sequencial_romaneio = $1"),
        {outraRegiao, c->regiao()});
    c->comoUsuario();
    // The key is a double because the numeric edit works with one; keys of this size, even
    // 999999999999, are represented exactly.
    struct Caso
    {
        const char *nome;
        double chave;
        bool aceita;
    };
    const Caso casos[] = {
        {"vazio", 0, false},
        {"desconhecido", 999999999999.0, false},
        {"lacrado", double(lacrado), false},
        {"de 91 dias", double(velho), false},
        {"de outra empresa", double(outraEmpresa), false},
        {"de região que o dono não tem", double(outraRegiao), false},
        {"enviado mas não lacrado", double(enviado), true},
        {"aberto", double(aberto), true},
    };
    TCF_AdicionaPedidoRomaneio &dono = janela(Adiciona, QStringLiteral("R"));
    for (const Caso &k : casos) {
        SCOPED_TRACE(k.nome);
        // Both fields are reset because an accepted case writes them, and the refused cases check
        // that the key is still empty.
        dono.existe_romaneio = 0;
        dono.sequencial_romaneio.clear();
        // A new picker for each case, destroyed at the end of the turn while its owner still
        // lives. It already carries the owner's filter letter before anything else is set.
        std::unique_ptr<TF_DigitacaoPedidoSelecionaRomaneio> s(
            ui::create<TF_DigitacaoPedidoSelecionaRomaneio>(&dono));
        EXPECT_EQ(s->vFiltroDigitacaoPedido, QStringLiteral("R"));
        m_dialogs.clearRecords();
        s->NumEdit1->setValue(k.chave);
        // Confirms the typed key. When the load is found, its key goes to the owner as text,
        // existe_romaneio becomes 1 and cancela stays 0; otherwise a single message appears.
        s->B_SairClick();
        if (k.aceita) {
            EXPECT_TRUE(m_dialogs.messages().isEmpty());
            EXPECT_EQ(dono.sequencial_romaneio, QString::number(qint64(k.chave)));
            EXPECT_EQ(dono.existe_romaneio, 1);
            EXPECT_EQ(s->cancela, 0);
        } else {
            ASSERT_EQ(m_dialogs.messages().size(), 1);
            EXPECT_EQ(m_dialogs.messages()[0].text,
                      QStringLiteral("Atenção! Romaneio não encontrado."));
            EXPECT_TRUE(dono.sequencial_romaneio.isEmpty());
        }
    }

    // by team: a load whose orders' team counts its owner among the team's users
    c->comoAdministrador();
    const qint64 equipe = c->equipe(c->grupoPadrao);
    const qint64 daEquipe = romaneio();
    const qint64 p = candidato();
    altera(p, QStringLiteral("id_equipe_venda = $2"), {equipe});
    carrega(p, daEquipe, 1);
    c->comoUsuario();
    std::unique_ptr<TF_DigitacaoPedidoSelecionaRomaneio> porEquipe(
        ui::create<TF_DigitacaoPedidoSelecionaRomaneio>(&dono));
    // Overrides the "R" taken from the owner, so this picker searches by team although the owner's
    // window works by region.
    porEquipe->vFiltroDigitacaoPedido = QStringLiteral("E");
    porEquipe->NumEdit1->setValue(double(daEquipe));
    m_dialogs.clearRecords();
    porEquipe->B_SairClick();
    // The user is not in the team yet, so the load is refused. Once he is added, the same picker
    // with the same key accepts it, which shows that the membership is looked up at each
    // confirmation.
    EXPECT_EQ(m_dialogs.messages().size(), 1);
    c->comoAdministrador();
    c->equipeUsuario(c->usuario, equipe);
    c->comoUsuario();
    m_dialogs.clearRecords();
    porEquipe->B_SairClick();
    EXPECT_TRUE(m_dialogs.messages().isEmpty());
    EXPECT_EQ(dono.sequencial_romaneio, QString::number(daEquipe));

    // the lookup fills the edit; a cancelled lookup changes nothing
    std::unique_ptr<TF_DigitacaoPedidoSelecionaRomaneio> busca(
        ui::create<TF_DigitacaoPedidoSelecionaRomaneio>(&dono));
    bool escolhe = false;
    QStringList titulos;
    // The answer depends on escolhe, captured by reference, so one handler serves the cancelled
    // and the confirmed lookup. It also copies the column names, as the query may be gone once the
    // lookup closes.
    m_dialogs.onModal(QStringLiteral("F_PesquisaGlobal5"), [&](QWidget *) {
        db::Query &q = *F_PesquisaGlobal5->Query;
        titulos = q.fieldNames();
        if (!escolhe)
            return ui::Result::Cancel;
        EXPECT_TRUE(q.locate(QStringLiteral("Romaneio"), {Value(aberto)}));
        return ui::Result::Ok;
    });
    busca->SpeedButton1Click();
    EXPECT_EQ(busca->NumEdit1->Value(), 0);
    escolhe = true;
    busca->SpeedButton1Click();
    EXPECT_EQ(busca->NumEdit1->Value(), double(aberto));
    EXPECT_TRUE(titulos.contains(QStringLiteral("Região de Venda"), Qt::CaseInsensitive));

    // "&Cancel" and the close box cancel
    busca->SpeedButton3Click();
    EXPECT_EQ(busca->cancela, 1);
    std::unique_ptr<TF_DigitacaoPedidoSelecionaRomaneio> fecha(
        ui::create<TF_DigitacaoPedidoSelecionaRomaneio>(&dono));
    // Lets the modal run end with Cancel without pressing any of the picker's buttons, which
    // stands for the close box; cancela must be set on this path too.
    m_dialogs.onModal(QStringLiteral("F_DigitacaoPedidoSelecionaRomaneio"),
                      [](QWidget *) { return ui::Result::Cancel; });
    fecha->showModal();
    EXPECT_EQ(fecha->cancela, 1);
}

// The order list's load button: the window the company's parameter asks for, the handed-over
// orders narrowing the first window's list, the window freed and its global cleared on every path,
// the list searched again; a region text that is not a number refuses before any window.
TEST_F(JanelaRomaneioTest, BotaoDoRomaneioDaLista)
{
    c->comoAdministrador();
    // Granted before the order list is opened, so the list reads the right together with its other
    // permissions.
    direito("permite_gerar_rom_tela_pedido", 1);
    const qint64 a = candidato();
    const qint64 b = candidato();
    c->comoUsuario();
    const ui::ScopedClocks relogio(ui::fixedClock(QDateTime(c->dia, QTime())),
                                   ui::fixedClock(QDateTime(c->dia, QTime())));
    TF_DigitacaoPedido &l = listaPesquisada();
    l.vFiltro_digitacao_pedido = QStringLiteral("E");
    int pesquisas = 0;
    const auto pesquisa = l.B_Localiza->OnClick;
    // Counts the searches and still performs them, so the test can see that the list is searched
    // again after the load window closes.
    l.B_Localiza->OnClick = [&] {
        ++pesquisas;
        pesquisa();
    };
    // The parameter selects the window; the grid filter decides which orders are handed over.
    // falha makes the window fail while it is shown.
    struct Caso
    {
        const char *nome;
        int parametro;
        bool filtrada; ///< the grid's filter shows only order a
        const char *janela;
        QList<qint64> listados;
        bool falha = false;
    };
    // The third case keeps the filter on, yet expects both orders, because the loading window does
    // not narrow its list to the selection. The fourth checks the clean-up after an exception.
    const Caso casos[] = {
        {"primeira janela, todos", 0, false, "F_AdicionaPedidoRomaneio", {a, b}},
        {"primeira janela, filtrada", 0, true, "F_AdicionaPedidoRomaneio", {a}},
        {"janela de carregamento", 1, true, "F_AdicionaPedidoRomaneioCarregamento", {a, b}},
        {"falha ao mostrar", 0, false, "F_AdicionaPedidoRomaneio", {a, b}, true},
    };
    for (const Caso &k : casos) {
        SCOPED_TRACE(k.nome);
        c->comoAdministrador();
        sql(QStringLiteral("UPDATE nuvra_ven.parametros SET utiliza_ordem_carregamento = $2 "
                           "WHERE codigo_empresa = $1"),
            {c->empresa, k.parametro});
        c->comoUsuario();
        // Reopened because the list keeps its parameters in this query and would otherwise choose
        // the window by the previous case's value.
        l.Q_Parametros->close();
        l.Q_Parametros->open();
        l.view_Pedido->clearColumnFilters();
        // Filters the number column by the order's key, which works only as long as the fixture
        // gives a candidate its key as its number.
        if (k.filtrada)
            l.view_Pedido->setColumnFilter(l.view_Pedido
                                               ->columnByField(QStringLiteral("NUMERO_PEDIDO"))
                                               ->index(),
                                           {Value(a)});
        QList<qint64> listados;
        bool marcador = false;
        // A QPointer turns null when its widget is destroyed, so it can show after the click that
        // the window was really freed.
        QPointer<QWidget> janela;
        // Runs in place of the modal loop, the only time the window exists. The global pointer,
        // the filter letter and the list therefore have to be captured or checked here.
        m_dialogs.onModal(QString::fromLatin1(k.janela), [&](QWidget *w) {
            auto &j = *static_cast<TCF_AdicionaPedidoRomaneio *>(w);
            janela = w;
            EXPECT_EQ(k.parametro ? static_cast<QWidget *>(F_AdicionaPedidoRomaneioCarregamento)
                                  : static_cast<QWidget *>(F_AdicionaPedidoRomaneio),
                      w);
            EXPECT_EQ(j.vFiltro_digitacao_pedido, QStringLiteral("E"));
            // The marker must have been replaced before the window is shown, whether or not there
            // is a selection to apply.
            marcador = j.Q_PedidosEquipe->sqlText().contains(QStringLiteral("/*FILTRO_PEDIDOS*/"));
            listados = candidatos(j);
            if (k.falha)
                throw Error(QStringLiteral("falhou"));
            return ui::Result::Cancel;
        });
        // Taken just before the click, because opening the list and earlier cases may already have
        // added to the count; exactly one more search is expected, also after a failure.
        const int antes = pesquisas;
        if (k.falha)
            EXPECT_THROW(l.B_CarregamentoClick(), Error);
        else
            l.B_CarregamentoClick();
        EXPECT_EQ(listados, k.listados);
        EXPECT_FALSE(marcador);
        EXPECT_TRUE(janela.isNull());
        EXPECT_EQ(F_AdicionaPedidoRomaneio, nullptr);
        EXPECT_EQ(F_AdicionaPedidoRomaneioCarregamento, nullptr);
        EXPECT_EQ(pesquisas, antes + 1);
    }

    // a region text that is not a whole number: refused before any window
    l.vFiltro_digitacao_pedido = QStringLiteral("R");
    l.ComboCampo->setCurrentIndex(l.ComboCampo->findText(QStringLiteral("Região de Venda")));
    l.Word_Search->setText(QStringLiteral("1A"));
    const int janelas = m_dialogs.modalRuns().size();
    // Caught by hand instead of with EXPECT_THROW, so that the message can be compared. The
    // unchanged number of modal runs then shows that the error came before any window was shown.
    try {
        l.B_CarregamentoClick();
        ADD_FAILURE() << "no error";
    } catch (const Error &e) {
        EXPECT_EQ(e.message(), QStringLiteral("'1A' não é um valor inteiro válido"));
    }
    EXPECT_EQ(m_dialogs.modalRuns().size(), janelas);
}

} // namespace
} // namespace erp::test

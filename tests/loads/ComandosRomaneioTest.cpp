#include "RomaneioFixture.h"

#include "../integrations/FakeManager.h"
#include "core/Error.h"
#include "db/DbError.h"
#include "db/Query.h"
#include "forms/BaseForms.h"
#include "forms/NumEdit.h"
#include "integrations/U_ExpedicaoLogin.h"
#include "integrations/U_ExpedicaoNovoConsultaClienteSefaz.h"
#include "loads/U_Adiciona_Pedido_Romaneio.h"
#include "loads/U_DigitacaoPedidoSelecionaRomaneio.h"
#include "orders/U_DigitacaoPedido.h"
#include "support/PlainPeerSettings.h"
#include "ui/Clock.h"
#include "ui/Grid.h"

#include <QCoreApplication>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>

#include <libpq-fe.h>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <string>
#include <thread>

namespace erp::test {
namespace {

const auto Adiciona = JanelaRomaneio::Adiciona;
const auto Carregamento = JanelaRomaneio::Carregamento;

class ComandosRomaneioTest : public RomaneioTest
{
protected:
    void SetUp() override
    {
        RomaneioTest::SetUp();
        // Loads are picked by region: the scenario's user is in the scenario's region. No order
        // category asks for the registry check.
        c->regiaoUsuario(c->usuario, c->regiaoPadrao);
        sql(QStringLiteral("UPDATE nuvra_ven.categoria_pedido SET consulta_sit_cliente_sefaz = 0 "
                           "WHERE sequencial_categoria_pedido = $1"),
            {c->categoriaVenda});
    }

    void TearDown() override
    {
        RomaneioTest::TearDown();
        // A load committed by a test goes once the test's own transaction has ended.
        if (cargaComprometida) {
            Connection conexao(connect());
            execOn(conexao.get(),
                   QStringLiteral("DELETE FROM nuvra_ven.romaneio WHERE sequencial_romaneio = $1"),
                   {cargaComprometida});
        }
    }

    qint64 cargaComprometida = 0;

    /// A candidate delivered on its emission day (so Marchant orders count by region and day).
    qint64 novo(const Pedido &p = {})
    {
        const qint64 k = candidato(p);
        sql(QStringLiteral("UPDATE nuvra_ven.pedido SET data_entrega = data_emissao WHERE "
                           "sequencial_pedido = $1"),
            {k});
        return k;
    }

    int posicao(qint64 pedido)
    {
        return int(sql(QStringLiteral("SELECT ordem_carregamento FROM nuvra_ven.pedido WHERE "
                                      "sequencial_pedido = $1"),
                       {pedido})
                       .toInt());
    }
    Value romaneioDe(qint64 pedido)
    {
        return sql(QStringLiteral("SELECT sequencial_romaneio FROM nuvra_ven.pedido WHERE "
                                  "sequencial_pedido = $1"),
                   {pedido});
    }
    int cargas()
    {
        return int(sql(QStringLiteral("SELECT count(*) FROM nuvra_ven.romaneio WHERE "
                                      "codigo_empresa = $1"),
                       {c->empresa})
                       .toInt());
    }
    void seleciona(TCF_AdicionaPedidoRomaneio &j, const QList<qint64> &pedidos)
    {
        j.DBGrid1->clearRecordSelection();
        for (const qint64 p : pedidos) {
            ASSERT_TRUE(j.Q_Pedidos->locate(QStringLiteral("SEQUENCIAL_PEDIDO"), {Value(p)}));
            j.DBGrid1->toggleRecordSelection(j.Q_Pedidos->recNo());
        }
    }
    /// The user may change orders, so a new load is asked for; No and the picker take `carga`.
    void escolheNoSeletor(qint64 carga)
    {
        c->comoAdministrador();
        sql(QStringLiteral(
                "UPDATE nuvra_rh.funcionario SET alterar_pedidos = 1 WHERE username = $1"),
            {c->usuario});
        c->comoUsuario();
        lista->Q_VerificaPermissao->close();
        m_dialogs.pushAnswer(ui::Result::No);
        m_dialogs.onModal(QStringLiteral("F_DigitacaoPedidoSelecionaRomaneio"), [carga](QWidget *w) {
            auto &s = *static_cast<TF_DigitacaoPedidoSelecionaRomaneio *>(w);
            s.NumEdit1->setValue(double(carga));
            s.B_SairClick();
            return ui::Result::None;
        });
    }
    QStringList textos() const
    {
        QStringList out;
        for (const ui::Message &m : m_dialogs.messages())
            out << m.text;
        return out;
    }
};

// Where the orders of an add command go, by window, by how the load came and by command.
TEST_F(ComandosRomaneioTest, PosicoesDosPedidos)
{
    enum class Carga { Nova, Escolhida, Aberta };
    struct Caso
    {
        const char *nome;
        JanelaRomaneio janela;
        Carga carga;
        bool todos;
        QList<int> selecao;  ///< indexes of the three orders, in selection order
        QList<int> posicoes; ///< positions of the three orders afterwards
    };
    const Caso casos[] = {
        {"nova, >", Adiciona, Carga::Nova, false, {2, 0}, {1, 0, 2}},
        {"nova, >>", Adiciona, Carga::Nova, true, {}, {1, 2, 3}},
        {"escolhida com 4, >", Adiciona, Carga::Escolhida, false, {2, 0, 1}, {6, 7, 5}},
        {"escolhida com 4, >>", Adiciona, Carga::Escolhida, true, {}, {5, 6, 7}},
        {"aberta com 1 e 2, > de dois", Adiciona, Carga::Aberta, false, {1, 0}, {3, 4, 0}},
        {"aberta com 1 e 2, >>", Adiciona, Carga::Aberta, true, {}, {3, 4, 5}},
        {"carregamento, escolhida com 4, >",
         Carregamento,
         Carga::Escolhida,
         false,
         {2, 0, 1},
         {7, 7, 7}},
        {"carregamento, aberta com 2, > de dois",
         Carregamento,
         Carga::Aberta,
         false,
         {1, 0},
         {4, 4, 0}},
        {"carregamento, aberta com 2, >>", Carregamento, Carga::Aberta, true, {}, {3, 4, 5}},
        {"carregamento, nova, >", Carregamento, Carga::Nova, false, {2, 0}, {1, 0, 2}},
    };
    for (const Caso &k : casos) {
        SCOPED_TRACE(k.nome);
        c->comoAdministrador();
        sql(QStringLiteral("UPDATE nuvra_ven.pedido SET situacao = 'C' WHERE codigo_empresa = $1 "
                           "AND sequencial_romaneio IS NULL"),
            {c->empresa});
        QList<qint64> pedidos;
        for (int i = 0; i < 3; ++i)
            pedidos << novo();
        qint64 carga = 0;
        if (k.carga != Carga::Nova) {
            carga = romaneio();
            const int existentes = k.carga == Carga::Escolhida ? 1 : 2;
            for (int i = 0; i < existentes; ++i)
                carrega(novo(), carga, k.carga == Carga::Escolhida ? 4 : i + 1);
        }
        c->comoUsuario();
        TCF_AdicionaPedidoRomaneio &j = janela(k.janela, QStringLiteral("R"));
        if (k.carga == Carga::Escolhida)
            escolheNoSeletor(carga);
        if (k.carga == Carga::Aberta) {
            j.sequencial_romaneio = QString::number(carga);
            j.AbreRomaneio();
        }
        m_dialogs.clearRecords();
        if (k.todos) {
            j.b_Adiciona_TodosClick();
        } else {
            QList<qint64> selecao;
            for (const int i : k.selecao)
                selecao << pedidos[i];
            seleciona(j, selecao);
            j.b_AdicionaClick();
        }
        QStringList outros = textos();
        outros.removeAll(QStringLiteral("Deseja gerar um novo romaneio? "));
        EXPECT_TRUE(outros.isEmpty()) << outros.join(QLatin1Char('|')).toStdString();
        QList<int> posicoes;
        for (const qint64 p : pedidos)
            posicoes << (romaneioDe(p).isNull() ? 0 : posicao(p));
        EXPECT_EQ(posicoes, k.posicoes);
        EXPECT_FALSE(j.B_Sair->isEnabled());
        EXPECT_TRUE(j.b_enviar->isEnabled());
        EXPECT_EQ(j.GroupBox_Romaneio->title(),
                  QStringLiteral(" Romaneio Número - ") + j.sequencial_romaneio);
        m_dialogs.onModal(QStringLiteral("F_DigitacaoPedidoSelecionaRomaneio"), {});
    }
}

// The new load's row: company, leaving day, region, owner, cost object and freight (the order's,
// the company's default, 0 without a parameters row); open and dispatched from 'L'.
TEST_F(ComandosRomaneioTest, NovoRomaneio)
{
    struct Caso
    {
        const char *nome;
        Value freteDoPedido;
        bool parametros;
        Value frete;
    };
    const Caso casos[] = {
        {"frete do pedido", Value(2), true, Value(2)},
        {"frete padrão da empresa", Value(), true, Value(9)},
        {"sem parâmetros", Value(), false, Value(0)},
    };
    sql(QStringLiteral("UPDATE nuvra_ven.categoria_pedido SET codigo_objeto_custo = 77 WHERE "
                       "sequencial_categoria_pedido = $1"),
        {c->categoriaVenda});
    for (const Caso &k : casos) {
        SCOPED_TRACE(k.nome);
        c->comoAdministrador();
        sql(QStringLiteral("DELETE FROM nuvra_ven.parametros WHERE codigo_empresa = $1"),
            {c->empresa});
        if (k.parametros)
            sql(QStringLiteral("INSERT INTO nuvra_ven.parametros (codigo_empresa, frete_padrao) "
                               "VALUES ($1, 9)"),
                {c->empresa});
        const qint64 p = novo();
        sql(QStringLiteral("UPDATE nuvra_ven.pedido SET codigo_modalidade_frete = $2 WHERE "
                           "sequencial_pedido = $1"),
            {p, k.freteDoPedido});
        c->comoUsuario();
        TCF_AdicionaPedidoRomaneio &j = janela(Adiciona, QStringLiteral("R"));
        seleciona(j, {p});
        j.b_AdicionaClick();
        const Value carga = romaneioDe(p);
        ASSERT_FALSE(carga.isNull());
        EXPECT_EQ(sql(QStringLiteral("SELECT concat_ws('|', codigo_empresa, data_saida::date, "
                                     "sequencial_regiao_venda, usuario_visto, codigo_objeto_custo, "
                                     "expedido, local_expedicao) FROM nuvra_ven.romaneio WHERE "
                                     "sequencial_romaneio = $1"),
                      {carga})
                      .toString(),
                  QStringLiteral("%1|%2|%3|%4|77|0|L")
                      .arg(c->empresa)
                      .arg(c->dia.toString(Qt::ISODate))
                      .arg(c->regiaoPadrao)
                      .arg(c->usuario));
        EXPECT_EQ(sql(QStringLiteral("SELECT codigo_modalidade_frete FROM nuvra_ven.romaneio WHERE "
                                     "sequencial_romaneio = $1"),
                      {carga}),
                  k.frete);
        EXPECT_EQ(j.sequencial_romaneio, QString::number(carga.toInt()));
        EXPECT_EQ(j.Label4->text(), QStringLiteral("1"));
    }
}

// The roads of the question: a cancelled picker changes nothing; a picked integrated load without
// the right, or one holding a Marchant order, stops the command; nothing selected is refused.
TEST_F(ComandosRomaneioTest, SeletorERecusas)
{
    const qint64 p = novo();
    TCF_AdicionaPedidoRomaneio &j = janela(Adiciona, QStringLiteral("R"));
    EXPECT_THROW(j.b_AdicionaClick(), Abort);
    EXPECT_EQ(textos(),
              QStringList{QStringLiteral("Selecione o(s) pedido(s) mantendo a tecla CTRL "
                                         "pressionada e clicando na linha desejada !")});
    escolheNoSeletor(0);
    m_dialogs.onModal(QStringLiteral("F_DigitacaoPedidoSelecionaRomaneio"), [](QWidget *w) {
        static_cast<TF_DigitacaoPedidoSelecionaRomaneio *>(w)->SpeedButton3Click();
        return ui::Result::None;
    });
    const int antes = cargas();
    seleciona(j, {p});
    EXPECT_THROW(j.b_AdicionaClick(), Abort);
    EXPECT_EQ(cargas(), antes);
    EXPECT_TRUE(romaneioDe(p).isNull());
    EXPECT_TRUE(j.sequencial_romaneio.isEmpty());
    EXPECT_EQ(F_DigitacaoPedidoSelecionaRomaneio, nullptr);
}

// The Marchant rule of the first window.
TEST_F(ComandosRomaneioTest, Marchant)
{
    // An agent who is the scenario's customer, on a pass-on commission.
    const qint64 agente = c->representante(Value(c->tipoComissao(QStringLiteral("R"))));
    sql(QStringLiteral(
            "UPDATE nuvra_fin.representante SET id_entidade = (SELECT id_entidade FROM "
            "nuvra_fin.cliente WHERE codigo_cliente = $2) WHERE codigo_representante = $1"),
        {agente, c->clientePadrao});
    Pedido m;
    m.representante = agente;
    const qint64 m1 = novo(m);
    const qint64 m2 = novo(m);
    const qint64 o1 = novo();
    const qint64 o2 = novo();

    TCF_AdicionaPedidoRomaneio &j = janela(Adiciona, QStringLiteral("R"));
    seleciona(j, {m1, m2});
    EXPECT_THROW(j.b_AdicionaClick(), Abort);
    EXPECT_EQ(textos(),
              QStringList{QStringLiteral(" É necessário criar um Romaneio para cada Pedido de "
                                         "Representante do tipo Marchant ! ")});
    m_dialogs.clearRecords();
    seleciona(j, {o1, m1, o2});
    j.b_AdicionaClick();
    EXPECT_EQ(textos(),
              QStringList{QStringLiteral(" É necessário criar um Romaneio para cada Pedido de "
                                         "Representante do tipo Marchant! Os pedidos: %1, não "
                                         "serão incluidos no romaneio!")
                              .arg(m1)});
    EXPECT_TRUE(romaneioDe(m1).isNull());
    EXPECT_FALSE(romaneioDe(o1).isNull());
    EXPECT_EQ(romaneioDe(o1), romaneioDe(o2));

    // alone, a Marchant order makes a load of its own; nothing more goes on it
    TCF_AdicionaPedidoRomaneio &s = janela(Adiciona, QStringLiteral("R"));
    seleciona(s, {m1});
    s.b_AdicionaClick();
    EXPECT_FALSE(romaneioDe(m1).isNull());
    EXPECT_NE(romaneioDe(m1), romaneioDe(o1));
    m_dialogs.clearRecords();
    seleciona(s, {m2});
    EXPECT_THROW(s.b_AdicionaClick(), Abort);
    EXPECT_EQ(textos(),
              QStringList{QStringLiteral(
                  "O Romaneio já possui um representante Marchant. Crie um novo Romaneio!! ")});
}

// The overdue-customer check refuses one order: the others are placed; when it refuses all, no
// load is made. An order taken meanwhile is skipped with its message.
TEST_F(ComandosRomaneioTest, PedidosRecusadosOuTomados)
{
    const qint64 devedor = c->cliente(QStringLiteral("33333333000191"));
    sql(QStringLiteral("UPDATE nuvra_fin.cliente SET sequencial_situacao_cliente = (SELECT "
                       "sequencial_situacao_cliente FROM nuvra_fin.cliente WHERE codigo_cliente = "
                       "$2) WHERE codigo_cliente = $1"),
        {devedor, c->clientePadrao});
    sql(QStringLiteral("UPDATE nuvra_ven.parametros SET valida_cliente_dev_romaneio = 1 WHERE "
                       "codigo_empresa = $1"),
        {c->empresa});
    sql(QStringLiteral(
            "INSERT INTO nuvra_fin.titulo_receber (codigo_cliente, id_especie_cobranca, "
            "data_vencimento, codigo_empresa_local, valor, numero_documento) VALUES ($1, "
            "$2, $3, $4, 10, 'D1')"),
        {devedor, especiePadrao, QDateTime(c->dia.addDays(-10), QTime()), c->empresa});
    Pedido d;
    d.cliente = devedor;
    const qint64 recusado = novo(d);
    const qint64 aceito = novo();
    const qint64 tomado = novo();
    TCF_AdicionaPedidoRomaneio &j = janela(Adiciona, QStringLiteral("R"));
    // meanwhile another user put one of them on a load
    const qint64 outra = romaneio();
    carrega(tomado, outra, 1);
    m_dialogs.setMessageHandler([](const ui::Message &) { return ui::Result::No; });
    const ui::ScopedClocks relogio(ui::fixedClock(QDateTime(c->dia, QTime())),
                                   ui::fixedClock(QDateTime(c->dia, QTime())));
    seleciona(j, {recusado, aceito, tomado});
    j.b_AdicionaClick();
    EXPECT_TRUE(romaneioDe(recusado).isNull());
    EXPECT_EQ(posicao(recusado), 0);
    EXPECT_FALSE(romaneioDe(aceito).isNull());
    EXPECT_EQ(romaneioDe(tomado), Value(outra));
    EXPECT_TRUE(textos().contains(QStringLiteral("Os pedidos a seguir já estão em outro romaneio "
                                                 "ou foram cancelados e não foram incluídos: %1.")
                                      .arg(tomado)));

    // all refused: no load
    const int antes = cargas();
    TCF_AdicionaPedidoRomaneio &s = janela(Adiciona, QStringLiteral("R"));
    seleciona(s, {recusado});
    s.b_AdicionaClick();
    EXPECT_EQ(cargas(), antes);
    EXPECT_TRUE(s.sequencial_romaneio.isEmpty());
    EXPECT_TRUE(s.B_Sair->isEnabled());
}

// Removing orders: the middle of three leaves 1 and 2; an invoiced one is refused with nothing
// changed; the last one deletes the user's load and keeps another user's.
TEST_F(ComandosRomaneioTest, RetiraPedidos)
{
    const qint64 carga = romaneio();
    QList<qint64> pedidos;
    for (int i = 1; i <= 3; ++i) {
        pedidos << novo();
        carrega(pedidos.last(), carga, i);
    }
    TCF_AdicionaPedidoRomaneio &j = janela(Adiciona, QStringLiteral("R"));
    j.sequencial_romaneio = QString::number(carga);
    j.AbreRomaneio();
    EXPECT_THROW(j.b_RemoveClick(), Abort);
    j.DBGrid2->toggleRecordSelection(1);
    j.b_RemoveClick();
    EXPECT_EQ(posicao(pedidos[0]), 1);
    EXPECT_EQ(posicao(pedidos[2]), 2);
    EXPECT_TRUE(romaneioDe(pedidos[1]).isNull());
    EXPECT_EQ(j.Label4->text(), QStringLiteral("2"));
    EXPECT_EQ(j.Label5->text(), QStringLiteral("200,000 KG"));
    EXPECT_TRUE(candidatos(j).contains(pedidos[1]));

    c->comoAdministrador();
    sql(QStringLiteral("UPDATE nuvra_ven.pedido SET situacao = 'F' WHERE sequencial_pedido = $1"),
        {pedidos[2]});
    c->comoUsuario();
    m_dialogs.clearRecords();
    j.DBGrid2->selectAllRecords();
    EXPECT_THROW(j.b_RemoveClick(), Abort);
    EXPECT_EQ(textos(),
              QStringList{QStringLiteral("Operação não Permitida! O Pedido (%1), está Faturado!")
                              .arg(pedidos[2])});
    EXPECT_EQ(romaneioDe(pedidos[0]), Value(carga));
    c->comoAdministrador();
    sql(QStringLiteral("UPDATE nuvra_ven.pedido SET situacao = 'A' WHERE sequencial_pedido = $1"),
        {pedidos[2]});
    c->comoUsuario();
    j.b_Remove_TodosClick();
    EXPECT_EQ(sql(QStringLiteral("SELECT count(*) FROM nuvra_ven.romaneio WHERE "
                                 "sequencial_romaneio = $1"),
                  {carga})
                  .toInt(),
              0);
    EXPECT_TRUE(j.sequencial_romaneio.isEmpty());
    EXPECT_EQ(j.GroupBox_Romaneio->title(), QStringLiteral("Romaneio"));
    EXPECT_EQ(j.Label4->text(), QStringLiteral("0"));
    EXPECT_TRUE(j.B_Sair->isEnabled());

    // another user's load stays, empty
    c->comoAdministrador();
    const QString outro = c->novoUsuario(true);
    const qint64 alheia = romaneio(0, outro);
    const qint64 p = novo();
    carrega(p, alheia, 1);
    c->comoUsuario();
    j.sequencial_romaneio = QString::number(alheia);
    j.AbreRomaneio();
    j.DBGrid2->toggleRecordSelection(0);
    j.b_RemoveClick();
    EXPECT_EQ(sql(QStringLiteral("SELECT count(*) FROM nuvra_ven.romaneio WHERE "
                                 "sequencial_romaneio = $1"),
                  {alheia})
                  .toInt(),
              1);
}

// Sending: the loading order reversed when the company asks, the observation stored, the window
// back without a load; a company without parameters cannot send; closing with No takes the
// orders off.
TEST_F(ComandosRomaneioTest, EnviaRomaneio)
{
    struct Caso
    {
        const char *nome;
        JanelaRomaneio janela;
        Value ordemEntrega; ///< null: no parameters row
        QList<int> posicoes;
    };
    const Caso casos[] = {
        {"invertido", Adiciona, Value(1), {3, 2, 1}},
        {"sem inverter", Adiciona, Value(0), {1, 2, 3}},
        {"carregamento nunca inverte", Carregamento, Value(1), {1, 2, 3}},
    };
    for (const Caso &k : casos) {
        SCOPED_TRACE(k.nome);
        c->comoAdministrador();
        sql(QStringLiteral("UPDATE nuvra_ven.parametros SET utiliza_ordem_entrega = $2 WHERE "
                           "codigo_empresa = $1"),
            {c->empresa, k.ordemEntrega});
        const qint64 carga = romaneio();
        QList<qint64> pedidos;
        for (int i = 1; i <= 3; ++i) {
            pedidos << novo();
            carrega(pedidos.last(), carga, i);
        }
        c->comoUsuario();
        TCF_AdicionaPedidoRomaneio &j = janela(k.janela, QStringLiteral("R"));
        j.sequencial_romaneio = QString::number(carga);
        j.AbreRomaneio();
        j.Edit1->setText(QStringLiteral("Doca 3"));
        m_dialogs.clearRecords();
        j.b_EnviarClick();
        EXPECT_TRUE(textos().isEmpty()) << textos().join(QLatin1Char('|')).toStdString();
        QList<int> posicoes;
        for (const qint64 p : pedidos)
            posicoes << posicao(p);
        EXPECT_EQ(posicoes, k.posicoes);
        EXPECT_EQ(sql(QStringLiteral("SELECT concat_ws('|', expedido, observacoes) FROM "
                                     "nuvra_ven.romaneio WHERE sequencial_romaneio = $1"),
                      {carga})
                      .toString(),
                  QStringLiteral("1|Doca 3"));
        EXPECT_TRUE(j.Edit1->text().isEmpty());
        EXPECT_FALSE(j.Q_Pedido_Romaneio->isActive());
        EXPECT_TRUE(j.B_Sair->isEnabled());
        EXPECT_FALSE(j.b_enviar->isEnabled());
    }

    // no parameters row: the warning, the load unchanged
    c->comoAdministrador();
    sql(QStringLiteral("DELETE FROM nuvra_ven.parametros WHERE codigo_empresa = $1"), {c->empresa});
    const qint64 carga = romaneio();
    const qint64 p = novo();
    carrega(p, carga, 1);
    c->comoUsuario();
    TCF_AdicionaPedidoRomaneio &j = janela(Adiciona, QStringLiteral("R"));
    j.sequencial_romaneio = QString::number(carga);
    j.AbreRomaneio();
    m_dialogs.clearRecords();
    EXPECT_THROW(j.b_EnviarClick(), Abort);
    EXPECT_EQ(textos(),
              QStringList{QStringLiteral("É necessário configurar o tipo da ordem do romaneio \rno "
                                         "programa de parâmetros de vendas. ")});
    EXPECT_EQ(sql(QStringLiteral("SELECT expedido FROM nuvra_ven.romaneio WHERE "
                                 "sequencial_romaneio = $1"),
                  {carga}),
              Value(0));

    // closing: No takes the orders off and deletes the user's load
    bool podeFechar = true;
    m_dialogs.pushAnswer(ui::Result::No);
    j.FormCloseQuery(podeFechar);
    EXPECT_TRUE(podeFechar);
    EXPECT_TRUE(romaneioDe(p).isNull());
    EXPECT_EQ(sql(QStringLiteral("SELECT count(*) FROM nuvra_ven.romaneio WHERE "
                                 "sequencial_romaneio = $1"),
                  {carga})
                  .toInt(),
              0);

    // the loading window refuses to close while its load has orders
    c->comoAdministrador();
    const qint64 outra = romaneio();
    carrega(novo(), outra, 1);
    c->comoUsuario();
    TCF_AdicionaPedidoRomaneio &t = janela(Carregamento, QStringLiteral("R"));
    t.sequencial_romaneio = QString::number(outra);
    t.AbreRomaneio();
    m_dialogs.clearRecords();
    podeFechar = true;
    t.FormCloseQuery(podeFechar);
    EXPECT_FALSE(podeFechar);
    EXPECT_TRUE(textos().isEmpty());
}

} // namespace
} // namespace erp::test

namespace erp::test {
namespace {

// A command that fails on its last order leaves nothing: no load, no position, no order moved.
// The server refuses the second order's placing: the session turns read-only right before it (no
// DDL on the shared order table, which would hold it against the tests running beside this one).
TEST_F(ComandosRomaneioTest, FalhaNoMeioNaoDeixaNada)
{
    const qint64 a = novo();
    const qint64 b = novo();
    const int antes = cargas();
    TCF_AdicionaPedidoRomaneio &j = janela(Adiciona, QStringLiteral("R"));
    seleciona(j, {a, b});
    db::Database &banco = DataBase();
    int colocacoes = 0;
    banco.onStatement = [&](const QString &texto) {
        if (!texto.contains(QLatin1String("nuvra_ven.pedido set sequencial_romaneio")))
            return;
        if (++colocacoes == 2)
            PQclear(PQexec(banco.handle(), "SET LOCAL transaction_read_only = on"));
    };
    QString estado;
    try {
        j.b_AdicionaClick();
    } catch (const db::DbError &e) {
        estado = e.sqlState();
    }
    banco.onStatement = nullptr;
    EXPECT_EQ(estado, QStringLiteral("25006")); // read-only transaction
    EXPECT_EQ(colocacoes, 2);
    EXPECT_EQ(cargas(), antes);
    EXPECT_TRUE(romaneioDe(a).isNull());
    EXPECT_TRUE(romaneioDe(b).isNull());
    EXPECT_EQ(posicao(a), 0);
    EXPECT_TRUE(j.sequencial_romaneio.isEmpty());
    EXPECT_TRUE(j.B_Sair->isEnabled());
}

// The loading window's own checks: the cost object of every order against the load's, a Marchant
// order against a load holding one, ">>" on a row counting several Marchant orders; "<<" leaves
// orders with lot rows, and a load with item rows is kept when emptied.
TEST_F(ComandosRomaneioTest, JanelaDeCarregamento)
{
    const qint64 outraCategoria = c->categoria(QStringLiteral("V"));
    sql(QStringLiteral("UPDATE nuvra_ven.categoria_pedido SET codigo_objeto_custo = 5, "
                       "consulta_sit_cliente_sefaz = 0 WHERE sequencial_categoria_pedido = $1"),
        {outraCategoria});
    const qint64 a = novo();
    Pedido p;
    p.categoria = outraCategoria;
    const qint64 b = novo(p);
    TCF_AdicionaPedidoRomaneio &t = janela(Carregamento, QStringLiteral("R"));
    t.Q_Pedidos->locate(QStringLiteral("SEQUENCIAL_PEDIDO"), {Value(a)});
    seleciona(t, {b, a});
    t.Q_Pedidos->locate(QStringLiteral("SEQUENCIAL_PEDIDO"), {Value(a)});
    const int antes = cargas();
    EXPECT_THROW(t.b_AdicionaClick(), Abort);
    EXPECT_EQ(textos(),
              QStringList{QStringLiteral("A categoria do pedido (%1) não possui o mesmo objeto de "
                                         "custo do romaneio!")
                              .arg(b)});
    EXPECT_EQ(cargas(), antes);
    EXPECT_TRUE(romaneioDe(a).isNull());

    // "<<": the order with lot rows stays; the load is kept while it has orders or item rows
    c->comoAdministrador();
    const qint64 carga = romaneio();
    const qint64 c1 = novo();
    const qint64 c2 = novo();
    carrega(c1, carga, 1);
    carrega(c2, carga, 2);
    sql(QStringLiteral("INSERT INTO nuvra_ven.item_pedido_lote (sequencial_item_pedido, lote, "
                       "quantidade) SELECT sequencial_item_pedido, 'L1', 1 FROM "
                       "nuvra_ven.item_pedido WHERE sequencial_pedido = $1"),
        {c2});
    c->comoUsuario();
    t.sequencial_romaneio = QString::number(carga);
    t.AbreRomaneio();
    t.b_Remove_TodosClick();
    EXPECT_TRUE(romaneioDe(c1).isNull());
    EXPECT_EQ(romaneioDe(c2), Value(carga));
    EXPECT_FALSE(t.Q_Pedido_Romaneio->isActive());

    c->comoAdministrador();
    sql(QStringLiteral("DELETE FROM nuvra_ven.item_pedido_lote WHERE sequencial_item_pedido IN "
                       "(SELECT sequencial_item_pedido FROM nuvra_ven.item_pedido WHERE "
                       "sequencial_pedido = $1)"),
        {c2});
    sql(QStringLiteral("INSERT INTO nuvra_ven.item_romaneio (sequencial_romaneio) VALUES ($1)"),
        {carga});
    c->comoUsuario();
    t.sequencial_romaneio = QString::number(carga);
    t.AbreRomaneio();
    t.DBGrid2->toggleRecordSelection(0);
    t.b_RemoveClick();
    EXPECT_TRUE(romaneioDe(c2).isNull());
    EXPECT_EQ(sql(QStringLiteral("SELECT count(*) FROM nuvra_ven.romaneio WHERE "
                                 "sequencial_romaneio = $1"),
                  {carga})
                  .toInt(),
              1);
}

// The road: the order list with three orders, its grid's filter hiding one; the load button; the
// first window lists the two shown; ">>"; the send; the list searched again shows both on a sent
// load and the load button off on them.
TEST_F(ComandosRomaneioTest, DaListaAoRomaneioEnviado)
{
    c->comoAdministrador();
    sql(QStringLiteral("UPDATE nuvra_rh.funcionario SET permite_gerar_rom_tela_pedido = 1 WHERE "
                       "username = $1"),
        {c->usuario});
    sql(QStringLiteral("UPDATE nuvra_ven.parametros SET utiliza_ordem_entrega = 0 WHERE "
                       "codigo_empresa = $1"),
        {c->empresa});
    const qint64 outroCliente = c->cliente(QStringLiteral("44444444000191"));
    sql(QStringLiteral("UPDATE nuvra_fin.cliente SET sequencial_situacao_cliente = (SELECT "
                       "sequencial_situacao_cliente FROM nuvra_fin.cliente WHERE codigo_cliente = "
                       "$2) WHERE codigo_cliente = $1"),
        {outroCliente, c->clientePadrao});
    const qint64 a = novo();
    Pedido p;
    p.cliente = outroCliente;
    const qint64 b = novo(p);
    const qint64 d = novo(p);
    c->comoUsuario();
    const ui::ScopedClocks relogio(ui::fixedClock(QDateTime(c->dia, QTime())),
                                   ui::fixedClock(QDateTime(c->dia, QTime())));
    TF_DigitacaoPedido &l = listaPesquisada();
    l.vFiltro_digitacao_pedido = QStringLiteral("R");
    ASSERT_EQ(listados().size(), 3);
    l.view_Pedido
        ->setColumnFilter(l.view_Pedido->columnByField(QStringLiteral("CODIGO_CLIENTE"))->index(),
                          {Value(outroCliente)});
    QList<qint64> oferecidos;
    m_dialogs.onModal(QStringLiteral("F_AdicionaPedidoRomaneio"), [&](QWidget *w) {
        auto &j = *static_cast<TCF_AdicionaPedidoRomaneio *>(w);
        oferecidos = candidatos(j);
        j.b_Adiciona_TodosClick();
        j.b_EnviarClick();
        return ui::Result::Cancel;
    });
    l.B_CarregamentoClick();
    EXPECT_EQ(oferecidos, (QList<qint64>{b, d}));
    EXPECT_TRUE(textos().isEmpty()) << textos().join(QLatin1Char('|')).toStdString();
    const Value carga = romaneioDe(b);
    ASSERT_FALSE(carga.isNull());
    EXPECT_EQ(romaneioDe(d), carga);
    EXPECT_TRUE(romaneioDe(a).isNull());
    for (const qint64 pedido : {b, d}) {
        ASSERT_TRUE(l.MainTable->locate(QStringLiteral("SEQUENCIAL_PEDIDO"), {Value(pedido)}));
        EXPECT_EQ(l.MainTable->fieldByName(QStringLiteral("ROM_EXPEDIDO")).value(), Value(1));
        l.view_PedidoFocusedRecordChanged();
        EXPECT_FALSE(l.B_Carregamento->isEnabled());
    }
}

} // namespace
} // namespace erp::test

namespace erp::test {
namespace {

// A category asking for the registry check: the send runs the check window on the load (here it
// finds nothing to refuse), frees it, and sends.
TEST_F(ComandosRomaneioTest, EnvioComConsultaDoCadastro)
{
    sql(QStringLiteral("UPDATE nuvra_ven.categoria_pedido SET consulta_sit_cliente_sefaz = 1 "
                       "WHERE sequencial_categoria_pedido = $1"),
        {c->categoriaVenda});
    const qint64 carga = romaneio();
    const qint64 p = novo();
    carrega(p, carga, 1);
    TCF_AdicionaPedidoRomaneio &j = janela(Adiciona, QStringLiteral("R"));
    j.sequencial_romaneio = QString::number(carga);
    j.AbreRomaneio();
    int consultas = 0;
    m_dialogs.onModal(QStringLiteral("F_ExpedicaoNovoConsultaClienteSefaz"), [&](QWidget *w) {
        ++consultas;
        EXPECT_EQ(w->parent(), &j);
        QCoreApplication::processEvents();
        return ui::Result::None;
    });
    j.b_EnviarClick();
    EXPECT_EQ(consultas, 1);
    EXPECT_EQ(F_ExpedicaoNovoConsultaClienteSefaz, nullptr);
    EXPECT_EQ(sql(QStringLiteral("SELECT expedido FROM nuvra_ven.romaneio WHERE "
                                 "sequencial_romaneio = $1"),
                  {carga}),
              Value(1));
}

} // namespace
} // namespace erp::test

namespace erp::test {
namespace {

// An order put on the load by another user while the registry check ran: the send stops with its
// message and the load stays open and shown.
TEST_F(ComandosRomaneioTest, EnvioRecusadoQuandoACargaMudouNaConsulta)
{
    sql(QStringLiteral("UPDATE nuvra_ven.categoria_pedido SET consulta_sit_cliente_sefaz = 1 "
                       "WHERE sequencial_categoria_pedido = $1"),
        {c->categoriaVenda});
    const qint64 carga = romaneio();
    carrega(novo(), carga, 1);
    const qint64 outro = novo();
    TCF_AdicionaPedidoRomaneio &j = janela(Adiciona, QStringLiteral("R"));
    j.sequencial_romaneio = QString::number(carga);
    j.AbreRomaneio();
    m_dialogs.onModal(QStringLiteral("F_ExpedicaoNovoConsultaClienteSefaz"), [&](QWidget *) {
        QCoreApplication::processEvents();
        carrega(outro, carga, 2);
        return ui::Result::None;
    });
    EXPECT_THROW(j.b_EnviarClick(), Abort);
    EXPECT_EQ(textos(),
              QStringList{QStringLiteral("Atenção! O Romaneio (%1) foi alterado por outro usuário "
                                         "durante a consulta na Sefaz. Envie novamente.")
                              .arg(carga)});
    EXPECT_EQ(sql(QStringLiteral("SELECT expedido FROM nuvra_ven.romaneio WHERE "
                                 "sequencial_romaneio = $1"),
                  {carga}),
              Value(0));
    EXPECT_TRUE(j.Q_Pedido_Romaneio->isActive());
    EXPECT_FALSE(j.B_Sair->isEnabled() && j.sequencial_romaneio.isEmpty());
}

// Commands on one load take turns: while another session holds the load, an add waits for it
// (here until its lock timeout) and writes nothing; once the other session is done it goes on.
TEST_F(ComandosRomaneioTest, ComandosNaMesmaCargaSeRevezam)
{
    // The load is committed by a session of its own, so the other session can lock it.
    Connection dono(connect());
    const qint64 carga = uniqueKey(dono.get());
    execOn(dono.get(),
           QStringLiteral("INSERT INTO nuvra_ven.romaneio (sequencial_romaneio, codigo_empresa, "
                          "usuario_visto, expedido) VALUES ($1, $2, $3, 0)"),
           {carga, c->empresa, c->usuario});
    cargaComprometida = carga;
    const qint64 p = novo();
    TCF_AdicionaPedidoRomaneio &j = janela(Adiciona, QStringLiteral("R"));
    j.sequencial_romaneio = QString::number(carga);
    j.AbreRomaneio();

    Connection outra(connect());
    const auto executa = [&](const QString &texto) {
        PGresult *r = PQexec(outra.get(), texto.toUtf8().constData());
        EXPECT_TRUE(PQresultStatus(r) == PGRES_COMMAND_OK || PQresultStatus(r) == PGRES_TUPLES_OK)
            << PQerrorMessage(outra.get());
        PQclear(r);
    };
    executa(QStringLiteral("BEGIN"));
    executa(QStringLiteral("SELECT 1 FROM nuvra_ven.romaneio WHERE sequencial_romaneio = %1 FOR "
                           "UPDATE")
                .arg(carga));
    sql(QStringLiteral("SET LOCAL lock_timeout = '300ms'"));
    seleciona(j, {p});
    EXPECT_THROW(j.b_AdicionaClick(), db::DbError);
    EXPECT_TRUE(romaneioDe(p).isNull());
    executa(QStringLiteral("ROLLBACK"));
    seleciona(j, {p});
    j.b_AdicionaClick();
    EXPECT_EQ(romaneioDe(p), Value(carga));
    EXPECT_EQ(posicao(p), 1);
    sql(QStringLiteral("UPDATE nuvra_ven.pedido SET sequencial_romaneio = NULL WHERE "
                       "sequencial_pedido = $1"),
        {p});
}

} // namespace
} // namespace erp::test

namespace erp::test {
namespace {

// The loading window's Marchant rule: a Marchant order only alone; a load holding one takes no
// order while the list stands on a Marchant order; ">>" stops on a row counting several.
TEST_F(ComandosRomaneioTest, MarchantNaJanelaDeCarregamento)
{
    const qint64 agente = c->representante(Value(c->tipoComissao(QStringLiteral("R"))));
    sql(QStringLiteral(
            "UPDATE nuvra_fin.representante SET id_entidade = (SELECT id_entidade FROM "
            "nuvra_fin.cliente WHERE codigo_cliente = $2) WHERE codigo_representante = $1"),
        {agente, c->clientePadrao});
    Pedido m;
    m.representante = agente;
    const qint64 m1 = novo(m);
    const qint64 o1 = novo();
    TCF_AdicionaPedidoRomaneio &t = janela(Carregamento, QStringLiteral("R"));
    seleciona(t, {m1, o1});
    EXPECT_THROW(t.b_AdicionaClick(), Abort);
    EXPECT_EQ(textos(),
              QStringList{QStringLiteral(" É necessário criar um Romaneio para cada Pedido de "
                                         "Representante do tipo Marchant ! ")});
    EXPECT_TRUE(romaneioDe(m1).isNull());

    // alone it makes its load; with the list on a Marchant row nothing more goes on it
    seleciona(t, {m1});
    t.b_AdicionaClick();
    ASSERT_FALSE(romaneioDe(m1).isNull());
    const qint64 m2 = [&] {
        c->comoAdministrador();
        const qint64 k = novo(m);
        c->comoUsuario();
        return k;
    }();
    t.ParametrosPedidos();
    m_dialogs.clearRecords();
    seleciona(t, {m2});
    EXPECT_THROW(t.b_AdicionaClick(), Abort);
    EXPECT_EQ(textos(),
              QStringList{QStringLiteral(
                  "O Romaneio já possui um represente Marchant. Crie um novo Romaneio!! ")});
    EXPECT_TRUE(romaneioDe(m2).isNull());

    // ">>" on a row whose Marchant count is above 1
    TCF_AdicionaPedidoRomaneio &n = janela(Carregamento, QStringLiteral("R"));
    c->comoAdministrador();
    const qint64 m3 = novo(m);
    c->comoUsuario();
    n.ParametrosPedidos();
    ASSERT_TRUE(n.Q_Pedidos->locate(QStringLiteral("SEQUENCIAL_PEDIDO"), {Value(m3)}));
    ASSERT_GT(n.Q_Pedidos->fieldByName(QStringLiteral("QTDE_MARCHANT")).asInteger(), 1);
    m_dialogs.clearRecords();
    EXPECT_THROW(n.b_Adiciona_TodosClick(), Abort);
    EXPECT_TRUE(romaneioDe(m3).isNull());
}

} // namespace
} // namespace erp::test

// Two users at once, each in a session of its own. What the test wrote is committed, so the other
// session sees it, and the window goes on as the scenario's user outside any transaction, as the
// module runs; the orders and loads of the test's company are removed after the test.
namespace erp::test {
namespace {

class DuasSessoesRomaneioTest : public ComandosRomaneioTest
{
protected:
    void TearDown() override
    {
        if (publicado) {
            if (DataBase().inTransaction())
                DataBase().rollback();
            sql(QStringLiteral("RESET SESSION AUTHORIZATION"));
            sql(QStringLiteral("DELETE FROM nuvra_ven.item_pedido WHERE sequencial_pedido IN "
                               "(SELECT sequencial_pedido FROM nuvra_ven.pedido WHERE "
                               "codigo_empresa = $1)"),
                {c->empresa});
            sql(QStringLiteral("DELETE FROM nuvra_ven.pedido WHERE codigo_empresa = $1"),
                {c->empresa});
            sql(QStringLiteral("DELETE FROM nuvra_ven.romaneio WHERE codigo_empresa = $1"),
                {c->empresa});
        }
        ComandosRomaneioTest::TearDown();
    }

    /// Commits what the test wrote; both sessions go on as the scenario's user.
    void publica()
    {
        DataBase().commit();
        publicado = true;
        sql(QStringLiteral("SET SESSION AUTHORIZATION \"%1\"").arg(c->usuario));
        sql(QStringLiteral("SELECT set_config('nuvra.empresa', $1, false)"),
            {QString::number(c->empresa)});
        outro(QStringLiteral("SET SESSION AUTHORIZATION \"%1\"").arg(c->usuario));
    }

    /// A statement of the other user's session.
    Value outro(const QString &texto, const std::vector<Value> &parametros = {})
    {
        return execOn(outra.get(), texto, parametros);
    }

    /// Runs the window's command while the other session's transaction is open; the other session
    /// commits once the command waits for one of its locks (or after 20 s, or when the command
    /// ends without waiting). Whether the command waited.
    bool esperaAOutra(const std::function<void()> &comando)
    {
        const int pid = int(sql(QStringLiteral("SELECT pg_backend_pid()")).toInt());
        std::atomic<bool> terminou{false};
        std::atomic<bool> esperou{false};
        std::string erro;
        std::thread observa([&] {
            try {
                esperou = waitsForLock(pid, [&] { return terminou.load(); });
                PGresult *r = PQexec(outra.get(), "COMMIT");
                if (PQresultStatus(r) != PGRES_COMMAND_OK)
                    erro = PQerrorMessage(outra.get());
                PQclear(r);
            } catch (const std::exception &e) {
                erro = e.what();
            }
        });
        try {
            comando();
        } catch (...) {
            terminou = true;
            observa.join();
            throw;
        }
        terminou = true;
        observa.join();
        EXPECT_EQ(erro, "");
        return esperou;
    }

    /// The other user's add of an order to a load, as the window's own: the load locked, then the
    /// order placed after the highest position. In the other session's open transaction, if any.
    void outroAcrescenta(qint64 carga, qint64 pedido)
    {
        outro(QStringLiteral("SELECT 1 FROM nuvra_ven.romaneio WHERE sequencial_romaneio = $1 "
                             "FOR UPDATE"),
              {carga});
        outro(QStringLiteral("UPDATE nuvra_ven.pedido SET sequencial_romaneio = $1, "
                             "ordem_carregamento = (SELECT max(ordem_carregamento) + 1 FROM "
                             "nuvra_ven.pedido WHERE sequencial_romaneio = $1) WHERE "
                             "sequencial_pedido = $2 AND sequencial_romaneio IS NULL"),
              {carga, pedido});
    }

    /// The other user's removal of an order from a load, as the window's own: the load locked,
    /// then the order off it. In the other session's open transaction, if any.
    void outroRetira(qint64 carga, qint64 pedido)
    {
        outro(QStringLiteral("SELECT 1 FROM nuvra_ven.romaneio WHERE sequencial_romaneio = $1 "
                             "FOR UPDATE"),
              {carga});
        outro(QStringLiteral("UPDATE nuvra_ven.pedido SET sequencial_romaneio = NULL, "
                             "ordem_carregamento = 0 WHERE sequencial_pedido = $1 AND "
                             "sequencial_romaneio = $2"),
              {pedido, carga});
    }

    /// A load's orders with their positions, in loading order, as the other session sees them.
    std::string posicoes(qint64 carga)
    {
        return outro(QStringLiteral("SELECT string_agg(sequencial_pedido || ':' || "
                                    "ordem_carregamento, ',' ORDER BY ordem_carregamento) FROM "
                                    "nuvra_ven.pedido WHERE sequencial_romaneio = $1"),
                     {carga})
            .toString()
            .toStdString();
    }

    Connection outra{connect()};
    bool publicado = false;
};

// Both users press ">" on the same order: the other session places it first and commits while the
// window's placing waits for it. The order ends on exactly one load, the other user's; the window
// names it as skipped and makes no load.
TEST_F(DuasSessoesRomaneioTest, DoisUsuariosColocamOMesmoPedido)
{
    const qint64 p = novo();
    TCF_AdicionaPedidoRomaneio &j = janela(Adiciona, QStringLiteral("R"));
    seleciona(j, {p});
    publica();
    outro(QStringLiteral("BEGIN"));
    const Value daOutra
        = outro(QStringLiteral(
                    "INSERT INTO nuvra_ven.romaneio (codigo_empresa, data, usuario_visto, "
                    "sequencial_regiao_venda) VALUES ($1, localtimestamp(0), current_user, $2) "
                    "RETURNING sequencial_romaneio"),
                {c->empresa, c->regiaoPadrao});
    outro(QStringLiteral("UPDATE nuvra_ven.pedido SET sequencial_romaneio = $1, "
                         "ordem_carregamento = 1 WHERE sequencial_pedido = $2 AND "
                         "sequencial_romaneio IS NULL AND situacao <> 'C'"),
          {daOutra, p});
    m_dialogs.clearRecords();
    EXPECT_TRUE(esperaAOutra([&] { j.b_AdicionaClick(); }))
        << "the window's placing did not wait for the other session";
    EXPECT_EQ(textos(),
              QStringList{QStringLiteral("Os pedidos a seguir já estão em outro romaneio ou foram "
                                         "cancelados e não foram incluídos: %1.")
                              .arg(p)});
    EXPECT_EQ(outro(QStringLiteral("SELECT sequencial_romaneio FROM nuvra_ven.pedido WHERE "
                                   "sequencial_pedido = $1"),
                    {p}),
              daOutra);
    EXPECT_EQ(outro(QStringLiteral("SELECT count(*)::int FROM nuvra_ven.romaneio WHERE "
                                   "codigo_empresa = $1"),
                    {c->empresa})
                  .toInt(),
              1);
    EXPECT_TRUE(j.sequencial_romaneio.isEmpty());
    EXPECT_TRUE(j.B_Sair->isEnabled());
    EXPECT_FALSE(j.b_enviar->isEnabled());
}

// Both users add to one load: the window's command waits for the other session's and continues
// after the position it wrote, so the load keeps distinct positions.
TEST_F(DuasSessoesRomaneioTest, DoisUsuariosAcrescentamAMesmaCarga)
{
    const qint64 carga = romaneio();
    const qint64 primeiro = novo();
    carrega(primeiro, carga, 1);
    const qint64 daOutra = novo();
    const qint64 daJanela = novo();
    TCF_AdicionaPedidoRomaneio &j = janela(Adiciona, QStringLiteral("R"));
    j.sequencial_romaneio = QString::number(carga);
    j.AbreRomaneio();
    seleciona(j, {daJanela});
    publica();
    outro(QStringLiteral("BEGIN"));
    outroAcrescenta(carga, daOutra);
    m_dialogs.clearRecords();
    EXPECT_TRUE(esperaAOutra([&] { j.b_AdicionaClick(); }))
        << "the window's add did not wait for the other session";
    EXPECT_TRUE(textos().isEmpty()) << textos().join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(outro(QStringLiteral("SELECT string_agg(sequencial_pedido || ':' || "
                                   "ordem_carregamento, ',' ORDER BY ordem_carregamento) FROM "
                                   "nuvra_ven.pedido WHERE sequencial_romaneio = $1"),
                    {carga})
                  .toString(),
              QStringLiteral("%1:1,%2:2,%3:3").arg(primeiro).arg(daOutra).arg(daJanela));
    EXPECT_EQ(j.Label4->text(), QStringLiteral("3"));
}

// The window removes an order of a load after another user took another of its orders off, onto
// a load of his own or onto none: either committed before, or still open when the window's remove
// comes to the load, which then waits for it. The orders still on the load are numbered again
// from 1; the other user's order keeps the load and position he gave it.
TEST_F(DuasSessoesRomaneioTest, PedidoRetiradoPorOutroUsuarioNaoEhRenumerado)
{
    struct Caso
    {
        const char *nome;
        bool paraOutraCarga;
        bool aberta; ///< the other user's change still open when the window removes
    };
    const Caso casos[] = {
        {"onto another load, committed", true, false},
        {"onto no load, committed", false, false},
        {"onto another load, open when the window locks the load", true, true},
    };
    struct Cargas
    {
        qint64 daJanela, daOutra, retirado, tomado, fica, jaNaOutra;
    };
    std::vector<Cargas> cargasDosCasos;
    for (std::size_t i = 0; i < std::size(casos); ++i) {
        Cargas k{romaneio(), romaneio(), novo(), novo(), novo(), novo()};
        carrega(k.retirado, k.daJanela, 1);
        carrega(k.tomado, k.daJanela, 2);
        carrega(k.fica, k.daJanela, 3);
        carrega(k.jaNaOutra, k.daOutra, 1);
        cargasDosCasos.push_back(k);
    }
    TCF_AdicionaPedidoRomaneio &j = janela(Adiciona, QStringLiteral("R"));
    publica();
    for (std::size_t i = 0; i < std::size(casos); ++i) {
        const Caso &caso = casos[i];
        const Cargas &k = cargasDosCasos[i];
        SCOPED_TRACE(caso.nome);
        j.sequencial_romaneio = QString::number(k.daJanela);
        j.AbreRomaneio();
        ASSERT_EQ(pedidosDaCarga(j), (QList<qint64>{k.retirado, k.tomado, k.fica}));
        j.DBGrid2->clearRecordSelection();
        j.DBGrid2->toggleRecordSelection(0);
        const auto outroToma = [&] {
            outroRetira(k.daJanela, k.tomado);
            if (caso.paraOutraCarga)
                outroAcrescenta(k.daOutra, k.tomado);
        };
        m_dialogs.clearRecords();
        if (caso.aberta) {
            outro(QStringLiteral("BEGIN"));
            outroToma();
            EXPECT_TRUE(esperaAOutra([&] { j.b_RemoveClick(); }))
                << "the window's remove did not wait for the other session";
        } else {
            outroToma();
            j.b_RemoveClick();
        }
        EXPECT_TRUE(textos().isEmpty()) << textos().join(QLatin1Char('|')).toStdString();
        EXPECT_EQ(posicoes(k.daJanela), std::to_string(k.fica) + ":1");
        EXPECT_EQ(posicoes(k.daOutra),
                  std::to_string(k.jaNaOutra) + ":1"
                      + (caso.paraOutraCarga ? "," + std::to_string(k.tomado) + ":2" : ""));
        // load and position of an order, "-" for none
        const auto ondeEsta = [&](qint64 pedido) {
            return outro(QStringLiteral("SELECT coalesce(sequencial_romaneio::text, '-') || ':' "
                                        "|| ordem_carregamento FROM nuvra_ven.pedido WHERE "
                                        "sequencial_pedido = $1"),
                         {pedido})
                .toString()
                .toStdString();
        };
        EXPECT_EQ(ondeEsta(k.retirado), "-:0");
        if (!caso.paraOutraCarga) {
            EXPECT_EQ(ondeEsta(k.tomado), "-:0");
        }
        EXPECT_EQ(pedidosDaCarga(j), QList<qint64>{k.fica});
        EXPECT_EQ(j.Label4->text(), QStringLiteral("1"));
    }
}

// The other user adds an order to the load, or swaps one of its orders for another, while the
// window sends it: either committed while the registry check runs, or still open when the send's
// transaction comes to the load, which then waits for it. Either way the send stops with its
// message, the load stays unsent and shown with the orders the other user left, and the send made
// again goes through.
TEST_F(DuasSessoesRomaneioTest, PedidoAcrescentadoDuranteOEnvio)
{
    enum class Quando { DuranteAConsulta, AntesDaGravacao };
    struct Caso
    {
        const char *nome;
        Quando quando;
        bool troca; ///< the other user also takes an order off, so the load keeps its count
    };
    const Caso casos[] = {
        {"added, committed during the registry check", Quando::DuranteAConsulta, false},
        {"added, open when the send locks the load", Quando::AntesDaGravacao, false},
        {"swapped, committed during the registry check", Quando::DuranteAConsulta, true},
        {"swapped, open when the send locks the load", Quando::AntesDaGravacao, true},
    };
    sql(QStringLiteral("UPDATE nuvra_ven.categoria_pedido SET consulta_sit_cliente_sefaz = 1 "
                       "WHERE sequencial_categoria_pedido = $1"),
        {c->categoriaVenda});
    struct Carga
    {
        qint64 chave, primeiro, daOutra, trocado;
    };
    std::vector<Carga> cargasDosCasos;
    for (const Caso &caso : casos) {
        Carga k{romaneio(), novo(), novo(), caso.troca ? novo() : 0};
        carrega(k.primeiro, k.chave, 1);
        if (k.trocado)
            carrega(k.trocado, k.chave, 2);
        cargasDosCasos.push_back(k);
    }
    // The other user's change: the swapped order off (the new one then takes its position) and
    // the new order on.
    const auto outroMuda = [this](const Carga &k) {
        if (k.trocado)
            outroRetira(k.chave, k.trocado);
        outroAcrescenta(k.chave, k.daOutra);
    };
    TCF_AdicionaPedidoRomaneio &j = janela(Adiciona, QStringLiteral("R"));
    publica();
    for (std::size_t i = 0; i < std::size(casos); ++i) {
        const Caso &caso = casos[i];
        const Carga &k = cargasDosCasos[i];
        SCOPED_TRACE(caso.nome);
        j.sequencial_romaneio = QString::number(k.chave);
        j.AbreRomaneio();
        const bool enviarAntes = j.b_enviar->isEnabled();
        const bool sairAntes = j.B_Sair->isEnabled();
        const QString observacao = QStringLiteral("Doca %1").arg(i + 1);
        j.Edit1->setText(observacao);
        int consultas = 0;
        m_dialogs.onModal(QStringLiteral("F_ExpedicaoNovoConsultaClienteSefaz"), [&](QWidget *) {
            QCoreApplication::processEvents();
            if (++consultas == 1 && caso.quando == Quando::DuranteAConsulta)
                outroMuda(k);
            return ui::Result::None;
        });
        m_dialogs.clearRecords();
        if (caso.quando == Quando::AntesDaGravacao) {
            outro(QStringLiteral("BEGIN"));
            outroMuda(k);
            EXPECT_TRUE(esperaAOutra([&] { EXPECT_THROW(j.b_EnviarClick(), Abort); }))
                << "the send did not wait for the other session's add";
        } else {
            EXPECT_THROW(j.b_EnviarClick(), Abort);
        }
        EXPECT_EQ(consultas, 1);
        EXPECT_EQ(F_ExpedicaoNovoConsultaClienteSefaz, nullptr);
        EXPECT_EQ(textos(),
                  QStringList{QStringLiteral("Atenção! O Romaneio (%1) foi alterado por outro "
                                             "usuário durante a consulta na Sefaz. Envie "
                                             "novamente.")
                                  .arg(k.chave)});
        const auto carga = [&] {
            return outro(QStringLiteral("SELECT expedido || '|' || coalesce(observacoes, '') || "
                                        "'|' || (SELECT string_agg(sequencial_pedido || ':' || "
                                        "ordem_carregamento, ',' ORDER BY ordem_carregamento) "
                                        "FROM nuvra_ven.pedido WHERE sequencial_romaneio = $1) "
                                        "FROM nuvra_ven.romaneio WHERE sequencial_romaneio = $1"),
                         {k.chave})
                .toString()
                .toStdString();
        };
        EXPECT_EQ(carga(),
                  QStringLiteral("0||%1:1,%2:2").arg(k.primeiro).arg(k.daOutra).toStdString());
        EXPECT_EQ(j.sequencial_romaneio, QString::number(k.chave));
        EXPECT_TRUE(j.Q_Pedido_Romaneio->isActive());
        EXPECT_EQ(j.b_enviar->isEnabled(), enviarAntes);
        EXPECT_EQ(j.B_Sair->isEnabled(), sairAntes);
        EXPECT_EQ(j.Edit1->text(), observacao);

        // sent again, the check sees both orders and the load goes
        m_dialogs.clearRecords();
        j.b_EnviarClick();
        EXPECT_EQ(consultas, 2);
        EXPECT_TRUE(textos().isEmpty()) << textos().join(QLatin1Char('|')).toStdString();
        EXPECT_EQ(carga(),
                  QStringLiteral("1|%1|%2:1,%3:2")
                      .arg(observacao)
                      .arg(k.primeiro)
                      .arg(k.daOutra)
                      .toStdString());
        EXPECT_TRUE(j.sequencial_romaneio.isEmpty());
    }
}

} // namespace
} // namespace erp::test

// The send's registry check against the company's e-document manager faked on 127.0.0.1: a
// blocked customer, customers the check could not consult (the question, then the release
// login), and the close question's send.
namespace erp::test {
namespace {

const QString SenhaEdoc = QStringLiteral("edoc-secreta");
const QString CgcEmpresa = QStringLiteral("11222333000181");

class EnvioConsultaTest : public ComandosRomaneioTest
{
protected:
    EnvioConsultaTest()
        : manager({"edoc", SenhaEdoc.toStdString(), "GRUPO", CgcEmpresa.toStdString()})
    {}

    void SetUp() override
    {
        ComandosRomaneioTest::SetUp();
        sql(QStringLiteral("UPDATE nuvra_fis.empresa SET cgc = $2 WHERE codigo_empresa = $1"),
            {c->empresa, CgcEmpresa});
        sql(QStringLiteral("INSERT INTO nuvra_nfe.parametros (codigo_empresa, edoc_host, "
                           "edoc_porta, edoc_grupo, edoc_usuario, edoc_senha) VALUES ($1, "
                           "'http://127.0.0.1', $2, 'GRUPO', 'edoc', $3)"),
            {c->empresa, manager.porta(), SenhaEdoc});
        sql(QStringLiteral("SELECT nuvra.pkg_nuvra__set_empresa($1)"), {c->empresa});
        sql(QStringLiteral("UPDATE nuvra_ven.categoria_pedido SET consulta_sit_cliente_sefaz = 1 "
                           "WHERE sequencial_categoria_pedido = $1"),
            {c->categoriaVenda});
        // the user may release a load with unconsulted customers, after the login
        sql(QStringLiteral("UPDATE nuvra_rh.funcionario SET libera_pedido_sem_sintegra = 1 WHERE "
                           "username = $1"),
            {c->usuario});
        m_dialogs.onModal(QStringLiteral("F_ExpedicaoNovoConsultaClienteSefaz"), [](QWidget *) {
            QCoreApplication::processEvents();
            return ui::Result::None;
        });
    }

    /// A legal-entity customer in SP of a CNPJ of its own, whose lookup the manager answers with
    /// `resposta` (none: not looked up).
    qint64 clienteJ(const std::string &resposta)
    {
        const QString cnpj = QStringLiteral("%1").arg(uniqueKey(conn()), 14, 10, QLatin1Char('0'));
        const qint64 k = c->cliente(cnpj);
        sql(QStringLiteral("UPDATE nuvra_fin.cliente SET tipo_pessoa = 'J', uf = 'SP', "
                           "sequencial_situacao_cliente = (SELECT sequencial_situacao_cliente "
                           "FROM nuvra_fin.cliente WHERE codigo_cliente = $2) WHERE "
                           "codigo_cliente = $1"),
            {k, c->clientePadrao});
        if (!resposta.empty())
            manager.respondePara(cnpj.toStdString(), resposta);
        return k;
    }
    /// A customer whose last block is still in force (the check refuses him without a lookup).
    qint64 clienteBloqueado()
    {
        const qint64 k = clienteJ({});
        sql(QStringLiteral("INSERT INTO nuvra_fin.historico_bloqueio_cliente (data, tipo, "
                           "codigo_cliente) VALUES (localtimestamp(0) - interval '1 day', 'B', "
                           "$1)"),
            {k});
        return k;
    }
    /// A load of one order of each customer, in the given order, opened in the first window.
    TCF_AdicionaPedidoRomaneio &cargaAberta(const QList<qint64> &clientes, qint64 &carga)
    {
        c->comoAdministrador();
        carga = romaneio();
        int posicao = 0;
        for (const qint64 cliente : clientes) {
            Pedido p;
            p.cliente = cliente;
            carrega(novo(p), carga, ++posicao);
        }
        c->comoUsuario();
        TCF_AdicionaPedidoRomaneio &j = janela(Adiciona, QStringLiteral("R"));
        j.sequencial_romaneio = QString::number(carga);
        j.AbreRomaneio();
        m_dialogs.clearRecords();
        return j;
    }
    Value expedido(qint64 carga)
    {
        return sql(QStringLiteral("SELECT expedido FROM nuvra_ven.romaneio WHERE "
                                  "sequencial_romaneio = $1"),
                   {carga});
    }

    PlainPeerSettings configuracao;
    FakeManager manager;
    Logins logins;
};

const QString NaoConsultados = QStringLiteral(
    "Existem pedidos que não puderam ser consultados na Sefaz. Deseja Liberar o Romaneio para "
    "Expedição?");

// Blocked customers stop the send with their codes; customers the check could not consult ask
// first (No stops), then the release login (refused stops, accepted sends). A stop leaves the load
// unsent and shown, and the check window freed.
TEST_F(EnvioConsultaTest, BloqueadosENaoConsultados)
{
    const QString liberador = QStringLiteral("LIB_%1").arg(uniqueKey(conn()));
    logins.cria(liberador, QStringLiteral("Senha#Forte1"));
    sql(QStringLiteral("INSERT INTO nuvra_rh.funcionario (nome, username, "
                       "libera_pedido_sem_sintegra) VALUES ($1, $1, 1)"),
        {liberador});
    const std::string ativo = RetornoSefaz("111", "ok", {BlocoSefaz("1", "1", "X")});
    const std::string inativo = RetornoSefaz("111", "ok", {BlocoSefaz("1", "2", "X")});
    const std::string falhou = "EspdManNFeException|Timeout;";
    enum class Clientes { Bloqueados, NaoConsultado };
    struct Caso
    {
        const char *nome;
        Clientes clientes;
        ui::Result resposta; ///< to the unconsulted question
        QString usuario;     ///< typed in the release login (empty: the scenario's user)
        QString senha;
        bool envia;
        QStringList mensagens; ///< "%1": the load, "%2" and "%3": the blocked customers
    };
    const Caso casos[] = {
        {"bloqueados",
         Clientes::Bloqueados,
         ui::Result::Yes,
         {},
         {},
         false,
         {QStringLiteral("OPERAÇÃO NÃO PERMITIDA! O Romaneio (%1) possui Cliente(s) "
                         "Bloqueado(s). \r%2\r%3")}},
        {"não consultado, Não",
         Clientes::NaoConsultado,
         ui::Result::No,
         {},
         {},
         false,
         {NaoConsultados}},
        {"não consultado, Sim, login recusado",
         Clientes::NaoConsultado,
         ui::Result::Yes,
         {},
         QStringLiteral("errada"),
         false,
         {NaoConsultados, QStringLiteral("Senha e usuário não combinam !")}},
        {"não consultado, Sim, login aceito",
         Clientes::NaoConsultado,
         ui::Result::Yes,
         liberador,
         QStringLiteral("Senha#Forte1"),
         true,
         {NaoConsultados}},
    };
    for (const Caso &k : casos) {
        SCOPED_TRACE(k.nome);
        c->comoAdministrador();
        QList<qint64> clientes;
        if (k.clientes == Clientes::Bloqueados)
            clientes = {clienteJ(inativo), clienteJ(ativo), clienteBloqueado()};
        else
            clientes = {clienteJ(ativo), clienteJ(falhou)};
        qint64 carga = 0;
        TCF_AdicionaPedidoRomaneio &j = cargaAberta(clientes, carga);
        m_dialogs.pushAnswer(k.resposta);
        int logins = 0;
        m_dialogs.onModal(QStringLiteral("F_ExpedicaoLogin"), [&](QWidget *w) {
            ++logins;
            auto *login = static_cast<TF_ExpedicaoLogin *>(w);
            login->Usuario->setText(k.usuario.isEmpty() ? c->usuario : k.usuario);
            login->UsuarioExit();
            login->Senha->setText(k.senha);
            login->B_OK->Click();
            if (login->isVisible())
                login->B_Cancela->Click();
            return ui::Result::None;
        });
        if (k.envia)
            j.b_EnviarClick();
        else
            EXPECT_THROW(j.b_EnviarClick(), Abort);
        QStringList mensagens;
        for (const QString &m : k.mensagens)
            mensagens << (k.clientes == Clientes::Bloqueados
                              ? m.arg(carga).arg(clientes[0]).arg(clientes[2])
                              : m);
        EXPECT_EQ(textos(), mensagens);
        EXPECT_EQ(logins, k.resposta == ui::Result::Yes && k.clientes == Clientes::NaoConsultado);
        EXPECT_EQ(F_ExpedicaoNovoConsultaClienteSefaz, nullptr);
        EXPECT_EQ(expedido(carga), Value(k.envia ? 1 : 0));
        EXPECT_EQ(j.sequencial_romaneio.isEmpty(), k.envia);
        EXPECT_EQ(j.Q_Pedido_Romaneio->isActive(), !k.envia);
    }
}

// Closing the window and answering Yes sends the load; a blocked customer stops the send and the
// window stays open on its load, its orders still on it.
TEST_F(EnvioConsultaTest, FecharComClienteBloqueadoMantemAJanela)
{
    c->comoAdministrador();
    const qint64 bloqueado = clienteBloqueado();
    qint64 carga = 0;
    TCF_AdicionaPedidoRomaneio &j = cargaAberta({bloqueado}, carga);
    const QList<qint64> pedidos = pedidosDaCarga(j);
    ASSERT_EQ(pedidos.size(), 1);
    m_dialogs.pushAnswer(ui::Result::Yes);
    bool podeFechar = true;
    EXPECT_THROW(j.FormCloseQuery(podeFechar), Abort);
    EXPECT_FALSE(podeFechar);
    EXPECT_EQ(textos(),
              (QStringList{QStringLiteral("Deseja enviar o romaneio gerado para expedição ?"),
                           QStringLiteral("OPERAÇÃO NÃO PERMITIDA! O Romaneio (%1) possui "
                                          "Cliente(s) Bloqueado(s). \r%2")
                               .arg(carga)
                               .arg(bloqueado)}));
    EXPECT_EQ(expedido(carga), Value(0));
    EXPECT_EQ(romaneioDe(pedidos[0]), Value(carga));
    EXPECT_EQ(j.sequencial_romaneio, QString::number(carga));
    EXPECT_EQ(pedidosDaCarga(j), pedidos);
}

} // namespace
} // namespace erp::test

// The order window: its opening from the order list, the view-only road of the drill-down, the
// control states, the status rule, limits, credit and item values.
#include "PedidoFixture.h"

#include "Rotinas.h"
#include "core/Error.h"
#include "db/Query.h"
#include "forms/BaseForms.h"
#include "orders/PedidoDetalheSql.h"
#include "orders/U_DigitacaoPedidoDetalhe.h"
#include "orders/U_HistoricoTransacaoPagamento.h"
#include "support/LayoutCheck.h"
#include "ui/Grid.h"
#include "ui/Scale.h"

#include <QCheckBox>
#include <QColor>
#include <QComboBox>
#include <QFrame>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>

#include <functional>
#include <memory>
#include <tuple>
#include <vector>

namespace erp::test {
namespace {

class JanelaPedidoTest : public PedidoTest
{
protected:
    void TearDown() override
    {
        ModoVisualizacaoPedido = false;
        PedidoTest::TearDown();
    }

    /// Runs the order window on the list's current order; `dentro` sees the shown window.
    void abreJanela(TF_DigitacaoPedido &l,
                    const std::function<void(TF_DigitacaoPedidoDetalhe &)> &dentro)
    {
        bool abriu = false;
        m_dialogs.onModal(QStringLiteral("F_DigitacaoPedidoDetalhe"), [&](QWidget *w) {
            abriu = true;
            auto &j = *static_cast<TF_DigitacaoPedidoDetalhe *>(w);
            dentro(j);
            j.B_Sair->Click();
            return ui::Result::Cancel;
        });
        l.B_AlteraClick();
        EXPECT_TRUE(abriu);
        EXPECT_EQ(F_DigitacaoPedidoDetalhe, nullptr);
    }

    /// A price table of the company (the status is read for orders with one).
    qint64 tabelaPreco()
    {
        return sql(QStringLiteral("INSERT INTO nuvra_ven.tabela_preco (numero_tabela, descricao, "
                                  "codigo_empresa) VALUES (1, 'Tabela', $1) "
                                  "RETURNING sequencial_tabela_preco"),
                   {c->empresa})
            .toInt();
    }

    /// The company reads the replicated credit history, whose synchronisation always fails: each
    /// synchronisation shows itself by its three waits of 1000 ms.
    void historicoForaDoAr()
    {
        sql(QStringLiteral("UPDATE nuvra_ven.parametros SET utiliza_limite_credito_rpl = 1 WHERE "
                           "codigo_empresa = $1"),
            {c->empresa});
        sql(QStringLiteral(
            "CREATE OR REPLACE FUNCTION nuvra_ven.atualiza_hist_credito_cliente(p_codigo_cliente "
            "numeric, p_empresa_local numeric, out p_atualizou numeric) LANGUAGE plpgsql AS $$ "
            "BEGIN RAISE EXCEPTION 'fora do ar'; END $$"));
    }

    Value armazenado(qint64 pedido, const QString &coluna)
    {
        return sql(QStringLiteral("SELECT %1 FROM nuvra_ven.pedido WHERE sequencial_pedido = $1")
                       .arg(coluna),
                   {pedido});
    }
};

// From the drill-down (origin "CO") the window only shows the order: only leaving and the payment
// history are usable, and leaving stores nothing, also what the opening recomputed.
TEST_F(JanelaPedidoTest, ConsultaSomenteVisualiza)
{
    const qint64 p = pedido();
    item(p, 2, 10);
    // an open order already on a load, whose freight is not charged
    const Value romaneio = sql(QStringLiteral(
        "INSERT INTO nuvra_ven.romaneio DEFAULT VALUES RETURNING sequencial_romaneio"));
    sql(QStringLiteral(
            "UPDATE nuvra_ven.pedido SET fechado = 0, valor_frete = 50, cobrar_frete_venda = 0, "
            "desconto_promocional = 3, sequencial_romaneio = $2 WHERE sequencial_pedido = $1"),
        {p, romaneio});
    TF_DigitacaoPedido &l = listaDoPedido(p, QStringLiteral("CO"));
    abreJanela(l, [&](TF_DigitacaoPedidoDetalhe &j) {
        EXPECT_TRUE(j.SomenteVisualizacao());
        EXPECT_TRUE(j.B_Sair->isEnabled());
        EXPECT_TRUE(j.btnSituacaoPagamento->isEnabled());
        for (QWidget *w : std::initializer_list<QWidget *>{j.B_Grava,
                                                           j.B_Novo,
                                                           j.B_FecharPedido,
                                                           j.DBEdit1,
                                                           j.DBEdit4,
                                                           j.B_Adiciona,
                                                           j.B_Altera,
                                                           j.btnAtualizaLimiteCredito,
                                                           j.DBMemo1})
            EXPECT_FALSE(w->isEnabled()) << w->objectName().toStdString();
        // plain edits are locked by being read-only
        EXPECT_TRUE(j.edtValorFrete->isReadOnly());
        EXPECT_TRUE(j.DBEdit12->isReadOnly());
        EXPECT_FALSE(j.Novo1->isEnabled());
        EXPECT_FALSE(j.Grava1->isEnabled());
        EXPECT_FALSE(j.Adiciona2->isEnabled());
        EXPECT_FALSE(j.Exclui2->isEnabled());
        EXPECT_EQ(j.lblNumeroPedido->text(), QString::number(p));
        EXPECT_EQ(j.Q_Item_Pedido->recordCount(), 1);
    });
    EXPECT_TRUE(m_dialogs.messages().isEmpty());
    EXPECT_EQ(armazenado(p, QStringLiteral("valor_frete")).toDouble(), 50);
    EXPECT_EQ(armazenado(p, QStringLiteral("desconto_promocional")).toDouble(), 3);
    EXPECT_EQ(armazenado(p, QStringLiteral("fechado")).toInt(), 0);
}

// The change command of a shown list: the audit text, and the two refusals of a user without the
// right (a shipped order, an approved order of a category that needs approval), which open nothing
// and disable the command; with the right the window opens.
TEST_F(JanelaPedidoTest, AlteracaoPelaLista)
{
    const qint64 aprovacao = c->categoria(QStringLiteral("V"));
    sql(QStringLiteral("UPDATE nuvra_ven.categoria_pedido SET necessita_aprovacao = 'S' "
                       "WHERE sequencial_categoria_pedido = $1"),
        {aprovacao});
    const qint64 expedido = pedido();
    const qint64 it = item(expedido, 1, 10);
    sql(QStringLiteral("UPDATE nuvra_ven.item_pedido SET modo_embarque = 'B' WHERE "
                       "sequencial_item_pedido = $1"),
        {it});
    Pedido d;
    d.categoria = aprovacao;
    const qint64 aprovado = pedido(d);
    item(aprovado, 1, 10);
    struct Caso
    {
        const char *nome;
        qint64 pedido;
        int direito;
        const char *recusa; ///< empty: the window opens
    };
    const Caso casos[] = {
        {"expedido sem direito", expedido, 0, "Expedido"},
        {"expedido com direito", expedido, 1, ""},
        {"aprovado sem direito", aprovado, 0, "Aprovado"},
        {"aprovado com direito", aprovado, 1, ""},
    };
    for (const Caso &k : casos) {
        SCOPED_TRACE(k.nome);
        c->comoAdministrador();
        sql(QStringLiteral(
                "UPDATE nuvra_rh.funcionario SET alterar_pedidos = $2, altera_pedido_aprovado = $2 "
                "WHERE username = $1"),
            {c->usuario, k.direito});
        m_dialogs.clearRecords();
        TF_DigitacaoPedido &l = listaDoPedido(k.pedido, QStringLiteral("CA"));
        bool abriu = false;
        m_dialogs.onModal(QStringLiteral("F_DigitacaoPedidoDetalhe"), [&](QWidget *w) {
            abriu = true;
            auto &j = *static_cast<TF_DigitacaoPedidoDetalhe *>(w);
            j.Cancela();
            j.B_Sair->Click();
            return ui::Result::Cancel;
        });
        l.B_AlteraClick();
        EXPECT_TRUE(
            l.Log.startsWith(QStringLiteral("(Alteração): Pedido: %1 - Usuário: ").arg(k.pedido)))
            << l.Log.toStdString();
        EXPECT_TRUE(l.Log.contains(QStringLiteral("; Categoria Pedido: ")));
        EXPECT_EQ(F_DigitacaoPedidoDetalhe, nullptr);
        const bool recusado = *k.recusa != 0;
        EXPECT_EQ(abriu, !recusado);
        EXPECT_EQ(l.altera, !recusado);
        if (recusado) {
            EXPECT_FALSE(l.B_Altera->isEnabled());
            ASSERT_FALSE(m_dialogs.messages().isEmpty());
            EXPECT_EQ(m_dialogs.messages().front().text,
                      QStringLiteral(
                          "ATENÇÃO! Usuário sem permissão para alterar pedido %1! Verifique as "
                          "permissões do funcionário!")
                          .arg(QString::fromUtf8(k.recusa)));
        }
    }
}

// Activation checks the order's billing species against the customer's, or the agent's when the
// customer has none; a refusal names it and leaves the species edit free. A window that only shows
// the order checks nothing.
TEST_F(JanelaPedidoTest, EspecieNaAtivacao)
{
    const qint64 especie = sql(QStringLiteral(
                                   "INSERT INTO nuvra_fin.especie_cobranca (descricao, tipo) "
                                   "VALUES ('Boleto', 'CO') RETURNING id_especie_cobranca"))
                               .toInt();
    const qint64 p = pedido();
    sql(QStringLiteral(
            "UPDATE nuvra_ven.pedido SET id_especie_cobranca = $2 WHERE sequencial_pedido = $1"),
        {p, especie});
    struct Caso
    {
        const char *nome;
        QString origem;
        QString lista; ///< who lists the species: empty nobody, "agente", "cliente"
        bool recusa;
    };
    const Caso casos[] = {
        {"de ninguém", QStringLiteral("CA"), QString(), true},
        {"do agente", QStringLiteral("CA"), QStringLiteral("agente"), false},
        {"do cliente", QStringLiteral("CA"), QStringLiteral("cliente"), false},
        {"consulta", QStringLiteral("CO"), QString(), false},
    };
    for (const Caso &k : casos) {
        SCOPED_TRACE(k.nome);
        c->comoAdministrador();
        sql(QStringLiteral(
                "DELETE FROM nuvra_fin.especie_cobranca_repres WHERE id_especie_cobranca = $1"),
            {especie});
        sql(QStringLiteral(
                "DELETE FROM nuvra_fin.especie_cobranca_cliente WHERE id_especie_cobranca = $1"),
            {especie});
        if (k.lista == QStringLiteral("agente"))
            sql(QStringLiteral(
                    "INSERT INTO nuvra_fin.especie_cobranca_repres (codigo_representante, "
                    "id_especie_cobranca) SELECT codigo_representante, $2 FROM nuvra_ven.pedido "
                    "WHERE sequencial_pedido = $1"),
                {p, especie});
        if (k.lista == QStringLiteral("cliente"))
            sql(QStringLiteral(
                    "INSERT INTO nuvra_fin.especie_cobranca_cliente (codigo_cliente, "
                    "id_especie_cobranca) SELECT codigo_cliente, $2 FROM nuvra_ven.pedido "
                    "WHERE sequencial_pedido = $1"),
                {p, especie});
        TF_DigitacaoPedidoDetalhe &j = janela(p, k.origem);
        m_dialogs.clearRecords();
        if (k.recusa) {
            EXPECT_THROW(j.FormActivate(), erp::Abort);
            ASSERT_EQ(m_dialogs.messages().size(), 1);
            EXPECT_EQ(m_dialogs.lastMessage().text,
                      QStringLiteral("Essa Espécie Cobrança não é autorizada para este Cliente!"));
            EXPECT_TRUE(j.DBEdit11->isEnabled());
            EXPECT_TRUE(j.B_EspeciePagamento->isEnabled());
        } else {
            EXPECT_NO_THROW(j.FormActivate());
            EXPECT_TRUE(m_dialogs.messages().isEmpty());
        }
    }
}

// The new command of the list: the window runs on a new row with the list marked as typing a new
// order; leaving without saving stores nothing and releases the window.
TEST_F(JanelaPedidoTest, NovoPedidoPelaLista)
{
    const qint64 p = pedido();
    TF_DigitacaoPedido &l = listaDoPedido(p, QStringLiteral("CA"));
    // the test's own company: other tests' orders come and go meanwhile
    auto pedidosDaEmpresa = [this] {
        return sql(QStringLiteral(
                       "SELECT count(*) FROM nuvra_ven.pedido WHERE codigo_empresa = $1"),
                   {c->empresa})
            .toInt();
    };
    const qint64 pedidos = pedidosDaEmpresa();
    bool abriu = false;
    m_dialogs.onModal(QStringLiteral("F_DigitacaoPedidoDetalhe"), [&](QWidget *w) {
        abriu = true;
        auto &j = *static_cast<TF_DigitacaoPedidoDetalhe *>(w);
        EXPECT_EQ(j.MainTable->state(), db::DataSetState::Insert);
        EXPECT_EQ(j.realiza_consulta, 1);
        EXPECT_TRUE(j.DBEdit1->isEnabled());
        EXPECT_TRUE(j.DBEdit4->isEnabled());
        m_dialogs.pushAnswer(ui::Result::No);
        j.B_Sair->Click();
        return ui::Result::Cancel;
    });
    l.B_NovoClick();
    EXPECT_TRUE(abriu);
    EXPECT_TRUE(l.novo);
    EXPECT_FALSE(l.altera);
    EXPECT_EQ(F_DigitacaoPedidoDetalhe, nullptr);
    EXPECT_FALSE(l.ChamadaTelaDetalhe);
    EXPECT_EQ(pedidosDaEmpresa(), pedidos);
}

// The free-trade-zone discount: valid up to and including its expiry day, it fills the promotional
// discount from the category's rate for the customer's region and locks it; expired the day before
// the order's emission, with no other discount, the discounts tab is hidden and nothing is written.
TEST_F(JanelaPedidoTest, DescontoSuframa)
{
    const qint64 p = pedido();
    sql(QStringLiteral("INSERT INTO nuvra_mat.estado (uf, codigo_regiao_uf) VALUES ('AM', 1) "
                       "ON CONFLICT (uf) DO UPDATE SET codigo_regiao_uf = 1"));
    sql(QStringLiteral(
            "UPDATE nuvra_fin.cliente SET uf = 'AM', suframa = '200400' WHERE codigo_cliente = $1"),
        {c->clientePadrao});
    sql(QStringLiteral(
            "INSERT INTO nuvra_ven.item_grupo_icms (sequencial_categoria_pedido, destino, "
            "desconto_suframa) SELECT sequencial_categoria_pedido, 1, 7 FROM nuvra_ven.pedido "
            "WHERE sequencial_pedido = $1"),
        {p});
    sql(QStringLiteral(
            "UPDATE nuvra_ven.pedido SET desconto_promocional = 2 WHERE sequencial_pedido = $1"),
        {p});
    for (const int diasAntes : {0, 1}) {
        SCOPED_TRACE(diasAntes);
        c->comoAdministrador();
        sql(QStringLiteral("UPDATE nuvra_fin.cliente SET data_validade_suframa = $2 WHERE "
                           "codigo_cliente = $1"),
            {c->clientePadrao, Value(QDateTime(c->dia.addDays(-diasAntes), QTime()))});
        TF_DigitacaoPedidoDetalhe &j = janela(p);
        const bool valido = diasAntes == 0;
        EXPECT_EQ(j.PageControl1->isTabVisible(j.PageControl1->indexOf(j.TabSheet1)), valido);
        EXPECT_EQ(j.MainTable->fieldByName(QStringLiteral("DESCONTO_PROMOCIONAL")).asFloat(),
                  valido ? 7 : 2);
        if (valido) {
            EXPECT_FALSE(j.DBEdit2->isEnabled());
            EXPECT_FALSE(j.lblSuframa->isHidden());
        }
    }
}

// The credit limit: exceeded only when the category blocks by limit, the customer is blocked by it
// and the pending value passes what is available; the current item records what was available; a
// card order never exceeds.
TEST_F(JanelaPedidoTest, LimiteDeCredito)
{
    const qint64 p = pedido();
    item(p, 1, 10);
    sql(QStringLiteral("UPDATE nuvra_fin.cliente SET limite_credito = 1000, bloqueio_limite = 1 "
                       "WHERE codigo_cliente = $1"),
        {c->clientePadrao});
    const qint64 cartao = sql(QStringLiteral(
                                  "INSERT INTO nuvra_fin.especie_cobranca (descricao, tipo) "
                                  "VALUES ('Cartão', 'CT') RETURNING id_especie_cobranca"))
                              .toInt();
    struct Caso
    {
        const char *nome;
        int bloqueioCategoria;
        bool cartao;
        double alemDoDisponivel;
        bool ultrapassa;
    };
    const Caso casos[] = {
        {"acima", 1, false, 1, true},
        {"dentro", 1, false, -1, false},
        {"categoria sem bloqueio", 0, false, 1, false},
        {"cartão", 1, true, 1, false},
    };
    for (const Caso &k : casos) {
        SCOPED_TRACE(k.nome);
        c->comoAdministrador();
        sql(QStringLiteral("UPDATE nuvra_ven.categoria_pedido SET bloqueio_por_limite = $2 WHERE "
                           "sequencial_categoria_pedido = (SELECT sequencial_categoria_pedido FROM "
                           "nuvra_ven.pedido WHERE sequencial_pedido = $1)"),
            {p, k.bloqueioCategoria});
        sql(QStringLiteral("UPDATE nuvra_ven.pedido SET id_especie_cobranca = $2 WHERE "
                           "sequencial_pedido = $1"),
            {p, k.cartao ? Value(cartao) : Value()});
        TF_DigitacaoPedidoDetalhe &j = janela(p);
        ASSERT_TRUE(j.Q_Credito_Cliente->isActive());
        const double disponivel
            = j.Q_Credito_Cliente->fieldByName(QStringLiteral("valor_disponivel")).asFloat();
        EXPECT_GT(disponivel, 0);
        EXPECT_EQ(j.UltrapassouLimiteCredito(disponivel + k.alemDoDisponivel, !k.cartao),
                  k.ultrapassa);
        if (!k.cartao) {
            EXPECT_DOUBLE_EQ(j.Q_Item_Pedido->fieldByName(QStringLiteral("LIMITE_CREDITO_CLIENTE"))
                                 .asFloat(),
                             disponivel);
        }
        j.Q_Item_Pedido->cancel();
    }
}

// The item grid's colours: a cancelled row in red, a row cut entirely in green, the current row white
// on dark blue; for a user who releases prices, a price below the minimum in red with its note.
TEST_F(JanelaPedidoTest, CoresDosItens)
{
    const qint64 p = pedido();
    const qint64 normal = item(p, 1, 10);
    const qint64 cancelado = item(p, 1, 10);
    const qint64 cortado = item(p, 0, 10);
    sql(QStringLiteral("UPDATE nuvra_ven.item_pedido SET rotulo = 'CANCELADO' WHERE "
                       "sequencial_item_pedido = $1"),
        {cancelado});
    sql(QStringLiteral("UPDATE nuvra_ven.item_pedido SET quantidade_corte = 1 WHERE "
                       "sequencial_item_pedido = $1"),
        {cortado});
    TF_DigitacaoPedidoDetalhe &j = janela(p);
    db::Query &q = *j.Q_Item_Pedido;
    auto cor = [&](qint64 chave) {
        EXPECT_TRUE(q.locate(QStringLiteral("SEQUENCIAL_ITEM_PEDIDO"), {Value(chave)}));
        const int linha = q.recNo();
        q.first();
        if (q.recNo() == linha)
            q.last();
        ui::CellStyle estilo;
        j.cxGridItensCustomDrawCell(linha, nullptr, estilo);
        return estilo.text;
    };
    EXPECT_EQ(cor(cancelado), QColor(Qt::red));
    EXPECT_EQ(cor(cortado), QColor(0, 128, 0));
    ui::CellStyle atual;
    j.cxGridItensCustomDrawCell(q.recNo(), nullptr, atual);
    EXPECT_EQ(atual.text, QColor(Qt::white));
    EXPECT_EQ(atual.background, QColor(0x0A, 0x24, 0x6A));

    j.vPERMITE_LIBERAR_PRECO_VENDA = true;
    ASSERT_TRUE(q.locate(QStringLiteral("SEQUENCIAL_ITEM_PEDIDO"), {Value(normal)}));
    const int linha = q.recNo();
    ui::CellStyle semMinimo;
    q.locate(QStringLiteral("SEQUENCIAL_ITEM_PEDIDO"), {Value(cancelado)});
    j.cxGridItensCustomDrawCell(linha, nullptr, semMinimo);
    EXPECT_EQ(semMinimo.text, QColor(Qt::black));
    q.setValueAt(linha, q.fieldByName(QStringLiteral("PRECO_MINIMO")).index(), Value(11.0));
    ui::CellStyle abaixo;
    j.cxGridItensCustomDrawCell(linha, nullptr, abaixo);
    EXPECT_EQ(abaixo.text, QColor(Qt::red));
    EXPECT_FALSE(j.pnlMensagemGrid->isHidden());
}

// The control states by origin and state: the drill-down only shows; an open order can be closed;
// a closed one offers reopening with only its items and payment history usable; a cancelled chain
// order may still be reopened; a generated order is closed by its chain order only.
TEST_F(JanelaPedidoTest, ControlesPorSituacao)
{
    const qint64 rede = pedido();
    struct Caso
    {
        const char *nome;
        QString origem;
        QString situacao;
        int fechado;
        int distribuicaoRede;
        bool gerado;
        const char *botaoFechar;
        bool fecharHabilitado;
        bool agenteHabilitado;
    };
    const Caso casos[] = {
        {"consulta", QStringLiteral("CO"), QStringLiteral("A"), 0, 0, false, "&Fechar", false, false},
        {"aberto", QStringLiteral("CA"), QStringLiteral("E"), 0, 0, false, "&Fechar", true, true},
        {"fechado", QStringLiteral("CA"), QStringLiteral("A"), 1, 0, false, "&Reabrir", true, false},
        {"rede cancelado",
         QStringLiteral("CA"),
         QStringLiteral("C"),
         1,
         1,
         false,
         "&Reabrir",
         true,
         false},
        {"cancelado", QStringLiteral("CA"), QStringLiteral("C"), 1, 0, false, "&Reabrir", false, false},
        {"gerado", QStringLiteral("CA"), QStringLiteral("E"), 0, 0, true, "&Fechar", false, true},
    };
    for (const Caso &k : casos) {
        SCOPED_TRACE(k.nome);
        Pedido d;
        d.situacao = k.situacao;
        d.fechado = k.fechado;
        const qint64 p = pedido(d);
        item(p, 1, 10);
        sql(QStringLiteral(
                "UPDATE nuvra_ven.pedido SET distribuicao_rede = $2, sequencial_pedido_origem = $3 "
                "WHERE sequencial_pedido = $1"),
            {p, k.distribuicaoRede, k.gerado ? Value(rede) : Value()});
        TF_DigitacaoPedidoDetalhe &j = janela(p, k.origem);
        EXPECT_EQ(j.B_FecharPedido->text(), QString::fromUtf8(k.botaoFechar));
        EXPECT_EQ(j.B_FecharPedido->isEnabled(), k.fecharHabilitado);
        EXPECT_TRUE(j.B_Sair->isEnabled());
        EXPECT_TRUE(j.btnSituacaoPagamento->isEnabled());
        EXPECT_EQ(j.DBMemo1->isEnabled(), k.fechado == 0 && k.origem == QStringLiteral("CA"));
        if (k.fechado == 1) {
            EXPECT_TRUE(j.cxGridItens->isEnabled());
        }
        // a changed order never changes its agent or customer
        EXPECT_FALSE(j.DBEdit4->isEnabled());
        c->comoAdministrador();
    }
}

// The window's own status rule: an order shipped in full reads "Em Expedição", one shipped in part
// "Aprovado" and an open invoiced order "Incompleto".
TEST_F(JanelaPedidoTest, SituacaoDaJanela)
{
    struct Caso
    {
        const char *nome;
        QString situacao;
        int fechado;
        int expedidos; ///< of two items
        const char *situacaoPed;
        const char *condicao;
    };
    const Caso casos[] = {
        {"expedido por inteiro", QStringLiteral("A"), 1, 2, "Em Expedição", "ABERTO"},
        {"expedido em parte", QStringLiteral("A"), 1, 1, "Aprovado", "ABERTO"},
        {"faturado aberto", QStringLiteral("F"), 0, 0, "Incompleto", "ABERTO"},
        {"pendente", QStringLiteral("E"), 1, 0, "Pendente", "ABERTO"},
        {"cancelado", QStringLiteral("C"), 1, 0, "Cancelado", "CANCELADO"},
    };
    // the status is read for orders with a price table
    const qint64 tabela = tabelaPreco();
    for (const Caso &k : casos) {
        SCOPED_TRACE(k.nome);
        Pedido d;
        d.situacao = k.situacao;
        d.fechado = k.fechado;
        const qint64 p = pedido(d);
        sql(QStringLiteral("UPDATE nuvra_ven.pedido SET sequencial_tabela_preco = $2 WHERE "
                           "sequencial_pedido = $1"),
            {p, tabela});
        for (int i = 0; i < 2; ++i)
            item(p, 2, 10, i < k.expedidos ? 1 : 0, i < k.expedidos ? Value(2) : Value());
        db::Query q(&DataBase());
        q.setSql(TextoBuscaSituacao());
        q.setParam(QStringLiteral("SEQUENCIAL_PEDIDO"), Value(p));
        q.open();
        ASSERT_EQ(q.recordCount(), 1);
        EXPECT_EQ(q.fieldByName(QStringLiteral("SITUACAO_PED")).asString(),
                  QString::fromUtf8(k.situacaoPed));
        EXPECT_EQ(q.fieldByName(QStringLiteral("CONDICAO_PEDIDO")).asString(),
                  QString::fromUtf8(k.condicao));
    }
}

// The opening's switches: billing method "METODO_C" leaves the item commands of an open order as
// they stand, the export layout 3 asks for the delivery date first, an order of a transfer order is
// only shown.
TEST_F(JanelaPedidoTest, AberturaConformeConfiguracao)
{
    Pedido aberto;
    aberto.situacao = QStringLiteral("E");
    aberto.fechado = 0;
    const qint64 p = pedido(aberto);
    item(p, 1, 10);
    for (const char *metodo : {"METODO_C", "METODO_M"}) {
        SCOPED_TRACE(metodo);
        c->comoAdministrador();
        sql(QStringLiteral("UPDATE nuvra.config_nuvra SET calculo_faturamento = $1"),
            {QString::fromUtf8(metodo)});
        TF_DigitacaoPedidoDetalhe &j = janela(p);
        EXPECT_TRUE(j.DataEntrega_OK);
        j.B_Adiciona->setEnabled(false);
        j.Q_Item_PedidoAfterScroll();
        EXPECT_EQ(j.B_Adiciona->isEnabled(),
                  QString::fromUtf8(metodo) != QStringLiteral("METODO_C"));
    }
    c->comoAdministrador();
    sql(QStringLiteral("UPDATE nuvra_ven.parametros SET layout_exportacao_dados = 3 WHERE "
                       "codigo_empresa = $1"),
        {c->empresa});
    {
        TF_DigitacaoPedidoDetalhe &j = janela(p);
        EXPECT_FALSE(j.DataEntrega_OK);
        EXPECT_TRUE(j.B_Adiciona->isEnabled());
        EXPECT_FALSE(j.v_gerado_automatico_ordem_transferencia);
        c->comoAdministrador();
    }
    sql(QStringLiteral(
            "INSERT INTO nuvra_pcp.ordem_transferencia (transf_sequencial_pedido) VALUES ($1)"),
        {p});
    {
        TF_DigitacaoPedidoDetalhe &j = janela(p);
        EXPECT_TRUE(j.v_gerado_automatico_ordem_transferencia);
        EXPECT_EQ(m_dialogs.lastMessage().text,
                  QStringLiteral("Pedido Gerado Automaticamente através do processo de Ordem de "
                                 "Transferência. Somente é permitido visualizar os dados"));
        EXPECT_TRUE(j.B_Sair->isEnabled());
        // locked also as an open order
        EXPECT_FALSE(j.B_Adiciona->isEnabled());
        EXPECT_FALSE(j.B_FecharPedido->isEnabled());
        EXPECT_TRUE(j.DBEdit12->isReadOnly());
    }
}

// A user whose employee row is an agent gets himself as the agent of a new order, and with team
// typing ('E') the one team he shares with the agent; a sales manager ('S') may still change the
// agent. A new order hides the discounts and on-behalf tabs.
TEST_F(JanelaPedidoTest, AgenteDigitandoPedidoNovo)
{
    const qint64 p = pedido();
    qint64 codigoEquipe = 0;
    const qint64 equipe = c->equipe(Value(), &codigoEquipe);
    c->membroEquipe(equipe, c->representantePadrao);
    c->equipeUsuario(c->usuario, equipe);
    sql(QStringLiteral(
            "UPDATE nuvra_rh.funcionario SET id_entidade = (SELECT id_entidade FROM "
            "nuvra_fin.representante WHERE codigo_representante = $1) WHERE username = $2"),
        {c->representantePadrao, c->usuario});
    sql(QStringLiteral("UPDATE nuvra_ven.parametros SET filtro_digitacao_pedido = 'E' WHERE "
                       "codigo_empresa = $1"),
        {c->empresa});
    for (const char *tipo : {"R", "S"}) {
        SCOPED_TRACE(tipo);
        c->comoAdministrador();
        sql(QStringLiteral("UPDATE nuvra_fin.representante SET tipo_agente = $2 WHERE "
                           "codigo_representante = $1"),
            {c->representantePadrao, QString::fromUtf8(tipo)});
        janelaAberta.reset();
        TF_DigitacaoPedido &l = listaDoPedido(p, QStringLiteral("CA"));
        janelaAberta.reset(ui::create<TF_DigitacaoPedidoDetalhe>(&l));
        TF_DigitacaoPedidoDetalhe &j = *janelaAberta;
        j.MainTable = l.MainTable;
        l.MainTable->insert();
        j.FormShow();
        db::Query &cab = *l.MainTable;
        EXPECT_TRUE(j.vRepresentanteDigitando);
        EXPECT_EQ(cab.fieldByName(QStringLiteral("CODIGO_REPRESENTANTE")).asInteger(),
                  c->representantePadrao);
        EXPECT_FALSE(cab.fieldByName(QStringLiteral("CODIGO_ENTIDADE_REPRESENTANTE")).isNull());
        EXPECT_EQ(cab.fieldByName(QStringLiteral("CODIGO_EQUIPE_VENDA")).asInteger(), codigoEquipe);
        EXPECT_EQ(j.vTipoRepresentante, QString::fromUtf8(tipo));
        if (QString::fromUtf8(tipo) == QStringLiteral("S")) {
            EXPECT_TRUE(j.b_representante->isEnabled());
            EXPECT_FALSE(j.DBEdit1->isReadOnly());
        }
        EXPECT_TRUE(j.DBEdit4->isEnabled());
        EXPECT_EQ(j.especie_pagamento_cliente, 0);
        EXPECT_FALSE(j.PageControl1->isTabVisible(j.PageControl1->indexOf(j.TabSheet1)));
        EXPECT_FALSE(j.PageControl1->isTabVisible(j.PageControl1->indexOf(j.tabRemessaContaOrdem)));
        l.MainTable->cancel();
    }
}

// The replicated credit history: a refresh that fails three times waits between tries through the
// window's clock, commits nothing of the open transaction, and the panel shows the history as out
// of date.
TEST_F(JanelaPedidoTest, HistoricoDeCreditoDesatualizado)
{
    const qint64 p = pedido();
    historicoForaDoAr();
    TF_DigitacaoPedidoDetalhe &j = janela(p);
    EXPECT_EQ(esperas, (std::vector<int>{1000, 1000, 1000}));
    EXPECT_TRUE(j.vExecutouAtualizacaoLimiteCredCliente);
    EXPECT_EQ(j.dbObsAtualizacaoLimiteCredito->toPlainText(),
              QStringLiteral("LIMITE DESATUALIZADO!!!"));
    // the test's own transaction is still usable: nothing was committed or broken under it
    EXPECT_EQ(sql(QStringLiteral(
                      "SELECT count(*) FROM nuvra_ven.pedido WHERE sequencial_pedido = $1"),
                  {p})
                  .toInt(),
              1);
    // a second refresh of the same window does not try again
    esperas.clear();
    j.AtualizaCreditoCliente();
    EXPECT_TRUE(esperas.empty());
}

// The per-order limit: the customer's own, a negative one as none, a card order never exceeds, a
// customer without a credit row has no limit.
TEST_F(JanelaPedidoTest, LimitePorPedido)
{
    const qint64 p = pedido();
    item(p, 5, 10, 0, {}, {}, QStringLiteral("U"), {}, produtoPeca); // 50
    const qint64 cartao = sql(QStringLiteral(
                                  "INSERT INTO nuvra_fin.especie_cobranca (descricao, tipo) "
                                  "VALUES ('Cartão', 'CT') RETURNING id_especie_cobranca"))
                              .toInt();
    struct Caso
    {
        const char *nome;
        Value limite;
        bool cartao;
        double pendente;
        bool ultrapassa;
    };
    const Caso casos[] = {
        {"dentro do limite", Value(100), false, 40, false},
        {"acima do limite", Value(100), false, 60, true},
        {"limite negativo", Value(-1), false, 1000, false},
        {"sem limite", Value(0), false, 1000, false},
        {"cartão", Value(100), true, 1000, false},
    };
    for (const Caso &k : casos) {
        SCOPED_TRACE(k.nome);
        c->comoAdministrador();
        sql(QStringLiteral(
                "UPDATE nuvra_fin.cliente SET limite_pedido = $2 WHERE codigo_cliente = $1"),
            {c->clientePadrao, k.limite});
        sql(QStringLiteral("UPDATE nuvra_ven.pedido SET id_especie_cobranca = $2 WHERE "
                           "sequencial_pedido = $1"),
            {p, k.cartao ? Value(cartao) : Value()});
        TF_DigitacaoPedidoDetalhe &j = janela(p);
        EXPECT_EQ(j.UltrapassouLimitePedido(k.pendente), k.ultrapassa);
    }
}

// Customer or network figures: the network's when the customer has a head office whose limit it does
// not ignore; the distribution over the network only then, and only for an order not generated from
// another; the customer's debit stays as it was in every case.
TEST_F(JanelaPedidoTest, LimitesDoClienteOuDaRede)
{
    const qint64 origem = pedido();
    struct Caso
    {
        const char *nome;
        Value matriz;
        int ignorarMatriz;
        bool gerado;
        bool rede;
        bool distribuicao;
    };
    const Caso casos[] = {
        {"sem matriz", Value(), 0, false, false, false},
        {"com matriz", QStringLiteral("11222333000181"), 0, false, true, true},
        {"matriz ignorada", QStringLiteral("11222333000181"), 1, false, false, false},
        {"pedido gerado de outro", QStringLiteral("11222333000181"), 0, true, true, false},
    };
    for (const Caso &k : casos) {
        SCOPED_TRACE(k.nome);
        c->comoAdministrador();
        sql(QStringLiteral("UPDATE nuvra_fin.cliente SET cgc_matriz = $2, "
                           "ignorar_limite_credito_matriz = $3 WHERE codigo_cliente = $1"),
            {c->clientePadrao, k.matriz, k.ignorarMatriz});
        const qint64 p = pedido();
        if (k.gerado)
            sql(QStringLiteral("UPDATE nuvra_ven.pedido SET sequencial_pedido_origem = $2 "
                               "WHERE sequencial_pedido = $1"),
                {p, origem});
        TF_DigitacaoPedidoDetalhe &j = janela(p);
        j.ckbDistribuicaoRede->setChecked(true);
        for (const bool debitoVisivel : {true, false}) {
            j.dbDebitoC->setVisible(debitoVisivel);
            j.ExibeLimitesRede();
            EXPECT_EQ(j.dbDebitoC->isHidden(), !debitoVisivel);
        }
        for (QWidget *w : std::initializer_list<QWidget *>{j.dbLimitePedidoR,
                                                           j.dbLimiteCreditoR,
                                                           j.dbTolLimiteCreditoR,
                                                           j.dbDebitoR,
                                                           j.dbSaldoR,
                                                           j.dbPedPendenteR})
            EXPECT_EQ(w->isHidden(), !k.rede) << w->objectName().toStdString();
        for (QWidget *w : std::initializer_list<QWidget *>{j.dbLimiteCreditoC,
                                                           j.dbTolLimiteCreditoC,
                                                           j.dbSaldoC,
                                                           j.dbLimitePedidoC,
                                                           j.dbPedPendenteC})
            EXPECT_EQ(w->isHidden(), k.rede) << w->objectName().toStdString();
        EXPECT_EQ(j.ckbDistribuicaoRede->isEnabled(), k.distribuicao);
        // outside a network the distribution is switched off, within one it is left as it was
        EXPECT_EQ(j.ckbDistribuicaoRede->isChecked(), k.rede);
        j.Cabecalho().cancel();
    }
}

// The credit figures stand each under its own column's heading, the customer's under "Cliente"
// and the network's under "Rede", and the customer's situation is written after its caption.
TEST_F(JanelaPedidoTest, SituacaoDoClienteSobSeusTitulos)
{
    c->comoAdministrador();
    const qint64 situacao = sql(QStringLiteral("INSERT INTO nuvra_fin.situacao_cliente "
                                               "(descricao) VALUES ('LIBERADO PARA VENDA') "
                                               "RETURNING sequencial_situacao_cliente"))
                                .toInt();
    sql(QStringLiteral("UPDATE nuvra_fin.cliente SET sequencial_situacao_cliente = $2 "
                       "WHERE codigo_cliente = $1"),
        {c->clientePadrao, situacao});
    struct Caso
    {
        const char *nome;
        Value matriz;
    };
    const Caso casos[] = {
        {"cliente sem matriz", Value()},
        {"cliente de uma rede", QStringLiteral("11222333000181")},
    };
    for (const Caso &k : casos) {
        SCOPED_TRACE(k.nome);
        c->comoAdministrador();
        sql(QStringLiteral("UPDATE nuvra_fin.cliente SET cgc_matriz = $2 WHERE codigo_cliente = "
                           "$1"),
            {c->clientePadrao, k.matriz});
        TF_DigitacaoPedidoDetalhe &j = janela(pedido());
        j.show();
        ASSERT_TRUE(layoutSettles(&j));
        const auto titulo = [&](const QString &texto) -> QLabel * {
            for (QLabel *l : j.pnlSituacao->findChildren<QLabel *>())
                if (l->text() == texto && l->isVisible())
                    return l;
            return nullptr;
        };
        QLabel *cliente = titulo(QStringLiteral("Cliente"));
        QLabel *rede = titulo(QStringLiteral("Rede"));
        ASSERT_NE(cliente, nullptr);
        ASSERT_NE(rede, nullptr);
        // where a control stands across the panel: its left and right edges
        const auto faixa = [&](QWidget *w) {
            const QPoint esquerda = w->mapTo(j.pnlSituacao, QPoint(0, 0));
            return std::pair{esquerda.x(), esquerda.x() + w->width()};
        };
        int vistos = 0;
        for (QLabel *figura : {j.dbLimiteCreditoC,
                               j.dbTolLimiteCreditoC,
                               j.dbDebitoC,
                               j.dbPedPendenteC,
                               j.dbSaldoC,
                               j.dbLimitePedidoC,
                               j.dbLimiteCreditoR,
                               j.dbTolLimiteCreditoR,
                               j.dbDebitoR,
                               j.dbPedPendenteR,
                               j.dbSaldoR,
                               j.dbLimitePedidoR}) {
            if (!figura->isVisible())
                continue;
            ++vistos;
            SCOPED_TRACE(figura->objectName().toStdString());
            EXPECT_FALSE(figura->text().isEmpty());
            const auto [esquerda, direita] = faixa(figura);
            const auto [de, ate] = faixa(figura->objectName().endsWith(QLatin1Char('C')) ? cliente
                                                                                         : rede);
            EXPECT_GE(esquerda, de);
            EXPECT_LE(direita, ate);
        }
        EXPECT_GT(vistos, 0);
        EXPECT_EQ(j.dbSituacaoCliente->text(), QStringLiteral("LIBERADO PARA VENDA"));
        EXPECT_TRUE(j.dbSituacaoCliente->isVisible());
        j.hide();
        j.Cabecalho().cancel();
    }
}

// The credit panel's heights follow what it shows: the expiry panel loses the credit-request
// button's height when the button is hidden; the group adds the payment panel and the expiry panel
// only while they are shown.
TEST_F(JanelaPedidoTest, AlturasDoPainelDeCredito)
{
    TF_DigitacaoPedidoDetalhe &j = janela(pedido());
    const int botao = j.B_SolicitaCredito->sizeHint().height();
    ASSERT_GT(botao, 0);
    struct Caso
    {
        const char *nome;
        bool solicita;
        bool pagamento;
        bool vencimentos;
    };
    const Caso casos[] = {
        {"tudo à vista", true, true, true},
        {"sem solicitação de crédito", false, true, true},
        {"sem situação de pagamento", true, false, true},
        {"sem vencimentos", false, false, false},
    };
    for (const Caso &k : casos) {
        SCOPED_TRACE(k.nome);
        j.B_SolicitaCredito->setVisible(k.solicita);
        j.pnlSituacaoPagamento->setVisible(k.pagamento);
        j.pnlVencimentos->setVisible(k.vencimentos);
        j.AjustaPainelSituacaoCliente();
        // the design's heights in the window's font; where the rows need more, the layout's
        const int vencimentos = std::max(k.solicita ? erp::ui::scaledHeight(35, &j)
                                                    : erp::ui::scaledHeight(35, &j) - botao,
                                         j.pnlVencimentos->layout()->minimumSize().height());
        EXPECT_EQ(j.pnlVencimentos->height(), vencimentos);
        const auto minimo = [](QWidget *painel, int desenho) {
            return desenho > painel->layout()->minimumSize().height() ? desenho : 0;
        };
        EXPECT_EQ(j.pnlSituacao->minimumHeight(),
                  minimo(j.pnlSituacao, erp::ui::scaledHeight(116, &j)));
        EXPECT_EQ(j.gbSituacaoCliente->minimumHeight(),
                  minimo(j.gbSituacaoCliente,
                         erp::ui::scaledHeight(168, &j)
                             + (k.pagamento ? j.pnlSituacaoPagamento->sizeHint().height() : 0)
                             + (k.vencimentos ? vencimentos : 0)));
        EXPECT_GE(j.gbSituacaoCliente->minimumSizeHint().height(),
                  j.gbSituacaoCliente->layout()->minimumSize().height());
    }
}

// Refreshing the customer's situation by hand: nothing without a yes; a warning without a
// customer; a second synchronisation of the credit history only when confirmed.
TEST_F(JanelaPedidoTest, AtualizaSituacaoDoClienteAMao)
{
    const qint64 p = pedido();
    historicoForaDoAr();
    const std::vector<int> sincronizou{1000, 1000, 1000};
    using ui::Result;
    struct Caso
    {
        const char *nome;
        bool semCliente;
        bool jaAtualizou;
        std::vector<Result> respostas;
        std::vector<const char *> mensagens;
        bool sincroniza;
    };
    const char *pergunta = "Deseja sincronizar os dados do cliente (Informações de Crédito) de "
                           "acordo com a Matriz?";
    const char *denovo = "O cliente deste pedido já atualizou os dados recentemente. Deseja "
                         "realmente atualizar os dados novamente?";
    const char *semCliente = "É necessário informar o cliente para poder atualizar a Situação !!";
    const Caso casos[] = {
        {"não", false, false, {Result::No}, {pergunta}, false},
        {"primeira vez", false, false, {Result::Yes}, {pergunta}, true},
        {"de novo, confirmado", false, true, {Result::Yes, Result::Yes}, {pergunta, denovo}, true},
        {"de novo, recusado", false, true, {Result::Yes, Result::No}, {pergunta, denovo}, false},
        {"sem cliente", true, false, {Result::Yes, Result::Ok}, {pergunta, semCliente}, false},
    };
    TF_DigitacaoPedidoDetalhe &j = janela(p);
    ASSERT_EQ(esperas, sincronizou);
    for (const Caso &k : casos) {
        SCOPED_TRACE(k.nome);
        j.vExecutouAtualizacaoLimiteCredCliente = k.jaAtualizou;
        const Value cliente = j.Cabecalho().fieldByName(QStringLiteral("CODIGO_CLIENTE")).value();
        if (k.semCliente)
            j.Cabecalho().fieldByName(QStringLiteral("CODIGO_CLIENTE")).setValue(Value(QString()));
        esperas.clear();
        m_dialogs.clearRecords();
        for (const Result r : k.respostas)
            m_dialogs.pushAnswer(r);
        j.btnAtualizaLimiteCreditoClick();
        ASSERT_EQ(m_dialogs.messages().size(), qsizetype(k.mensagens.size()));
        for (size_t i = 0; i < k.mensagens.size(); ++i)
            EXPECT_EQ(m_dialogs.messages()[qsizetype(i)].text, QString::fromUtf8(k.mensagens[i]));
        EXPECT_EQ(m_dialogs.pendingAnswers(), 0);
        EXPECT_EQ(esperas, k.sincroniza ? sincronizou : std::vector<int>{});
        if (k.semCliente) {
            EXPECT_EQ(m_dialogs.messages().back().caption, QStringLiteral(".:: Advertência ::."));
            j.Cabecalho().fieldByName(QStringLiteral("CODIGO_CLIENTE")).setValue(cliente);
        }
    }
}

// The delivery-date box: ticked, the date can be typed and stays; cleared, the date is dropped
// from the header; either way the credit figures are read again for the order's terms.
TEST_F(JanelaPedidoTest, CaixaDaDataDeEntrega)
{
    TF_DigitacaoPedidoDetalhe &j = janela(pedido());
    const Value entrega(QDateTime(QDate(2031, 3, 20), QTime()));
    for (const bool marcada : {true, false}) {
        SCOPED_TRACE(marcada ? "marcada" : "desmarcada");
        j.Cabecalho().fieldByName(QStringLiteral("DATA_ENTREGA")).setValue(entrega);
        j.Q_Credito_Cliente->close();
        j.CheckBox1->setChecked(marcada);
        j.CheckBox1Click();
        EXPECT_EQ(j.AdrockDBDateTimeEdit1->isEnabled(), marcada);
        EXPECT_EQ(j.Cabecalho().fieldByName(QStringLiteral("DATA_ENTREGA")).isNull(), !marcada);
        EXPECT_TRUE(j.Q_Credito_Cliente->isActive());
    }
}

// The status read again after a change elsewhere reaches the header being edited (and the
// controls follow it), never a header that is only being shown.
TEST_F(JanelaPedidoTest, SituacaoLidaDeNovo)
{
    const qint64 tabela = tabelaPreco();
    for (const bool editando : {true, false}) {
        SCOPED_TRACE(editando ? "em edição" : "só mostrado");
        c->comoAdministrador();
        Pedido d;
        d.fechado = 0;
        const qint64 p = pedido(d);
        sql(QStringLiteral("UPDATE nuvra_ven.pedido SET sequencial_tabela_preco = $2 WHERE "
                           "sequencial_pedido = $1"),
            {p, tabela});
        TF_DigitacaoPedidoDetalhe &j = janela(p);
        db::Query &cab = j.Cabecalho();
        const QString antes = cab.fieldByName(QStringLiteral("CONDICAO_PEDIDO")).asString();
        const QString situacaoAntes = cab.fieldByName(QStringLiteral("SITUACAO_PED")).asString();
        ASSERT_NE(antes, QStringLiteral("CANCELADO"));
        ASSERT_TRUE(j.B_FecharPedido->isEnabled());
        if (!editando)
            cab.cancel();
        sql(QStringLiteral("UPDATE nuvra_ven.pedido SET situacao = 'C', fechado = 1 "
                           "WHERE sequencial_pedido = $1"),
            {p});
        j.atualizaSituacao();
        EXPECT_EQ(cab.fieldByName(QStringLiteral("SITUACAO_PED")).asString(),
                  editando ? QStringLiteral("Cancelado") : situacaoAntes);
        EXPECT_EQ(cab.fieldByName(QStringLiteral("CONDICAO_PEDIDO")).asString(),
                  editando ? QStringLiteral("CANCELADO") : antes);
        // a cancelled order can no longer be closed or reopened
        EXPECT_EQ(j.B_FecharPedido->isEnabled(), !editando);
        if (cab.state() != db::DataSetState::Browse)
            cab.cancel();
    }
}

// The default freight modality of a new order: the customer's own, with its freight charge; else
// the company's default; else the lowest allowed; modalities 3 and 4 only from invoice layout 4 on;
// an order being changed keeps its own.
TEST_F(JanelaPedidoTest, ModalidadeDeFretePadrao)
{
    for (const int m : {0, 1, 2, 3, 4, 9})
        sql(QStringLiteral("INSERT INTO nuvra_fis.modalidade_frete_nfe (codigo_modalidade_frete, "
                           "descricao) VALUES ($1, 'Modalidade ' || $1) ON CONFLICT DO NOTHING"),
            {m});
    struct Caso
    {
        const char *nome;
        Value doCliente;
        int cobrar;
        Value daEmpresa;
        QString versao;
        bool novo;
        qint64 modalidade;
        bool cobra;
    };
    const Caso casos[] = {
        {"do cliente, cobrando o frete", 0, 1, 9, QStringLiteral("4.00"), true, 0, true},
        {"do cliente, sem cobrar", 0, 0, 9, QStringLiteral("4.00"), true, 0, false},
        {"da empresa", Value(), 1, 9, QStringLiteral("4.00"), true, 9, false},
        {"nenhum padrão", Value(), 0, Value(), QStringLiteral("4.00"), true, 0, false},
        {"3 no leiaute 4", 3, 1, 9, QStringLiteral("4.00"), true, 3, true},
        {"3 antes do leiaute 4", 3, 1, 9, QStringLiteral("3.10"), true, 9, false},
        {"pedido em alteração", 0, 1, 9, QStringLiteral("4.00"), false, 2, false},
    };
    for (const Caso &k : casos) {
        SCOPED_TRACE(k.nome);
        c->comoAdministrador();
        sql(QStringLiteral("UPDATE nuvra_fin.cliente SET codigo_modalidade_frete = $2, "
                           "cobrar_frete_venda = $3 WHERE codigo_cliente = $1"),
            {c->clientePadrao, k.doCliente, k.cobrar});
        sql(QStringLiteral("UPDATE nuvra_ven.parametros SET frete_padrao = $2, versao_xml_nfe = $3 "
                           "WHERE codigo_empresa = $1"),
            {c->empresa, k.daEmpresa, k.versao});
        const qint64 p = pedido();
        sql(QStringLiteral("UPDATE nuvra_ven.pedido SET codigo_modalidade_frete = 2, "
                           "cobrar_frete_venda = 0, fechado = 0 WHERE sequencial_pedido = $1"),
            {p});
        TF_DigitacaoPedidoDetalhe &j = janela(p);
        db::Query &cab = j.Cabecalho();
        if (k.novo) {
            cab.cancel();
            cab.insert();
            cab.fieldByName(QStringLiteral("CODIGO_CLIENTE")).setValue(Value(c->clientePadrao));
            cab.fieldByName(QStringLiteral("CODIGO_EMPRESA")).setValue(Value(c->empresa));
        }
        j.CarregaModalidadeFretePadrao();
        EXPECT_EQ(cab.fieldByName(QStringLiteral("CODIGO_MODALIDADE_FRETE")).asInteger(),
                  k.modalidade);
        EXPECT_EQ(cab.fieldByName(QStringLiteral("COBRAR_FRETE_VENDA")).asInteger(),
                  k.cobra ? 1 : 0);
        if (k.novo) {
            EXPECT_EQ(j.dblkModalidadeFrete->currentData().toLongLong(), k.modalidade);
            EXPECT_EQ(j.chkCobrarFrete->isChecked(), k.cobra);
        }
        QList<qint64> oferecidas;
        for (int i = 0; i < j.dblkModalidadeFrete->count(); ++i)
            oferecidas << j.dblkModalidadeFrete->itemData(i).toLongLong();
        EXPECT_EQ(oferecidas.contains(3), k.versao.startsWith(QLatin1Char('4')));
        cab.cancel();
    }
}

// The minimum order value of the agent's species while leaving: OK goes on typing and keeps the
// items; Cancel deletes the order's items at once.
TEST_F(JanelaPedidoTest, PedidoMinimoAoSair)
{
    const qint64 especie = sql(QStringLiteral(
                                   "INSERT INTO nuvra_fin.especie_cobranca (descricao, tipo) "
                                   "VALUES ('Boleto', 'CO') RETURNING id_especie_cobranca"))
                               .toInt();
    for (const ui::Result resposta : {ui::Result::Ok, ui::Result::Cancel}) {
        SCOPED_TRACE(static_cast<int>(resposta));
        c->comoAdministrador();
        const qint64 p = pedido();
        item(p, 2, 10);
        sql(QStringLiteral("UPDATE nuvra_ven.pedido SET id_especie_cobranca = $2 WHERE "
                           "sequencial_pedido = $1"),
            {p, especie});
        sql(QStringLiteral(
                "INSERT INTO nuvra_fin.especie_cobranca_repres (codigo_representante, "
                "id_especie_cobranca, pedido_minimo) SELECT codigo_representante, $2, 1000 "
                "FROM nuvra_ven.pedido WHERE sequencial_pedido = $1 ON CONFLICT DO NOTHING"),
            {p, especie});
        TF_DigitacaoPedidoDetalhe &j = janela(p);
        j.GravandoPedido = true;
        j.sair = true;
        m_dialogs.pushAnswer(resposta);
        if (resposta == ui::Result::Ok) {
            EXPECT_THROW(j.ValidaPedidoMinimo(), erp::Abort);
            EXPECT_FALSE(j.sair);
            EXPECT_FALSE(j.permiteFechar);
        } else {
            j.ValidaPedidoMinimo();
            EXPECT_TRUE(j.permiteFechar);
            EXPECT_FALSE(j.exibeMensagem);
        }
        EXPECT_TRUE(m_dialogs.lastMessage().text.startsWith(
            QStringLiteral(
                "O Valor do pedido está abaixo do valor mínimo ( 1.000,00 ) para a Espécie "
                "Pagamento ( %1 )!\rDeseja continuar digitando o pedido?")
                .arg(especie)));
        EXPECT_EQ(
            sql(QStringLiteral(
                    "SELECT count(*) FROM nuvra_ven.item_pedido WHERE sequencial_pedido = $1"),
                {p})
                .toInt(),
            resposta == ui::Result::Ok ? 1 : 0);
    }
}

// The item values: a unit item of a product weighed in kg is worth its weight, shipped or average;
// a piece its units; a cancelled row keeps its value but counts nothing in the order's total.
TEST_F(JanelaPedidoTest, ValoresDosItens)
{
    const qint64 p = pedido();
    const qint64 aberto = item(p, 2, 10);                             // 2 x 10 kg x 10
    const qint64 expedido = item(p, 2, 10, 1, Value(2), Value(18.5)); // 18.5 kg x 10
    const qint64 peca = item(p, 3, 5, 0, {}, {}, QStringLiteral("U"), {}, produtoPeca);
    const qint64 medio = item(p, 1, 10, 0, {}, {}, QStringLiteral("U"), Value(12));
    const qint64 cancelado = item(p, 1, 10);
    sql(QStringLiteral("UPDATE nuvra_ven.item_pedido SET rotulo = 'CANCELADO' WHERE "
                       "sequencial_item_pedido = $1"),
        {cancelado});
    db::Query q(&DataBase());
    q.setSql(TextoItemPedido());
    q.setParam(QStringLiteral("SEQUENCIAL_PEDIDO"), Value(p));
    q.setParam(QStringLiteral("V_INDICE_DOLAR"), Value(0));
    q.open();
    // every one is a unit item, shown as "UN"
    const std::tuple<qint64, double, double> esperados[] = {
        {aberto, 200, 20},
        {expedido, 185, 18.5},
        {peca, 15, 1.5},
        {medio, 120, 12},
        {cancelado, 100, 10},
    };
    for (const auto &[chave, valor, peso] : esperados) {
        SCOPED_TRACE(chave);
        ASSERT_TRUE(q.locate(QStringLiteral("SEQUENCIAL_ITEM_PEDIDO"), {Value(chave)}));
        EXPECT_DOUBLE_EQ(q.fieldByName(QStringLiteral("VALOR_TOTAL")).asFloat(), valor);
        EXPECT_DOUBLE_EQ(q.fieldByName(QStringLiteral("PESO_ITEM")).asFloat(), peso);
        EXPECT_DOUBLE_EQ(q.fieldByName(QStringLiteral("VALOR_TOTAL_GERAL_PEDIDO")).asFloat(), 520);
        EXPECT_EQ(q.fieldByName(QStringLiteral("TIPO_UNIDADE_MEDIDA")).asString(),
                  QStringLiteral("UN"));
    }
}

TEST(Truncar, DuasCasasMeiasParaCima)
{
    const std::pair<double, double> casos[] = {{1.234, 1.23},
                                               {1.235, 1.24},
                                               {1.005, 1.01},
                                               {2.999, 3.0},
                                               {7, 7}};
    for (const auto &[valor, esperado] : casos)
        EXPECT_NEAR(TF_DigitacaoPedidoDetalhe::Truncar(valor), esperado, 1e-9) << valor;
}

// The payment history: the events of the order in date order, an unknown status as "Chargeback"
// and an unknown operation empty, the answer code's meaning.
TEST_F(JanelaPedidoTest, HistoricoDePagamento)
{
    const qint64 p = pedido();
    sql(QStringLiteral(
        "INSERT INTO nuvra_ven.motivo_autorizacao_pagamento VALUES ('05', 'Não autorizada')"));
    sql(QStringLiteral(
            "INSERT INTO nuvra_ven.historico_transacao_cartao (sequencial_pedido, operacao, data, "
            "status, valor, motivo) VALUES ($1, 'V', '2031-03-15', 2, 100, NULL), "
            "($1, 'X', '2031-03-16', 9, 100, NULL), ($1, 'A', '2031-03-14', 3, 100, '05')"),
        {p});
    TF_HistoricoTransacaoPagamento h;
    h.SetSequencialPedido(double(p));
    h.FormShow();
    db::Query &q = *h.Q_HistoricoTransacaoPagamento;
    ASSERT_EQ(q.recordCount(), 3);
    const QStringList esperado = {QStringLiteral("Pré-Autorização Crédito|Negado|Não autorizada"),
                                  QStringLiteral("Captura de Valor|Pago|"),
                                  QStringLiteral("|Chargeback|")};
    for (int r = 0; r < 3; ++r) {
        q.setRecNo(r);
        EXPECT_EQ(q.fieldByName(QStringLiteral("OPERACAO")).asString() + QLatin1Char('|')
                      + q.fieldByName(QStringLiteral("STATUS")).asString() + QLatin1Char('|')
                      + q.fieldByName(QStringLiteral("MOTIVO")).asString(),
                  esperado[r]);
    }
    EXPECT_EQ(q.fieldByName(QStringLiteral("VALOR")).displayText(), QStringLiteral("100,00"));

    TF_HistoricoTransacaoPagamento vazio;
    vazio.SetSequencialPedido(double(pedido()));
    vazio.FormShow();
    EXPECT_TRUE(vazio.Q_HistoricoTransacaoPagamento->isEmpty());
}

} // namespace
} // namespace erp::test

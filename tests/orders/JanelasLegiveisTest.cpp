// What a user sees of the order windows: each window of the order entry shown at its own size
// over a small order, on each of its tabs, with whole texts, no controls over each other and no
// literal mnemonics. A window added to the order entry gets its row here.
#include "PedidoFixture.h"

#include "forms/BaseForms.h"
#include "orders/U_DigitacaoPedido.h"
#include "orders/U_DigitacaoPedidoCancelamento.h"
#include "orders/U_DigitacaoPedidoConsultaSaldo.h"
#include "orders/U_DigitacaoPedidoCorteProduto.h"
#include "orders/U_DigitacaoPedidoDetalhe.h"
#include "orders/U_DigitacaoPedidoDetalheProduto.h"
#include "orders/U_DigitacaoPedidoDetalheProdutoCriterioExpedicao.h"
#include "orders/U_DigitacaoPedidoDetalheProdutoExportacao.h"
#include "orders/U_DigitacaoPedidoDetalheReservaCaixa.h"
#include "orders/U_DigitacaoPedidoDetalheReservaPallet.h"
#include "orders/U_DigitacaoPedidoDetalhesRedeLojas.h"
#include "orders/U_DigitacaoPedidoListaCortesProdutos.h"
#include "orders/U_DigitacaoPedidoMover.h"
#include "orders/U_DigitacaoPedidoParametroRelatorio.h"
#include "orders/U_HistoricoTransacaoPagamento.h"
#include "orders/U_Login_Confirmacao.h"
#include "orders/U_MotivoSintegra.h"
#include "price_release/U_LiberacaoPrecoDetalhe.h"
#include "support/LayoutCheck.h"
#include "ui/Clock.h"
#include "ui/Form.h"
#include "ui/Grid.h"

#include <QComboBox>
#include <QPushButton>
#include <QTabWidget>

#include <functional>
#include <memory>

namespace erp::test {
namespace {

/// The order window on one order of two items and the item window on its first item, as the
/// rows reach them, and the dialog service that runs the windows they open.
struct Janelas
{
    TF_DigitacaoPedidoDetalhe &pedido;
    TF_DigitacaoPedidoDetalheProduto &item;
    ui::ScriptedDialogs &dialogos;
    /// Makes the order's category one of indirect export (in the test's transaction).
    std::function<void()> exportacaoIndireta;
};

/// Hands a window to the check.
using Verifica = std::function<void(QWidget *)>;
using Abre = std::function<void(Janelas &, const Verifica &)>;

/// One of the order's own windows.
Abre propria(QWidget *(*qual)(Janelas &) )
{
    return [qual](Janelas &j, const Verifica &verifica) { verifica(qual(j)); };
}

/// A window that its command opens modally: checked inside its modal run.
Abre pelo(const char *nome, void (*comando)(Janelas &))
{
    return [nome, comando](Janelas &j, const Verifica &verifica) {
        j.dialogos.onModal(QString::fromLatin1(nome), [verifica](QWidget *w) {
            verifica(w);
            return ui::Result::Cancel;
        });
        comando(j);
    };
}

/// A dialog that shows nothing of the order: made, checked and deleted on its own.
template<class T>
Abre sozinha()
{
    return [](Janelas &j, const Verifica &verifica) {
        std::unique_ptr<T> w(ui::create<T>(&j.pedido));
        verifica(w.get());
    };
}

struct Linha
{
    const char *nome;
    Abre abre;
    QStringList podeCortar = {}; ///< what may show a cut text (see layoutProblems)
};

// One line per window. Long names in cells may be cut; captions never.
const Linha linhas[] = {
    {"pedido", propria([](Janelas &j) -> QWidget * { return &j.pedido; })},
    {"item", propria([](Janelas &j) -> QWidget * { return &j.item; })},
    {"criterio-expedicao",
     pelo("F_DigitacaoPedidoDetalheProdutoCriterioExpedicao",
          [](Janelas &j) { j.item.b_adicionaClick(); })},
    {"reserva-caixa",
     pelo("F_DigitacaoPedidoDetalheReservaCaixa",
          [](Janelas &j) { j.item.btnReservaCaixaClick(); })},
    {"reserva-pallet",
     pelo("F_DigitacaoPedidoDetalheReservaPallet",
          [](Janelas &j) { j.item.btnReservaPalletClick(); })},
    {"historico-pagamento",
     pelo("F_HistoricoTransacaoPagamento",
          [](Janelas &j) { j.pedido.btnSituacaoPagamento->click(); })},
    {"rede-lojas",
     pelo("F_DigitacaoPedidoDetalhesRedeLojas", [](Janelas &j) { j.pedido.btnDestinosClick(); })},
    {"consulta-saldo", sozinha<TF_DigitacaoPedidoConsultaSaldo>()},
    {"corte-produto", sozinha<TF_DigitacaoPedidoCorteProduto>()},
    {"lista-cortes", sozinha<TF_DigitacaoPedidoListaCortesProdutos>()},
    {"cancelamento", sozinha<TF_DigitacaoPedidoCancelamento>()},
    {"mover", sozinha<TF_DigitacaoPedidoMover>()},
    {"impressao", sozinha<TF_DigitacaoPedidoParametroRelatorio>()},
    {"login-confirmacao", sozinha<TF_Login_Confirmacao>()},
    {"motivo-sintegra", sozinha<TF_MotivoSintegra>()},
    // the release editor as the order item's command fills it (its other states: price_release)
    {"liberacao-preco",
     pelo("F_LiberacaoPrecoDetalhe", [](Janelas &j) { j.pedido.btnLiberarPrecoVendaClick(); })},
    // a new link of the item to an entry invoice of indirect export (saves the item first)
    {"exportacao-item",
     pelo("F_DigitacaoPedidoDetalheProdutoExportacao",
          [](Janelas &j) {
              j.exportacaoIndireta();
              j.item.ConfiguraExportacao();
              j.item.btnincluiNEEXPClick();
          })},
};

class JanelasLegiveisTest : public PedidoTest
{};

TEST_F(JanelasLegiveisTest, CadaJanelaEmCadaAba)
{
    Pedido aberto;
    aberto.fechado = 0;
    const qint64 chave = pedido(aberto);
    const qint64 item1 = item(chave, 12, 10.5);
    item(chave, 3.25, 41.9, 0, {}, {}, QStringLiteral("P"), {}, produtoUnidade);
    TF_DigitacaoPedidoDetalhe &j = janela(chave);
    ASSERT_TRUE(j.Q_Item_Pedido->locate(QStringLiteral("SEQUENCIAL_ITEM_PEDIDO"), {Value(item1)}));
    TF_DigitacaoPedidoDetalheProduto d(&j);
    d.MainTable = j.Q_Item_Pedido;
    F_DigitacaoPedidoDetalheProduto = &d;
    d.MostraItem();
    d.AtualizaListaCriterio();
    d.AtualizaDadosReserva();
    d.AtualizaCriterio();
    Janelas janelas{j, d, m_dialogs, [&] {
                        c->comoAdministrador();
                        sql(QStringLiteral("UPDATE nuvra.config_nuvra SET utiliza_exportacao = 0"));
                        sql(QStringLiteral(
                                "UPDATE nuvra_ven.categoria_pedido SET sub_operacao = 'EXP', "
                                "venda_exportacao_indireta = 1 WHERE sequencial_categoria_pedido "
                                "= (SELECT sequencial_categoria_pedido FROM nuvra_ven.pedido "
                                "WHERE sequencial_pedido = $1)"),
                            {chave});
                        c->comoUsuario();
                    }};

    for (const Linha &l : linhas) {
        SCOPED_TRACE(l.nome);
        bool viu = false;
        l.abre(janelas, [&](QWidget *w) {
            viu = true;
            const QString nome = QString::fromLatin1(l.nome);
            checkWindow(w, nome, l.podeCortar);
            // every tab, also those this order's item keeps hidden (another item shows them)
            int aba = 0;
            for (auto *abas : w->findChildren<QTabWidget *>()) {
                if (!abas->isVisible())
                    continue;
                const int antes = abas->currentIndex();
                for (int i = 0; i < abas->count(); ++i) {
                    if (i == antes)
                        continue;
                    const bool visivel = abas->isTabVisible(i);
                    const bool habilitada = abas->isTabEnabled(i);
                    abas->setTabVisible(i, true);
                    abas->setTabEnabled(i, true);
                    abas->setCurrentIndex(i);
                    checkWindow(w, QStringLiteral("%1-%2").arg(nome).arg(++aba), l.podeCortar);
                    abas->setCurrentIndex(antes);
                    abas->setTabVisible(i, visivel);
                    abas->setTabEnabled(i, habilitada);
                }
            }
            w->hide();
        });
        EXPECT_TRUE(viu);
    }
    F_DigitacaoPedidoDetalheProduto = nullptr;
}

// The order list over the day's orders: its footer counts the orders it lists ("N Pedidos"),
// and it shows whole texts like every other window.
TEST_F(JanelasLegiveisTest, ListaDePedidos)
{
    for (int i = 0; i < 3; ++i)
        item(pedido(), 2 + i, 10.25);
    const ui::ScopedClocks relogio(ui::fixedClock(QDateTime(c->dia, QTime(10, 0))),
                                   ui::fixedClock(QDateTime(c->dia, QTime(10, 0))));
    TF_DigitacaoPedido &l = abreLista();
    l.ComboPeriodo->setCurrentText(QStringLiteral("Hoje"));
    l.B_LocalizaClick();
    const int linhas = l.MainTable->recordCount();
    ASSERT_GE(linhas, 3);
    ui::Grid *g = l.view_Pedido;
    EXPECT_EQ(g->footerText(g->columnByField(QStringLiteral("NUMERO_PEDIDO"))->index()),
              QStringLiteral("%1 Pedidos").arg(linhas));
    const QStringList nomesLongos = {QStringLiteral("view_Pedido.NOME_CLIENTE"),
                                     QStringLiteral("view_Pedido.NOME_FANTASIA_REPRESENTANTE")};
    checkWindow(&l, QStringLiteral("lista"), nomesLongos);
    // the fullest filter rows: a period of the user's own dates and the price-release box
    l.ComboPeriodo->setCurrentIndex(6);
    l.ComboPeriodoCloseUp();
    l.pnl_aguardando_liberacao_preco->show();
    checkWindow(&l, QStringLiteral("lista-periodo"), nomesLongos);
    // the list's filter, as its button opens it
    bool filtrou = false;
    m_dialogs.onModal(QStringLiteral("F_FiltroGlobal2"), [&](QWidget *w) {
        filtrou = true;
        checkWindow(w, QStringLiteral("lista-filtro"));
        return ui::Result::Cancel;
    });
    l.B_FiltroClick();
    EXPECT_TRUE(filtrou);
    l.hide();
}

} // namespace
} // namespace erp::test

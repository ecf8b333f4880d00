// The order window: its opening from the order list, the view-only road of the drill-down, the
// control states, the status rule, limits, credit and item values.
#include "PedidoFixture.h"

#include "Rotinas.h"
#include "db/Query.h"
#include "forms/BaseForms.h"
#include "orders/PedidoDetalheSql.h"
#include "orders/U_DigitacaoPedidoDetalhe.h"
#include "ui/Grid.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>

#include <functional>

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

    /// The list as the scenario's user, narrowed to one order the way the drill-down narrows it.
    TF_DigitacaoPedido &listaDoPedido(qint64 pedido, const QString &origem, qint64 empresa = 0)
    {
        TF_DigitacaoPedido &l = abreLista();
        l.origem = origem;
        estreita(l, pedido, empresa ? empresa : c->empresa, Value(QDateTime(c->dia, QTime())));
        if (l.MainTable->recordCount() != 1)
            throw std::runtime_error("the order is not listed");
        l.Q_Parametros->close();
        l.Q_Parametros->setParam(QStringLiteral("codigo_empresa"),
                                 Value(empresa ? empresa : c->empresa));
        l.Q_Parametros->open();
        return l;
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
    sql(QStringLiteral(
            "UPDATE nuvra_ven.pedido SET fechado = 0, valor_frete = 50, cobrar_frete_venda = 0, "
            "desconto_promocional = 3 WHERE sequencial_pedido = $1"),
        {p});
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
                                                           j.edtValorFrete,
                                                           j.btnAtualizaLimiteCredito,
                                                           j.DBMemo1})
            EXPECT_FALSE(w->isEnabled()) << w->objectName().toStdString();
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

} // namespace
} // namespace erp::test

/*
 * Shows the payment events of one order in a read-only grid. The order number is stored first,
 * through SetSequencialPedido; showing the window then runs FormShow, which binds that number and
 * opens the query, and the query's after-open hook formats the amount. A global pointer refers to
 * the window constructed last until that window is destroyed.
 */
#include "orders/U_HistoricoTransacaoPagamento.h"

#include "db/Query.h"
#include "frame/U_Datamodule_Library.h"
#include "orders/PedidoDetalheSql.h"
#include "ui/Grid.h"
#include "ui/Scale.h"

#include <QVBoxLayout>

using erp::Value;
using erp::db::Query;

TF_HistoricoTransacaoPagamento *F_HistoricoTransacaoPagamento = nullptr;

TF_HistoricoTransacaoPagamento::TF_HistoricoTransacaoPagamento(QObject *owner)
    : TF_Single_Form5(owner)
{
    setName(QStringLiteral("F_HistoricoTransacaoPagamento"));
    setCaption(QStringLiteral("Histórico Transação Pagamento"));
    F_HistoricoTransacaoPagamento = this;

    Q_HistoricoTransacaoPagamento = new Query(&DataBase(), this);
    Q_HistoricoTransacaoPagamento->setObjectName(QStringLiteral("Q_HistoricoTransacaoPagamento"));
    Q_HistoricoTransacaoPagamento->setSql(TextoHistoricoTransacaoPagamento());
    // Set before the first open, so the hook also covers the query run by the first FormShow.
    Q_HistoricoTransacaoPagamento->afterOpen = [this](Query &) {
        Q_HistoricoTransacaoPagamentoAfterOpen();
    };

    cxGridTransacao = new erp::ui::Grid(this, erp::ui::Grid::Kind::TableView);
    cxGridTransacao->setObjectName(QStringLiteral("cxGridTransacao"));
    cxGridTransacao->setDataSet(Q_HistoricoTransacaoPagamento);
    cxGridTransacao->setReadOnly(true);
    // Field name and heading, in the order the columns are added. The names must match columns of
    // the query; the accented headings are why both are read as UTF-8.
    const std::pair<const char *, const char *> colunas[] = {
        {"OPERACAO", "Operação"},
        {"DATA", "Data"},
        {"DATA_EVENTO", "Data Evento"},
        {"VIGENCIA_AUTORIZACAO", "Vigência"},
        {"VALOR", "Valor"},
        {"STATUS", "Status"},
        {"MOTIVO", "Motivo"},
    };
    for (const auto &[campo, titulo] : colunas)
        cxGridTransacao->addColumn(QString::fromUtf8(campo), QString::fromUtf8(titulo))
            ->setHeaderAlignment(Qt::AlignCenter);
    Cliente->addWidget(cxGridTransacao, 1);
    // the transactions are read whole: the motive takes the room a sentence needs
    cxGridTransacao->columnByField(QStringLiteral("MOTIVO"))->setWidth(260);
    resize(erp::ui::scaledWidth(720, this), erp::ui::scaledHeight(320, this));

    onShow = [this] { FormShow(); };
}

TF_HistoricoTransacaoPagamento::~TF_HistoricoTransacaoPagamento()
{
    // If window B was built after A, the pointer already refers to B, and destroying A must leave
    // it alone.
    if (F_HistoricoTransacaoPagamento == this)
        F_HistoricoTransacaoPagamento = nullptr;
}

void TF_HistoricoTransacaoPagamento::SetSequencialPedido(double ASequencialPedido)
{
    // Only stores the number. A window already on screen keeps its rows until FormShow runs again;
    // without this call the query is bound to 0.
    VSequencialPedido = ASequencialPedido;
}

void TF_HistoricoTransacaoPagamento::FormShow()
{
    TF_Single_Form5::FormShow();
    // Closing first makes a second show run the query again with the current order instead of
    // keeping the previous rows.
    Q_HistoricoTransacaoPagamento->close();
    Q_HistoricoTransacaoPagamento->setParam(QStringLiteral("SEQUENCIAL_PEDIDO"),
                                            Value(VSequencialPedido));
    Q_HistoricoTransacaoPagamento->open();
}

void TF_HistoricoTransacaoPagamento::Q_HistoricoTransacaoPagamentoAfterOpen()
{
    Q_HistoricoTransacaoPagamento->fieldByName(QStringLiteral("VALOR"))
        .setDisplayFormat(QStringLiteral(",0.00"));
}

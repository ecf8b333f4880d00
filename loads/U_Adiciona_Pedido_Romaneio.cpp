/*
 * Shows the load window in its order-list variant and opens its candidate list. On show, the date
 * switch and the own-orders box are settled first, because abreTextoBase works from both. The same
 * routine serves later clicks on the box, so both paths rebuild the list and then check the open
 * loads again.
 */
#include "loads/U_Adiciona_Pedido_Romaneio.h"

#include "db/Database.h"
#include "db/Query.h"
#include "frame/Rotinas.h"
#include "frame/U_Datamodule_Library.h"
#include "orders/U_DigitacaoPedido.h"
#include "ui/Handlers.h"

#include <QCheckBox>
#include <QDateEdit>
#include <QPushButton>

using erp::Value;
using erp::db::Query;

TF_AdicionaPedidoRomaneio *F_AdicionaPedidoRomaneio = nullptr;

TF_AdicionaPedidoRomaneio::TF_AdicionaPedidoRomaneio(QObject *owner)
    : TCF_AdicionaPedidoRomaneio(owner, JanelaRomaneio::Adiciona)
{
    setName(QStringLiteral("F_AdicionaPedidoRomaneio"));
    setCaption(QStringLiteral("Adiciona Pedido ao Romaneio"));
    onShow = [this] { FormShow(); };
    erp::ui::bind(chkMeusPedidos, &QCheckBox::clicked, this, [this] { chkMeusPedidosClick(); });
}

void TF_AdicionaPedidoRomaneio::FormShow()
{
    TF_Single_Form5::FormShow();
    existe_romaneio = 0;
    FIsRegiao = false;
    FIsEquipe = false;

    // Orders handed over by the order list are listed whatever their emission dates.
    m_filtrarData = 1;
    {
        // An aggregate without GROUP BY returns one row even when no entry has key 2, so field 0
        // can be read without testing for an empty result.
        Query q(&DataBase());
        q.setSql({QStringLiteral(
            "select max(1) filtrar_por_pedido from nuvra.clausula_in where chave = 2 ")});
        q.open();
        if (q.field(0).asInteger() == 1)
            m_filtrarData = 0;
    }

    // A user limited to his own orders has the box ticked before the first opening, so he never
    // sees another user's orders.
    const bool somenteMeus = temPermissao(QStringLiteral("VISUALIZA_PEDIDOS_USUARIO"));
    // setChecked does not emit clicked, so chkMeusPedidosClick stays quiet and the list is opened
    // once, below.
    chkMeusPedidos->setChecked(somenteMeus);
    chkMeusPedidos->setEnabled(!somenteMeus);

    abreTextoBase();

    VerificaRomaneiosAbertos();
    habilitaFiltroData();
    rdgNomeSocialRazaoSocialPropertiesChange();
}

void TF_AdicionaPedidoRomaneio::chkMeusPedidosClick()
{
    abreTextoBase();
    VerificaRomaneiosAbertos();
}

void TF_AdicionaPedidoRomaneio::abreTextoBase()
{
    escolheTextoPedidos();
    Q_Pedidos->setParam(QStringLiteral("FILTRAR_DATA"), Value(m_filtrarData));
    abrePedidos();
}

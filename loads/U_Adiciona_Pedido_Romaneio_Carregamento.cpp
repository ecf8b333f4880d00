/*
 * Runs the shared load window in its loading-order variant. Each show clears existe_romaneio, then
 * chooses the list text before opening it, and only afterwards checks the open loads and sets up
 * the date filter. No FILTRAR_DATA is bound here.
 */
#include "loads/U_Adiciona_Pedido_Romaneio_Carregamento.h"

#include "db/Query.h"

#include <QCheckBox>
#include <QDateEdit>
#include <QPushButton>

using erp::Value;

TF_AdicionaPedidoRomaneioCarregamento *F_AdicionaPedidoRomaneioCarregamento = nullptr;

TF_AdicionaPedidoRomaneioCarregamento::TF_AdicionaPedidoRomaneioCarregamento(QObject *owner)
    : TCF_AdicionaPedidoRomaneio(owner, JanelaRomaneio::Carregamento)
    , b_Enviar(b_enviar)
{
    setName(QStringLiteral("F_AdicionaPedidoRomaneioCarregamento"));
    setCaption(QStringLiteral("-"));
    vFiltro_digitacao_pedido = QStringLiteral("R");
    onShow = [this] { FormShow(); };
}

void TF_AdicionaPedidoRomaneioCarregamento::FormShow()
{
    TF_Single_Form5::FormShow();
    existe_romaneio = 0;
    escolheTextoPedidos();
    abrePedidos();
    VerificaRomaneiosAbertos();
    habilitaFiltroData();
}
